// The repository browser against the loopback test server: the tree and the
// nine columns of the list, the buttons by the user's rights, Delete with
// its question, Check In (modified, unmodified and new), Check Out read-only
// with opening, Make Stable with the path shown, History and New Folder.
// The modal dialogs the browser runs are answered by a timer that finds them.
#include "dialogs/repository/RepositoryDialog.h"
#include "dialogs/repository/RepositoryDialogs.h"
#include "document/DocumentContext.h"
#include "document/ProjectFile.h"
#include "kernel/Kernel.h"
#include "platform/Files.h"
#include "platform/PathHelpers.h"
#include "platform/Prompt.h"
#include "platform/TempFolder.h"
#include "repository/RepositoryItem.h"
#include "repository/RepositorySession.h"
#include "tests/repository/RepositoryTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

#include "tests/dialogs/ShownTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace qm {
namespace {

// Answers the next modal dialog of type T, once it runs: fill is called with
// it (and decides how it ends). Gives up after two seconds of waiting.
template <typename T> void AnswerNextDialog(std::function<void(T&)> fill) {
    // Held by shared_ptr so every timer callback shares one try count. At 200 tries of 10 ms each,
    // the search ends after about two seconds.
    auto tries = std::make_shared<int>(0);
    // The poll function captures its own shared_ptr so that each re-armed timer can call it again.
    // Clearing it once a dialog is found ends that self-reference.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [fill, tries, poll] {
        // Only a modal widget of exactly the requested type is answered; any other modal window is
        // left alone and polled past.
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) {
            // The timer fires inside the dialog's own event loop, so fill runs while the browser
            // call that opened the dialog is still waiting. Accepting or rejecting here is what
            // lets that call return.
            fill(*dialog);
            *poll = nullptr; // breaks the cycle
            return;
        }
        if (++*tries < 200)
            QTimer::singleShot(10, [poll] {
                if (*poll)
                    (*poll)();
            });
    };
    // A zero-delay timer only runs once the event loop turns, so this must be called before the
    // browser method whose dialog it answers.
    QTimer::singleShot(0, [poll] {
        if (*poll)
            (*poll)();
    });
}

// What the application does for the browser, recorded; the session's own
// requests to show a path go to the browser, as in the application.
class Hosts : public testing::FakeHost, public RepositoryBrowserHost {
  public:
    // Records each requested project and reports success or failure as openSucceeds says, so tests
    // can make opening fail.
    bool OpenProject(const std::string& path) override {
        opened.push_back(path);
        return openSucceeds;
    }
    // The session's closing (with its discard flag) stays the fake host's.
    using testing::FakeHost::CloseProjectWindows;
    // Records the path instead of closing anything. The using-declaration above keeps the base
    // class's other overload visible, which this declaration would otherwise hide.
    void CloseProjectWindows(const std::string& path) override { closed.push_back(path); }
    // Joined as "file|itemPath" so a test compares one string, e.g. mine + "|Team\Shop\000004".
    void ProjectCheckedIn(const std::string& path, const std::string& itemPath) override {
        stamped.push_back(path + "|" + itemPath);
    }
    void OpenFile(const std::string& path) override { viewed.push_back(path); }
    FileDialogs* Dialogs() override { return &files; }
    void ReportCommandError(std::exception_ptr) override { ++commandErrors; }
    // The fake host's own record (shownPaths) is kept first, then the request is passed on to the
    // browser while one is attached.
    void ShowPath(const std::string& itemPath) override {
        FakeHost::ShowPath(itemPath);
        if (browser != nullptr)
            browser->ShowPath(itemPath, true);
    }

    // Both file questions log the request and return the same preset answer (none by default); a
    // template is never chosen.
    struct Files : FileDialogs {
        std::optional<std::string> AskOpenFile(const FileDialogRequest& request) override {
            requests.push_back(request);
            return answer;
        }
        std::optional<std::string> AskSaveFile(const FileDialogRequest& request) override {
            requests.push_back(request);
            return answer;
        }
        std::optional<std::string> ChooseTemplate(const std::string&, const std::string&) override {
            return std::nullopt;
        }
        std::optional<std::string> answer;
        std::vector<FileDialogRequest> requests;
    } files;

    // Cleared before the dialog is destroyed so ShowPath never reaches a deleted browser.
    CRepositoryDialog* browser = nullptr;
    bool openSucceeds = true;
    std::vector<std::string> opened;
    std::vector<std::string> stamped;
    std::vector<std::string> viewed;
    int commandErrors = 0;
};

// Builds a minimal project file whose repository line holds the stamp and the changed flag. For
// example, ("Team\Shop\000003", 1) gives (repository "Team\Shop\000003" 1), which the dialogs show
// as "000003 + modifications".
std::string ProjectText(const std::string& stamp, int changed) {
    return "(Quillmark \"8.0\" project)\n(repository \"" + stamp + "\" " + std::to_string(changed) +
           ")\n(notation \"<Internal>\")\n";
}

class RepositoryBrowser : public ::testing::Test {
  protected:
    // prompts is declared before installed_, so it exists when the scoped service takes its
    // address; swapping those members would pass an unbuilt object.
    RepositoryBrowser() : installed_(&prompts) {
        // The kernel is set up once per process and reused by later tests.
        if (!kest::kernelready())
            kest::initkernel();
        // The remembered check-out folder and options are process-wide. They are cleared here and
        // in the destructor so one test's choices never reach the next.
        RepositoryValues() = {};
        RepositoryItem::ResetOldFormatSeen();
        // The session is pointed at the loopback server's port, with its cache file kept in the
        // scratch folder.
        hosts.port = server.PortText();
        hosts.cacheFile = work / "cache.rep";
    }
    ~RepositoryBrowser() override { RepositoryValues() = {}; }

    // Logs in with the rights given and opens the browser.
    void Open(uint32_t rights = 15) {
        // Detached before reset so the old dialog is not reached through the host while it is
        // destroyed.
        hosts.browser = nullptr;
        browser.reset();
        server.SetLoginReply("SID_ 7 " + std::to_string(rights) + " 20 F Test server");
        std::string client = "tester@loopback";
        // The login reply is scripted just above, so the rights the session reports are exactly
        // the ones passed in.
        ASSERT_EQ(session.Login("8.0", "840", client, "secret"), 1);
        // A fresh browser per login, so its buttons are computed from the rights just granted.
        browser = std::make_unique<CRepositoryDialog>(session, hosts);
        hosts.browser = browser.get();
        browser->Show(true);
    }

    // A folder "Team" holding the project "Shop" with three versions; the
    // second is marked stable.
    void Populate() {
        // Every test that calls this starts from a fresh server. The folder therefore always gets
        // this comment, which the list's Comment column shows.
        session.CreateFolder("Team\\", "Our models");
        const std::string file = work / "seed.pro";
        ASSERT_TRUE(WriteFileReplacing(file, ProjectText("", 0)));
        const char* comments[] = {"first", "second", "third"};
        std::string version;
        for (const char* comment : comments) {
            // The first check-in names the project folder and creates the project. Each later one
            // passes the version returned before, so each version's Base is the previous one
            // (blank, 000001, 000002).
            ASSERT_TRUE(session.CheckIn(version.empty() ? "Team\\Shop\\" : version, comment, file,
                                        false, version));
            versions.push_back(version);
        }
        session.Baseline(versions[1], true);
        // Forgets the paths shown while seeding, so assertions see only those shown by the action
        // under test.
        hosts.shownPaths.clear();
    }

    // Returns the first direct child whose column-0 text matches, or nullptr.
    QTreeWidgetItem* Node(QTreeWidgetItem* parent, const std::string& name) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0).toStdString() == name)
                return parent->child(i);
        return nullptr;
    }
    // Selects the tree node of a path of names from the root.
    QTreeWidgetItem* Select(std::initializer_list<const char*> names) {
        // Starts at the root and expands each node before looking among its children, because a
        // folder's children are only fetched when it opens. An empty list selects just the root.
        QTreeWidgetItem* node = browser->RootNode();
        browser->Tree()->setCurrentItem(node);
        for (const char* name : names) {
            node->setExpanded(true);
            node = Node(node, name);
            if (node == nullptr)
                return nullptr;
            browser->Tree()->setCurrentItem(node);
        }
        return node;
    }
    // Searches only the list's top-level rows, matching on the Name column.
    QTreeWidgetItem* Row(const std::string& name) {
        for (int i = 0; i < browser->List()->topLevelItemCount(); ++i)
            if (browser->List()->topLevelItem(i)->text(0).toStdString() == name)
                return browser->List()->topLevelItem(i);
        return nullptr;
    }
    void SelectRow(const std::string& name) {
        QTreeWidgetItem* row = Row(name);
        ASSERT_NE(row, nullptr) << name;
        browser->List()->setCurrentItem(row);
        // Makes the row both current and selected, so the browser sees it whichever of the two it
        // reads.
        row->setSelected(true);
    }
    // rfind(word, 0) == 0 is a prefix test, so "CheckIn" counts every check-in request whatever
    // its arguments.
    int Count(const std::string& word) {
        int count = 0;
        for (const std::string& request : server.Requests())
            if (request.rfind(word, 0) == 0)
                ++count;
        return count;
    }
    bool Enabled(RepositoryButton id) { return browser->Button(id)->isEnabled(); }

    // Members are built in this order and destroyed in reverse. The session is built after the
    // hosts and stamps it uses, and the browser is destroyed before the session it holds.
    HeadlessPrompts prompts;
    ScopedPromptService installed_;
    testing::TestServer server;
    ScratchFolder work;
    Hosts hosts;
    testing::FakeStamps stamps;
    RepositorySession session{hosts, stamps};
    std::unique_ptr<CRepositoryDialog> browser;
    std::vector<std::string> versions;
};

TEST_F(RepositoryBrowser, ListsFoldersProjectsAndVersionsInNineColumns) {
    ASSERT_TRUE(server.Running());
    Open();
    Populate();
    // Rights 15 are spelled out as the four letters O, I, C, D in the title.
    EXPECT_EQ(browser->windowTitle().toStdString(), "Repository (tester@loopback, Rights=OICD)");

    // With the root selected, the list shows the root's children; column 8 of a folder row is its
    // comment.
    Select({});
    ASSERT_NE(Row("Team"), nullptr);
    EXPECT_EQ(Row("Team")->text(8).toStdString(), "Our models");
    ASSERT_NE(Node(browser->RootNode(), "Team"), nullptr);
    Select({"Team"});
    ASSERT_NE(Row("Shop"), nullptr);
    ASSERT_NE(Select({"Team", "Shop"}), nullptr);

    CRepListCtrl* list = browser->List();
    ASSERT_EQ(list->columnCount(), 9);
    const char* headers[] = {"Name",   "Stable", "Base", "Current", "Revised",
                             "Merged", "Who",    "When", "Comment"};
    for (int column = 0; column < 9; ++column)
        EXPECT_EQ(list->headerItem()->text(column).toStdString(), headers[column]);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The When column is a two-digit day, a three-letter month, a four-digit year, then a 24-hour
    // time with seconds.
    const QRegularExpression when("^\\d{2} [A-Z][a-z]{2} \\d{4}, \\d{2}:\\d{2}:\\d{2}$");
    struct Expected {
        const char* name;
        const char* stable;
        const char* base;
        const char* current;
        const char* comment;
    } expected[] = {
        // The test server keeps the whole rest of a check-in request as
        // the version's comment: the merge flag and the comment.
        {"000001", "", "", "000001", "0 first"},
        {"000002", "Y", "000001", "000002", "0 second"},
        {"000003", "", "000002", "000003", "0 third"},
    };
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const Expected& e = expected[i];
        EXPECT_EQ(row->text(0).toStdString(), e.name);
        EXPECT_EQ(row->text(1).toStdString(), e.stable);
        EXPECT_EQ(row->text(2).toStdString(), e.base);
        EXPECT_EQ(row->text(3).toStdString(), e.current);
        EXPECT_EQ(row->text(4).toStdString(), "");
        EXPECT_EQ(row->text(5).toStdString(), "");
        EXPECT_EQ(row->text(6).toStdString(), "tester");
        EXPECT_TRUE(when.match(row->text(7)).hasMatch()) << row->text(7).toStdString();
        EXPECT_EQ(row->text(8).toStdString(), e.comment);
        // Each row keeps a pointer to the repository item it shows; a version row's item is of the
        // version kind.
        ASSERT_NE(CRepListCtrl::ItemOf(row), nullptr);
        EXPECT_EQ(CRepListCtrl::ItemOf(row)->kind, kItemVersion);
    }
    // A project's versions are rows only, never tree nodes.
    EXPECT_EQ(Select({"Team", "Shop"})->childCount(), 0);
    // Listing must not raise any question.
    EXPECT_TRUE(prompts.asked.empty());

    // The rows are drawn: the stable version's row is in bold. The same text
    // "000001" is the first row's Current cell and the stable row's Base
    // cell, so the bold one covers more pixels.
    list->clearSelection();
    // The list is widened so all nine columns get viewport space before the grab.
    list->resize(700, 200);
    const QImage image = list->viewport()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    auto ink = [&](int row, int column) {
        const QRect rowRect = list->visualItemRect(list->topLevelItem(row));
        const QRect cell(list->header()->sectionViewportPosition(column), rowRect.top(),
                         list->header()->sectionSize(column), rowRect.height());
        // The pixel near the cell's right edge, at mid-height, is taken as background. Every pixel
        // that differs from it counts as ink.
        const QRgb back = image.pixel(cell.right() - 1, cell.center().y());
        int count = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                count += image.pixel(x, y) != back ? 1 : 0;
        return count;
    };
    // Row 0's Current cell and row 1's Base cell both read "000001". Only row 1 is the stable one,
    // so any extra ink there comes from the bold font.
    const int plain = ink(0, 3);
    const int bold = ink(1, 2);
    EXPECT_GT(plain, 0);
    EXPECT_GT(bold, plain);
}

TEST_F(RepositoryBrowser, SortingByAColumnReordersTheRows) {
    Open();
    Populate();
    Select({"Team", "Shop"});
    CRepListCtrl* list = browser->List();
    // Emitting the header signal directly runs the browser's sort handler, as a click would.
    browser->List()->header()->sectionClicked(8); // Comment: first, second, third
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(8).toStdString(), "0 first");
    EXPECT_EQ(list->topLevelItem(1)->text(8).toStdString(), "0 second");
    EXPECT_EQ(list->topLevelItem(2)->text(8).toStdString(), "0 third");
    // Sorting the Stable column puts the blank cells first, so the one "Y" lands in the last row.
    browser->List()->header()->sectionClicked(1); // Stable: "" before "Y"
    EXPECT_EQ(list->topLevelItem(2)->text(1).toStdString(), "Y");
}

// Each case logs in again with the given rights against the same server data and checks the six
// buttons in three selection states.
TEST_F(RepositoryBrowser, ButtonsFollowTheRightsAndTheSelection) {
    struct Case {
        uint32_t rights;
        bool newFolder, del, checkIn, checkOut, makeStable, history;
    } cases[] = {
        // With the project node selected and a version row selected.
        {0, false, false, false, false, false, false},
        {1, false, false, false, true, false, true}, // read only: no Check In, New Folder, Delete
        {2, false, false, true, false, true, false},
        {15, false, true, true, true, true, true},
    };
    Open();
    // Seeding needs full rights, so it happens once before the loop's lower-rights logins.
    Populate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights);
        Open(c.rights);
        Select({"Team", "Shop"});
        SelectRow("000002");
        EXPECT_EQ(Enabled(kButtonNewFolder), c.newFolder);
        EXPECT_EQ(Enabled(kButtonDelete), c.del);
        EXPECT_EQ(Enabled(kButtonCheckIn), c.checkIn);
        EXPECT_EQ(Enabled(kButtonCheckOut), c.checkOut);
        EXPECT_EQ(Enabled(kButtonMakeStable), c.makeStable);
        EXPECT_EQ(Enabled(kButtonHistory), c.history);
        // A folder node: New Folder by right 4, Delete by right 8.
        Select({"Team"});
        // On a folder node, New Folder follows bit 4 alone and Delete bit 8 alone, whatever the
        // other bits.
        EXPECT_EQ(Enabled(kButtonNewFolder), (c.rights & 4) != 0);
        EXPECT_EQ(Enabled(kButtonDelete), (c.rights & 8) != 0);
        EXPECT_FALSE(Enabled(kButtonHistory));
        // The root alone cannot be deleted.
        Select({});
        browser->List()->clearSelection();
        EXPECT_FALSE(Enabled(kButtonDelete));
    }
}

TEST_F(RepositoryBrowser, DeleteAsksAndSendsOnlyOnYes) {
    Open();
    Populate();
    Select({"Team", "Shop"});
    SelectRow("000001");
    // Queues the answer the next question will get.
    prompts.Script(PromptAnswer::No);
    browser->OnDelete();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], "Are you sure that you want to delete version '000001'?\nBeware "
                                "that you cannot undo this operation!");
    EXPECT_EQ(Count("DeleteItem"), 0);

    // The Delete key in the list asks the same.
    prompts.Script(PromptAnswer::No);
    // sendEvent delivers the key press synchronously, so the question has been asked by the time
    // the next line runs.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(browser->List(), &press);
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[1], prompts.asked[0]);
    EXPECT_EQ(Count("DeleteItem"), 0);

    prompts.Script(PromptAnswer::Yes);
    browser->OnDelete();
    EXPECT_EQ(Count("DeleteItem"), 1);
    // After deleting, the browser reloads the folder's properties; that fetch is the last request
    // sent.
    EXPECT_EQ(server.Requests().back().rfind("GetProps", 0), 0u); // reloaded
    EXPECT_EQ(Row("000001"), nullptr);
    EXPECT_NE(Row("000002"), nullptr);

    // A project node: the question names everything inside it; the parent
    // folder is selected afterwards and no longer shows the project.
    browser->List()->clearSelection();
    prompts.Script(PromptAnswer::Yes);
    // With no row selected, Delete applies to the tree node, which is still the Shop project.
    browser->OnDelete();
    EXPECT_EQ(prompts.asked.back(),
              "Are you sure that you want to delete project 'Shop' (and everything inside "
              "it)?\nBeware that you cannot undo this operation!");
    // The request is looked for among all requests, since the reload afterwards sends more.
    bool sent = false;
    for (const std::string& request : server.Requests())
        sent = sent || request == "DeleteItem [Team\\Shop\\] project";
    EXPECT_TRUE(sent);
    ASSERT_NE(browser->Tree()->currentItem(), nullptr);
    EXPECT_EQ(browser->Tree()->currentItem()->text(0).toStdString(), "Team");
    EXPECT_EQ(Row("Shop"), nullptr);
}

TEST_F(RepositoryBrowser, CheckInOfAModifiedProjectSendsFileAndCommentAndStampsIt) {
    Open();
    Populate();
    Select({"Team", "Shop"});
    const std::string mine = work / "Shop.pro";
    // The file's stamp names 000003 and its changed flag is 1, so the dialog offers it as "000003
    // + modifications".
    ASSERT_TRUE(WriteFileReplacing(mine, ProjectText("Team\\Shop\\000003", 1)));
    // Set up before CheckIn, because CheckIn runs the dialog modally and only returns once it
    // closes.
    AnswerNextDialog<CCheckInDialog>([](CCheckInDialog& dialog) {
        EXPECT_EQ(dialog.projectEdit->text().toStdString(), "Shop");
        EXPECT_EQ(dialog.versionEdit->text().toStdString(), "000003 + modifications");
        EXPECT_EQ(dialog.checkIntoEdit->text().toStdString(), "Root\\Team\\Shop\\");
        dialog.commentEdit->setPlainText("Fixed the shop");
        // No check-out afterwards (however the box is changed: by a click,
        // or by assistive technology toggling it): nothing to open then.
        dialog.checkOutBox->setChecked(false);
        EXPECT_FALSE(dialog.openBox->isEnabled());
        EXPECT_FALSE(dialog.openBox->isChecked());
        // Each click flips the check-out box, and the open box follows its state.
        dialog.checkOutBox->click();
        EXPECT_TRUE(dialog.openBox->isEnabled());
        dialog.checkOutBox->click();
        EXPECT_FALSE(dialog.openBox->isEnabled());
        dialog.OnOK();
    });
    browser->CheckIn(mine, false);
    // A modified project goes in without any question.
    EXPECT_TRUE(prompts.asked.empty()) << prompts.asked.front();
    bool sent = false;
    for (const std::string& request : server.Requests())
        sent = sent || request == "CheckIn [Team\\Shop\\000003] 1 Fixed the shop";
    EXPECT_TRUE(sent);
    // The server stores the file exactly as sent, still carrying the old stamp and the changed
    // flag.
    EXPECT_EQ(ReadWholeFile(server.LatestVersionFile("Team\\Shop\\"), 1 << 20).value_or("?"),
              ProjectText("Team\\Shop\\000003", 1));
    std::string stamp;
    int32_t changed = -1;
    // After checking in, the local file is restamped with the new version and its changed flag is
    // cleared.
    ReadProjectRepositoryStamp(mine, stamp, changed);
    EXPECT_EQ(stamp, "Team\\Shop\\000004");
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(hosts.stamped.size(), 1u);
    EXPECT_EQ(hosts.stamped[0], mine + "|Team\\Shop\\000004");
    // The new version is shown, its row selected.
    EXPECT_EQ(hosts.shownPaths.back(), "Team\\Shop\\000004\\");
    ASSERT_FALSE(browser->List()->selectedItems().isEmpty());
    EXPECT_EQ(browser->List()->selectedItems().front()->text(0).toStdString(), "000004");
    // Check-out was switched off, so nothing is opened.
    EXPECT_TRUE(hosts.opened.empty());
}

TEST_F(RepositoryBrowser, CheckInOfAnUnmodifiedProjectAsksFirst) {
    Open();
    Populate();
    const std::string mine = work / "Shop.pro";
    // The changed flag is 0, so the dialog calls the version unmodified and OK asks the question
    // first.
    ASSERT_TRUE(WriteFileReplacing(mine, ProjectText("Team\\Shop\\000003", 0)));
    const std::string question = "You're checking-in an unmodified version!\nThis will create "
                                 "redundant versions in the repository\nDo you want to continue "
                                 "anyway (NOT recommended)?";
    // No keeps the dialog open; the test then cancels it: nothing is sent.
    bool stayedOpen = false;
    AnswerNextDialog<CCheckInDialog>([&](CCheckInDialog& dialog) {
        EXPECT_EQ(dialog.versionEdit->text().toStdString(), "000003 (unmodified)");
        // Scripted inside fill so the No answers the question that this OnOK raises.
        prompts.Script(PromptAnswer::No);
        dialog.OnOK();
        stayedOpen = dialog.isVisible() && dialog.result() != QDialog::Accepted;
        // Rejecting ends the still-running dialog so CheckIn can return.
        dialog.reject();
    });
    browser->CheckIn(mine, false);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], question);
    // Three check-ins were made by Populate; this one sent none.
    EXPECT_EQ(Count("CheckIn"), 3); // only the seeds

    // Yes goes on; the close box acts as OK, question included.
    AnswerNextDialog<CCheckInDialog>([&](CCheckInDialog& dialog) {
        // Clicking turns check-out off, so no overwrite question can follow.
        dialog.checkOutBox->click();
        prompts.Script(PromptAnswer::Yes);
        dialog.close();
    });
    browser->CheckIn(mine, false);
    // The only new question is the unmodified-version one, asked again on close.
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(Count("CheckIn"), 4);
}

TEST_F(RepositoryBrowser, NewProjectsGoIntoTheSelectedFolderOrTheBrowserFirst) {
    Open();
    Populate();
    const std::string fresh = work / "Garden.pro";
    ASSERT_TRUE(WriteFileReplacing(fresh, ProjectText("", 0)));
    // From the main frame: only the way to the browser.
    browser->hide();
    // The second argument marks a call from outside the browser. For a project new to the
    // repository it only explains, and shows the browser.
    browser->CheckIn(fresh, true);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], "This project does not exist in the repository yet.\nPlease "
                                "navigate to where you want it to be created and press the Check "
                                "In button.");
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(Count("CheckIn"), 3);

    // From the browser, with a project selected: into the project's folder.
    Select({"Team", "Shop"});
    AnswerNextDialog<CCheckInDialog>([](CCheckInDialog& dialog) {
        EXPECT_EQ(dialog.versionEdit->text().toStdString(), "New Project");
        EXPECT_FALSE(dialog.mergeBox->isEnabled());
        // The project takes its name from the file name. Its folder is the parent of the selected
        // project node.
        EXPECT_EQ(dialog.checkIntoEdit->text().toStdString(), "Root\\Team\\Garden\\");
        // Turns check-out off so the local file is left in place.
        dialog.checkOutBox->click();
        dialog.OnOK();
    });
    browser->CheckIn(fresh, false);
    EXPECT_EQ(prompts.asked.size(), 1u); // no unmodified-version question
    // The server now holds a version of the new project.
    EXPECT_EQ(server.LatestVersionFile("Team\\Garden\\").empty(), false);
    // The new project's node (unknown to the loaded folder before) is found
    // and selected, with its first version's row.
    ASSERT_NE(browser->Tree()->currentItem(), nullptr);
    EXPECT_EQ(browser->Tree()->currentItem()->text(0).toStdString(), "Garden");
    // The server's version numbers continue past the seeds, so Garden's first version is 000004.
    EXPECT_EQ(hosts.shownPaths.back(), "Team\\Garden\\000004\\");
    ASSERT_FALSE(browser->List()->selectedItems().isEmpty());
    EXPECT_EQ(browser->List()->selectedItems().front()->text(0).toStdString(), "000004");
}

TEST_F(RepositoryBrowser, CheckInWithCheckOutResultReplacesTheFileAndOpensIt) {
    Open();
    Populate();
    Select({"Team", "Shop"});
    const std::string mine = work / "Shop.pro";
    ASSERT_TRUE(WriteFileReplacing(mine, ProjectText("Team\\Shop\\000003", 1)));
    // OK with the default choices, which include checking out the result.
    AnswerNextDialog<CCheckInDialog>([](CCheckInDialog& dialog) { dialog.OnOK(); });
    // Answers the question about overwriting the just-checked-in file with its checked-out copy.
    prompts.Script(PromptAnswer::Yes); // overwrite the checked-in file
    browser->CheckIn(mine, false);
    // Closed before the check-out overwrites the file (and again by the
    // check-out itself, which finds the file there).
    ASSERT_FALSE(hosts.closed.empty());
    for (const std::string& closed : hosts.closed)
        EXPECT_EQ(closed, mine);
    // The last request fetches the version just created.
    EXPECT_EQ(server.Requests().back().rfind("CheckOut [Team\\Shop\\] 000004", 0), 0u);
    std::string stamp;
    int32_t changed = -1;
    ReadProjectRepositoryStamp(mine, stamp, changed);
    EXPECT_EQ(stamp, "Team\\Shop\\000004");
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(hosts.opened.size(), 1u);
    EXPECT_EQ(hosts.opened[0], mine);
    // The browser is hidden once the checked-out project is opened.
    EXPECT_FALSE(browser->isVisible());
}

TEST_F(RepositoryBrowser, CheckOutReadOnlyWritesAReadOnlyFileAndOpensIt) {
    Open();
    Populate();
    Select({"Team", "Shop"});
    SelectRow("000002");
    const std::string into = work / "elsewhere";
    ASSERT_TRUE(MakeDirectories(into));
    AnswerNextDialog<CCheckOutDialog>([&](CCheckOutDialog& dialog) {
        // The check-out dialog shows the project path without the Root prefix that the check-in
        // dialog uses.
        EXPECT_EQ(dialog.projectEdit->text().toStdString(), "Team\\Shop\\");
        EXPECT_EQ(dialog.versionEdit->text().toStdString(), "000002");
        EXPECT_FALSE(dialog.readOnlyBox->isChecked());
        EXPECT_TRUE(dialog.openBox->isChecked());
        dialog.folderEdit->setText(QString::fromStdString(into));
        dialog.readOnlyBox->setChecked(true);
        dialog.OnOK();
    });
    browser->OnCheckOut();
    const std::string local = into + "/Shop.pro";
    // The selected row decides which version is fetched.
    EXPECT_TRUE(server.Requests().back() == "CheckOut [Team\\Shop\\] 000002");
    // The file holds the text stored for 000002, which is the seed text.
    EXPECT_EQ(ReadWholeFile(local, 1 << 20).value_or("?"), ProjectText("", 0));
    struct stat info {};
    ASSERT_EQ(::stat(local.c_str(), &info), 0);
    // 0222 masks the write bits for owner, group and others; all zero means the file is read-only.
    EXPECT_EQ(info.st_mode & 0222, 0u);
    ASSERT_EQ(hosts.opened.size(), 1u);
    EXPECT_EQ(hosts.opened[0], local);
    EXPECT_FALSE(browser->isVisible());
    // The dialog's choices are kept for the next check-out.
    EXPECT_EQ(RepositoryValues().checkOutFolder, into);
    EXPECT_EQ(RepositoryValues().checkOutReadOnly, 1);

    // Not opened when the open option is off; the next dialog starts from
    // the remembered folder and options.
    browser->Show(true);
    // The browser was hidden by the first check-out, so it is shown again before this row is
    // selected.
    SelectRow("000003");
    hosts.opened.clear();
    AnswerNextDialog<CCheckOutDialog>([&](CCheckOutDialog& dialog) {
        EXPECT_EQ(dialog.folderEdit->text().toStdString(), into);
        EXPECT_TRUE(dialog.readOnlyBox->isChecked());
        dialog.openBox->setChecked(false);
        dialog.OnOK();
    });
    // Shop.pro already exists in the folder from the first check-out, so overwriting is asked.
    prompts.Script(PromptAnswer::Yes); // overwrite
    browser->OnCheckOut();
    EXPECT_TRUE(hosts.opened.empty());
    // Nothing was opened, so the browser stays on screen.
    EXPECT_TRUE(browser->isVisible());
}

TEST_F(RepositoryBrowser, ServerNamedProjectsStayInTheChosenFolder) {
    Open();
    session.CreateFolder("Team\\", "");
    const std::string seed = work / "seed.pro";
    ASSERT_TRUE(WriteFileReplacing(seed, ProjectText("", 0)));
    std::string version;
    // The project is named "..". If that name were used as a path part, the check-out would climb
    // out of the chosen folder.
    ASSERT_TRUE(session.CheckIn("Team\\..\\", "", seed, false, version));
    Select({"Team"});
    ASSERT_NE(Row(".."), nullptr);
    SelectRow("..");
    // Two levels deep, so climbing one level would write work/in/.pro, which the check below rules
    // out.
    const std::string into = work / "in/deeper";
    ASSERT_TRUE(MakeDirectories(into));
    AnswerNextDialog<CCheckOutDialog>([&](CCheckOutDialog& dialog) {
        dialog.folderEdit->setText(QString::fromStdString(into));
        dialog.OnOK();
    });
    browser->OnCheckOut();
    EXPECT_FALSE(FileExists(work / "in/.pro"));
    ASSERT_EQ(hosts.opened.size(), 1u);
    // The opened file sits directly in the chosen folder.
    EXPECT_EQ(DirectoryOfPath(hosts.opened[0]), into);
    EXPECT_TRUE(FileExists(hosts.opened[0]));
}

TEST_F(RepositoryBrowser, MakeStableShowsTheVersionReloaded) {
    Open();
    Populate();
    Select({"Team", "Shop"});
    SelectRow("000003");
    browser->OnMakeStable();
    // Making a version stable reloads the list; the property fetch is the last request.
    EXPECT_EQ(server.Requests().back().rfind("GetProps", 0), 0u);
    ASSERT_NE(Row("000003"), nullptr);
    // The new stable version is marked and kept selected.
    EXPECT_EQ(Row("000003")->text(1).toStdString(), "Y");
    ASSERT_FALSE(browser->List()->selectedItems().isEmpty());
    EXPECT_EQ(browser->List()->selectedItems().front()->text(0).toStdString(), "000003");
}

TEST_F(RepositoryBrowser, HistoryWritesEveryVersionAndOpensTheReport) {
    Open();
    Populate();
    Select({"Team", "Shop"});
    // Built from the list's own cells, so the report's times need no separate prediction.
    std::string expected = "History for project 'Team\\Shop\\'\n\n";
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem* row = browser->List()->topLevelItem(i);
        expected += "Version " + row->text(0).toStdString() + ", created by tester, on " +
                    row->text(7).toStdString() + (i == 1 ? " (STABLE)" : "") + "\n";
        expected += "Comment: " + row->text(8).toStdString() + "\n\n";
    }
    browser->OnHistory();
    ASSERT_EQ(hosts.viewed.size(), 1u);
    // The report is written to History.txt in the private temp folder, then opened.
    EXPECT_EQ(hosts.viewed[0], PrivateTempFolder() + "/History.txt");
    EXPECT_EQ(ReadWholeFile(hosts.viewed[0], 1 << 20).value_or("?"), expected);
    EXPECT_TRUE(prompts.asked.empty());

    // Only a project has a history.
    Select({"Team"});
    // For a folder node, History beeps and writes no report.
    browser->OnHistory();
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(hosts.viewed.size(), 1u);
}

TEST_F(RepositoryBrowser, NewFolderProposesUntitledNamesAndCreatesTheFolder) {
    Open();
    Populate();
    Select({"Team"});
    AnswerNextDialog<CNewFolderDialog>([](CNewFolderDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "New Folder");
        // The first proposal in a session is Untitled-1.
        EXPECT_EQ(dialog.nameEdit->text().toStdString(), "Untitled-1");
        // Cancelled: nothing is sent, so only Populate's CreateFolder is counted.
        dialog.reject();
    });
    browser->OnNewFolder();
    EXPECT_EQ(Count("CreateFolder"), 1);
    AnswerNextDialog<CNewFolderDialog>([](CNewFolderDialog& dialog) {
        // The number advances even though the previous proposal was cancelled.
        EXPECT_EQ(dialog.nameEdit->text().toStdString(), "Untitled-2");
        // A name with a bracket would cut the request's path: refused.
        dialog.nameEdit->setText("Bad]name");
        // Refused with a beep, and the dialog stays open for another name.
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible());
        dialog.nameEdit->setText("Drafts");
        dialog.commentEdit->setText("work in progress");
        dialog.OnOK();
    });
    browser->OnNewFolder();
    // The reload after creating the folder is the last request, so the create request is second to
    // last.
    EXPECT_EQ(server.Requests()[server.Requests().size() - 2],
              "CreateFolder [Team\\Drafts] work in progress");
    EXPECT_EQ(prompts.beeps, 1);
    QTreeWidgetItem* team = Node(browser->RootNode(), "Team");
    ASSERT_NE(team, nullptr);
    // The parent is expanded so the new folder's node is visible.
    EXPECT_TRUE(team->isExpanded());
    EXPECT_NE(Node(team, "Drafts"), nullptr);
    EXPECT_NE(Row("Drafts"), nullptr);
    EXPECT_EQ(hosts.commandErrors, 0);
}

TEST_F(RepositoryBrowser, CollapsingAFolderAsksTheServerAgainOnTheNextOpening) {
    Open();
    Populate();
    QTreeWidgetItem* team = Select({"Team"});
    ASSERT_NE(team, nullptr);
    Select({"Team", "Shop"});
    // Requests counted before the collapse, so only the reload it causes is measured.
    const int before = Count("GetProps");
    browser->RootNode()->setExpanded(false);
    // Collapsing drops the loaded children; opening again fetches them once more.
    browser->RootNode()->setExpanded(true);
    EXPECT_EQ(Count("GetProps"), before + 1);
    // The rows shown before the reload are gone with their items: the list
    // shows nothing stale (Shop's node went with the reload).
    for (int i = 0; i < browser->List()->topLevelItemCount(); ++i)
        EXPECT_NE(CRepListCtrl::ItemOf(browser->List()->topLevelItem(i)), nullptr);
    // Expanding a node that is already open sends no request.
    browser->RootNode()->setExpanded(true);
    EXPECT_EQ(Count("GetProps"), before + 1);
}

// The folder part keeps its trailing separator and the name is the last part. A path with one part
// has an empty folder, and an empty path gives two empty parts.
TEST(RepositoryItemPaths, SplitIgnoresOneTrailingSeparator) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"A\\P\\0001\\", "A\\P\\", "0001"},
        {"A\\P\\0001", "A\\P\\", "0001"},
        {"A\\", "", "A"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string folder;
        std::string name;
        // Fills both outputs for each case; the cases cover one, two and three path parts and the
        // empty path.
        SplitItemPath(c.path, folder, name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(RepositoryIcons, TheShippedStripHoldsFourPictures) {
    // The path is built from the fixtures folder given at compile time.
    QPixmap strip(QM_FIXTURES "/../../resources/Icons/RepositoryItems.png");
    ASSERT_FALSE(strip.isNull());
    // A 64 by 16 strip holds four 16-pixel-wide pictures side by side.
    EXPECT_EQ(strip.width(), 64);
    EXPECT_EQ(strip.height(), 16);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(RepositoryCheckOutDialog, FirstUseProposesTheWorkingFolderAndTheCloseBoxKeepsTheChoices) {
    // With nothing remembered, the dialog falls back to its first-use proposals.
    RepositoryValues() = {};
    {
        // An empty version is offered as "Latest".
        CCheckOutDialog dialog("Team\\Shop\\", "", nullptr);
        EXPECT_EQ(dialog.versionEdit->text().toStdString(), "Latest");
        // The proposed folder is the working directory, cut to its first 256 characters.
        EXPECT_EQ(dialog.folderEdit->text().toStdString(),
                  std::filesystem::current_path().string().substr(0, 256));
        EXPECT_TRUE(dialog.openBox->isChecked());
        dialog.show();
        dialog.folderEdit->setText("/somewhere/else");
        dialog.readOnlyBox->setChecked(true);
        // Closing counts as OK, so the result is Accepted and the choices are stored.
        dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Checked after the dialog's scope ends, so the values outlive the dialog.
    EXPECT_EQ(RepositoryValues().checkOutFolder, "/somewhere/else");
    EXPECT_EQ(RepositoryValues().checkOutReadOnly, 1);
    // Cleared again, since this test has no fixture to do it.
    RepositoryValues() = {};
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Each listed label must be shown with its & access key, in the browser and in each of its three
// dialogs.
TEST_F(RepositoryBrowser, EveryLabelKeepsItsAccessKey) {
    Open();
    test::ExpectShown(*browser, {"&New Folder", "Make &Stable", "&Delete", "Check &In...",
                                 "Check &Out...", "&History"});
    // Built directly, without running it, just to inspect its labels.
    CCheckInDialog checkIn("Team\\Shop", true);
    test::ExpectShown(checkIn,
                      {"&Merge Result", "&Check Out Result", "&Open Result in Quillmark", "&Help"});
    CCheckOutDialog checkOut("Team\\Shop", "000002", nullptr);
    test::ExpectShown(checkOut, {"&Into Folder:", "Check Out as &Read Only",
                                 "&Open Checked Out Project", "&Help"});
    CNewFolderDialog newFolder;
    test::ExpectShown(newFolder, {"&Help"});
}

} // namespace
} // namespace qm
