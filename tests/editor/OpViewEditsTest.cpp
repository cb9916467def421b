// The view's journaled edits outside its mouse operations, run headless: a
// nudge and a lane swap from the keyboard, a looks change, an operation
// added to a class, the end of an in-place text edit and the automatic
// sizing of a label. Each is one entry whose undo and redo give back the
// saved texts. And the cursor rules the view asks at every move.
#include "drawables/Junction.h"
#include "drawables/PlaceGroup.h"
#include "drawables/ShapeGeometry.h"
#include "editor/operations/CursorIds.h"
#include "editor/operations/CursorRules.h"
#include "editor/operations/ViewEdits.h"
#include "tests/editor/OpFixture.h"

namespace qm {
namespace {

using test::OperationTest;

class OpViewEditsTest : public OperationTest {
  protected:
    void SelectOnly(Drawable* drawable) {
        model->DeselectAll(nullptr, false);
        model->Select(drawable, true, nullptr, false);
    }
};

TEST_F(OpViewEditsTest, ANudgeIsOneEntryAndANudgeByNothingRecordsNone) {
    auto* circle = Find<Place>("p-circle-0001");
    ASSERT_NE(circle, nullptr);
    SelectOnly(circle);
    const std::string before = Saved();
    const CRect was = circle->bounds;

    NudgeSelection(context, 0, 0);
    EXPECT_TRUE(Descriptions().empty());

    const CRect moved = NudgeSelection(context, 10, -10);
    EXPECT_EQ(circle->bounds, CRect(was.left + 10, was.top - 10, was.right + 10, was.bottom - 10));
    EXPECT_FALSE(moved.IsRectEmpty());
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Nudge Drawables"});
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));
}

// A nudge of a selection whose first drawable is a message moves the
// messages alone; its record names only them, so undo moves no place that
// stayed where it was (it moved the selected places back by the nudge).
TEST_F(OpViewEditsTest, ANudgeOfMessagesLeavesTheSelectedPlacesWhereTheyStand) {
    UseEveryDrawable();
    auto* circle = Find<Place>("p-circle-0001");
    const CRect was = circle->bounds;
    SelectOnly(Find<Drawable>("f-message-001"));
    model->Select(circle, true, nullptr, false);
    const std::string before = Saved();
    NudgeSelection(context, 10, 10);
    EXPECT_EQ(circle->bounds, was);
    ASSERT_EQ(Descriptions(), std::vector<std::string>{"Nudge Drawables"});
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));
}

// A link whose ends both move with a nudge moves by the nudge alone: its
// record entry is that offset, not its two shapes, also when its name and
// end labels are not laid out yet (as a generated or older file leaves
// them), which stay unset, and when its repaint rectangle is not the one a
// layout would make of its parts (the file's own, or one laid out by other
// rules), which undo and redo give back as it was; a link only one of whose
// ends moves is rerouted and keeps both shapes. Undo and redo give back the
// texts either way.
TEST_F(OpViewEditsTest, ALinkMovedWithBothEndsIsRecordedAsTheOffsetAlone) {
    struct Case {
        const char* name;
        std::vector<const char*> selected;
        CPoint by;
        bool offsetAlone;
        bool labelsUnset = false;
        bool repaintOfItsOwn = false;
    };
    const Case cases[] = {
        {"both ends", {"p-circle-0001", "p-shape-00001"}, CPoint(10, -10), true},
        {"both ends and the link",
         {"p-circle-0001", "p-shape-00001", "l-inherit-001"},
         CPoint(-3, 7),
         true},
        {"both ends, labels not laid out",
         {"p-circle-0001", "p-shape-00001"},
         CPoint(10, -10),
         true,
         true},
        {"both ends, a repaint rectangle of its own",
         {"p-circle-0001", "p-shape-00001"},
         CPoint(-10, 10),
         true,
         false,
         true},
        {"one end", {"p-circle-0001"}, CPoint(10, -10), false},
    };
    auto squeeze = [](std::string text) {
        for (size_t at; (at = text.find('\n')) != std::string::npos;)
            text.replace(at, 1, " ");
        for (size_t at; (at = text.find("  ")) != std::string::npos;)
            text.erase(at, 1);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseModel("Classes");
        model->DeselectAll(nullptr, false);
        for (const char* id : c.selected)
            model->Select(Find(id), true, nullptr, false);
        auto* link = Find<Link>("l-inherit-001");
        ASSERT_NE(link, nullptr);
        if (c.labelsUnset)
            link->nameRect = link->sourceLabelRect = link->targetLabelRect = CRect(0, 0, 0, 0);
        if (c.repaintOfItsOwn) {
            CRect own = link->bounds;
            own.InflateRect(1, 1);
            link->repaintRect = own;
        }
        const std::string before = Saved();
        NudgeSelection(context, c.by.x, c.by.y);
        const std::string after = Saved();
        if (c.labelsUnset) {
            for (const CRect& rect : {link->nameRect, link->sourceLabelRect, link->targetLabelRect})
                EXPECT_EQ(rect, CRect(0, 0, 0, 0));
        }
        const std::string text = squeeze(FileText(journal().FileName()));
        const std::string offsetEntry =
            "\"l-inherit-001\" (" + std::to_string(c.by.x) + " " + std::to_string(c.by.y) + ")";
        EXPECT_EQ(text.find(offsetEntry) != std::string::npos, c.offsetAlone) << text;
        // The junction of the Shape place moves with it.
        const std::string junctionEntry =
            "\"j-shape-00001\" (" + std::to_string(c.by.x) + " " + std::to_string(c.by.y) + ")";
        EXPECT_EQ(text.find(junctionEntry) != std::string::npos, c.offsetAlone) << text;
        EXPECT_TRUE(UndoRedoUndo(before, after));
    }
}

// A drawable nudged or deleted alone keeps only the followers it can reach
// (its links, tags, junctions and the groups around it, on and on): every
// drawable of a class diagram and of a diagram of every kind, members of
// groups too, nudged alone and deleted alone, undoes and redoes to the texts
// it left. (The test build
// also holds each such capture to a whole one taken beside it.)
TEST_F(OpViewEditsTest, EachDrawableNudgedOrDeletedAloneUndoesToItsOwnText) {
    struct Diagram {
        const char* name;
        bool everyKind;
    };
    bool boundedOnce = false;
    for (const Diagram m : {Diagram{"Classes", false}, Diagram{"Everything", true}}) {
        for (const bool nudge : {true, false}) {
            if (m.everyKind)
                UseEveryDrawable();
            else
                UseModel(m.name);
            // The members of groups too: the groups around them fit
            // themselves anew.
            std::vector<Drawable*> all;
            model->CollectAllDrawables(all);
            std::vector<std::string> ids;
            for (const Drawable* drawable : all)
                ids.emplace_back(drawable->Id().Text());
            for (const std::string& id : ids) {
                SCOPED_TRACE(std::string(m.name) + (nudge ? " nudge " : " delete ") + id);
                Drawable* drawable = Find(id.c_str());
                ASSERT_NE(drawable, nullptr);
                SelectOnly(drawable);
                const std::vector<Drawable*> alone{drawable};
                boundedOnce |= UndoJournal::CaptureFollowers(*model, alone).Bounded();
                const std::string before = Saved();
                if (nudge) {
                    NudgeSelection(context, 7, -5);
                } else {
                    CRect repaint;
                    model->DeleteDrawables(doc.get(), &repaint, ChangeKind::Delete, false);
                }
                const std::string after = Saved();
                if (after == before)
                    continue; // nothing moved (a drawable that keeps its place)
                EXPECT_TRUE(UndoRedoUndo(before, after));
            }
        }
    }
    EXPECT_TRUE(boundedOnce) << "every capture was whole";
}

// A run of one-drawable nudges and deletes, each record keeping only the
// followers its drawable reaches, is undone record by record back to the text
// the diagram started with and redone to the text the run ended with, every
// position in between giving back the text it had. Each replay takes only
// what its record names and what that reaches (the test build holds it to a
// whole capture beside it), so an undo that depended on a follower it left
// out would show here as a text that differs, several records later.
TEST_F(OpViewEditsTest, ARunOfOneDrawableChangesUndoesAndRedoesToEveryText) {
    for (const bool everyKind : {false, true}) {
        SCOPED_TRACE(everyKind ? "Everything" : "Classes");
        if (everyKind)
            UseEveryDrawable();
        else
            UseModel("Classes");
        journal().Reset();
        std::vector<Drawable*> all;
        model->CollectAllDrawables(all);
        std::vector<std::string> ids;
        for (const Drawable* drawable : all)
            ids.emplace_back(drawable->Id().Text());
        std::vector<std::string> texts{Saved()};
        for (size_t i = 0; i < ids.size(); ++i) {
            Drawable* drawable = Find(ids[i].c_str());
            if (drawable == nullptr)
                continue; // went with a drawable deleted before it
            SelectOnly(drawable);
            const size_t records = journal().Records().size();
            if (i % 3 == 2) {
                CRect repaint;
                model->DeleteDrawables(doc.get(), &repaint, ChangeKind::Delete, false);
            } else {
                NudgeSelection(context, i % 2 == 0 ? 5 : -3, i % 2 == 0 ? -4 : 6);
            }
            if (journal().Records().size() != records)
                texts.push_back(Saved());
        }
        ASSERT_GT(texts.size(), 3u);
        for (size_t at = texts.size() - 1; at > 0; --at) {
            ASSERT_TRUE(Undo()) << "undo to position " << at - 1;
            ASSERT_TRUE(test::SameText(Saved(), texts[at - 1])) << "after the undo to " << at - 1;
        }
        EXPECT_FALSE(journal().CanUndo());
        for (size_t at = 1; at < texts.size(); ++at) {
            ASSERT_TRUE(Redo()) << "redo to position " << at;
            ASSERT_TRUE(test::SameText(Saved(), texts[at])) << "after the redo to " << at;
        }
        EXPECT_FALSE(journal().CanRedo());
    }
}

TEST_F(OpViewEditsTest, ALaneSwapsWithItsNeighbourAndStaysSelected) {
    UseModel("Interaction");
    CRect repaint;
    auto* first = dynamic_cast<Swimlane*>(model->CreateSwimlane(doc.get(), doc.get(), 10, repaint));
    ASSERT_NE(first, nullptr);
    auto* second = dynamic_cast<Swimlane*>(
        model->CreateSwimlane(doc.get(), doc.get(), first->bounds.right + 10, repaint));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->NextLane(), second);
    doc->GetJournal().Reset();
    SelectOnly(first);
    const std::string before = Saved();

    // No lane before the first: nothing happens.
    EXPECT_TRUE(SwapLane(context, *first, true).IsRectEmpty());
    EXPECT_TRUE(Descriptions().empty());

    const int selections = view.selectionChanges;
    SwapLane(context, *first, false);
    EXPECT_EQ(second->NextLane(), first);
    EXPECT_GT(first->bounds.left, second->bounds.left);
    ASSERT_EQ(model->Selection().size(), 1u);
    EXPECT_EQ(model->Selection().front(), first);
    EXPECT_EQ(view.selectionChanges, selections + 2) << "deselected, then the lane selected";
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Swap Swimlanes"});
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));
}

TEST_F(OpViewEditsTest, ALooksChangeAndAnAddedMethodAreOneEntryEach) {
    auto* circle = Find<Place>("p-circle-0001");
    ASSERT_NE(circle, nullptr);
    SelectOnly(circle);
    const std::string before = Saved();
    Looks mask = Looks::EmptyMask();
    mask.fillColor = 1;
    Looks looks;
    looks.fillColor = 0x0000FF;
    ChangeSelectionLooks(context, mask, looks, false);
    EXPECT_EQ(circle->looks.fillColor, 0x0000FFu);
    EXPECT_FALSE(view.invalidated.empty());
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Looks Change"});
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));

    doc->GetJournal().Reset();
    const std::string plain = Saved();
    Master& master = *circle->master;
    const size_t methods = master.methods.size();
    AddMethod(context, master, "area");
    ASSERT_EQ(master.methods.size(), methods + 1);
    EXPECT_EQ(master.methods.back()->name, "area");
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Property Changes"});
    EXPECT_TRUE(UndoRedoUndo(plain, Saved()));
}

// The end of an in-place edit: a link's name is a "Text Edit", a place's
// text switches its master.
TEST_F(OpViewEditsTest, AnEndedTextEditRecordsATextEditOrAMasterSwitch) {
    auto* link = Find<Link>("l-inherit-001");
    auto* circle = Find<Place>("p-circle-0001");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(circle, nullptr);
    const std::string before = Saved();
    CRect rect;
    std::string* name = link->GetEditableText(rect);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(EndTextEdit(*doc, *model, *link, *name, "extends"), link);
    EXPECT_EQ(link->name, "extends");
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Text Edit"});
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));

    doc->GetJournal().Reset();
    const std::string plain = Saved();
    std::string* text = circle->GetEditableText(rect);
    ASSERT_NE(text, nullptr);
    ModelObject* named = EndTextEdit(*doc, *model, *circle, *text, "Disc");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named, circle->master);
    EXPECT_EQ(circle->master->name, "Disc");
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Place Master Switch"});
    EXPECT_TRUE(UndoRedoUndo(plain, Saved()));
}

// Automatic sizing fits a link's label to its text only when the option is
// on, as one "Auto-size Link" entry.
TEST_F(OpViewEditsTest, AutomaticSizingFitsALabelOnlyWhenTheOptionIsOn) {
    auto* link = Find<Link>("l-inherit-001");
    ASSERT_NE(link, nullptr);
    CRect squeezed = link->labelRect;
    squeezed.right = squeezed.left + 2;
    CRect area;
    model->ReshapeDrawable(link, squeezed, area);
    squeezed = link->labelRect;
    doc->GetJournal().Reset();
    const std::string before = Saved();
    CRect repaint;

    AutoSizeLabel(context, *link, "Auto-size Link", repaint);
    EXPECT_EQ(link->labelRect, squeezed);
    EXPECT_TRUE(Descriptions().empty());

    userSettings.SetOptionWord(SnapToGrid | AutoResizeToText);
    AutoSizeLabel(context, *link, "Auto-size Link", repaint);
    EXPECT_GT(link->labelRect.Width(), squeezed.Width());
    EXPECT_FALSE(repaint.IsRectEmpty());
    EXPECT_EQ(Descriptions(), std::vector<std::string>{"Auto-size Link"});
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));
}

// A new rectangle for a place maps its junctions onto the new border, which
// rounds: undo and redo of the change give each junction back exactly where
// it was, whether the place grew to its text or by its corner knob, and
// wherever on the border the junction sits.
TEST_F(OpViewEditsTest, APlaceResizedAndUndoneGivesBackItsJunctionsExactly) {
    struct Case {
        const char* what;
        CRect rect;  // the place's rectangle before
        CPoint at;   // where its junction is added
        bool byKnob; // the corner knob dragged, else the place grown to its text
    };
    const Case cases[] = {
        {"grown, junction on the left", CRect(300, 200, 317, 213), CPoint(300, 207), false},
        {"grown, junction on the top", CRect(300, 200, 317, 213), CPoint(311, 200), false},
        {"grown, junction on the bottom", CRect(300, 200, 317, 213), CPoint(305, 213), false},
        {"knob, junction on the left", CRect(300, 200, 400, 260), CPoint(300, 207), true},
        {"knob, junction on the right", CRect(300, 200, 400, 260), CPoint(400, 251), true},
        {"knob, junction on the top", CRect(300, 200, 400, 260), CPoint(377, 200), true},
    };
    context.snapOn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel("Classes");
        auto* circle = Find<Place>("p-circle-0001");
        ASSERT_NE(circle, nullptr);
        circle->SetBounds(c.rect);
        ASSERT_NE(circle->AddJunction(&doc->IdMap(), c.at.x, c.at.y, kFirstJunctionTool), nullptr);
        circle->UpdateRepaintRect();
        // The link to the place as the model routes it.
        model->ChangeLinksLooks(doc.get(), MfCurveLink, true);
        model->ChangeLinksLooks(doc.get(), 0, true);
        doc->GetJournal().Reset();
        const std::string before = Saved();
        if (c.byKnob) {
            SelectOnly(circle);
            host.SetCurrentTool(24);
            const CPoint corner = circle->bounds.BottomRight();
            Drag(DM_DRAG_KNOB, circle, 2, HpKnob,
                 {corner, corner + CSize(17, 9), corner + CSize(33, 19)});
        } else {
            GrowEditedPlace(context, *circle);
        }
        ASSERT_EQ(Descriptions().size(), 1u);
        ASSERT_NE(circle->bounds, c.rect);
        EXPECT_TRUE(UndoRedoUndo(before, Saved()));
    }
}

// A place whose label rectangle is not the one its tool's name frame gives
// it now (a file saved under another design of the tool, or a design changed
// since) grown to its text: undo gives back the label it had rather than
// lay one out, and redo the one the growth gave.
TEST_F(OpViewEditsTest, APlaceGrownToItsTextUndoesToItsOwnLabel) {
    auto* circle = Find<Place>("p-circle-0001");
    ASSERT_NE(circle, nullptr);
    circle->SetBounds(CRect(300, 200, 317, 213));
    circle->labelRect = CRect(301, 201, 309, 207);
    circle->UpdateRepaintRect();
    doc->GetJournal().Reset();
    const std::string before = Saved();
    GrowEditedPlace(context, *circle);
    ASSERT_EQ(Descriptions(), std::vector<std::string>{"Auto-size Place"});
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));
}

// Step Links turns every link of the model right-angled; a link whose
// plain right-angled path would run through a third class goes round it
// instead, still from border to border, and undo gives back the old path.
// The link runs from the circle to the shape; the third class stands
// between two classes side by side, beside the corner of a link between
// classes apart both ways, and between two classes one above the other.
TEST_F(OpViewEditsTest, StepLinksRoutesNoLinkThroughAThirdClass) {
    struct Case {
        const char* what;
        CRect circle, shape, third;
    };
    const Case cases[] = {
        {"a class between two side by side", CRect(400, 0, 500, 60), CRect(0, 0, 100, 60),
         CRect(200, -20, 300, 80)},
        {"a class beside the corner", CRect(300, 200, 400, 260), CRect(0, 0, 100, 60),
         CRect(140, 150, 240, 280)},
        {"a class between one above the other", CRect(0, 300, 100, 360), CRect(0, 0, 100, 60),
         CRect(-20, 150, 120, 210)},
        {"a class above the target", CRect(0, 300, 100, 360), CRect(300, 0, 400, 60),
         CRect(-20, 0, 120, 60)},
    };
    context.snapOn = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel("Classes");
        host.SetCurrentTool(10);
        Click(CPoint(1500, 1000));
        auto* third = dynamic_cast<Place*>(model->Drawables().back().get());
        ASSERT_NE(third, nullptr);
        auto* circle = Find<Place>("p-circle-0001");
        auto* shape = Find<Place>("p-shape-00001");
        auto* link = Find<Link>("l-inherit-001");
        ASSERT_EQ(link->GetSource(), circle);
        circle->SetBounds(c.circle);
        shape->SetBounds(c.shape);
        third->SetBounds(c.third);
        // The link as the model routes it between the places moved.
        model->MarkAll(0);
        circle->Mark(1, 1, 0);
        shape->Mark(1, 1, 0);
        CRect repaint;
        model->UpdateLinkGeometry(nullptr, repaint, false);
        model->MarkAll(0);
        doc->GetJournal().Reset();
        const std::vector<CPoint> was = link->Vertices();
        const std::string before = Saved();

        model->ChangeLinksLooks(doc.get(), MfStepLink, false);
        const std::vector<CPoint>& v = link->Vertices();
        ASSERT_GE(v.size(), 2u);
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            EXPECT_TRUE(v[i].x == v[i + 1].x || v[i].y == v[i + 1].y) << "segment " << i;
            EXPECT_FALSE(SegmentMeetsRect(v[i], v[i + 1], third->bounds))
                << "segment " << i << " from " << v[i].x << "," << v[i].y << " to " << v[i + 1].x
                << "," << v[i + 1].y << " crosses the third class";
        }
        for (const auto& [end, place] :
             {std::pair{v.front(), circle}, std::pair{v.back(), shape}}) {
            CRect border = place->bounds;
            border.InflateRect(1, 1);
            EXPECT_TRUE(border.PtInRect(end)) << end.x << "," << end.y << " off its class";
        }
        EXPECT_EQ(Descriptions(), std::vector<std::string>{"Links Looks Change"});
        ASSERT_TRUE(Undo());
        EXPECT_EQ(link->Vertices(), was);
        EXPECT_TRUE(test::SameText(Saved(), before));
    }
}

// A place group whose member was nudged past the group that holds its
// members: an edit that lays the place group out again fits that group
// around its members, and an edit that only repaints it (a junction's label
// sized to its text) leaves that group as it is; undo and redo give its
// rectangle back with the rest, whichever edit it was.
TEST_F(OpViewEditsTest, AnEditThatLaysOutAPlaceGroupUndoesItsMemberGroupToo) {
    struct Case {
        const char* what;
        std::function<void(Place& group)> edit;
        const char* description;
        // Done to the group before the edit, outside the journal.
        std::function<void(Place& group)> prepare = nullptr;
    };
    // A junction on the group's right side whose label is narrower than its text.
    auto addJunction = [&](Place& group) {
        // The nudged circle lies beyond the frame of the group of members.
        const PlaceGroup* placeGroup = AsPlaceGroup(&group);
        ASSERT_NE(placeGroup, nullptr);
        const CRect frame = placeGroup->MemberGroup().bounds;
        CRect grown;
        grown.UnionRect(frame, Find<Place>("p-circle-0001")->bounds);
        ASSERT_NE(grown, frame);
        Junction* junction =
            group.AddJunction(&doc->IdMap(), group.bounds.right, group.bounds.CenterPoint().y, 400);
        ASSERT_NE(junction, nullptr);
        junction->text = "a label much wider than the junction";
        junction->LayoutLabel();
    };
    const Case cases[] = {
        {"a new name",
         [&](Place& group) {
             CRect rect;
             std::string* text = group.GetEditableText(rect);
             ASSERT_NE(text, nullptr);
             EndTextEdit(*doc, *model, group, *text, "Group");
         },
         "Place Master Switch"},
        {"new looks",
         [&](Place& group) {
             SelectOnly(&group);
             Looks mask = Looks::EmptyMask();
             mask.fillColor = 1;
             Looks looks;
             looks.fillColor = 0x0000FF;
             ChangeSelectionLooks(context, mask, looks, false);
         },
         "Looks Change"},
        {"a junction's label sized to its text",
         [&](Place& group) {
             ASSERT_FALSE(group.Junctions().empty());
             userSettings.SetOptionWord(SnapToGrid | AutoResizeToText);
             CRect repaint;
             AutoSizeLabel(context, *group.Junctions().front(), "Auto-size Junction", repaint);
         },
         "Auto-size Junction", addJunction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_record.pro", 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel("Classes");
        auto* circle = Find<Place>("p-circle-0001");
        ASSERT_NE(circle, nullptr);
        SelectOnly(circle);
        CRect repaint;
        model->Group(doc.get(), nullptr, repaint, true, nullptr, nullptr, 0, nullptr,
                     ChangeKind::GroupAsPlace, "Group as Place");
        auto* group = dynamic_cast<Place*>(model->Selection().front());
        ASSERT_NE(group, nullptr);
        SelectOnly(circle);
        NudgeSelection(context, 20, 20);
        if (c.prepare)
            c.prepare(*group);
        doc->GetJournal().Reset();
        const std::string before = Saved();
        c.edit(*group);
        ASSERT_EQ(Descriptions(), std::vector<std::string>{c.description});
        EXPECT_TRUE(UndoRedoUndo(before, Saved()));
    }
}

TEST_F(OpViewEditsTest, TheCursorFollowsTheToolAndWhatLiesUnderTheMouse) {
    auto* circle = Find<Place>("p-circle-0001");
    auto* link = Find<Link>("l-inherit-001");
    ASSERT_NE(circle, nullptr);
    ASSERT_NE(link, nullptr);
    CursorQuestion pointer;
    pointer.tool = TkPointer;
    CursorQuestion up = pointer;
    up.flags = MK_CONTROL;
    up.canImplode = true;
    CursorQuestion topmost = up;
    topmost.canImplode = false;
    CursorQuestion renumbering = pointer;
    renumbering.renumbering = true;
    CursorQuestion message;
    message.tool = TkMessage;
    CursorQuestion tag;
    tag.tool = TkTag;
    struct Case {
        const char* what;
        const CursorQuestion& question;
        const Drawable* drawable;
        int part;
        int cursor;
    };
    const Case cases[] = {
        {"nothing under the pointer", pointer, nullptr, 0, CurArrow},
        {"Ctrl over nothing goes up to the parent", up, nullptr, 0, CurImplode},
        {"Ctrl in a model without a parent", topmost, nullptr, 0, CurArrow},
        {"a place's body moves", pointer, circle, HpBody, CurMove},
        {"renumbering picks only messages", renumbering, circle, HpBody, CurArrow},
        {"a message on a link", message, link, HpBody, CurMessageOnLink},
        {"a message elsewhere", message, nullptr, 0, CurMessage},
        {"a tag on a place", tag, circle, HpBody, CurTagPlace},
        {"a tag elsewhere", tag, link, HpBody, CurCrossHair},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorFor(c.question, c.drawable, c.part), c.cursor) << c.what;
}

} // namespace
} // namespace qm
