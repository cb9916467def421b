// The main window: bars, menus, routing, timers, tasks and the viewer rule.
#include "shell/frames/CMainFrame.h"

#include "dialogs/model/DialogServices.h"
#include "dialogs/options/OptionSheet.h"
#include "document/CCASEDoc.h"
#include "document/ModelLibrary.h"
#include "document/Profile.h"
#include "editor/TContent.h"
#include "model/CommandIds.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/PathHelpers.h"
#include "platform/Prompt.h"
#include "platform/TempFolder.h"
#include "platform/UserSettings.h"
#include "platform/WaitCursor.h"
#include "scripting/ScriptRunners.h"
#include "shell/RepositorySession.h"
#include "shell/bars/LibraryMenu.h"
#include "shell/bars/Palettes.h"
#include "shell/bars/TToolBar.h"
#include "shell/bars/ZoomComboBox.h"
#include "shell/commands/LooksCommands.h"
#include "shell/commands/ModelCommands.h"
#include "shell/commands/ReverseCommands.h"
#include "shell/commands/ScriptRunProgress.h"
#include "shell/frames/AboutDialog.h"
#include "shell/frames/CChildFrame.h"
#include "shell/frames/LockKeys.h"
#include "shell/frames/UndoListDialog.h"
#include "shell/frames/WindowFileDialogs.h"
#include "shell/panes/Explorer.h"
#include "shell/panes/LogWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qm {

namespace {

// The show states of a stored window placement.
constexpr int32_t kShowNormal = 1;
// CloseFrame stores this value when the frame is maximised, and ShowFrame reads it back to open
// the frame maximised; any other stored value opens the frame at its stored normal rectangle.
constexpr int32_t kShowMaximized = 3;

using Row = CommandRow<CMainFrame>;
using F = CMainFrame;

// The lengths must match before any character is compared, so "ab" and "AB" match but "ab" and
// "abc" fail at once; each byte is folded with std::tolower. CloseProjectWindows matches project
// paths with it.
bool SameTextNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps std::tolower defined for bytes above 127, which
               // are negative in a plain signed char.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// The main frame's own rows, the document's (Close, Save, Save As) and the
// application's, in menu order.
struct MainFrameTable {
    // kMenuSlotRow rows name a place ("save", "open", "print") that rows of the other families'
    // tables fill. The task and recent-file rows cover whole id ranges and have no menu text,
    // because FillTasksMenu and FillRecentFiles make those items themselves; the rows still route
    // their commands and give their update rules.
    static constexpr Row rows[] = {
        {cmd::FileNew, cmd::FileNew, "&File", "&New\tCtrl+N", &F::OnFileNew, nullptr},
        {cmd::FileOpen, cmd::FileOpen, "&File", "&Open...\tCtrl+O", &F::OnFileOpen, nullptr},
        {cmd::FileClose, cmd::FileClose, "&File", "&Close", &F::OnFileClose,
         &F::OnUpdateHasDocument},
        {cmd::FileSave, cmd::FileSave, "&File", "&Save\tCtrl+S", &F::OnFileSave,
         &F::OnUpdateHasDocument},
        {cmd::FileSaveAs, cmd::FileSaveAs, "&File", "Save &As...", &F::OnFileSaveAs,
         &F::OnUpdateHasDocument},
        // The template's commands, from the project window's families.
        {kMenuSlotRow, 0, "&File", "save", nullptr, nullptr},
        {kSeparatorRow, 0, "&File", "", nullptr, nullptr},
        // Opening files beside the project, from the project window's families.
        {kMenuSlotRow, 0, "&File", "open", nullptr, nullptr},
        {kSeparatorRow, 0, "&File", "", nullptr, nullptr},
        {cmd::RepositoryBrowse, cmd::RepositoryBrowse, "&File/&Repository", "&Browse...",
         &F::OnRepositoryBrowse, &F::OnUpdateRepository},
        {cmd::RepositoryCheckIn, cmd::RepositoryCheckIn, "&File/&Repository", "&Check In",
         &F::OnRepositoryCheckIn, &F::OnUpdateRepository},
        {kSeparatorRow, 0, "&File", "", nullptr, nullptr},
        // Saving and printing a diagram, from the project window's families.
        {kMenuSlotRow, 0, "&File", "print", nullptr, nullptr},
        {cmd::FilePrintSetup, cmd::FilePrintSetup, "&File", "P&rint Setup...", &F::OnFilePrintSetup,
         nullptr},
        {kSeparatorRow, 0, "&File", "", nullptr, nullptr},
        {cmd::AppExit, cmd::AppExit, "&File", "E&xit", &F::OnAppExit, nullptr},
        {kSeparatorRow, 0, "&View", "", nullptr, nullptr},
        {cmd::ViewMiscToolBar, cmd::ViewMiscToolBar, "&View", "&Miscellaneous Toolbar",
         &F::OnToggleBar, &F::OnUpdateToggleBar},
        {cmd::ViewCustomToolBar, cmd::ViewCustomToolBar, "&View", "&Custom Toolbar",
         &F::OnToggleBar, &F::OnUpdateToggleBar},
        {cmd::ViewLogWindow, cmd::ViewLogWindow, "&View", "Log &Window", &F::OnViewLogWindow,
         &F::OnUpdateViewLogWindow},
        {cmd::ToolsOptions, cmd::ToolsOptions, "&Tools", "&Options...", &F::OnToolsOptions,
         nullptr},
        {cmd::FirstTask, cmd::LastTask, "", "", &F::OnTask, &F::OnUpdateTask},
        {cmd::FirstRecentFile, cmd::LastRecentFile, "", "", &F::OnRecentFile,
         &F::OnUpdateRecentFile},
        {cmd::HelpContents, cmd::HelpContents, "&Help", "&Contents...", &F::OnHelpContents,
         nullptr},
        {cmd::HelpIndex, cmd::HelpIndex, "&Help", "&Index...", &F::OnHelpIndex, nullptr},
        {kSeparatorRow, 0, "&Help", "", nullptr, nullptr},
        {cmd::AppAbout, cmd::AppAbout, "&Help", "&About Quillmark...", &F::OnAppAbout, nullptr},
    };
};

// DispatchCommand, UpdateCommand and BuildMenus all read this span. It views a static constexpr
// array, so it stays valid for the whole run.
std::span<const CommandRow<CMainFrame>> CMainFrame::CommandTable() {
    return MainFrameTable::rows;
}

// Full paths of the script files in the script folder's "task" subfolder, whose name is matched
// without regard to case. FillTasksMenu numbers them from cmd::FirstTask in the order given here,
// and OnTask indexes the same list.
std::vector<std::string> ListTaskScripts(const std::string& scriptFolder) {
    std::vector<std::string> scripts;
    const std::string taskFolder = FindSubfolderNoCase(scriptFolder, "task");
    for (const std::string& name : ListScriptFiles(taskFolder))
        scripts.push_back(JoinPath(taskFolder, name));
    return scripts;
}

// The file dialogs start in the folder of the active project's file. When no project window is
// active they get an empty string.
CMainFrame::CMainFrame(CCASEApp& app)
    : app_(app), dialogs_(std::make_unique<WindowFileDialogs>(this, [this] {
          CChildFrame* child = ActiveChild();
          return child != nullptr ? DirectoryOfPath(child->Document().GetPathName())
                                  : std::string();
      })) {
    setWindowTitle("Quillmark");
    // The environment's context points at this frame's dialogs; the destructor clears the pointer
    // only while it still points at them.
    app_.Env()->Context().dialogs = dialogs_.get();
    app_.Env()->openWithViewer = [this](const std::string& path) { OpenWithViewer(path); };
    InstallTemplateIconHooks();
    // Every menu item and tool-bar button goes through routing_. run routes the command through
    // the chain, and update overwrites the state with the chain's answer, so a button shows what
    // the same walk would decide.
    routing_.run = [this](int id) { RouteCommand(id); };
    routing_.update = [this](int id, CommandState& state) { state = RouteUpdate(id); };

    area_ = new QMdiArea(this);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area_);
    // A default size only; ShowFrame sets the real geometry, either from the stored placement or
    // from FirstRunGeometry.
    resize(1100, 800);

    // A command line that asks to exit when done skips the splash, and the log window is made with
    // the same flag further down.
    const bool exitWhenDone = app_.CommandLine() != nullptr && app_.CommandLine()->exitWhenDone;
    if (!exitWhenDone) {
        auto* splash = new AboutDialog(*app_.Env(), true, this);
        splash->show();
    }
    BuildMenus();
    // The bars must exist before the palette and hover wiring below, which uses miscToolBar_ and
    // customToolBar_.
    BuildBars();

    statusBar()->setObjectName("Status Bar");
    messagePane_ = new QLabel("Ready", this);
    statusBar()->addWidget(messagePane_, 1);
    for (QLabel*& indicator : indicators_) {
        // The text is found from the label's position in indicators_, so indicators_ and
        // kIndicatorTexts line up entry for entry. UpdateIndicators relies on the same order:
        // caps, then num, then scroll.
        const char* pane = kIndicatorTexts[&indicator - indicators_.data()];
        indicator = new QLabel(pane, this);
        indicator->setAccessibleName(pane);
        // As wide as its text when lit, so that the bar does not shift.
        indicator->setMinimumWidth(indicator->sizeHint().width());
        statusBar()->addPermanentWidget(indicator);
    }
    // The labels were made with their texts so that they could be sized; this call blanks each one
    // whose lock key is off.
    UpdateIndicators();
    // The bar stays hidden until BeginProgress shows it, and EndProgress hides it again.
    progress_ = new QProgressBar(statusBar());
    progress_->setAccessibleName("Progress");
    progress_->hide();
    statusBar()->addWidget(progress_);

    undoList_ = new UndoListDialog(this);
    toolPalette_ = new ToolPalette(this);
    junctionPicker_ = new PickerPalette(this);
    iconPicker_ = new PickerPalette(this);
    controlPicker_ = new PickerPalette(this);
    for (PaletteWindow* palette : std::initializer_list<PaletteWindow*>{
             toolPalette_, junctionPicker_, iconPicker_, controlPicker_}) {
        palette->chosen = [this](int tool) {
            // The mouse is still on the button: its palette opens again only
            // once the mouse has been elsewhere.
            restingButton_ = popupButton_;
            if (CChildFrame* child = ActiveChild())
                child->SetCurrentTool(tool);
        };
        palette->statusText = [this](const std::string& text) { SetStatusText(text); };
        palette->movedOutside = [this](QPoint global) { OnPaletteMovedOutside(global); };
    }
    for (TToolBar* bar : {miscToolBar_, customToolBar_}) {
        // Hovering a button opens its palette, except for the button whose palette has just chosen
        // a tool. Leaving that button clears restingButton_, so the next hover opens its palette
        // again.
        bar->hovered = [this](int id, QRect rect) {
            if (id != restingButton_)
                PopupPaletteFor(id, rect);
        };
        bar->left = [this](int id) {
            if (id == restingButton_)
                restingButton_ = -1;
        };
    }
    logWindow_ = std::make_unique<LogWindow>(exitWhenDone);
    // Shown by View/Log Window or by a script, it lies over the bottom of
    // this frame's client area.
    logWindow_->SetFrameClient([this] {
        const QWidget* client = centralWidget();
        // The MDI area in global coordinates, or the frame's own geometry when there is no central
        // widget.
        return client != nullptr ? QRect(client->mapToGlobal(QPoint(0, 0)), client->size())
                                 : geometry();
    });
    // Log output goes to the log window for as long as logInstall_ lives. The destructor resets it
    // in its body, so the sink is gone before any member, logWindow_ included, is destroyed.
    logInstall_ = std::make_unique<ScopedLogSink>(logWindow_.get());

    autoSaveTimer_ = new QTimer(this);
    QObject::connect(autoSaveTimer_, &QTimer::timeout, [this] { OnAutoSaveTimer(); });
    const int minutes = std::max(1, app_.Env()->Settings().AutosavePeriod);
    // std::max keeps the interval at 60000 ms or more, because a period of zero or less would
    // start a timer with no pause. A period of 5 minutes, for example, gives 300000 ms.
    autoSaveTimer_->start(minutes * 60000);
    // The repository session logs in on first use; the keep-alive ticks
    // all along and pings only while it is logged in.
    repositoryLoggedIn = [this] { return app_.Repository().LoggedIn(); };
    keepAlive = [this] { app_.Repository().KeepAlive(); };
    keepAliveTimer_ = new QTimer(this);
    QObject::connect(keepAliveTimer_, &QTimer::timeout, [this] { OnKeepAliveTimer(); });
    // Pings reach the repository only while it reports being logged in (OnKeepAliveTimer checks
    // this on each tick).
    StartKeepAlive();
    // Menu items and tool-bar buttons follow the state once the events of a
    // change have been handled: something that may change a command's rule
    // (input, focus and activation, a window shown or closed, a document's
    // events, the clipboard) asks for one pass, and nothing runs while
    // nothing happens.
    idleTimer_ = new QTimer(this);
    // Single-shot with interval 0: ScheduleCommandStates starts the timer only when it is not
    // already running. A burst of events handled in one turn of the event loop therefore gives one
    // UpdateCommandStates.
    idleTimer_->setSingleShot(true);
    QObject::connect(idleTimer_, &QTimer::timeout, [this] {
        UpdateCommandStates();
        // The lock-key lights are asked for only when a scheduled pass requested them, and the
        // flag is cleared before asking.
        if (indicatorsDue_) {
            indicatorsDue_ = false;
            UpdateIndicators();
        }
    });
    // Installed on the application, so the filter sees events of every widget, the palettes and
    // dialogs included, not just this frame's.
    qApp->installEventFilter(this);
    // The clipboard: a copy here or in another instance changes the desktop
    // clipboard, and the clipboard file comes or goes in the private folder.
    // Other files of that folder (the journals of every open project, this
    // instance's and others') come and go too: only the clipboard file's
    // coming or going asks for a pass.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                     [this] { ScheduleCommandStates(); });
    // The watcher reports any change in the private folder, so the handler below compares the
    // clipboard file's presence with clipboardFileSeen_ and ignores the other files.
    clipboardWatch_ = new QFileSystemWatcher(this);
    if (const std::string folder = PrivateTempFolder(); !folder.empty())
        clipboardWatch_->addPath(QString::fromStdString(folder));
    // The starting state, so that the first directoryChanged compares against the real presence
    // and not against a default.
    clipboardFileSeen_ = CCASEDoc::ClipboardFileExists();
    QObject::connect(clipboardWatch_, &QFileSystemWatcher::directoryChanged, this, [this] {
        const bool exists = CCASEDoc::ClipboardFileExists();
        if (exists != clipboardFileSeen_) {
            clipboardFileSeen_ = exists;
            ScheduleCommandStates();
        }
    });
    // The first pass sets every menu item, every button and the lock lights once the event loop
    // runs.
    ScheduleCommandStates(true);

    QObject::connect(area_, &QMdiArea::subWindowActivated, [this](QMdiSubWindow* window) {
        // Windows removed while the environment ends activate nothing.
        if (app_.Env() == nullptr)
            return;
        // Whether project windows open maximised is the user's setting: it
        // is read, never written, by the windows (the state of one window
        // left behind is no choice the user made for all of them).
        auto* child = dynamic_cast<CChildFrame*>(window);
        // Scheduled before the null check, so that deactivating the last window also refreshes the
        // commands.
        ScheduleCommandStates();
        // The undo list follows the activated project, or shows none when no project window is
        // active.
        undoList_->SetDocument(child != nullptr ? &child->Document() : nullptr);
        if (child == nullptr)
            return;
        // The active document, the custom bar's pictures and the zoom box all follow the activated
        // window.
        app_.Env()->SetActiveDocument(&child->Document());
        child->LoadToolBarBitmaps();
        ShowToolBar();
        child->UpdateZoomCombo(child->Document().CurrentModel());
    });
}

CMainFrame::~CMainFrame() {
    // Windows that DetachDocument queued with deleteLater and that are not deleted yet. A QPointer
    // whose window is already gone yields null, and deleting null does nothing.
    for (const QPointer<CChildFrame>& waiting : detachedChildren_)
        delete waiting.data();
    // Windows still open go with this frame; they need not unregister.
    for (CChildFrame* child : childFrames_)
        child->closingByApp = true;
    // The environment's hooks capture this frame, so they are cleared here; after that the
    // environment holds no lambda that points into a destroyed frame.
    if (Environment* environment = app_.Env()) {
        if (environment->Context().dialogs == dialogs_.get())
            environment->Context().dialogs = nullptr;
        environment->openWithViewer = nullptr;
        environment->copyToolBarIcon = nullptr;
        environment->stopIconEditing = nullptr;
        environment->iconStripChanged = nullptr;
    }
    logInstall_.reset();
}

void CMainFrame::InstallTemplateIconHooks() {
    Environment* environment = app_.Env();
    // A new tool takes its first icon from the strip the custom bar shows
    // (the active project's template).
    environment->copyToolBarIcon = [this](int index, ToolBitmap& strip, int slot) {
        // No copy is made and false is returned when the custom bar has no strip, when index lies
        // outside the bar's strip, or when slot lies outside the target strip.
        if (customToolBar_ == nullptr || customToolBar_->ToolStrip().IsEmpty() || index < 0 ||
            index >= customToolBar_->ToolStrip().SlotCount() || slot < 0 ||
            slot >= strip.SlotCount())
            return false;
        strip.CopyIcon(customToolBar_->ToolStrip(), index, slot);
        return true;
    };
    // A linear search by document identity; it returns null for a document that has no window.
    auto frameOf = [this](ModelDocument* document) -> CChildFrame* {
        for (CChildFrame* child : childFrames_)
            if (static_cast<ModelDocument*>(&child->Document()) == document)
                return child;
        return nullptr;
    };
    // frameOf is captured by value, and frameOf itself captures this. A document with no window,
    // or a window whose view is gone, is ignored.
    environment->stopIconEditing = [frameOf](ModelDocument* document) {
        if (CChildFrame* child = frameOf(document); child != nullptr && child->View() != nullptr)
            child->View()->SetIconEditing(false);
    };
    // Every window of a project with that template shows the new strip.
    environment->iconStripChanged = [this](NotationTemplate& notation, ModelDocument*) {
        // The template is compared by address, so only windows whose document uses this same
        // template object reload their bitmaps.
        for (CChildFrame* child : childFrames_)
            if (child->Document().Template() == &notation)
                child->LoadToolBarBitmaps();
    };
}

void CMainFrame::BuildMenus() {
    // Rows of the families that name a place of the File menu take it in
    // this order: Print before Save Image.
    std::vector<std::vector<CommandEntry>> tables{MenuEntries(CChildFrame::CommandTable()),
                                                  MenuEntries(CommandTable())};
    // The order of push_back sets which family's rows take a shared File slot first, as the
    // comment above states.
    tables.push_back(MenuEntries(PrintCommands::CommandTable()));
    tables.push_back(MenuEntries(ScriptCommands::CommandTable()));
    tables.push_back(MenuEntries(ModelCommands::CommandTable()));
    tables.push_back(MenuEntries(LooksCommands::CommandTable()));
    tables.push_back(MenuEntries(ReverseCommands::CommandTable()));
    BuildMenuBar(
        *menuBar(),
        {"&File", "&Edit", "&Arrange", "&View", "&Model", "&Looks", "&Tools", "Tas&ks", "&Help"},
        tables, CChildFrame::ContentPaneCommands(), routing_);
    // The Tasks menu: the task scripts of the task folder, then the rows of
    // the tables ("Run in Debug Mode", "Define New Task...").
    for (QAction* action : menuBar()->actions())
        if (action->menu() != nullptr && PlainLabel(action->text().toStdString()) == "Tasks")
            tasksMenu_ = action->menu();
    if (tasksMenu_ == nullptr) {
        tasksMenu_ = new QMenu("Tas&ks", menuBar());
        menuBar()->addMenu(tasksMenu_);
    }
    tasksMenu_->setObjectName("Tasks");
    // The task items go in before the table's own Tasks rows.
    FillTasksMenu();
    // The File menu is found in the same way. Without it, the recent-files list is never shown.
    for (QAction* action : menuBar()->actions())
        if (action->menu() != nullptr && PlainLabel(action->text().toStdString()) == "File")
            fileMenu_ = action->menu();
    if (fileMenu_ != nullptr) {
        // The list is rebuilt each time the menu opens, so files opened or saved since the last
        // time appear in the right order.
        QObject::connect(fileMenu_, &QMenu::aboutToShow, fileMenu_, [this] { FillRecentFiles(); });
        FillRecentFiles();
    }
}

void CMainFrame::FillRecentFiles() {
    QAction* exit = nullptr;
    // Old recent items are found by their id range, the old separator by its "recentFiles"
    // property. Exit is kept as the point before which the new items go.
    for (QAction* action : fileMenu_->actions()) {
        const int id = action->data().toInt();
        if ((id >= cmd::FirstRecentFile && id <= cmd::LastRecentFile) ||
            action->property("recentFiles").toBool())
            delete action;
        else if (id == cmd::AppExit)
            exit = action;
    }
    const std::vector<std::string>& recent = app_.Env()->Documents().RecentFiles();
    // With no Exit item there is nowhere to insert. With no recent files nothing is added, not
    // even the separator.
    if (exit == nullptr || recent.empty())
        return;
    for (size_t i = 0; i < recent.size(); ++i) {
        const int id = cmd::FirstRecentFile + static_cast<int>(i);
        // Ids past cmd::LastRecentFile end the list, so only as many files appear as the range
        // holds.
        if (id > cmd::LastRecentFile)
            break;
        auto* action = new QAction(
            QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(recent[i]).replace("&", "&&")),
            fileMenu_);
        // Through the command table, as every other item: its rule enables it.
        action->setData(id);
        QObject::connect(action, &QAction::triggered, [this, id] { RouteCommand(id); });
        fileMenu_->insertAction(exit, action);
    }
    // The separator goes after the new items and before Exit, tagged so that the next fill deletes
    // it with the items.
    QAction* separator = fileMenu_->insertSeparator(exit);
    separator->setProperty("recentFiles", true);
}

void CMainFrame::FillTasksMenu() {
    for (QAction* action : tasksMenu_->actions()) {
        const int id = action->data().toInt();
        if (id >= cmd::FirstTask && id <= cmd::LastTask)
            delete action;
    }
    // The first action left after the old task items were deleted is the table's own rows. Task
    // items go before it, or are appended when the menu is empty.
    QAction* ownRows = tasksMenu_->actions().isEmpty() ? nullptr : tasksMenu_->actions().front();
    // Kept so that OnTask and OnUpdateTask can index the scripts by id - cmd::FirstTask.
    taskScripts_ = ListTaskScripts(app_.Env()->Settings().ScriptFolder);
    for (size_t i = 0; i < taskScripts_.size(); ++i) {
        const int id = cmd::FirstTask + static_cast<int>(i);
        if (id > cmd::LastTask)
            break;
        std::string name = FileNameOfPath(taskScripts_[i]);
        // The label drops the last four characters of the file name; for example, "build.xyz" is
        // shown as "build".
        name.resize(name.size() - 4);
        auto* action = new QAction(QString::fromStdString(name), tasksMenu_);
        action->setData(id);
        QObject::connect(action, &QAction::triggered, [this, id] { RouteCommand(id); });
        tasksMenu_->insertAction(ownRows, action);
    }
}

void CMainFrame::BuildBars() {
    // The drop-down arrows of all three bars go to OnToolBarDropDown with the point below the
    // button.
    auto dropDown = [this](int id, QPoint below) { OnToolBarDropDown(id, below); };
    mainToolBar_ = new TToolBar(TToolBar::Main, "Main Toolbar", this);
    zoomBox_ = new ZoomComboBox(mainToolBar_);
    zoomBox_->setMinimumWidth(55);
    // Returns SetZoom's answer, which the header says is false outside 0.2 to 4.0, or false when
    // no project window is active.
    zoomBox_->applyToView = [this](double factor) {
        CChildFrame* child = ActiveChild();
        return child != nullptr && child->SetZoom(factor);
    };
    // With no window or no current model the answer is 100. Otherwise FitToPagePercent works from
    // the view's pixel size and the model's page rectangle.
    zoomBox_->fitToPagePercent = [this] {
        CChildFrame* child = ActiveChild();
        if (child == nullptr || child->Document().CurrentModel() == nullptr)
            return 100;
        const CRect& page = child->Document().CurrentModel()->pageMatrix;
        const QSize view = child->GetContent()->size();
        return FitToPagePercent(view.width(), view.height(), page.Width(), page.Height());
    };
    zoomBox_->focusView = [this] {
        if (CChildFrame* child = ActiveChild())
            child->GetContent()->setFocus();
    };
    // The zoom box sits on the main bar among its buttons.
    mainToolBar_->AddButtons(MainToolBarButtons(), routing_, dropDown, zoomBox_);
    miscToolBar_ = new TToolBar(TToolBar::Miscellaneous, "Miscellaneous Toolbar", this);
    miscToolBar_->AddButtons(MiscToolBarButtons(), routing_, dropDown);
    customToolBar_ = new TToolBar(TToolBar::Custom, "Custom Toolbar", this);
    customToolBar_->AddButtons(CustomToolBarButtons(), routing_, dropDown);
    // One bar a row, so that every button is in view without the overflow arrow.
    for (TToolBar* bar : {mainToolBar_, miscToolBar_, customToolBar_}) {
        // A break before every bar except the first puts each bar on its own row.
        if (bar != mainToolBar_)
            addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, bar);
    }
    // Initial button states; from then on the idle pass keeps them current.
    UpdateToolBars();
}

// ---- MainFrame ----

QRect FirstRunGeometry(const QRect& room) {
    // 90% of the room, centred. For example, a room of 1920x1040 at (0,0) gives 1728x936 placed at
    // (96,52).
    const QSize size(room.width() * 9 / 10, room.height() * 9 / 10);
    return QRect(room.topLeft() +
                     QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2),
                 size);
}

void CMainFrame::ShowFrame(bool restorePlacement) {
    const WindowPlacement& placement = app_.Env()->Settings().WinPos;
    // A caller that does not restore, or a placement still at its first-run default, gets
    // FirstRunGeometry.
    if (!restorePlacement || placement.IsFirstRunDefault()) {
        // No size of the user's yet: most of the screen, centred; closing
        // the window stores the size for the next run.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            setGeometry(FirstRunGeometry(room));
        }
        show();
        return;
    }
    const CRect& r = placement.normalPosition;
    // Only a non-empty stored rectangle is applied; otherwise the 1100x800 size from the
    // constructor stays.
    if (r.right > r.left && r.bottom > r.top)
        setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (placement.showCmd == kShowMaximized) {
        showMaximized();
        return;
    }
    show();
}

DocumentFrame* CMainFrame::AttachDocument(CCASEDoc& document) {
    // The new window is expected to be in childFrames_ by the time the step below is computed.
    auto* child = new CChildFrame(app_, document, *this);
    area_->addSubWindow(child);
    // Each new window a step below and right of the one before it, so that
    // every title bar stays in view.
    const int step = 24 * static_cast<int>((childFrames_.size() - 1) % 10);
    child->move(step, step);
    // Shrinks the window, if needed, so that its bottom-right corner stays inside the area after
    // the move.
    child->FitInto(child->size());
    child->show();
    area_->setActiveSubWindow(child);
    // The undo list follows the new window straight away, without waiting for the activation
    // signal.
    undoList_->SetDocument(&document);
    return child;
}

void CMainFrame::DetachDocument(CCASEDoc& document) {
    CChildFrame* child = ChildOf(&document);
    if (child == nullptr)
        return;
    // The undo list lets go of the document before its window's panes are dropped.
    if (undoList_->Document() == &document) {
        undoList_->hide();
        undoList_->SetDocument(nullptr);
    }
    // Taken out of childFrames_ first, so that ActiveChild, ChildOf and the hooks no longer find
    // this window while it is torn down.
    RemoveChildFrame(child);
    child->DropPanes();
    area_->removeSubWindow(child);
    // Entries whose window is already deleted are pruned. The new entry lets the destructor delete
    // this window if deleteLater has not run by then.
    std::erase_if(detachedChildren_, [](const auto& waiting) { return waiting.isNull(); });
    detachedChildren_.emplace_back(child);
    child->deleteLater();
}

bool CMainFrame::CloseFrame() {
    Environment& environment = *app_.Env();
    // Templates are saved before the documents close.
    environment.SaveModifiedTemplates();
    WindowPlacement& placement = environment.Settings().WinPos;
    // normalGeometry gives the restored rectangle even while the frame is maximised, so the stored
    // size survives a maximised close.
    const QRect normal = normalGeometry();
    placement.length = 44;
    placement.showCmd = isMaximized() ? kShowMaximized : kShowNormal;
    // Right and bottom are stored as left+width and top+height. For example, (10,20) with size
    // 800x600 is stored as (10,20,810,620), and ShowFrame subtracts them back.
    placement.normalPosition = CRect(normal.left(), normal.top(), normal.left() + normal.width(),
                                     normal.top() + normal.height());
    // False when CloseAll did not close every document; closeEvent then ignores the close.
    return environment.Documents().CloseAll();
}

// setup holds thousandths of an inch: a PaperWidth of 8500 becomes 8.5 in for the printer, and the
// dialog's 8.5 in is rounded back to 8500.
bool CMainFrame::AskPageSetup(PageSetup& setup) {
    QPrinter printer;
    printer.setPageSize(
        QPageSize(QSizeF(setup.PaperWidth / 1000.0, setup.PaperHeight / 1000.0), QPageSize::Inch));
    // Paper wider than it is tall opens the dialog in landscape.
    if (setup.PaperWidth > setup.PaperHeight)
        printer.setPageOrientation(QPageLayout::Landscape);
    // The margins in inches as well, the printer's own before a set-up chose
    // some: the dialog then shows the paper and the margins in one unit.
    const auto& m = setup.Margins;
    printer.setPageMargins(
        m ? QMarginsF((*m)[0] / 1000.0, (*m)[1] / 1000.0, (*m)[2] / 1000.0, (*m)[3] / 1000.0)
          : printer.pageLayout().margins(QPageLayout::Inch),
        QPageLayout::Inch);
    QPageSetupDialog dialog(&printer, this);
    // A cancelled dialog leaves setup untouched.
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const QPageLayout layout = printer.pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Inch);
    setup.PaperWidth = static_cast<int32_t>(std::lround(paper.width() * 1000.0));
    setup.PaperHeight = static_cast<int32_t>(std::lround(paper.height() * 1000.0));
    const QMarginsF margins = layout.margins(QPageLayout::Inch);
    setup.Margins =
        std::array<int32_t, 4>{static_cast<int32_t>(std::lround(margins.left() * 1000.0)),
                               static_cast<int32_t>(std::lround(margins.top() * 1000.0)),
                               static_cast<int32_t>(std::lround(margins.right() * 1000.0)),
                               static_cast<int32_t>(std::lround(margins.bottom() * 1000.0))};
    return true;
}

// Points into the settings, or is null while no page setup has chosen margins.
const std::array<int32_t, 4>* CMainFrame::PageMargins() const {
    const auto& margins = app_.Env()->Settings().PageSetup.Margins;
    return margins ? &*margins : nullptr;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    bool mayClose = true;
    // CloseFrame runs inside RunCommand. A refused close leaves the log window, the undo list and
    // every project open.
    app_.RunCommand([&] { mayClose = CloseFrame(); });
    if (mayClose) {
        logWindow_->hide();
        undoList_->hide();
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- the chain ----

bool CMainFrame::WalkChain(CommandTarget* origin, CChildFrame* child,
                           const std::function<bool(CommandTarget&)>& ask) {
    // Order of the chain: the origin, then the project window, then its active pane (skipped when
    // it is the origin), then the pane defaults, then the main frame. The first target that
    // answers true ends the walk, and a null child means the active one.
    if (origin != nullptr && ask(*origin))
        return true;
    if (child == nullptr)
        child = ActiveChild();
    if (child != nullptr) {
        if (ask(*child))
            return true;
        // A pane that is not a CommandTarget is passed over, and the next link is asked.
        if (auto* pane = dynamic_cast<CommandTarget*>(child->ActivePane());
            pane != nullptr && pane != origin && ask(*pane))
            return true;
        if (ask(child->PaneDefaults()))
            return true;
    }
    return ask(*this);
}

bool CMainFrame::RouteCommand(int id, CommandTarget* origin, CChildFrame* child) {
    // Every route comes through here, and the rule of the target that takes
    // the command decides now, whatever a menu item or button last showed.
    bool taken = false;
    // The rule is asked again before the command runs, so a button or item left enabled from an
    // earlier pass cannot run a command whose rule now says no.
    if (RouteUpdate(id, origin, child).enabled) {
        app_.RunCommand([&] {
            taken = WalkChain(origin, child,
                              [id](CommandTarget& target) { return target.OnCommand(id); });
        });
    }
    // Called directly, not scheduled, so the bars and menus show the command's effect at once.
    UpdateCommandStates();
    return taken;
}

CommandState CMainFrame::RouteUpdate(int id, CommandTarget* origin, CChildFrame* child) {
    CommandState state;
    if (WalkChain(origin, child, [id, &state](CommandTarget& target) {
            return target.OnUpdateCommand(id, state);
        }))
        return state;
    // A target may write into state and then return false, so an unanswered command gets a fresh,
    // disabled state.
    state = CommandState{};
    state.enabled = false;
    return state;
}

void CMainFrame::UpdateToolBars() {
    for (TToolBar* bar : {mainToolBar_, miscToolBar_, customToolBar_})
        if (bar != nullptr)
            bar->UpdateButtons(routing_);
}

void CMainFrame::UpdateCommandStates() {
    // Every top-level menu is updated, not just the one that is open, along with all three bars.
    UpdateToolBars();
    for (QAction* top : menuBar()->actions())
        if (QMenu* menu = top->menu())
            UpdateMenuItems(*menu, routing_);
}

void CMainFrame::ScheduleCommandStates(bool indicators) {
    // Once StopTimers has run nothing is scheduled. The indicators request accumulates until the
    // pass clears it.
    if (timersStopped_)
        return;
    indicatorsDue_ = indicatorsDue_ || indicators;
    if (!idleTimer_->isActive())
        idleTimer_->start(0);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A shortcut hangs on its menu item, which lets it through only while
        // enabled: before the key is matched, the items with that key follow
        // their rule as it is now.
        if (app_.Env() != nullptr) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad modifier is removed so that a digit or operator on the keypad matches the
            // same shortcut as the main keys.
            const QKeyCombination keys(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
            UpdateShortcutItems(*menuBar(), QKeySequence(keys), routing_);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The lock keys' lights are asked of the window system only when
        // one of them was pressed.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Every key schedules a pass; only the three lock keys also ask for the lights.
        ScheduleCommandStates(key == Qt::Key_CapsLock || key == Qt::Key_NumLock ||
                              key == Qt::Key_ScrollLock);
        break;
    }
    // A lock key may have changed while another program had the keyboard.
    case QEvent::ApplicationStateChange:
    case QEvent::WindowActivate:
        ScheduleCommandStates(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
        ScheduleCommandStates();
        break;
    default:
        break;
    }
    // Never consumes an event: the filter only schedules passes and refreshes shortcut items.
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::OnCommand(int id) {
    return DispatchCommand(*this, CommandTable(), id);
}

bool CMainFrame::OnUpdateCommand(int id, CommandState& state) {
    return UpdateCommand(*this, CommandTable(), id, state);
}

// ---- children ----

CChildFrame* CMainFrame::ActiveChild() const {
    // The window system's active sub-window comes first; the fallback below applies when there is
    // none.
    if (auto* child = dynamic_cast<CChildFrame*>(area_->activeSubWindow()))
        return child;
    // Without a window system's activation (offscreen runs) the active
    // document's window stands for the active one.
    if (app_.Env() == nullptr)
        return nullptr;
    if (CCASEDoc* document = app_.Env()->ActiveDocument()) {
        if (CChildFrame* child = ChildOf(document))
            return child;
    }
    return nullptr;
}

CChildFrame* CMainFrame::ChildOf(const CCASEDoc* document) const {
    // A linear search by document address; null when the document has no window.
    for (CChildFrame* child : childFrames_)
        if (&child->Document() == document)
            return child;
    return nullptr;
}

void CMainFrame::AddChildFrame(CChildFrame* child) {
    childFrames_.push_back(child);
}

void CMainFrame::RemoveChildFrame(CChildFrame* child) {
    // Removes every occurrence; a window that is not in the list leaves it unchanged.
    childFrames_.erase(std::remove(childFrames_.begin(), childFrames_.end(), child),
                       childFrames_.end());
}

void CMainFrame::CloseProjectWindows(const std::string& path, bool discard) {
    // The documents are collected first, so that closing does not walk childFrames_ while closing
    // may change it. Paths are compared without regard to case.
    std::vector<CCASEDoc*> closing;
    for (CChildFrame* child : childFrames_)
        if (SameTextNoCase(child->Document().GetPathName(), path))
            closing.push_back(&child->Document());
    for (CCASEDoc* document : closing) {
        // With discard, the modified flag is cleared so that the close sees no unsaved changes.
        if (discard)
            document->SetModifiedFlag(false);
        app_.Env()->Documents().CloseDocument(document);
    }
}

// ---- bars ----

void CMainFrame::ShowToolBar() {
    customToolBar_->show();
}

void CMainFrame::BeginProgress(int range) {
    // A negative range is clamped to 0.
    progress_->setRange(0, std::max(0, range));
    progress_->setValue(0);
    progress_->show();
}

void CMainFrame::SetProgressPos(int position) {
    progress_->setValue(position);
}

void CMainFrame::EndProgress(const std::string& text) {
    progress_->hide();
    // An empty text restores the idle message (see SetStatusText).
    SetStatusText(text);
}

void CMainFrame::UpdateIndicators() {
    LockKeys keys;
    // Without a lockKeys hook, keys keeps its defaults and every light shows as out.
    if (lockKeys)
        lockKeys(keys);
    const bool lit[] = {keys.caps, keys.num, keys.scroll};
    for (size_t i = 0; i < indicators_.size(); ++i) {
        // Lit: the pane's text; out: a blank pane, as the keyboard's light.
        const QString text = lit[i] ? kIndicatorTexts[i] : "";
        // The label changes only when its text differs, so an unchanged light costs nothing.
        if (indicators_[i]->text() != text) {
            indicators_[i]->setText(text);
            indicators_[i]->setAccessibleDescription(lit[i] ? "On" : "Off");
        }
    }
}

void CMainFrame::SetStatusText(const std::string& text) {
    // No text is the idle message.
    messagePane_->setText(text.empty() ? QString("Ready") : QString::fromStdString(text));
}

bool CMainFrame::PopupPaletteFor(int id, QRect screenRect) {
    // Back on the button whose palette is showing: nothing changes.
    if (id == popupButton_ && (toolPalette_->isVisible() || junctionPicker_->isVisible() ||
                               iconPicker_->isVisible() || controlPicker_->isVisible()))
        return true;
    CChildFrame* child = ActiveChild();
    // No palette opens without a project window, or when the button's command is disabled now.
    if (child == nullptr || !RouteUpdate(id).enabled)
        return false;
    PaletteWindow* palette = nullptr;
    if (id == cmd::JunctionTool || id == cmd::IconTool) {
        PickerPalette* picker = id == cmd::JunctionTool ? junctionPicker_ : iconPicker_;
        HidePalettes();
        picker->Open(id == cmd::JunctionTool ? TkJunction : TkIcon);
        palette = picker;
    } else if (id == cmd::ControlTools) {
        HidePalettes();
        controlPicker_->Open(kControlPicker);
        palette = controlPicker_;
    } else if (const NotationTemplate* notation = child->Document().Template()) {
        const bool extra = id == cmd::ExtraLinkTools || id == cmd::ExtraPlaceTools;
        const bool tool = id >= cmd::FirstLinkTool && id <= cmd::LastPlaceTool;
        if (!extra && !tool)
            return false;
        // The first ten ids from cmd::FirstLinkTool are link tools. For example, FirstLinkTool+3
        // opens the link palette at cell 3, and FirstLinkTool+12 opens the place palette at cell
        // 12.
        const bool links = extra ? id == cmd::ExtraLinkTools : id - cmd::FirstLinkTool < 10;
        HidePalettes();
        // The extra-tool buttons pass -1, since no tool of their own is the first cell.
        toolPalette_->Open(*notation, extra ? -1 : id - cmd::FirstLinkTool, links);
        palette = toolPalette_;
    }
    // A palette that came out with no size is never shown, and popupButton_ stays as HidePalettes
    // left it.
    if (palette == nullptr || palette->size().isEmpty())
        return false;
    // Over the button: its first cell, the button's own tool, lies where the
    // button's picture is, so a click on the button chooses that tool.
    palette->ShowOver(screenRect);
    popupButton_ = id;
    return true;
}

void CMainFrame::HidePalettes() {
    // Clearing popupButton_ lets the next hover over any button open a palette.
    popupButton_ = -1;
    for (QWidget* palette : std::initializer_list<QWidget*>{toolPalette_, junctionPicker_,
                                                            iconPicker_, controlPicker_})
        palette->hide();
}

void CMainFrame::OnPaletteMovedOutside(QPoint global) {
    for (TToolBar* bar : {miscToolBar_, customToolBar_}) {
        QRect rect;
        // A hidden bar yields 0, the same as no button under the point.
        const int id = bar->isVisible() ? bar->ButtonAt(global, rect) : 0;
        if (id == 0 || id == popupButton_)
            continue;
        // A button with no palette of its own hides the one that is open.
        if (!PopupPaletteFor(id, rect))
            HidePalettes();
        return;
    }
    // Away from every button, the palettes close unless the open one asks to stay open at that
    // point.
    for (PaletteWindow* palette : std::initializer_list<PaletteWindow*>{
             toolPalette_, junctionPicker_, iconPicker_, controlPicker_})
        if (palette->isVisible() && !palette->KeepsOpenAt(global))
            HidePalettes();
}

void CMainFrame::OnToolBarDropDown(int id, QPoint below) {
    CChildFrame* child = ActiveChild();
    if (child == nullptr)
        return;
    // Undo and Redo open the undo list, the library arrow opens the library menu, and every other
    // drop-down id goes to the looks family.
    if (id == cmd::UndoButton || id == cmd::RedoButton)
        child->ShowUndoList(below, id == cmd::UndoButton);
    else if (id == cmd::LibraryDropDown)
        child->PopupLibraryMenu(below);
    else
        child->LooksCommandFamily().PopupForButton(id, below);
}

// ---- timers ----

void CMainFrame::OnAutoSaveTimer() {
    Profile& settings = app_.Env()->Settings();
    // Nothing happens while AutoSave is off in the options; the timer then keeps its old interval.
    if ((settings.Options & AutoSave) == 0)
        return;
    CChildFrame* child = ActiveChild();
    if (child == nullptr)
        return;
    CCASEDoc& document = child->Document();
    // Skipped while the view is placing a new drawable, so a half-made drawable is never saved.
    if (document.IsModified() && !child->CreationInProgress()) {
        app_.RunCommand([&] {
            if (!document.GetPathName().empty()) {
                document.AutoSave();
            } else if (document.AskBeforeAutoSave()) {
                document.SetAskBeforeAutoSave(false);
                if (MessageBox("You haven't saved this project yet. Would you like to?\n(This "
                               "prompt is generated by Auto-Save; see Tools:Options)",
                               PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes)
                    document.AutoSave();
            }
        });
    }
    // A changed period takes effect from here on; a period below one minute
    // would make the timer tick without pause.
    autoSaveTimer_->start(std::max(1, settings.AutosavePeriod) * 60000);
}

void CMainFrame::OnKeepAliveTimer() {
    // The hooks may be empty, and then nothing is pinged.
    if (repositoryLoggedIn && repositoryLoggedIn() && keepAlive)
        app_.RunCommand([this] { keepAlive(); });
}

void CMainFrame::StartKeepAlive() {
    keepAliveTimer_->start(kKeepAliveMilliseconds);
}

void CMainFrame::StopTimers() {
    // The flag also stops ScheduleCommandStates from starting the idle timer again.
    timersStopped_ = true;
    for (QTimer* timer : {autoSaveTimer_, keepAliveTimer_, idleTimer_})
        if (timer != nullptr)
            timer->stop();
}

// ---- viewer ----

void CMainFrame::OpenWithViewer(const std::string& path) {
    Environment& environment = *app_.Env();
    const std::string extension = ExtensionOfPath(path);
    std::string key = extension;
    const ViewerEntry* viewer = environment.Settings().FindViewer(key);
    std::string question;
    // No viewer, an empty application, and a missing application file each lead to a prompt
    // offering Tools/Options; only an existing application is started, with the path as its
    // argument.
    if (viewer == nullptr || viewer->application.empty()) {
        question = Format("No viewer has been specified for '.%s' files!\nWould you like to use "
                          "Tools:Options to specify one?",
                          extension.c_str());
    } else if (!FileExists(viewer->application)) {
        question = Format("Application '%s' doesn't exist!\nWould you like to use Tools:Options "
                          "to nominate another viewer?",
                          viewer->application.c_str());
    } else {
        environment.startProgram({viewer->application, path});
        return;
    }
    // Yes opens the options sheet; No leaves the file unopened.
    if (MessageBox(question, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes)
        OnToolsOptions(cmd::ToolsOptions);
}

// ---- handlers ----

void CMainFrame::OnFileNew(int) {
    app_.OnFileNew();
}

void CMainFrame::OnFileOpen(int) {
    FileDialogs* dialogs = app_.Env()->Context().dialogs;
    // Without installed dialogs, the command does nothing.
    if (dialogs == nullptr)
        return;
    const std::optional<std::string> path =
        dialogs->AskOpenFile({"pro", "*.pro", "Project Files (*.pro) | *.pro ||"});
    // A cancelled dialog gives no path, and nothing is opened.
    if (path)
        app_.OpenDocumentFile(*path);
}

void CMainFrame::OnFileSave(int) {
    if (CCASEDoc* document = app_.Env()->ActiveDocument())
        app_.Env()->Documents().SaveDocument(*document);
}

void CMainFrame::OnFileSaveAs(int) {
    if (CCASEDoc* document = app_.Env()->ActiveDocument())
        app_.Env()->Documents().SaveDocumentAs(*document);
}

void CMainFrame::OnFileClose(int) {
    if (CCASEDoc* document = app_.Env()->ActiveDocument())
        app_.Env()->Documents().CloseDocument(document);
}

void CMainFrame::OnUpdateHasDocument(int, CommandState& state) {
    state.enabled = app_.Env()->ActiveDocument() != nullptr;
}

void CMainFrame::OnFilePrintSetup(int) {
    app_.OnFilePrintSetup();
}

void CMainFrame::OnAppExit(int) {
    // Goes through closeEvent, so the same save prompts and refusals apply.
    close();
}

void CMainFrame::OnAppAbout(int) {
    AboutDialog about(*app_.Env(), false, this);
    RunModal(about);
}

void CMainFrame::OnHelpContents(int) {
    app_.OnHelpContents();
}

void CMainFrame::OnHelpIndex(int) {
    app_.OnHelpIndex();
}

void CMainFrame::OnToolsOptions(int) {
    // The sheet is made once and shown again later, so CopyFromProfile fills it only on the first
    // show.
    if (optionSheet_ == nullptr) {
        OptionSheetHooks hooks;
        hooks.reloadLibraryMenu = [this](const std::string& path) {
            if (LibraryMenu* library = Library())
                app_.RunCommand([&] { library->Load(path); });
        };
        hooks.openReferenceProject = [this](const std::string& path) {
            if (ModelLibrary* library = app_.Library(); library != nullptr && !path.empty())
                app_.RunCommand([&] { library->OpenDocumentFile(path); });
        };
        hooks.applied = [this] {
            // A new period restarts the auto-save count; the windows redraw
            // with the new grid, snap and view options.
            autoSaveTimer_->start(std::max(1, app_.Env()->Settings().AutosavePeriod) * 60000);
            for (CChildFrame* child : childFrames_) {
                child->update();
                // Every widget inside each project window is repainted, the panes included, so
                // that the new options take effect on screen.
                for (QWidget* widget : child->findChildren<QWidget*>())
                    widget->update();
            }
        };
        optionSheet_ = new COptionSheet(app_.Env()->Settings(), std::move(hooks), this);
        optionSheet_->CopyFromProfile();
    }
    optionSheet_->show();
    optionSheet_->raise();
    optionSheet_->activateWindow();
}

void CMainFrame::OnToggleBar(int id) {
    TToolBar* bar = id == cmd::ViewMiscToolBar ? miscToolBar_ : customToolBar_;
    bar->setVisible(!bar->isVisible());
}

void CMainFrame::OnUpdateToggleBar(int id, CommandState& state) {
    const TToolBar* bar = id == cmd::ViewMiscToolBar ? miscToolBar_ : customToolBar_;
    // isHidden reports an explicit hide, so a bar stays checked while the whole frame is
    // minimised.
    state.checked = !bar->isHidden();
}

LogWindow& CMainFrame::EnsureLogWindow() {
    // Places the log window before it is first shown.
    logWindow_->EnsurePlaced();
    return *logWindow_;
}

void CMainFrame::OnViewLogWindow(int) {
    LogWindow& window = EnsureLogWindow();
    window.Show(!window.isVisible());
}

void CMainFrame::OnUpdateViewLogWindow(int, CommandState& state) {
    state.checked = logWindow_->isVisible();
}

void CMainFrame::OnRepositoryBrowse(int) {
    app_.Repository().OnRepositoryBrowse();
}

void CMainFrame::OnRepositoryCheckIn(int) {
    CCASEDoc* document = app_.Env()->ActiveDocument();
    if (document == nullptr)
        return;
    if (document->GetPathName().empty()) {
        if (MessageBox("Before checking-in an untitled project, you must save it first.\nDo you "
                       "want to save this project now?",
                       PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            return;
        app_.Env()->Documents().SaveDocumentAs(*document);
        // A Save As that was cancelled leaves the path empty, and check-in stops there.
        if (document->GetPathName().empty())
            return;
    } else if (document->IsModified() &&
               MessageBox("Do you want to save your changes to this project before checking-in "
                          "(recommended)?\n(If you don't save and also do a check-out, you'll "
                          "lose your changes).",
                          PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes) {
        app_.Env()->Documents().SaveDocument(*document);
    }
    app_.Repository().OnRepositoryCheckIn(document->GetPathName());
}

void CMainFrame::OnUpdateRepository(int, CommandState& state) {
    // The session logs in on first use, so a configured server enables the
    // commands before the first login.
    state.enabled =
        (repositoryLoggedIn && repositoryLoggedIn()) || !app_.Env()->Settings().RepHost.empty();
}

void CMainFrame::OnTask(int id) {
    const size_t index = static_cast<size_t>(id - cmd::FirstTask);
    CCASEDoc* document = app_.Env()->ActiveDocument();
    // An id past the listed scripts, or no active document, does nothing.
    if (index >= taskScripts_.size() || document == nullptr)
        return;
    // The script's tree commands fill the explorer of the project's window.
    CChildFrame* child = ActiveChild();
    // The explorer is passed only when the active window belongs to the active document; otherwise
    // the script gets none.
    ScriptExplorer* explorer =
        child != nullptr && &child->Document() == document ? child->Explorer() : nullptr;
    WaitCursor wait;
    // The wait cursor and the progress display last until the script returns.
    ScriptRunProgress progress(*this);
    RunTaskScript(taskScripts_[index], *document, explorer);
}

void CMainFrame::OnRecentFile(int id) {
    const std::vector<std::string>& recent = app_.Env()->Documents().RecentFiles();
    const size_t index = static_cast<size_t>(id - cmd::FirstRecentFile);
    if (index >= recent.size())
        return;
    // A copy: opening the file moves it to the head of the list.
    const std::string path = recent[index];
    app_.OpenDocumentFile(path);
}

void CMainFrame::OnUpdateRecentFile(int id, CommandState& state) {
    // An id below the range wraps to a large size_t and so fails the test, as does an id past the
    // files listed.
    state.enabled = static_cast<size_t>(id - cmd::FirstRecentFile) <
                    app_.Env()->Documents().RecentFiles().size();
}

void CMainFrame::OnUpdateTask(int id, CommandState& state) {
    // Enabled only for an id inside the listed scripts, and only while a document is active.
    state.enabled = static_cast<size_t>(id - cmd::FirstTask) < taskScripts_.size() &&
                    app_.Env()->ActiveDocument() != nullptr;
}

} // namespace qm
