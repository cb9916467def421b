// The windowed start, offscreen: the main window with its menus and one child
// window for each project that start-up opens or makes.
#include "shell/MainWindow.h"

#include "document/CCASEDoc.h"
#include "platform/Files.h"
#include "platform/UserFolders.h"
#include "shell/frames/AboutDialog.h"
#include "tests/shell/WindowedAppFixture.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace qm {
namespace {

class Windows : public test::WindowedAppTest {
  protected:
    static QMainWindow* Main() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }
    static std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        if (QMainWindow* window = Main())
            for (QMdiSubWindow* child : window->findChild<QMdiArea*>()->subWindowList())
                titles.push_back(child->windowTitle().toStdString());
        return titles;
    }
};

TEST_F(Windows, StartShowsOneWindowPerProject) {
    const struct {
        std::vector<std::string> items;
        std::string title; // the start of the one child window's title
    } starts[] = {
        {{}, "Untitled (uses UML2.1.not"},
        {{QM_SOURCE_DIR "/resources/Notations/UML2.1.not"}, "Untitled (uses UML2.1.not"},
        {{"<project>"}, "shapes.pro (uses <Internal>"},
    };
    for (const auto& start : starts) {
        std::vector<std::string> items = start.items;
        for (std::string& item : items)
            if (item == "<project>")
                item = project;
        CCASEApp app(CreateMainWindow);
        ASSERT_TRUE(app.InitInstance(items));
        ASSERT_NE(Main(), nullptr);
        const auto titles = Titles();
        ASSERT_EQ(titles.size(), 1u) << start.title;
        EXPECT_EQ(titles[0].rfind(start.title, 0), 0u) << titles[0];
    }
    // An opened project's window names the diagram it shows.
    CCASEApp app(CreateMainWindow);
    ASSERT_TRUE(app.InitInstance({project}));
    EXPECT_NE(Titles().at(0).find(" - Classes"), std::string::npos) << Titles().at(0);

    // The File and Help menus with the application's commands.
    std::vector<std::string> labels;
    for (QAction* menu : Main()->menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (!item->isSeparator())
                labels.push_back(menu->text().toStdString() + "/" + item->text().toStdString());
    for (const char* label : {"&File/&New", "&File/&Open...", "&File/P&rint Setup...",
                              "&Help/&Contents...", "&Help/&Index...", "&Help/&About Quillmark..."})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(FileFilters, FrameworkFiltersBecomeQtFilters) {
    const struct {
        std::string filter;
        std::string qt;
    } cases[] = {
        {"Project Files (*.pro) | *.pro ||", "Project Files (*.pro)"},
        {"Bitmap File (.bmp)|*.bmp;|JPEG File (.jpg)|*.jpg;|PNG File (.png)|*.png||",
         "Bitmap File (.bmp) (*.bmp);;JPEG File (.jpg) (*.jpg);;PNG File (.png) (*.png)"},
        {"Scripts|*.vxs;*.txt||", "Scripts (*.vxs *.txt)"},
        {"All|", "All"},
        {"", ""},
        {"||||", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtFileFilter(c.filter), c.qt) << c.filter;
}

// A message box's lines stay within the screen: long lines break at a blank
// that keeps them short enough, a longer word after the width, never in the
// middle of a character; the lines the text has stay.
TEST(WindowPrompts, LongLinesBreakAtBlanksElseAtTheWidth) {
    const std::string server(4000, 'x');
    std::string broken;
    for (int i = 0; i < 40; ++i)
        broken += (i == 0 ? "" : "\n") + std::string(100, 'x');
    const struct {
        std::string text;
        size_t width;
        std::string expected;
    } cases[] = {
        {"short", 10, "short"},
        {"aaaa bbbb cccc", 9, "aaaa bbbb\ncccc"},
        {"aaaa bbbb", 9, "aaaa bbbb"},
        {"first line\naaaa bbbb cccc", 9, "first\nline\naaaa bbbb\ncccc"},
        {"abcdefghij klm", 4, "abcd\nefgh\nij\nklm"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9\n\xc3\xa9"},
        {"", 5, ""},
        {"Error: " + server, 100, "Error:\n" + broken},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BreakLongLines(c.text, c.width), c.expected) << c.text.substr(0, 40);
}

// A question closes and the window that asked has the keyboard again, at the
// widget that had it, whatever the system does with the focus meanwhile.
TEST(WindowPrompts, TheAskingWindowHasTheKeyboardAgain) {
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    window.show();
    window.activateWindow();
    first->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);

    const std::unique_ptr<PromptService> prompts = CreateWindowPrompts();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::No)->click();
    });
    answer.start(10);
    EXPECT_EQ(prompts->Ask("Reset?", PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::Yes),
              PromptAnswer::No);
    answer.stop();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

// Holds a window's closing back (its close events are refused) until let go.
class CloseHolder : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (held && event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    bool held = true;
};

// The splash screen deletes itself when its time is up. A question asked
// while it is the active window (the error of a project that cannot be
// opened at start-up) belongs to a window that stays, outlives the splash,
// and its answer is the one clicked: whether the splash goes while the box
// waits, or had closed already, its deletion still to come, when the
// question was asked (a start slow enough for the splash's time to run out).
// The splash's own timer may run out at any moment on a loaded machine, so
// the test holds the splash's closing back from its making and closes it
// itself, as its timer does, at the moment each case names.
TEST_F(Windows, AQuestionAskedOverTheSplashOutlivesIt) {
    CMainFrame& main = Start({project});
    // The start's splash goes first, whenever its time would be up.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* about = dynamic_cast<AboutDialog*>(widget); about && about->IsSplash())
            about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const bool closedBeforeAsking : {false, true}) {
        SCOPED_TRACE(closedBeforeAsking ? "closed before the question" : "closed while it waits");
        CloseHolder holder;
        QPointer<AboutDialog> splash = new AboutDialog(*app->Env(), true, &main);
        splash->installEventFilter(&holder);
        splash->show();
        splash->activateWindow();
        if (closedBeforeAsking) {
            // Its time runs out before the system has made it the active
            // window: closed from the event loop, as its timer closes it,
            // it is still the active window, and its deletion waits for
            // the next loop, the box's.
            QMetaObject::invokeMethod(
                splash.data(),
                [&] {
                    holder.held = false;
                    splash->close();
                },
                Qt::QueuedConnection);
        }
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), splash.data());
        ASSERT_EQ(splash->isVisible(), !closedBeforeAsking);

        const std::unique_ptr<PromptService> prompts = CreateWindowPrompts();
        bool splashWasGone = false;
        int waited = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            // A splash that is never deleted fails the test rather than
            // keeping the box open for ever.
            if (!splash.isNull() && ++waited < 1000) {
                if (holder.held) {
                    holder.held = false;
                    splash->close();
                }
                return;
            }
            splashWasGone = splash.isNull();
            box->button(QMessageBox::No)->click();
        });
        answer.start(20);
        EXPECT_EQ(prompts->Ask("Open anyway?", PromptIcon::Question, PromptButtons::YesNo,
                               PromptAnswer::Yes),
                  PromptAnswer::No);
        answer.stop();
        EXPECT_TRUE(splashWasGone);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace qm
