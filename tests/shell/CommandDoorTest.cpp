// Every route into a command asks its rule when it is used: the menu, the
// shortcut, the tool-bar button, a pane's pop-up menu and key, and the
// accessibility action on a menu item. Each command of the table is tried in
// a state where its rule disables it, with every item and button still
// showing it enabled, and in one where its rule enables it, with every item
// and button still showing it grey.
#include "document/CCASEDoc.h"
#include "document/Profile.h"
#include "document/UndoJournal.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/ToolModel.h"
#include "editor/TContent.h"
#include "model/CommandIds.h"
#include "shell/Environment.h"
#include "shell/bars/TToolBar.h"
#include "shell/frames/CChildFrame.h"
#include "shell/frames/CommandTable.h"
#include "shell/panes/Explorer.h"
#include "tests/shell/WindowedAppFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qm::test {
namespace {

enum class Route { Menu, Shortcut, ToolBar, PopupMenu, PaneKey, Accessible };

const char* RouteName(Route route) {
    switch (route) {
    case Route::Menu:
        return "Menu";
    case Route::Shortcut:
        return "Shortcut";
    case Route::ToolBar:
        return "ToolBar";
    case Route::PopupMenu:
        return "PopupMenu";
    case Route::PaneKey:
        return "PaneKey";
    case Route::Accessible:
        return "Accessible";
    }
    return "";
}

class CommandDoorTest;

// One command of the frames' table and the routes it has.
struct DoorCase {
    const char* name;
    // The menu item ("Edit/Undo"), its shortcut and tool-bar button, the
    // label of its pane's pop-up menu item; empty or 0 for none.
    const char* menuItem;
    const char* keys;
    int button;
    const char* popupLabel;
    // The pane that has the focus: the explorer or the diagram view.
    bool inExplorer;
    std::vector<Route> routes;
    // Puts the project where the rule disables the command, or enables it.
    std::function<void(CommandDoorTest&)> disable;
    std::function<void(CommandDoorTest&)> enable;
    // What the command changes.
    std::function<std::string(CommandDoorTest&)> look;
};

class CommandDoorTest : public ProjectWindowTest {
  public:
    CommandDoorTest() {
        app->Env()->Settings().Options &= ~uint32_t(ConfirmModelDelete);
        frame->show();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
    }
    ~CommandDoorTest() override { frame->hide(); }
    using ProjectWindowTest::Document;

    CChildFrame& Child() { return *frame->ActiveChild(); }
    TExplorer& Explorer() { return *Child().Explorer(); }
    TContent& View() { return *Child().View(); }
    UndoJournal& Journal() { return Document().GetJournal(); }
    Model* ModelNamed(const std::string& name) {
        for (size_t i = 0; i < Document().ModelCount(); ++i)
            if (Document().GetModelAt(i)->name == name)
                return Document().GetModelAt(i);
        return nullptr;
    }
    void Focus(QWidget& pane) {
        pane.setFocus();
        QApplication::processEvents();
    }

    // A recorded change: the first drawable of the current model deleted.
    void MakeChange() {
        Focus(View());
        Model* model = Document().CurrentModel();
        ASSERT_NE(model, nullptr);
        ASSERT_FALSE(model->Drawables().empty());
        View().DeselectAll();
        View().SelectList({model->Drawables().front().get()});
        ASSERT_TRUE(frame->RouteCommand(cmd::EditDelete));
    }

    QMenu* MenuOf(const std::string& top) {
        for (QAction* action : frame->menuBar()->actions())
            if (action->menu() != nullptr && PlainLabel(action->text().toStdString()) == top)
                return action->menu();
        ADD_FAILURE() << top;
        return nullptr;
    }
    QAction* MenuItem(const std::string& path) {
        const size_t slash = path.find('/');
        QMenu* menu = MenuOf(path.substr(0, slash));
        for (QAction* action : menu->actions())
            if (PlainLabel(action->text().toStdString()) == path.substr(slash + 1))
                return action;
        ADD_FAILURE() << path;
        return nullptr;
    }
    // A look at every menu, and the idle update of the buttons: what each
    // shows from now on is the state of this moment.
    void LookAtMenusAndButtons() {
        for (QAction* action : frame->menuBar()->actions())
            if (action->menu() != nullptr)
                emit action->menu()->aboutToShow();
        frame->UpdateToolBars();
    }
    // Long enough for the idle update to come by.
    static void Idle() { QTest::qWait(600); }

    void Use(const DoorCase& c, Route route) {
        QWidget* pane = c.inExplorer ? static_cast<QWidget*>(&Explorer()) : &View();
        switch (route) {
        case Route::Menu: {
            // Opening the menu, then clicking the item when it is enabled.
            QAction* item = MenuItem(c.menuItem);
            emit MenuOf(std::string(c.menuItem).substr(0, std::string(c.menuItem).find('/')))
                ->aboutToShow();
            if (item->isEnabled())
                item->trigger();
            break;
        }
        case Route::Shortcut:
            QTest::keySequence(pane, QKeySequence(QString(c.keys)));
            break;
        case Route::ToolBar: {
            QAction* button = nullptr;
            for (TToolBar* bar :
                 {frame->MainToolBar(), frame->MiscToolBar(), frame->CustomToolBar()})
                if (bar->ActionOf(c.button) != nullptr)
                    button = bar->ActionOf(c.button);
            ASSERT_NE(button, nullptr);
            button->trigger();
            break;
        }
        case Route::PopupMenu: {
            QMenu* menu = Explorer().BuildContextMenu();
            for (QAction* action : menu->actions())
                if (action->text().toStdString() == c.popupLabel && action->isEnabled())
                    action->trigger();
            delete menu;
            break;
        }
        case Route::PaneKey: {
            // Straight to the pane, past the shortcuts.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(pane, &press);
            break;
        }
        case Route::Accessible: {
            QAction* item = MenuItem(c.menuItem);
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(item->parent());
            ASSERT_NE(menu, nullptr);
            const QString label = QString::fromStdString(PlainLabel(item->text().toStdString()));
            bool pressed = false;
            for (int i = 0; i < menu->childCount(); ++i) {
                QAccessibleInterface* child = menu->child(i);
                if (child == nullptr || child->text(QAccessible::Name).remove('&') != label)
                    continue;
                ASSERT_NE(child->actionInterface(), nullptr);
                child->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                pressed = true;
                break;
            }
            EXPECT_TRUE(pressed) << c.menuItem;
            break;
        }
        }
    }
};

ToolModel* FirstBuiltinLinkTool(CommandDoorTest& t) {
    QTreeWidgetItem* links = t.Explorer().Folder(EfLinks);
    return links->childCount() > 0
               ? dynamic_cast<ToolModel*>(t.Explorer().ModelOfItem(links->child(0)))
               : nullptr;
}

std::string ExplorerLook(CommandDoorTest& t) {
    std::string text = std::to_string(t.Document().ModelCount());
    QTreeWidgetItem* links = t.Explorer().Folder(EfLinks);
    for (int i = 0; i < links->childCount(); ++i)
        text += " " + links->child(i)->text(0).toStdString();
    if (ToolModel* tool = FirstBuiltinLinkTool(t))
        text += tool->IsHidden() ? " hidden" : " shown";
    return text;
}

std::string JournalLook(CommandDoorTest& t) {
    return std::to_string(t.Journal().Position()) + " " +
           std::to_string(t.Document().CurrentModel() != nullptr
                              ? t.Document().CurrentModel()->Drawables().size()
                              : 0);
}

const std::vector<DoorCase>& Cases() {
    static const std::vector<DoorCase> cases = {
        {"Undo",
         "Edit/Undo",
         "Ctrl+Z",
         cmd::UndoButton,
         "",
         false,
         {Route::Menu, Route::Shortcut, Route::ToolBar, Route::Accessible},
         [](CommandDoorTest& t) {
             while (t.Journal().CanUndo())
                 ASSERT_TRUE(t.Journal().Replay(1, false));
         },
         [](CommandDoorTest& t) {
             if (t.Journal().CanRedo())
                 ASSERT_TRUE(t.Journal().Replay(1, true));
             else
                 t.MakeChange();
         },
         JournalLook},
        {"Redo",
         "Edit/Redo",
         "Ctrl+Y",
         cmd::RedoButton,
         "",
         false,
         {Route::Menu, Route::Shortcut, Route::ToolBar, Route::Accessible},
         [](CommandDoorTest& t) {
             while (t.Journal().CanRedo())
                 ASSERT_TRUE(t.Journal().Replay(1, true));
         },
         [](CommandDoorTest& t) {
             if (!t.Journal().CanUndo())
                 t.MakeChange();
             ASSERT_TRUE(t.Journal().Replay(1, false));
         },
         JournalLook},
        // A built-in tool of the notation does not go; a diagram does.
        {"Delete in the explorer",
         "Edit/Delete",
         "Del",
         0,
         "Delete",
         true,
         {Route::Menu, Route::Shortcut, Route::PopupMenu, Route::PaneKey, Route::Accessible},
         [](CommandDoorTest& t) {
             ToolModel* tool = FirstBuiltinLinkTool(t);
             ASSERT_NE(tool, nullptr);
             t.Explorer().setCurrentItem(t.Explorer().FindToolItem(tool));
             t.Focus(t.Explorer());
         },
         [](CommandDoorTest& t) {
             t.Explorer().setCurrentItem(t.Explorer().FindToolItem(t.ModelNamed("Classes")));
             t.Focus(t.Explorer());
         },
         ExplorerLook},
        {"Delete in the view",
         "Edit/Delete",
         "Del",
         0,
         "",
         false,
         {Route::Menu, Route::Shortcut, Route::PaneKey, Route::Accessible},
         [](CommandDoorTest& t) {
             t.Focus(t.View());
             t.View().DeselectAll();
         },
         [](CommandDoorTest& t) {
             t.Focus(t.View());
             Model* model = t.Document().CurrentModel();
             ASSERT_NE(model, nullptr);
             t.View().SelectList({model->Drawables().front().get()});
         },
         JournalLook},
        // Implode needs a current model with a parent.
        {"Implode",
         "Model/Implode",
         "",
         cmd::ModelImplode,
         "Implode",
         true,
         {Route::Menu, Route::ToolBar, Route::PopupMenu, Route::Accessible},
         [](CommandDoorTest& t) {
             t.Explorer().setCurrentItem(t.Explorer().FindToolItem(t.ModelNamed("Classes")));
             t.Focus(t.Explorer());
         },
         [](CommandDoorTest& t) {
             t.Explorer().setCurrentItem(t.Explorer().FindToolItem(t.ModelNamed("Shape")));
             t.Focus(t.Explorer());
         },
         [](CommandDoorTest& t) {
             return t.Document().CurrentModel() != nullptr ? t.Document().CurrentModel()->name
                                                           : std::string();
         }},
        {"Zoom In",
         "View/Zoom In",
         "Ctrl+[",
         cmd::ZoomInButton,
         "",
         false,
         {Route::Menu, Route::Shortcut, Route::ToolBar, Route::Accessible},
         [](CommandDoorTest& t) {
             t.Document().CurrentModel()->SetZoomFactor(4.0);
             t.Focus(t.View());
         },
         [](CommandDoorTest& t) {
             t.Document().CurrentModel()->SetZoomFactor(1.0);
             t.Focus(t.View());
         },
         [](CommandDoorTest& t) { return std::to_string(t.Document().CurrentModel()->zoom); }},
    };
    return cases;
}

struct CaseAndRoute {
    size_t index;
    Route route;
};

std::vector<CaseAndRoute> AllCaseRoutes() {
    std::vector<CaseAndRoute> all;
    for (size_t i = 0; i < Cases().size(); ++i)
        for (Route route : Cases()[i].routes)
            all.push_back({i, route});
    return all;
}

class CommandDoorRoutes : public CommandDoorTest,
                          public ::testing::WithParamInterface<CaseAndRoute> {};

// Disabled: the items and buttons last showed the command enabled, and it
// changes nothing. Enabled: they last showed it grey, and it acts.
TEST_P(CommandDoorRoutes, TheRuleDecidesWhenTheCommandIsUsed) {
    const DoorCase& c = Cases()[GetParam().index];
    const Route route = GetParam().route;
    SCOPED_TRACE(std::string(c.name) + " by " + RouteName(route));

    c.enable(*this);
    LookAtMenusAndButtons();
    c.disable(*this);
    const std::string before = c.look(*this);
    Use(c, route);
    EXPECT_EQ(c.look(*this), before) << "a disabled command acted";

    LookAtMenusAndButtons();
    c.enable(*this);
    const std::string enabledBefore = c.look(*this);
    if (route == Route::ToolBar || route == Route::Accessible)
        Idle();
    Use(c, route);
    EXPECT_NE(c.look(*this), enabledBefore) << "an enabled command did nothing";
}

INSTANTIATE_TEST_SUITE_P(FramesTable, CommandDoorRoutes, ::testing::ValuesIn(AllCaseRoutes()),
                         [](const ::testing::TestParamInfo<CaseAndRoute>& info) {
                             std::string name = std::string(Cases()[info.param.index].name) + "_" +
                                                RouteName(info.param.route);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// As a person does it: a look at the Edit menu while nothing can be undone,
// then Delete, Ctrl+Z and Ctrl+Y by keys, each doing its work.
TEST_F(CommandDoorTest, KeysDoTheirWorkAfterALookAtTheEditMenu) {
    Model* model = Document().CurrentModel();
    ASSERT_NE(model, nullptr);
    const size_t count = model->Drawables().size();
    ASSERT_GT(count, 0u);
    emit MenuOf("Edit")->aboutToShow();
    ASSERT_FALSE(MenuItem("Edit/Undo")->isEnabled());
    Focus(View());
    View().SelectList({model->Drawables().front().get()});
    QTest::keyClick(&View(), Qt::Key_Delete);
    EXPECT_EQ(model->Drawables().size(), count - 1);
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model->Drawables().size(), count);
    QTest::keyClick(&View(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model->Drawables().size(), count - 1);
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model->Drawables().size(), count);
}

// An edit made in the view by a key or the mouse, not by a command, shows
// on the Undo button and menu item at once, not at the next idle pass (up
// to a third of a second later): a nudge, Delete and a drag of a place.
TEST_F(CommandDoorTest, UndoFollowsAnEditMadeByAKeyOrTheMouseAtOnce) {
    QAction* button = frame->MainToolBar()->ActionOf(cmd::UndoButton);
    ASSERT_NE(button, nullptr);
    Model* model = Document().CurrentModel();
    ASSERT_NE(model, nullptr);
    // Undo of Delete makes the place anew: it is looked up before each edit.
    Place* place = nullptr;
    const auto firstPlace = [&] {
        place = nullptr;
        for (const auto& drawable : model->Drawables())
            if (place == nullptr)
                place = dynamic_cast<Place*>(drawable.get());
    };
    const std::function<void()> edits[] = {
        [&] { QTest::keyClick(&View(), Qt::Key_Right); },
        [&] { QTest::keyClick(&View(), Qt::Key_Delete); },
        [&] {
            const CPoint scroll = View().ScrollPosition();
            const CPoint centre = place->bounds.CenterPoint();
            const QPoint from(static_cast<int>(centre.x * model->zoom) - scroll.x,
                              static_cast<int>(centre.y * model->zoom) - scroll.y);
            QWidget* viewport = View().viewport();
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
            for (int step = 1; step <= 4; ++step) {
                QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(10 * step, 0)),
                                 viewport->mapToGlobal(QPointF(from + QPoint(10 * step, 0))),
                                 Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &move);
            }
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
        },
    };
    int index = 0;
    for (const auto& edit : edits) {
        SCOPED_TRACE(index++);
        while (Journal().CanUndo())
            ASSERT_TRUE(frame->RouteCommand(cmd::EditUndo));
        firstPlace();
        ASSERT_NE(place, nullptr);
        Focus(View());
        View().DeselectAll();
        View().SelectList({place});
        LookAtMenusAndButtons();
        ASSERT_FALSE(button->isEnabled());
        edit();
        ASSERT_TRUE(Journal().CanUndo());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(MenuItem("Edit/Undo")->isEnabled());
    }
}

// A click in the view that changes the selection shows on the commands
// that follow it (Cut, Copy, Delete) at once, though it records nothing.
TEST_F(CommandDoorTest, CutCopyAndDeleteFollowAClickThatSelectsAtOnce) {
    Model* model = Document().CurrentModel();
    ASSERT_NE(model, nullptr);
    Place* place = nullptr;
    for (const auto& drawable : model->Drawables())
        if (place == nullptr)
            place = dynamic_cast<Place*>(drawable.get());
    ASSERT_NE(place, nullptr);
    Focus(View());
    View().DeselectAll();
    const CPoint scroll = View().ScrollPosition();
    const CPoint centre = place->bounds.CenterPoint();
    const QPoint onPlace(static_cast<int>(centre.x * model->zoom) - scroll.x,
                         static_cast<int>(centre.y * model->zoom) - scroll.y);
    QWidget* viewport = View().viewport();
    const QPoint blank(viewport->width() - 4, viewport->height() - 4);
    const char* const items[] = {"Edit/Cut", "Edit/Copy", "Edit/Delete"};
    for (const bool selecting : {true, false}) {
        SCOPED_TRACE(selecting ? "selecting" : "deselecting");
        LookAtMenusAndButtons();
        for (const char* item : items)
            ASSERT_EQ(MenuItem(item)->isEnabled(), !selecting) << item;
        const size_t records = Journal().Records().size();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, selecting ? onPlace : blank);
        ASSERT_EQ(model->Selection().size(), selecting ? 1u : 0u);
        EXPECT_EQ(Journal().Records().size(), records);
        for (const char* item : items)
            EXPECT_EQ(MenuItem(item)->isEnabled(), selecting) << item;
    }
}

// Every key of the frame runs one command: no two actions of the main
// window and its project windows (menus, window menus, tool bars) share a
// shortcut, since a key shared by two runs neither ("Ambiguous shortcut
// overload").
TEST_F(CommandDoorTest, EveryShortcutOfTheFrameBelongsToOneAction) {
    std::map<QString, std::vector<std::string>> owners;
    size_t shortcuts = 0;
    for (QAction* action : frame->findChildren<QAction*>()) {
        if (action->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence& keys : action->shortcuts()) {
            owners[keys.toString()].push_back(PlainLabel(action->text().toStdString()));
            ++shortcuts;
        }
    }
    EXPECT_GT(shortcuts, 20u);
    for (const auto& [keys, labels] : owners) {
        std::string all;
        for (const std::string& label : labels)
            all += "\"" + label + "\" ";
        EXPECT_EQ(labels.size(), 1u) << keys.toStdString() << ": " << all;
    }
}

// Ctrl+W is Edit/Shallow Copy and nothing else: with nothing selected it
// does nothing (the project window stays open); with a selection it copies.
TEST_F(CommandDoorTest, CtrlWIsShallowCopyWithOrWithoutASelection) {
    Model* model = Document().CurrentModel();
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->Drawables().empty());
    const QMdiArea* area = frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    const qsizetype windows = area->subWindowList().size();
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected" : "nothing selected");
        Focus(View());
        View().DeselectAll();
        if (selected)
            View().SelectList({model->Drawables().front().get()});
        QApplication::clipboard()->clear();
        QTest::keyClick(&View(), Qt::Key_W, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(area->subWindowList().size(), windows);
        ASSERT_NE(frame->ActiveChild(), nullptr);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        EXPECT_EQ(data != nullptr && !data->formats().isEmpty(), selected);
    }
}

// The explorer's Delete and Edit/Delete are one command under one rule:
// with Edit/Delete last shown enabled for a diagram, the key leaves a
// built-in tool alone.
TEST_F(CommandDoorTest, TheExplorersDeleteKeyKeepsTheRuleOfEditDelete) {
    Explorer().setCurrentItem(Explorer().FindToolItem(ModelNamed("Classes")));
    Focus(Explorer());
    emit MenuOf("Edit")->aboutToShow();
    ASSERT_TRUE(MenuItem("Edit/Delete")->isEnabled());
    ToolModel* tool = FirstBuiltinLinkTool(*this);
    ASSERT_NE(tool, nullptr);
    Explorer().setCurrentItem(Explorer().FindToolItem(tool));
    QTest::keyClick(&Explorer(), Qt::Key_Delete);
    EXPECT_FALSE(tool->IsHidden());
    EXPECT_TRUE(Journal().Records().empty());
}

// A stereotype deleted in the explorer comes back with undo, under its
// tool, and goes again with redo.
TEST_F(CommandDoorTest, UndoOfADeletedStereotypeBringsItBack) {
    ToolModel* base = FirstBuiltinLinkTool(*this);
    ASSERT_NE(base, nullptr);
    Explorer().setCurrentItem(Explorer().FindToolItem(base));
    ASSERT_TRUE(frame->RouteCommand(cmd::NewStereotypeModel));
    auto* stereotype = dynamic_cast<ToolModel*>(Explorer().ModelOfItem(Explorer().currentItem()));
    ASSERT_NE(stereotype, nullptr);
    ASSERT_TRUE(stereotype->IsVariant());
    const size_t records = Journal().Records().size();

    Focus(Explorer());
    Explorer().setCurrentItem(Explorer().FindToolItem(stereotype));
    QTest::keyClick(&Explorer(), Qt::Key_Delete);
    EXPECT_TRUE(stereotype->IsHidden());
    EXPECT_EQ(Explorer().FindToolItem(stereotype), nullptr);
    ASSERT_EQ(Journal().Records().size(), records + 1);
    EXPECT_EQ(Journal().Records().back().description, "Delete Model");

    QTest::keyClick(&Explorer(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(stereotype->IsHidden());
    QTreeWidgetItem* back = Explorer().FindToolItem(stereotype);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->parent(), Explorer().FindToolItem(base));

    QTest::keyClick(&Explorer(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(stereotype->IsHidden());
    EXPECT_EQ(Explorer().FindToolItem(stereotype), nullptr);
    // Undo of the new stereotype itself takes its item away too.
    QTest::keyClick(&Explorer(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(&Explorer(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(stereotype->IsHidden());
    EXPECT_EQ(Explorer().FindToolItem(stereotype), nullptr);
}

} // namespace
} // namespace qm::test
