// The object property sheet with real widgets: its page sets, the journaled
// apply (one undo step), the name-clash refusal, the member pages' "<New>"
// row, the Tools page, and a target taken away under the sheet.
#include "dialogs/sheets/GeneralPage.h"
#include "dialogs/sheets/MemberClipboard.h"
#include "dialogs/sheets/MemberPages.h"
#include "dialogs/sheets/ObjSheet.h"
#include "dialogs/sheets/ToolsPage.h"
#include "document/UndoJournal.h"
#include "drawables/CustomModel.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/ToolModel.h"
#include "model/Master.h"
#include "platform/Prompt.h"
#include "tests/dialogs/SheetFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::Click;
using test::SheetTest;
using test::Type;

// Collects the titles in the sheet's page order, so each comparison checks the order as well as
// the set.
std::vector<QString> Titles(CObjSheet& sheet) {
    std::vector<QString> titles;
    for (SheetPage* page : sheet.Pages())
        titles.push_back(page->Title());
    return titles;
}

TEST_F(SheetTest, PageSetFollowsTheTargetKind) {
    using Titles_ = std::vector<QString>;
    const Titles_ general{"General"};
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    EXPECT_EQ(Titles(sheet), (Titles_{"General", "Attributes", "Methods", "Types", "Exceptions"}));
    // The window title quotes the name of the target.
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("\"Circle\" Properties"));
    // The Shape master's tool has no Class semantics: General alone.
    OpenOn(Handle(shapePlace->master), PtMaster, Handle(shapePlace));
    EXPECT_EQ(Titles(sheet), general);

    // A link gets the General page alone, and its title quotes the link's text "is a".
    OpenOn(Handle(link), PtLink, {});
    EXPECT_EQ(Titles(sheet), general);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("\"is a\" Properties"));

    OpenOn(Handle(model), PtModel, {});
    EXPECT_EQ(Titles(sheet), general);

    ToolModel* tool = doc->FindTool(10);
    ASSERT_NE(tool, nullptr);
    OpenOn(ObjectHandle(tool, &doc->Template()->guidMap), PtModel, {});
    EXPECT_EQ(Titles(sheet), general);
    // A tool opened as a model shows the semantics box on General, here with three entries.
    EXPECT_TRUE(sheet.General().semantics->isVisibleTo(&sheet.General()));
    EXPECT_EQ(sheet.General().semantics->count(), 3);

    DiagramType& type = doc->Template()->diagramTypes[0];
    OpenOn(ObjectHandle(&type, &doc->Template()->guidMap), PtDiagramType, {});
    EXPECT_EQ(Titles(sheet), (Titles_{"General", "Tools"}));

    // A master without a class tool has the General page alone.
    Master* loose = doc->FindMaster(NoToolKind, "Loose", "");
    ASSERT_NE(loose, nullptr);
    OpenOn(Handle(loose), PtMaster, {});
    EXPECT_EQ(Titles(sheet), general);

    // Cancelling leaves the sheet with no working copy, titled "No Properties" and hidden.
    sheet.CloseSheet(false);
    EXPECT_EQ(sheet.WorkingCopy(), nullptr);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("No Properties"));
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(SheetTest, RenameToAnotherMastersNameIsRefusedAndChangesNothing) {
    Master* circle = doc->FindMaster(10, "Circle", "geo");
    ASSERT_NE(circle, nullptr);
    // A second master of the same tool and namespace, with no place, makes the name "Square"
    // taken.
    Master* square = UnplacedMaster(10, "Square", "geo");
    ASSERT_NE(square, nullptr);
    ASSERT_EQ(doc->FindMaster(10, "Square", "geo"), square);
    // The saved text and the journal's record count are taken before the edit, so any change from
    // the refused apply would show.
    const std::string before = Saved();
    const size_t records = doc->GetJournal().Records().size();
    OpenOn(Handle(circle), PtMaster, {});
    sheet.General().name->setEditText(QStringLiteral("Square"));
    // Applying asks the user about the clash and keeps the master's name, namespace and saved
    // text, and adds no record.
    sheet.CloseSheet(true);
    ASSERT_FALSE(prompts.asked.empty());
    EXPECT_EQ(prompts.asked.back(), "Cannot rename a master to another existing master!");
    EXPECT_EQ(circle->name, "Circle");
    EXPECT_EQ(circle->nameSpace, "geo");
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(doc->GetJournal().Records().size(), records);
}

TEST_F(SheetTest, OneApplyIsOneUndoStepThatRestoresTheSavedText) {
    Master* shape = circlePlace->master;
    ASSERT_GE(shape->methods.size(), 1u);
    // The stored label rectangle is not what the layout gives; a change of
    // the master lays the place out again, so the text compared starts laid out.
    circlePlace->Relayout();
    const std::string before = Saved();
    OpenOn(Handle(shape), PtMaster, Handle(circlePlace));
    // Three edits on two pages are applied together below: a master rename, a new attribute and a
    // method rename.
    sheet.General().name->setEditText(QStringLiteral("Figure"));

    CMemberPage& attributes = sheet.MemberPage(MemberKind::Attribute);
    sheet.ActivatePage(&attributes);
    // Loading puts the current row on "<New>", so typing a name and clicking Add appends an
    // attribute.
    attributes.LoadPage();
    ASSERT_TRUE(attributes.IsNewRow(attributes.CurrentRow()));
    Type(attributes.name->lineEdit(), QStringLiteral("width"));
    ASSERT_TRUE(attributes.addButton->isEnabled());
    Click(attributes.addButton);

    CMemberPage& methods = sheet.MemberPage(MemberKind::Method);
    sheet.ActivatePage(&methods);
    methods.LoadPage();
    // Own rows follow the inherited ones, so the row at InheritedCount is the master's first own
    // method, methods[0].
    const int first = methods.InheritedCount();
    methods.list->setCurrentRow(first);
    methods.name->setEditText(QStringLiteral("renamed"));
    sheet.CloseSheet(true);

    EXPECT_EQ(shape->name, "Figure");
    EXPECT_EQ(shape->methods[0]->name, "renamed");
    EXPECT_EQ(shape->attributes.back()->name, "width");
    EXPECT_EQ(shape->attributes.back()->owner, shape);
    EXPECT_NE(Saved(), before);

    // One replayed record brings the saved text back, which shows that all three edits went into
    // one undo step.
    ASSERT_TRUE(doc->GetJournal().Replay(1, false));
    EXPECT_EQ(Saved(), before);
    // No "Property Changes" record is left before the journal's position, so the apply left no
    // second step to undo.
    EXPECT_FALSE(
        doc->GetJournal().CanUndo() && doc->GetJournal().Position() > 0 &&
        doc->GetJournal().Records()[size_t(doc->GetJournal().Position() - 1)].description ==
            "Property Changes");
}

// Naming a place group's "?" master on its sheet switches the place to a
// master of that name and lays the place group out again, which fits the
// group of its members around a member moved past it: undo gives that
// group's rectangle back with the rest.
TEST_F(SheetTest, NamingAPlaceGroupUndoesItsMemberGroupToo) {
    model->DeselectAll(nullptr, false);
    model->Select(circlePlace, true, nullptr, false);
    CRect repaint;
    // Grouping the selected place as a place makes a place group, selected afterwards, whose
    // master is named "?".
    model->Group(doc.get(), nullptr, repaint, true, nullptr, nullptr, 0, nullptr,
                 ChangeKind::GroupAsPlace, "Group as Place");
    auto* group = dynamic_cast<Place*>(model->Selection().front());
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->master, nullptr);
    ASSERT_EQ(group->master->name, "?");
    model->DeselectAll(nullptr, false);
    model->Select(circlePlace, true, nullptr, false);
    // Moving the member by 20, 20 inside its group leaves the group's rectangle to be fitted again
    // when the group is laid out.
    model->MoveDrawables(circlePlace->Parent(), 20, 20, false);
    // The journal is emptied after the setup, so undoing every record below undoes only the
    // sheet's apply.
    doc->GetJournal().Reset();
    const std::string before = Saved();

    OpenOn(Handle(group->master), PtMaster, Handle(group));
    sheet.General().name->setEditText(QStringLiteral("Group"));
    sheet.CloseSheet(true);
    ASSERT_EQ(group->master->name, "Group");
    ASSERT_TRUE(doc->GetJournal().CanUndo());
    // Undoes every record until none is left. The text must then match what was saved before the
    // rename, the member group's rectangle included.
    while (doc->GetJournal().CanUndo())
        ASSERT_TRUE(doc->GetJournal().Replay(1, false));
    EXPECT_EQ(Saved(), before);
}

// New lifelines share one unnamed master; named on their sheets after
// classes, the unnamed master leaves the project with the last of them, no
// longer registered, as the in-place edit leaves it.
TEST_F(SheetTest, LifelinesNamedOnTheSheetLeaveNoUnnamedMasterBehind) {
    auto* sequence = dynamic_cast<CustomModel*>(doc->NewModel(MkSequence, nullptr, "Booking"));
    ASSERT_NE(sequence, nullptr);
    std::vector<Place*> lifelines;
    for (int i = 0; i < 2; ++i) {
        // Both lifelines are made with the name "?", and the assertion below shows they share one
        // master.
        lifelines.push_back(dynamic_cast<Place*>(sequence->CreatePlaceOfTool(
            doc.get(), 10, "?", "", CRect(100 + 200 * i, 40, 170 + 200 * i, 90))));
        ASSERT_NE(lifelines.back(), nullptr);
    }
    const std::string unnamedId = lifelines[0]->master->Id().Text();
    ASSERT_EQ(lifelines[1]->master->Id().Text(), unnamedId);
    auto registered = [&] { return doc->ProjectMap()->Lookup(unnamedId.c_str()) != nullptr; };
    const char* const names[] = {"Patient", "Clinic"};
    // Class masters of these names are made first, with no place, so each rename names a master
    // that already exists.
    for (const char* name : names)
        ASSERT_NE(UnplacedMaster(10, name, ""), nullptr);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        OpenOn(Handle(lifelines[i]->master), PtMaster, Handle(lifelines[i]));
        sheet.General().name->setEditText(QString::fromUtf8(names[i]));
        sheet.CloseSheet(true);
        EXPECT_EQ(lifelines[i]->master->name, names[i]);
        // After the first rename the unnamed master is still listed and registered because the
        // second lifeline still uses it. After the second rename it is gone from both.
        EXPECT_EQ(doc->Masters().FindByGuid(unnamedId.c_str()) != nullptr, i == 0);
        EXPECT_EQ(registered(), i == 0);
    }
}

TEST_F(SheetTest, CancelDropsTheEditsAndRecordsNothing) {
    Master* shape = shapePlace->master;
    const size_t records = doc->GetJournal().Records().size();
    OpenOn(Handle(shape), PtMaster, Handle(shapePlace));
    sheet.General().name->setEditText(QStringLiteral("Other"));
    // Cancel keeps the master's name and adds no journal record.
    sheet.CloseSheet(false);
    EXPECT_EQ(shape->name, "Shape");
    EXPECT_EQ(doc->GetJournal().Records().size(), records);
}

TEST_F(SheetTest, TheNewRowAddsAMemberAndDeletingTheLastLeavesItAlone) {
    Master* loose = doc->FindMaster(NoToolKind, "Loose", "");
    ASSERT_NE(loose, nullptr);
    // Giving the master tool 10 gives it the member pages.
    loose->tool = doc->FindTool(10);
    OpenOn(Handle(loose), PtMaster, {});
    CMemberPage& page = sheet.MemberPage(MemberKind::Type);
    sheet.ActivatePage(&page);
    page.LoadPage();
    ASSERT_EQ(page.list->count(), 1);
    EXPECT_EQ(page.list->item(0)->text(), QStringLiteral("<New>"));
    // With an empty name, Add is disabled. Up is disabled on the "<New>" row.
    EXPECT_FALSE(page.addButton->isEnabled());
    EXPECT_FALSE(page.upButton->isEnabled());

    Type(page.name->lineEdit(), QStringLiteral("Size"));
    EXPECT_TRUE(page.addButton->isEnabled());
    // Typing a name enables Add and makes it the default button.
    EXPECT_TRUE(page.addButton->isDefault());
    Click(page.addButton);
    ASSERT_EQ(page.list->count(), 2);
    // The new type is public with an empty definition, and "<New>" stays as the last row and the
    // current one.
    EXPECT_EQ(page.list->item(0)->text(), QStringLiteral("+\tLoose::Size: "));
    EXPECT_EQ(page.list->item(1)->text(), QStringLiteral("<New>"));
    EXPECT_TRUE(page.IsNewRow(page.CurrentRow()));
    // The edits go to the sheet's working copy, which holds a TypeSimple type in ModeAnnotate.
    auto* copy = dynamic_cast<Master*>(sheet.WorkingCopy());
    ASSERT_EQ(copy->types.size(), 1u);
    EXPECT_EQ(copy->types[0]->kind, TypeSimple);
    EXPECT_EQ(copy->types[0]->mode, ModeAnnotate);

    page.list->setCurrentRow(0);
    EXPECT_TRUE(page.deleteButton->isEnabled());
    Click(page.deleteButton);
    ASSERT_EQ(page.list->count(), 1);
    EXPECT_EQ(page.list->item(0)->text(), QStringLiteral("<New>"));
    EXPECT_TRUE(copy->types.empty());
    // Deleting the only type leaves just "<New>", and cancelling leaves the real master with no
    // types.
    sheet.CloseSheet(false);
    EXPECT_TRUE(loose->types.empty());
}

TEST_F(SheetTest, InheritedRowsAreShownAndNotEditable) {
    Master* circle = doc->FindMaster(10, "Circle", "geo");
    ASSERT_NE(circle, nullptr);
    // Shape becomes a class, so Circle's "is a" link makes it a base.
    Master* shape = shapePlace->master;
    // Circle's link to Shape makes Shape a base only once Shape has the class tool.
    shape->tool = doc->FindTool(10);
    OpenOn(Handle(circle), PtMaster, {});
    CMemberPage& page = sheet.MemberPage(MemberKind::Attribute);
    sheet.ActivatePage(&page);
    page.LoadPage();
    ASSERT_EQ(page.InheritedCount(), int(shape->attributes.size()));
    ASSERT_GT(page.InheritedCount(), 0);
    EXPECT_TRUE(page.list->item(0)->text().contains(QStringLiteral("Shape::")));
    EXPECT_FALSE(TCheckListBox::IsRowEnabled(page.list->item(0)));
    page.list->setCurrentRow(0);
    // On an inherited row, the name field, Delete and Up are disabled and Copy is refused.
    EXPECT_FALSE(page.name->isEnabled());
    EXPECT_FALSE(page.deleteButton->isEnabled());
    EXPECT_FALSE(page.upButton->isEnabled());
    EXPECT_FALSE(page.CanDoCommand(cmd::MemberCopy));
    // Toggling its check mark does not make it an edit of the base.
    const std::string name = shape->attributes[0]->name;
    // Flips the inherited row's check mark, moves to the last row and applies. The base
    // attribute's name must come through unchanged.
    page.list->SetChecked(0, !page.list->IsChecked(0));
    page.list->setCurrentRow(page.list->count() - 1);
    sheet.CloseSheet(true);
    EXPECT_EQ(shape->attributes[0]->name, name);
}

TEST_F(SheetTest, ToolsPageListsTheBuiltinToolsAndStoresTheMask) {
    DiagramType& type = doc->Template()->diagramTypes[0];
    type.toolMask = 0;
    OpenOn(ObjectHandle(&type, &doc->Template()->guidMap), PtDiagramType, {});
    ASSERT_NE(sheet.WorkingCopy(), nullptr);
    CObjPage5& page = sheet.Tools();
    sheet.ActivatePage(&page);
    page.LoadPage();
    ASSERT_EQ(page.available->count(), 24);
    EXPECT_EQ(page.selected->count(), 0);
    QStringList texts;
    for (int i = 0; i < 24; ++i)
        texts << page.available->item(i)->text().left(4);
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(texts.contains(QStringLiteral("L%1:").arg(i, 2, 10, QLatin1Char('0'))));
    for (int i = 1; i <= 14; ++i)
        EXPECT_TRUE(texts.contains(QStringLiteral("P%1:").arg(i, 2, 10, QLatin1Char('0'))));
    EXPECT_FALSE(texts.contains(QStringLiteral("L11:")));

    // Add All moves all 24 tools to the selected list and then disables itself.
    Click(page.addAllButton);
    EXPECT_EQ(page.selected->count(), 24);
    EXPECT_FALSE(page.addAllButton->isEnabled());
    // Cancelling leaves the mask at 0.
    sheet.CloseSheet(false);
    EXPECT_EQ(type.toolMask, 0u);

    OpenOn(ObjectHandle(&type, &doc->Template()->guidMap), PtDiagramType, {});
    sheet.ActivatePage(&sheet.Tools());
    sheet.Tools().LoadPage();
    Click(sheet.Tools().addAllButton);
    const size_t records = doc->GetJournal().Records().size();
    sheet.CloseSheet(true);
    // Applying with every tool selected sets the low 24 bits, one for each of the 24 tools, in one
    // "Property Changes" record.
    EXPECT_EQ(type.toolMask, 0xFFFFFFu);
    EXPECT_EQ(doc->GetJournal().Records().size(), records + 1);
    EXPECT_EQ(doc->GetJournal().Records().back().description, "Property Changes");
}

TEST_F(SheetTest, APlaceDeletedUnderTheSheetEmptiesIt) {
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    ASSERT_NE(sheet.WorkingCopy(), nullptr);
    sheet.General().name->setEditText(QStringLiteral("Edited"));
    model->DeselectAll(nullptr, false);
    model->Select(circlePlace, true, nullptr, false);
    // Deletes the place shown on the sheet. The drawables handed back are dropped at once.
    DrawableList left = model->DeleteDrawables(doc.get(), nullptr, ChangeKind::Delete, false);
    left.clear();
    // Unmarks every master, then marks Circle, if it is still found, and deletes the marked
    // masters.
    doc->MarkMasters(false);
    if (Master* circle = doc->FindMaster(10, "Circle", "geo")) {
        circle->Mark(1, 1, 0);
        doc->DeleteMasters(ChangeKind::Delete, false);
    }
    // The sheet lets go of its target as it goes away, with no working copy and the title "No
    // Properties".
    EXPECT_EQ(sheet.WorkingCopy(), nullptr);
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("No Properties"));
    // Nothing is applied to the objects that went away.
    sheet.CloseSheet(true);
    EXPECT_EQ(doc->FindMaster(10, "Edited", "geo"), nullptr);
    // Undo brings them back; the sheet opens on them again.
    ASSERT_TRUE(doc->GetJournal().Replay(1, false));
}

} // namespace
} // namespace qm
