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

// The splash screen deletes itself when its time is up. A question asked
// while it is the active window (the error of a project that cannot be
// opened at start-up) belongs to a window that stays, outlives the splash,
// and its answer is the one clicked.
TEST_F(Windows, AQuestionAskedOverTheSplashOutlivesIt) {
    Start({project});
    QPointer<AboutDialog> splash;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* about = dynamic_cast<AboutDialog*>(widget); about && about->IsSplash())
            splash = about;
    ASSERT_FALSE(splash.isNull());
    splash->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), splash.data());

    const std::unique_ptr<PromptService> prompts = CreateWindowPrompts();
    bool splashWasGone = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !splash.isNull())
            return;
        splashWasGone = true;
        box->button(QMessageBox::No)->click();
    });
    answer.start(20);
    EXPECT_EQ(
        prompts->Ask("Open anyway?", PromptIcon::Question, PromptButtons::YesNo, PromptAnswer::Yes),
        PromptAnswer::No);
    answer.stop();
    EXPECT_TRUE(splashWasGone);
}

} // namespace
} // namespace qm
