// The detail dialogs (parameters and others), the check list box and the
// method code window, with real widgets.
#include "dialogs/model/DialogServices.h"
#include "dialogs/sheets/CheckListBox.h"
#include "dialogs/sheets/MemberClipboard.h"
#include "dialogs/sheets/MemberPages.h"
#include "dialogs/sheets/MethodCodeWindow.h"
#include "dialogs/sheets/ParamsDialog.h"
#include "drawables/NotationTemplate.h"
#include "tests/dialogs/SheetFixture.h"

#include <algorithm>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::Click;
using test::Type;

// Appends an owned parameter with the given name and type, always with direction DirIn.
void AddParameter(ParameterList& list, const char* name, const char* type) {
    auto parameter = std::make_unique<Parameter>();
    parameter->name = name;
    parameter->type = type;
    parameter->direction = DirIn;
    list.push_back(std::move(parameter));
}

// Returns parameter names in list order, so reordering can be checked in one comparison.
std::vector<std::string> Names(const ParameterList& list) {
    std::vector<std::string> names;
    for (const auto& parameter : list)
        names.push_back(parameter->name);
    return names;
}

class SheetDialogsTest : public ::testing::Test {
  protected:
    SheetDialogsTest() {
        method.name = "f";
        AddParameter(method.parameters, "a", "int");
        AddParameter(method.parameters, "b", "char");
    }
    MasterMethod method;
    // Built once per test with no parent; each test calls a Set... method and then Prepare()
    // before using it.
    CParamsDialog dialog{nullptr};
};

TEST_F(SheetDialogsTest, ReadOnlyParametersRefuseEdits) {
    dialog.SetMethod(&method);
    dialog.SetReadOnly(true);
    dialog.Prepare();
    // Three rows: the two parameters plus the trailing "<New>" row.
    ASSERT_EQ(dialog.list->count(), 3);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Method \"f\" Parameters"));
    dialog.list->setCurrentRow(0);
    EXPECT_EQ(dialog.name->currentText(), QStringLiteral("a"));
    EXPECT_FALSE(dialog.name->isEnabled());
    for (QPushButton* button :
         {dialog.addButton, dialog.deleteButton, dialog.upButton, dialog.downButton})
        EXPECT_FALSE(button->isEnabled());
    // Typing, Delete, MoveDown and a row change are all attempted while read-only; OK must still
    // leave the parameters unchanged.
    Type(dialog.name->lineEdit(), QStringLiteral("zz"));
    dialog.Delete();
    dialog.MoveDown();
    dialog.list->setCurrentRow(1);
    Click(dialog.okButton);
    EXPECT_EQ(Names(method.parameters), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SheetDialogsTest, MoveUpOnTheFirstParameterDoesNothing) {
    dialog.SetMethod(&method);
    dialog.SetReadOnly(false);
    dialog.Prepare();
    // A fresh run starts on "<New>".
    EXPECT_EQ(dialog.CurrentRow(), 2);
    dialog.list->setCurrentRow(0);
    EXPECT_FALSE(dialog.upButton->isEnabled());
    EXPECT_TRUE(dialog.downButton->isEnabled());
    // MoveUp on the first row changes nothing and keeps row 0 current.
    dialog.MoveUp();
    EXPECT_EQ(Names(method.parameters), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(dialog.CurrentRow(), 0);
    // MoveDown swaps the two parameters and follows the moved one to row 1. That row is now the
    // last, so Down becomes disabled.
    dialog.MoveDown();
    EXPECT_EQ(Names(method.parameters), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(dialog.CurrentRow(), 1);
    EXPECT_FALSE(dialog.downButton->isEnabled());
}

TEST_F(SheetDialogsTest, ANameTypedOnNewIsAddedByOkWithModeIn) {
    MasterMethod empty;
    empty.name = "g";
    dialog.SetMethod(&empty);
    dialog.SetReadOnly(false);
    dialog.Prepare();
    ASSERT_EQ(dialog.list->count(), 1);
    // The mode radios are shown for method parameters, unlike for type elements.
    EXPECT_TRUE(dialog.modeGroup->isVisibleTo(&dialog));
    Type(dialog.name->lineEdit(), QStringLiteral("n"));
    // A name typed on "<New>" enables Add and makes it the default button.
    EXPECT_TRUE(dialog.addButton->isEnabled());
    EXPECT_TRUE(dialog.addButton->isDefault());
    // OK adds the pending name without Add being clicked, giving it direction DirIn.
    Click(dialog.okButton);
    ASSERT_EQ(empty.parameters.size(), 1u);
    EXPECT_EQ(empty.parameters[0]->name, "n");
    EXPECT_EQ(empty.parameters[0]->direction, DirIn);
}

TEST_F(SheetDialogsTest, DisplayModesAndOthers) {
    MasterType type;
    type.name = "T";
    AddParameter(type.elements, "red", "int");
    dialog.SetType(&type);
    dialog.Prepare();
    // The type-element mode hides the mode radios.
    EXPECT_FALSE(dialog.modeGroup->isVisibleTo(&dialog));
    ParameterList arguments;
    AddParameter(arguments, "T", "class");
    // Class arguments change the title and hide the type field; each row shows only the name.
    dialog.SetClassParameters(&arguments, 3);
    dialog.Prepare();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Class Arguments"));
    EXPECT_EQ(dialog.list->item(0)->text(), QStringLiteral("T"));
    EXPECT_FALSE(dialog.type->isVisibleTo(&dialog));

    auto other = std::make_unique<MethodOther>();
    other->name = "IoError";
    method.others.push_back(std::move(other));
    auto context = std::make_unique<MethodOther>();
    context->name = "lock";
    // Kind 1 is listed with a "Context: " prefix; the entry with the default kind shows its name
    // alone.
    context->kind = 1;
    method.others.push_back(std::move(context));
    COthersDialog others(nullptr);
    others.SetMethod(&method);
    others.SetReadOnly(false);
    others.Prepare();
    // Opens on the first entry, not "<New>".
    EXPECT_EQ(others.CurrentRow(), 0);
    EXPECT_EQ(others.list->item(1)->text(), QStringLiteral("Context: lock"));
    EXPECT_EQ(others.name->currentText(), QStringLiteral("IoError"));
}

// A class parameter edited in the dialog stays what the reader marked its
// type as (a C++ kind here), and the mark does not confuse the mode radios.
TEST_F(SheetDialogsTest, AnEditedClassParameterKeepsItsMark) {
    ParameterList parameters;
    AddParameter(parameters, "N", "int");
    // The parameter is marked with ParamTypeKind; the mask below checks that editing the value
    // keeps this mark and does not add ParamTypeBound.
    parameters[0]->direction = ParamTypeKind;
    parameters[0]->value = "4";
    dialog.SetClassParameters(&parameters, 2);
    dialog.SetReadOnly(false);
    dialog.Prepare();
    dialog.list->setCurrentRow(0);
    EXPECT_EQ(dialog.value->text(), QStringLiteral("4"));
    dialog.value->clear();
    Type(dialog.value, QStringLiteral("8"));
    Click(dialog.okButton);
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0]->value, "8");
    EXPECT_EQ(parameters[0]->direction & (ParamTypeKind | ParamTypeBound), ParamTypeKind);
}

// The fixture is itself the list's owner. It refuses only Paste, records each command it runs and
// counts commits.
class CheckListTest : public ::testing::Test, public CheckListOwner {
  protected:
    bool CanDoCommand(int command) override { return command != cmd::MemberPaste; }
    void DoCommand(int command) override { done.push_back(command); }
    void CommitAndLoad() override { ++commits; }
    std::vector<int> done;
    int commits = 0;
    TCheckListBox list;
};

TEST_F(CheckListTest, RowColours) {
    list.SetOwner(this);
    list.InsertRow(0, QStringLiteral("-\tOwner::name : int x 4"), true, true);
    // A row inserted with both flags false is drawn grey unless selected, and it cannot be
    // checked.
    list.InsertRow(1, QStringLiteral("inherited"), false, false);
    const QColor grey(128, 128, 128);
    const QColor red(255, 0, 0);
    EXPECT_EQ(list.RowTextColor(1, false), grey);
    EXPECT_EQ(list.RowTextColor(1, true), list.palette().color(QPalette::HighlightedText));
    EXPECT_NE(list.RowTextColor(0, false), red);
    // After SetFirstItemRed, row 0 is red whether it is selected or not.
    list.SetFirstItemRed(true);
    EXPECT_EQ(list.RowTextColor(0, false), red);
    EXPECT_EQ(list.RowTextColor(0, true), red);
    EXPECT_TRUE(list.IsChecked(0));
    // A disabled row is still selectable, but its check box does not toggle.
    EXPECT_TRUE(list.item(1)->flags() & Qt::ItemIsSelectable);
    EXPECT_FALSE(list.item(1)->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(CheckListTest, PopupCommands) {
    list.SetOwner(this);
    // The caller owns the returned menu.
    std::unique_ptr<QMenu> menu(list.MakePopup());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    const char* labels[] = {"Cu&t", "&Copy", "Copy &All", "&Paste"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(labels[i]));
    // Paste is disabled because the owner's CanDoCommand refuses it.
    EXPECT_FALSE(actions[3]->isEnabled());
    // Triggering an action routes its command to the owner's DoCommand.
    actions[2]->trigger();
    EXPECT_EQ(done, std::vector<int>{cmd::MemberCopyAll});
    list.EnablePopup(false);
    // With the popup disabled, MakePopup returns null.
    EXPECT_EQ(list.MakePopup(), nullptr);
}

using MethodCodeTest = test::SheetTest;

TEST_F(MethodCodeTest, TextIsStoredIntoTheCopyAndApplied) {
    Master* circle = circlePlace->master;
    OpenOn(Handle(circle), PtMaster, Handle(circlePlace));
    // The code window edits the sheet's working copy, not the master itself.
    auto* copy = dynamic_cast<Master*>(sheet.WorkingCopy());
    ASSERT_EQ(copy->methods.size(), 1u);
    MethodCodeWindow& window = sheet.CodeWindow();
    window.EditMethodCode(copy, copy->methods[0].get());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Circle::Radius () : int"));
    EXPECT_EQ(window.Edit().toPlainText(), QStringLiteral("return r;"));
    // The edit changes only the window's text until the sheet moves on or the window hides.
    window.Edit().setPlainText(QStringLiteral("return radius;"));
    // Moving the sheet on stores the text into the copy before it is applied.
    OpenOn(Handle(link), PtLink, {});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(circle->methods[0]->code, "return radius;");

    // A method deleted on the page stores nothing when the window hides.
    OpenOn(Handle(circle), PtMaster, Handle(circlePlace));
    // The working copy is fetched again for the reopened sheet.
    copy = dynamic_cast<Master*>(sheet.WorkingCopy());
    window.EditMethodCode(copy, copy->methods[0].get());
    CMemberPage& page = sheet.MemberPage(MemberKind::Method);
    sheet.ActivatePage(&page);
    page.LoadPage();
    page.list->setCurrentRow(0);
    // The method under edit is deleted on the page. The later text change and hide must not write
    // "lost" anywhere, so the master keeps its earlier code.
    page.Delete();
    window.Edit().setPlainText(QStringLiteral("lost"));
    window.Show(false);
    sheet.CloseSheet(false);
    EXPECT_EQ(circle->methods[0]->code, "return radius;");
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Records each requested topic in call order.
struct RecordedHelp : DialogHelp {
    std::vector<std::string> topics;
    void ShowHelpTopic(const std::string& topic) override { topics.push_back(topic); }
};

// Searches all descendants for the button labelled "&Help" and returns null if there is none.
QPushButton* HelpButton(QWidget* parent) {
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Help"))
            return button;
    return nullptr;
}

// Each page's Help and the detail dialogs' Help open their own topic through
// the application's help service.
using SheetHelpTest = test::SheetTest;

TEST_F(SheetHelpTest, HelpButtonsOpenTheirTopics) {
    RecordedHelp help;
    // The recorder receives help requests only while this scope lives.
    ScopedDialogHelp helpScope(&help);
    const std::vector<std::string> classPages = {
        "Chapter8.html#Edit:Properties", "Chapter8.html#MasterAttributes",
        "Chapter8.html#MasterMethods", "Chapter8.html#MasterTypes",
        "Chapter8.html#MasterExceptions"};
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    // A master's sheet has five pages, clicked in page order to match the expected topics.
    ASSERT_EQ(sheet.Pages().size(), classPages.size());
    for (SheetPage* page : sheet.Pages()) {
        QPushButton* button = HelpButton(page);
        ASSERT_NE(button, nullptr) << page->Title().toStdString();
        test::Click(button);
    }
    EXPECT_EQ(help.topics, classPages);

    help.topics.clear();
    DiagramType& type = doc->Template()->diagramTypes[0];
    OpenOn(ObjectHandle(&type, &doc->Template()->guidMap), PtDiagramType, {});
    // A diagram type's sheet has two pages; only the second page's Help is clicked.
    ASSERT_EQ(sheet.Pages().size(), 2u);
    test::Click(HelpButton(sheet.Pages()[1]));
    EXPECT_EQ(help.topics, std::vector<std::string>{"Chapter8.html#DiagramTypeProperties"});

    help.topics.clear();
    CParamsDialog params(nullptr);
    COthersDialog others(nullptr);
    test::Click(HelpButton(&params));
    test::Click(HelpButton(&others));
    EXPECT_EQ(help.topics, (std::vector<std::string>{"Chapter8.html#ParamsDialog",
                                                     "Chapter8.html#OthersDialog"}));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Tab goes through a member page's fields in the order the form shows
// them: from the name to the type, not straight to the comment below.
TEST_F(MethodCodeTest, TabFollowsTheFieldsOfEveryMemberPageInTheirOrder) {
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    // Follows nextInFocusChain from the page until it returns to the page, capped at 500 widgets
    // in case it never does.
    auto chain = [](QWidget* page) {
        std::vector<QWidget*> order;
        for (QWidget* w = page->nextInFocusChain(); w != page && order.size() < 500;
             w = w->nextInFocusChain())
            order.push_back(w);
        return order;
    };
    auto& attributes = static_cast<CObjPage2&>(sheet.MemberPage(MemberKind::Attribute));
    auto& methods = static_cast<CObjPage3&>(sheet.MemberPage(MemberKind::Method));
    auto& types = static_cast<CObjPage6&>(sheet.MemberPage(MemberKind::Type));
    const struct {
        const char* page;
        QWidget* widget;
        std::vector<QWidget*> fields;
    } cases[] = {
        {"Attributes",
         &attributes,
         {attributes.name, attributes.type, attributes.card, attributes.container, attributes.value,
          attributes.comment}},
        {"Methods", &methods, {methods.name, methods.returns, methods.comment}},
        {"Types", &types, {types.name, types.definition, types.comment}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const std::vector<QWidget*> order = chain(c.widget);
        // Starts at -1 so the first field may sit at index 0; each later field must come strictly
        // after the one before it.
        ptrdiff_t last = -1;
        for (QWidget* field : c.fields) {
            const auto at = std::find(order.begin(), order.end(), field);
            ASSERT_NE(at, order.end()) << field->accessibleName().toStdString();
            EXPECT_GT(at - order.begin(), last) << field->accessibleName().toStdString();
            last = at - order.begin();
        }
    }
}

// The code window lies across the bottom of the main window, whichever
// window is active when Code is pressed.
TEST_F(MethodCodeTest, TheWindowIsPlacedOverTheMainWindow) {
    QMainWindow main;
    main.setGeometry(100, 80, 900, 700);
    // The sheet belongs to the main window but is placed elsewhere and made active, so the
    // placement cannot come from the sheet's own geometry.
    auto* owned = new CObjSheet(&main);
    owned->setGeometry(600, 150, 300, 300);
    owned->SetTargetObject(doc.get(), Handle(circlePlace->master), PtMaster, true, true,
                           Handle(circlePlace));
    owned->show();
    owned->activateWindow();
    auto& page = static_cast<CObjPage3&>(owned->MemberPage(MemberKind::Method));
    owned->ActivatePage(&page);
    page.LoadPage();
    page.list->setCurrentRow(0);
    ASSERT_TRUE(page.codeButton->isEnabled());
    test::Click(page.codeButton);
    // The window matches the main window's left edge (100) and width (900), with a height of 350,
    // half of 700. The main window's bottom() is 80 + 700 - 1 = 779, so the window must end at
    // 759, which makes y equal 409.
    const QRect placed = owned->CodeWindow().geometry();
    EXPECT_EQ(placed.left(), 100);
    EXPECT_EQ(placed.width(), 900);
    EXPECT_EQ(placed.height(), 350);
    EXPECT_EQ(placed.y() + placed.height(), main.geometry().bottom() - 20);
    owned->CloseSheet(false);
}

} // namespace
} // namespace qm
