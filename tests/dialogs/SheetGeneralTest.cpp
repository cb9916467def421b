// The General page: captions of a master shown through a place, the store
// rules that keep or clear flag bits, and the Kind combo's tool switch.
#include "dialogs/sheets/GeneralPage.h"
#include "document/UndoJournal.h"
#include "drawables/CustomModel.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Primitives.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/Tag.h"
#include "drawables/TemplateFile.h"
#include "tests/dialogs/SheetFixture.h"
#include "tests/drawables/CreatedObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

using SheetGeneralTest = test::SheetTest;

TEST_F(SheetGeneralTest, CaptionsOfAClassShownThroughAPlace) {
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    CObjPage1& page = sheet.General();
    struct Case {
        const char* text;
        const char* caption;
    } cases[] = {
        {"c1 : Circle", "\"c1\" instance of \"Circle\" Properties"},
        {":Circle", "anonymous instance of \"Circle\" Properties"},
        {"Circle", "\"Circle\" Properties"},
        {"geo::Circle", "\"geo::Circle\" Properties"},
    };
    for (const Case& c : cases) {
        page.name->setEditText(QString::fromLatin1(c.text));
        EXPECT_EQ(sheet.windowTitle().toStdString(), c.caption);
    }
    // An instance name is stored into the place at apply, with its flag.
    page.name->setEditText(QStringLiteral("c1 : Circle"));
    sheet.CloseSheet(true);
    EXPECT_EQ(circlePlace->label, "c1");
    EXPECT_NE(circlePlace->placeFlags & PfInstanceLabel, 0u);
    EXPECT_EQ(circlePlace->master->name, "Circle");
    // The flag's old value is the one the sheet loaded, so undo clears it.
    ASSERT_TRUE(doc->GetJournal().Replay(1, false));
    EXPECT_EQ(circlePlace->placeFlags & PfInstanceLabel, 0u);
    ASSERT_TRUE(doc->GetJournal().Replay(1, true));
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    EXPECT_EQ(sheet.General().name->currentText(), QStringLiteral("c1:Circle"));
    sheet.General().name->setEditText(QStringLiteral("Circle"));
    sheet.CloseSheet(true);
    EXPECT_EQ(circlePlace->placeFlags & PfInstanceLabel, 0u);
}

TEST_F(SheetGeneralTest, StoreRulesKeepAndClearTheRightBits) {
    model->modelFlags = 0x1 | 0x4 | 0x8 | 0x40 | 0x80;
    OpenOn(Handle(model), PtModel, {});
    sheet.General().genCode->setChecked(false);
    sheet.CloseSheet(true);
    EXPECT_EQ(model->modelFlags, 0x4u | 0x8u);

    auto* text = dynamic_cast<TextPrimitive*>(doc->IdMap().Lookup("text-1"));
    ASSERT_NE(text, nullptr);
    OpenOn(Handle(text), PtTextPrimitive, {});
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Properties"));
    sheet.General().kind->setCurrentText(QStringLiteral("For Parameters"));
    sheet.CloseSheet(true);
    EXPECT_EQ(text->textFlags & 0x6, 0x4);

    OpenOn(Handle(link), PtLink, {});
    EXPECT_EQ(sheet.General().sourceCard->text(), QStringLiteral("*"));
    EXPECT_EQ(sheet.General().sourceRole->text(), QStringLiteral("1"));
    sheet.General().sourceRole->clear();
    sheet.General().sourceCard->clear();
    sheet.CloseSheet(true);
    EXPECT_EQ(link->sourceEnd, "%%");
    EXPECT_EQ(link->targetEnd, "%%");
}

TEST_F(SheetGeneralTest, TheEmptyKindRemovesTheToolAndTheMemberPages) {
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    ASSERT_EQ(sheet.Pages().size(), 5u);
    sheet.General().kind->setCurrentIndex(0);
    emit sheet.General().kind->activated(0);
    EXPECT_EQ(sheet.Pages().size(), 1u);
    EXPECT_FALSE(sheet.General().stereotype->isVisibleTo(&sheet.General()));
    sheet.General().kind->setCurrentIndex(1);
    emit sheet.General().kind->activated(1);
    EXPECT_EQ(sheet.Pages().size(), 5u);
    sheet.CloseSheet(false);
    EXPECT_NE(circlePlace->master->tool, nullptr);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST_F(SheetGeneralTest, ANameClashThroughAPlaceSwitchesThePlaceInOneUndoStep) {
    Master* circle = circlePlace->master;
    Master* square = UnplacedMaster(10, "Square", "geo");
    ASSERT_NE(square, nullptr);
    circlePlace->Relayout();
    const std::string before = Saved();
    OpenOn(Handle(circle), PtMaster, Handle(circlePlace));
    sheet.General().name->setEditText(QStringLiteral("Square"));
    sheet.General().comment->setPlainText(QStringLiteral("not assigned"));
    sheet.CloseSheet(true);
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_EQ(circlePlace->master, square);
    EXPECT_EQ(circle->name, "Circle");
    EXPECT_EQ(square->comment, "");
    const std::string switched = Saved();
    ASSERT_TRUE(doc->GetJournal().Replay(1, false));
    EXPECT_EQ(circlePlace->master->name, "Circle");
    EXPECT_EQ(Saved(), before);
    ASSERT_TRUE(doc->GetJournal().Replay(1, true));
    EXPECT_EQ(circlePlace->master, square);
    EXPECT_EQ(Saved(), switched);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST_F(SheetGeneralTest, NameHistoryComesFromAndGoesToTheProfile) {
    settings.Histories[HL_NAME] = {"Alpha"};
    OpenOn(Handle(circlePlace->master), PtMaster, Handle(circlePlace));
    QComboBox* name = sheet.General().name;
    ASSERT_GE(name->count(), 1);
    EXPECT_EQ(name->itemText(0), QStringLiteral("Alpha"));
    EXPECT_EQ(name->currentText(), QStringLiteral("Circle"));
    name->setEditText(QStringLiteral("Disc"));
    emit name->lineEdit()->editingFinished();
    sheet.CloseSheet(true);
    const std::vector<std::string>& history = settings.Histories[HL_NAME];
    EXPECT_NE(std::find(history.begin(), history.end(), "Disc"), history.end());
    EXPECT_LE(history.size(), kHistorySlots);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A message's Reverse and URL boxes show its flags and store them back.
TEST_F(SheetGeneralTest, AMessageLoadsAndStoresReverseAndUrl) {
    auto* floater =
        dynamic_cast<Floater*>(model->AddDrawable(std::make_unique<Floater>(&doc->IdMap())));
    ASSERT_NE(floater, nullptr);
    floater->text = "1: call";
    struct Case {
        uint8_t flags;
        bool reverse, url;
    } cases[] = {{0x0, false, false}, {0x1, true, false}, {0x2, false, true}, {0x3, true, true}};
    for (const Case& c : cases) {
        floater->tagFlags = c.flags;
        OpenOn(Handle(floater), PtMessageFloater, {});
        CObjPage1& page = sheet.General();
        EXPECT_TRUE(page.check1121->isVisibleTo(&page));
        EXPECT_EQ(page.check1121->text(), QStringLiteral("&Reverse"));
        EXPECT_EQ(page.check1121->isChecked(), c.reverse) << int(c.flags);
        EXPECT_EQ(page.url->isChecked(), c.url) << int(c.flags);
        // Toggle both: the stored word is the complement of the loaded one.
        page.check1121->setChecked(!c.reverse);
        page.url->setChecked(!c.url);
        sheet.CloseSheet(true);
        EXPECT_EQ(floater->tagFlags, uint8_t(~c.flags & 0x3)) << int(c.flags);
    }
}

// The Access group shows, with its four radios, for the kinds that keep an
// access code (a model its setting word, a diagram type the setting it gives
// new models) and for no other.
TEST_F(SheetGeneralTest, TheAccessGroupShowsForTheKindsThatKeepAnAccessCode) {
    CObjPage1& page = sheet.General();
    QWidget* group = page.access[0]->parentWidget();
    auto* text = dynamic_cast<TextPrimitive*>(doc->IdMap().Lookup("text-1"));
    ASSERT_NE(text, nullptr);
    auto* floater =
        dynamic_cast<Floater*>(model->AddDrawable(std::make_unique<Floater>(&doc->IdMap())));
    DiagramType& type = doc->Template()->diagramTypes[0];
    struct Case {
        const char* what;
        ObjectHandle target;
        int kind;
        bool shown;
    } cases[] = {
        {"model", Handle(model), PtModel, true},
        {"diagram type", ObjectHandle(&type, &doc->Template()->guidMap), PtDiagramType, true},
        {"master", Handle(circlePlace->master), PtMaster, true},
        {"link", Handle(link), PtLink, true},
        {"text", Handle(text), PtTextPrimitive, false},
        {"message", Handle(floater), PtMessageFloater, false},
    };
    for (const Case& c : cases) {
        OpenOn(c.target, c.kind, {});
        EXPECT_EQ(group->isVisibleTo(&page), c.shown) << c.what;
        for (QRadioButton* radio : page.access)
            EXPECT_EQ(radio->isVisibleTo(&page), c.shown) << c.what;
        sheet.CloseSheet(false);
    }
}

// A model's access code is its setting word: the radios show it, a click
// stores it as one undoable step, and the project file keeps it.
TEST_F(SheetGeneralTest, AModelsAccessIsEditedUndoneAndSaved) {
    model->setting = 3;
    const std::string before = Saved();
    OpenOn(Handle(model), PtModel, {});
    CObjPage1& page = sheet.General();
    EXPECT_TRUE(page.access[2]->isChecked());
    test::Click(page.access[1]);
    test::Click(page.okButton);
    EXPECT_EQ(model->setting, 2);
    const std::string after = Saved();
    ASSERT_TRUE(doc->GetJournal().Replay(1, false));
    EXPECT_EQ(model->setting, 3);
    EXPECT_EQ(Saved(), before);
    ASSERT_TRUE(doc->GetJournal().Replay(1, true));
    EXPECT_EQ(Saved(), after);
    std::unique_ptr<CCASEDoc> again = Load(after);
    Model* read = again->FindModelByName(model->name);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->setting, 2);
}

// A diagram type's access code is the setting its new models take: edited
// on the sheet, undone, and kept by the template file.
TEST_F(SheetGeneralTest, ADiagramTypesAccessIsEditedUndoneAndSaved) {
    NotationTemplate& notation = *doc->Template();
    DiagramType& type = notation.diagramTypes[0];
    ASSERT_EQ(type.newModelSetting, 3);
    OpenOn(ObjectHandle(&type, &notation.guidMap), PtDiagramType, {});
    CObjPage1& page = sheet.General();
    EXPECT_TRUE(page.access[2]->isChecked());
    test::Click(page.access[3]);
    test::Click(page.okButton);
    EXPECT_EQ(type.newModelSetting, 4);
    EXPECT_TRUE(notation.modified);
    NotationTemplate reread;
    ReadTemplateText(reread, WriteTemplateText(notation));
    EXPECT_EQ(reread.diagramTypes.FindByKind(type.kind)->newModelSetting, 4);
    ASSERT_TRUE(doc->GetJournal().Replay(1, false));
    EXPECT_EQ(type.newModelSetting, 3);
}

// OK with the radios untouched keeps every access code, also one no radio
// stands for.
TEST_F(SheetGeneralTest, OkKeepsAnAccessCodeNoRadioShows) {
    DiagramType& type = doc->Template()->diagramTypes[0];
    struct Case {
        const char* what;
        ObjectHandle target;
        int kind;
        int32_t* code;
    } cases[] = {
        {"model", Handle(model), PtModel, &model->setting},
        {"diagram type", ObjectHandle(&type, &doc->Template()->guidMap), PtDiagramType,
         &type.newModelSetting},
        {"master", Handle(circlePlace->master), PtMaster, &circlePlace->master->access},
        {"link", Handle(link), PtLink, &link->access},
    };
    for (const Case& c : cases) {
        for (int32_t code : {0, 1, 4, 7}) {
            *c.code = code;
            OpenOn(c.target, c.kind, {});
            sheet.CloseSheet(true);
            EXPECT_EQ(*c.code, code) << c.what;
        }
    }
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A message of a sequence diagram made «create» in the sheet points at the
// head of the object it makes, which comes down to the message's height;
// with the stereotype taken away again the message goes back onto the life
// line below the head. Each apply undoes and redoes in one step.
TEST_F(SheetGeneralTest, AMessageMadeCreateInTheSheetPointsAtTheHeadItMakes) {
    model = doc->FindModelByName("Sequence");
    ASSERT_NE(model, nullptr);
    doc->SetCurrentModel(model);
    auto* sequence = dynamic_cast<SequenceModel*>(model);
    auto* user = dynamic_cast<ScenarioPlace*>(doc->IdMap().Lookup("s-user-000001"));
    ASSERT_NE(sequence, nullptr);
    ASSERT_NE(user, nullptr);
    auto* server = dynamic_cast<ScenarioPlace*>(
        sequence->CreatePlaceOfTool(doc.get(), 10, "Server", "", CRect(300, 0, 400, 50)));
    ASSERT_NE(server, nullptr);
    Link* message = sequence->CreateLink(doc.get(), 3, "", user, server);
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->SetVertices({CPoint(54, 150), CPoint(346, 150)}));
    message->options |= LoMessageEnds;
    message->Reroute(0x3, false);
    message->UpdateRepaintRect();
    doc->GetJournal().Reset();
    const std::string plain = Saved();

    OpenOn(Handle(message), PtLink, {});
    sheet.General().stereotype->setEditText(QStringLiteral("create"));
    sheet.CloseSheet(true);
    EXPECT_TRUE(test::PointsAtCreatedHead(*message));
    EXPECT_EQ(server->bounds, CRect(300, 125, 400, 175));
    EXPECT_EQ(message->Vertices().front(), CPoint(54, 150));
    const std::string created = Saved();

    OpenOn(Handle(message), PtLink, {});
    sheet.General().stereotype->setEditText(QString());
    sheet.CloseSheet(true);
    EXPECT_EQ(message->CreatedObject(), nullptr);
    EXPECT_EQ(message->Vertices().back().x, server->lifeLinePoint.x - 4);
    EXPECT_GE(message->Vertices().back().y, server->bounds.bottom + 8);
    EXPECT_EQ(message->Vertices().front().y, message->Vertices().back().y);
    const std::string lowered = Saved();

    UndoJournal& journal = doc->GetJournal();
    ASSERT_TRUE(journal.Replay(1, false));
    EXPECT_TRUE(test::PointsAtCreatedHead(*message));
    EXPECT_EQ(Saved(), created);
    ASSERT_TRUE(journal.Replay(1, false));
    EXPECT_EQ(Saved(), plain);
    ASSERT_TRUE(journal.Replay(1, true));
    EXPECT_EQ(Saved(), created);
    ASSERT_TRUE(journal.Replay(1, true));
    EXPECT_EQ(Saved(), lowered);
}

} // namespace
} // namespace qm
