// A notation's tool designs beside the projects that share the notation:
// what a paste puts into a tool's design, what a second project on the same
// notation draws after the first has closed, a tool that would draw itself,
// and the undo and redo of every change a tool's design records.
#include "document/UndoJournal.h"

#include "drawables/CustomModel.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/Primitives.h"
#include "drawables/TemplateFile.h"
#include "drawables/ToolModel.h"
#include "model/Master.h"
#include "platform/PainterDC.h"
#include "tests/document/DocumentFixture.h"
#include "tests/document/SavedText.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::EveryRecord;

// Draws every model of the project and every tool's design of its notation,
// as windows showing them repaint.
void DrawAll(CCASEDoc& project) {
    CBitmap bitmap;
    bitmap.CreateBitmap(800, 600);
    PainterDC dc(bitmap);
    for (size_t i = 0; i < project.ModelCount(); ++i)
        project.GetModelAt(i)->Draw(dc, false);
    NotationTemplate* notation = project.Template();
    for (int i = 0; notation != nullptr && i < notation->ToolCount(); ++i)
        notation->ToolAt(i)->Draw(dc, false);
}

bool HoldsOnlyShapes(const Model& model) {
    for (const auto& drawable : model.Drawables()) {
        if (!drawable->IsPrimitive())
            return false;
    }
    return true;
}

class ToolDesignTest : public test::DocumentTest {
  public:
    ToolDesignTest() { Open(); }

    void Open() {
        doc = Load(EveryRecord());
        classes = doc->FindModelByName("Classes");
        classTool = doc->FindTool(10);
        doc->SetModifiedFlag(false);
    }
    // Copies every drawable of the class diagram: shapes, places and a link.
    void CopyClasses(CCASEDoc& from) {
        Model* diagram = from.FindModelByName("Classes");
        ASSERT_NE(diagram, nullptr);
        // As the view's Copy does: the selection with its masters.
        diagram->DeselectAll(nullptr, false);
        for (const auto& drawable : diagram->Drawables())
            diagram->Select(drawable.get(), true, nullptr, false);
        diagram->CopySelection(&from, false);
    }
    UndoJournal& journal() { return doc->GetJournal(); }
    // What an undo or redo in a tool's design must give back: the notation
    // and the project, both.
    std::string Text() {
        return WriteTemplateText(*doc->Template()) + "\n" + test::SavedText(*doc);
    }

    std::unique_ptr<CCASEDoc> doc;
    Model* classes = nullptr;
    ToolModel* classTool = nullptr;
};

// Classes pasted into another tool's design, a second project opened on the
// notation and the first closed without saving: the second project draws
// the design, which held the first project's places and masters.
TEST_F(ToolDesignTest, APasteIntoAToolDesignKeepsNothingOfTheProject) {
    ToolModel* other = doc->FindTool(11);
    ASSERT_NE(other, nullptr);
    const std::string before = test::SavedText(*doc);
    const size_t shapes = other->Drawables().size();
    CopyClasses(*doc);
    ASSERT_TRUE(doc->PasteFromClipboardFile(true, other, CPoint(5, 5)));
    EXPECT_TRUE(HoldsOnlyShapes(*other));
    EXPECT_EQ(other->Drawables().size(), shapes + 2) << "the text and the box";
    // The project is as it was (its masters count only its own places) and
    // the notation is what changed.
    EXPECT_EQ(test::SavedText(*doc), before);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->Template()->modified);
    auto reloaded = Load(test::SavedText(*doc));
    EXPECT_EQ(test::SavedText(*reloaded), test::SavedText(*doc));

    auto second = Load(EveryRecord());
    ASSERT_EQ(second->Template(), doc->Template());
    doc.reset();
    DrawAll(*second);
    reloaded.reset();
    DrawAll(*second);
}

// A class place pasted into the class tool's own design would draw itself
// through its tool without end: the design takes the shapes alone.
TEST_F(ToolDesignTest, APlacePastedIntoItsOwnToolDesignIsLeftOut) {
    ASSERT_NE(classTool, nullptr);
    CopyClasses(*doc);
    ASSERT_TRUE(doc->PasteFromClipboardFile(true, classTool, CPoint()));
    EXPECT_TRUE(HoldsOnlyShapes(*classTool));
    DrawAll(*doc);
    // Undo and redo of the paste give the same design back.
    const std::string pasted = Text();
    ASSERT_TRUE(journal().Replay(1, false));
    ASSERT_TRUE(journal().Replay(1, true));
    EXPECT_EQ(Text(), pasted);
    DrawAll(*doc);
}

// Only places, links and tags: nothing is pasted, and the paste says so.
TEST_F(ToolDesignTest, APasteOfPlacesAloneIntoAToolDesignPastesNothing) {
    ASSERT_NE(classTool, nullptr);
    const std::string before = Text();
    doc->MarkMasters(false);
    std::vector<Drawable*> places;
    for (const auto& drawable : classes->Drawables()) {
        if (!drawable->IsPrimitive())
            places.push_back(drawable.get());
    }
    ASSERT_FALSE(places.empty());
    doc->CopyToClipboardFile(classes, places);
    EXPECT_FALSE(doc->PasteFromClipboardFile(true, classTool, CPoint()));
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(journal().Records().size(), 0u);
}

// A design that holds a place of its own tool, or of a tool whose design
// holds one of the first (a design made some other way than by a paste),
// still draws: the place is not drawn again inside itself.
TEST_F(ToolDesignTest, AToolThatWouldDrawItselfStillDraws) {
    ToolModel* other = doc->FindTool(11);
    ASSERT_NE(other, nullptr);
    auto* shape = dynamic_cast<Place*>(doc->IdMap().Lookup("p-shape-00001"));
    ASSERT_NE(shape, nullptr);
    // The place's own tool.
    ToolModel* own = doc->FindTool(shape->master->ToolNumber());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, other);
    Master otherMaster(nullptr);
    otherMaster.tool = other;
    std::vector<Drawable*> added;
    auto add = [&](ToolModel* design, Master* master) {
        auto place = std::make_unique<Place>(nullptr);
        place->Setup(master->ToolNumber(), CRect(0, 0, 60, 40), master, true);
        added.push_back(place.get());
        design->AddDrawable(std::move(place));
    };
    // Its own tool, then a cycle of two.
    add(own, shape->master);
    DrawAll(*doc);
    add(own, &otherMaster);
    add(other, shape->master);
    DrawAll(*doc);
    // Written to a file and read back, the designs hold their shapes alone.
    NotationTemplate read;
    ASSERT_NO_THROW(ReadTemplateText(read, WriteTemplateText(*doc->Template())));
    for (int i = 0; i < read.ToolCount(); ++i)
        EXPECT_TRUE(HoldsOnlyShapes(*read.ToolAt(i))) << read.ToolAt(i)->name;
    EXPECT_EQ(read.GetTool(own->ToolNumber())->Drawables().size(), own->Drawables().size() - 2);
    for (ToolModel* design : {own, other}) {
        for (Drawable* place : added) {
            if (std::unique_ptr<Drawable> out = design->RemoveDrawable(place, false))
                out->SetDetached();
        }
    }
}

// What a window is asked to select after a replay.
struct ShownSelection : DocumentObserver {
    void ReplayShows(Model& model, const std::vector<Drawable*>& select) override {
        shown = &model;
        selected = select;
    }
    Model* shown = nullptr;
    std::vector<Drawable*> selected;
};

// Shapes copied from a tool's design into a diagram keep their ids there:
// the undo of a change in the design selects the design's own shapes, not
// the diagram's of the same ids (which a closed project frees).
TEST_F(ToolDesignTest, AReplayInAToolDesignSelectsItsOwnShapes) {
    ASSERT_NE(classTool, nullptr);
    classTool->DeselectAll(nullptr, false);
    for (const auto& drawable : classTool->Drawables())
        classTool->Select(drawable.get(), true, nullptr, false);
    classTool->CopySelection(doc.get(), false);
    ASSERT_TRUE(doc->PasteFromClipboardFile(true, classes, CPoint()));
    const Drawable* outline = classTool->Drawables().front().get();
    ASSERT_NE(doc->IdMap().Lookup(outline->Id().Text()), nullptr) << "the id kept in the diagram";
    Journal().BeginChange(doc.get(), ChangeKind::MoveDrawables);
    classTool->MoveDrawables(nullptr, 6, -3, false);
    for (Drawable* drawable : classTool->Selection())
        Journal().AddChangedObject(doc.get(), drawable, nullptr);
    Journal().SetOffset(doc.get(), CPoint(6, -3));
    Journal().RecordChange(doc.get(), ChangeKind::MoveDrawables, "Drag Drawables", classTool,
                           nullptr);
    ShownSelection window;
    doc->Events().AddObserver(&window);
    EXPECT_TRUE(journal().Replay(1, false));
    doc->Events().RemoveObserver(&window);
    EXPECT_EQ(window.shown, classTool);
    ASSERT_FALSE(window.selected.empty());
    for (const Drawable* drawable : window.selected) {
        EXPECT_TRUE(std::any_of(classTool->Drawables().begin(), classTool->Drawables().end(),
                                [&](const auto& own) { return own.get() == drawable; }));
    }
}

// Every change a tool's design records undoes and redoes there as in a
// diagram: the notation's text and the project's come back exactly.
TEST_F(ToolDesignTest, EveryRecordUndoesAndRedoesInAToolDesign) {
    using Apply = std::function<void(ToolDesignTest&, ToolModel&)>;
    struct Case {
        const char* name;
        Apply apply;
        Apply prepare = nullptr; // the design before, outside the journal
    };
    auto select = [](ToolModel& tool, std::initializer_list<size_t> indices) {
        tool.DeselectAll(nullptr, false);
        std::vector<Drawable*> all;
        for (const auto& drawable : tool.Drawables())
            all.push_back(drawable.get());
        for (size_t i : indices) {
            if (i < all.size())
                tool.Select(all[i], true, nullptr, false);
        }
    };
    auto remove = [select](ChangeKind kind) {
        return [select, kind](ToolDesignTest& t, ToolModel& tool) {
            select(tool, {0});
            DrawableList left = tool.DeleteDrawables(t.doc.get(), nullptr, kind, false);
            EXPECT_TRUE(left.empty());
        };
    };
    auto turn = [select](int code, ChangeKind kind) {
        return [select, code, kind](ToolDesignTest& t, ToolModel& tool) {
            select(tool, {3});
            CRect repaint;
            tool.FlipOrRotate(t.doc.get(), repaint, code, kind, ChangeKindDescription(kind));
        };
    };
    auto order = [select](ChangeKind kind, size_t index) {
        return [select, kind, index](ToolDesignTest& t, ToolModel& tool) {
            select(tool, {index});
            CRect repaint;
            tool.ChangeOrder(t.doc.get(), repaint, kind, ChangeKindDescription(kind));
        };
    };
    const std::vector<Case> cases = {
        {"delete a shape", remove(ChangeKind::Delete)},
        {"cut a shape", remove(ChangeKind::Cut)},
        {"paste shapes from a diagram",
         [](ToolDesignTest& t, ToolModel& tool) {
             t.CopyClasses(*t.doc);
             ASSERT_TRUE(t.doc->PasteFromClipboardFile(true, &tool, CPoint(7, 7)));
         }},
        {"paste shapes copied from the design",
         [select](ToolDesignTest& t, ToolModel& tool) {
             select(tool, {0, 1});
             const std::vector<Drawable*> shapes(tool.Selection().begin(), tool.Selection().end());
             t.doc->CopyToClipboardFile(&tool, shapes);
             ASSERT_TRUE(t.doc->PasteFromClipboardFile(true, &tool, CPoint(3, 3)));
         }},
        {"create a box",
         [](ToolDesignTest& t, ToolModel& tool) {
             Journal().BeginChange(t.doc.get(), ChangeKind::Create);
             auto box = std::make_unique<BoxPrimitive>(t.doc->TemplateMap());
             box->SetFrame(TkRectangle, CRect(4, 4, 30, 20));
             Drawable* made = box.get();
             tool.AddDrawable(std::move(box));
             Journal().AddChangedObject(t.doc.get(), made, nullptr);
             Journal().RecordChange(t.doc.get(), ChangeKind::Create, "Create Primitive", &tool,
                                    made);
         }},
        {"move shapes",
         [select](ToolDesignTest& t, ToolModel& tool) {
             select(tool, {0, 1});
             Journal().BeginChange(t.doc.get(), ChangeKind::MoveDrawables);
             tool.MoveDrawables(nullptr, 6, -3, false);
             for (Drawable* drawable : tool.Selection())
                 Journal().AddChangedObject(t.doc.get(), drawable, nullptr);
             Journal().SetOffset(t.doc.get(), CPoint(6, -3));
             Journal().RecordChange(t.doc.get(), ChangeKind::MoveDrawables, "Drag Drawables", &tool,
                                    nullptr);
         }},
        {"looks change",
         [select](ToolDesignTest& t, ToolModel& tool) {
             select(tool, {0});
             Journal().BeginChange(t.doc.get(), ChangeKind::LooksChange);
             Looks mask{0, 0, 1, 0, 0, 0, 1, 0};
             Looks looks = tool.Selection().front()->looks;
             looks.fillColor = 5;
             looks.height = -20;
             CRect repaint;
             tool.ChangeSelectionLooks(mask, looks, repaint, nullptr, false);
             for (Drawable* drawable : tool.Selection())
                 Journal().AddChangedObject(t.doc.get(), drawable, nullptr);
             Journal().RecordChange(t.doc.get(), ChangeKind::LooksChange, "Looks Change", &tool,
                                    nullptr);
         }},
        {"text edit",
         [](ToolDesignTest& t, ToolModel& tool) {
             TextPrimitive* text = tool.FindNameText();
             ASSERT_NE(text, nullptr);
             std::unique_ptr<ModelObject> previous = text->Clone();
             previous->SetDetached();
             Journal().BeginChange(t.doc.get(), ChangeKind::TextEdit);
             CRect rect;
             *text->GetEditableText(rect) = "Name";
             Journal().AddChangedObject(t.doc.get(), text, std::move(previous));
             Journal().RecordChange(t.doc.get(), ChangeKind::TextEdit, "Text Edit", &tool, text);
         }},
        {"bring to front", order(ChangeKind::BringToFront, 0)},
        {"send to back", order(ChangeKind::SendToBack, 3)},
        {"flip horizontally", turn(0, ChangeKind::FlipHorizontal)},
        {"flip vertically", turn(1, ChangeKind::FlipVertical)},
        {"rotate left", turn(2, ChangeKind::RotateLeft)},
        {"rotate right", turn(3, ChangeKind::RotateRight)},
        {"reposition",
         [select](ToolDesignTest& t, ToolModel& tool) {
             select(tool, {1, 2});
             CRect repaint;
             tool.Reposition(t.doc.get(), RmAlignLeft | RmAlignBottom, repaint);
         }},
        {"group as primitive",
         [select](ToolDesignTest& t, ToolModel& tool) {
             select(tool, {1, 2});
             CRect repaint;
             EXPECT_NE(tool.Group(t.doc.get(), nullptr, repaint, false, nullptr, nullptr, 0,
                                  nullptr, ChangeKind::GroupAsPrimitive, "Group as Primitive"),
                       nullptr);
         }},
        {"ungroup",
         [](ToolDesignTest& t, ToolModel& tool) {
             CRect repaint;
             tool.Ungroup(t.doc.get(), repaint, ChangeKind::UngroupPrimitive);
         },
         [select](ToolDesignTest& t, ToolModel& tool) {
             select(tool, {1, 2});
             CRect repaint;
             ASSERT_NE(tool.Group(t.doc.get(), nullptr, repaint, false, nullptr, nullptr, 0,
                                  nullptr, ChangeKind::ProjectSaved, ""),
                       nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh project on a fresh notation for each case.
        doc.reset();
        Open();
        ASSERT_NE(classTool, nullptr);
        // A name frame and a box beside the tool's outline, made outside
        // the journal.
        auto name = std::make_unique<TextPrimitive>(doc->TemplateMap());
        name->SetFrame(TkText, CRect(10, 10, 200, 40));
        name->textFlags = 0x1;
        classTool->AddDrawable(std::move(name));
        auto box = std::make_unique<BoxPrimitive>(doc->TemplateMap());
        box->SetFrame(TkRectangle, CRect(20, 60, 120, 90));
        classTool->AddDrawable(std::move(box));
        auto line = std::make_unique<LinePrimitive>(doc->TemplateMap());
        const CPoint points[] = {{30, 100}, {70, 120}, {40, 160}};
        line->SetPoints(TkPolyline, 3, points);
        classTool->AddDrawable(std::move(line));
        if (c.prepare)
            c.prepare(*this, *classTool);
        journal().Reset();
        const std::string before = Text();
        c.apply(*this, *classTool);
        const std::string after = Text();
        EXPECT_NE(before, after);
        ASSERT_GE(journal().Position(), 1) << testing::PrintToString(prompts.asked);
        const int32_t steps = journal().Position();
        ASSERT_TRUE(journal().Replay(steps, false)) << testing::PrintToString(prompts.asked);
        EXPECT_EQ(Text(), before);
        ASSERT_TRUE(journal().Replay(steps, true)) << testing::PrintToString(prompts.asked);
        EXPECT_EQ(Text(), after);
        ASSERT_TRUE(journal().Replay(steps, false)) << testing::PrintToString(prompts.asked);
        EXPECT_EQ(Text(), before);
        EXPECT_FALSE(doc->IsModified()) << "a change of the notation alone";
        DrawAll(*doc);
    }
}

} // namespace
} // namespace qm
