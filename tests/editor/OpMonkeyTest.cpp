// A seeded monkey over the operations: random presses, moves, releases and
// cancels with random tools and drags over the fixture that holds every
// drawable kind, with deletes of the selection, undo and redo between them. Afterwards the project
// saves, reads back and saves again to the same text, and undoing every
// recorded step gives back the saved text it started from; between gestures
// the journal checks that each new record undoes and redoes to the same
// text (and, unless QM_MONKEY_POSITIONS=0, that each position of the journal
// keeps its text). QM_MONKEY_STEPS and QM_MONKEY_SEED lengthen and vary the run by
// hand; the journal's
// question past a megabyte is answered No, so a long run undoes to its start.
#include "document/DocumentIntegrity.h"
#include "drawables/Junction.h"
#include "drawables/PlaceGroup.h"
#include "drawables/PrimitiveGroup.h"
#include "drawables/Primitives.h"
#include "drawables/ProjectIntegrity.h"
#include "drawables/ScenarioPlace.h"
#include "editor/operations/ViewEdits.h"
#include "tests/editor/OpFixture.h"

#include <random>

namespace qm {
namespace {

using test::OperationTest;

class OpMonkeyTest : public OperationTest {
  protected:
    OpMonkeyTest() {
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_drawable.pro", 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel("Everything");
    }
};

// New lanes before, between and after the lanes there, and one that widens
// the page: those between move the lanes behind them (the fixture's lane,
// shorter than its page, keeps its height) with the links and message
// floaters of their members. Undo gives back the saved text exactly, redo
// the text the creation left.
TEST_F(OpMonkeyTest, SwimlaneCreationUndoesAndRedoesToTheSavedText) {
    const std::string start = Saved();
    for (const int x : {10, 100, 790, 1900}) {
        SCOPED_TRACE(x);
        const std::string before = Saved();
        const size_t records = journal().Records().size();
        host.SetCurrentTool(TkSwimlane);
        Click(CPoint(x, 100));
        ASSERT_EQ(journal().Records().size(), records + 1);
        // Redone, so that the next lane is made beside this one.
        ASSERT_TRUE(UndoRedoUndo(before, Saved(), {.undoAgain = false}));
    }
    while (journal().CanUndo())
        ASSERT_TRUE(Undo());
    EXPECT_TRUE(test::SameText(Saved(), start));
}

// A tag on a junction goes with the place that holds the junction (or the
// group that holds that place), also from inside a place group a drag took
// it into: left behind it would point at a junction that is gone. Undo
// brings back all of it as it was.
TEST_F(OpMonkeyTest, DeletingAPlaceTakesTheTagsOnItsJunctions) {
    struct Case {
        const char* deleted;
        const char* tag;
        bool tagInGroup;
    };
    for (const Case& c :
         {Case{"p-shape-00001", "t-junc-00001", false}, Case{"pg-000000001", "t-inner-0001", false},
          Case{"p-shape-00001", "t-junc-00001", true}}) {
        SCOPED_TRACE(c.deleted);
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_drawable.pro", 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel("Everything");
        if (c.tagInGroup) {
            auto* group = AsPlaceGroup(Find("pg-000000001"));
            ASSERT_NE(group, nullptr);
            CRect area;
            CRect dirty;
            group->GetContentRect(area, 0);
            group->AddMember(model, Find(c.tag), area, dirty);
            ASSERT_EQ(Find(c.tag)->Parent(), &group->MemberGroup());
        }
        const std::string before = Saved();
        model->DeselectAll(nullptr, false);
        model->Select(Find(c.deleted), true, nullptr, false);
        CRect repaint;
        model->DeleteDrawables(doc.get(), &repaint, ChangeKind::Delete, false);
        EXPECT_EQ(Find(c.tag), nullptr) << "the tag went with its junction's place";
        Saved(); // walks every drawable left
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(test::SameText(Saved(), before));
    }
}

// A delete that moves what it leaves (a lane whose neighbours close the gap
// with their members' links, tags and message floaters; a link other links
// end on) gives every follower back its own geometry on undo, not one
// recomputed from the places: undo gives back the saved text, redo the text
// the delete left.
TEST_F(OpMonkeyTest, UndoOfADeleteGivesBackTheGeometryOfWhatFollowed) {
    struct Case {
        const char* name;
        bool laneFirst; // a new lane at the left edge, deleted again
        const char* deleted;
        bool placesInLane; // the floater's link's places in the fixture's lane
        ChangeKind kind = ChangeKind::Delete;
    };
    for (const Case& c : {Case{"a lane before the lane of the linked places", true, nullptr, true},
                          Case{"the same lane cut", true, nullptr, true, ChangeKind::Cut},
                          Case{"a lane before the linked places", true, nullptr, false},
                          Case{"the lane of the linked places", false, "lane-0000001", true},
                          Case{"a place whose links others follow", false, "p-shape-00001", false},
                          Case{"a link a link ends on", false, "l-inherit-001", false}}) {
        SCOPED_TRACE(c.name);
        UseEveryDrawable();
        if (c.placesInLane) {
            ASSERT_TRUE(PutIntoGroup("lane-0000001", {"p-circle-0001", "p-shape-00001"}));
        }
        Drawable* deleted = c.deleted != nullptr ? Find(c.deleted) : nullptr;
        if (c.laneFirst) {
            CRect repaint;
            deleted = model->CreateSwimlane(doc.get(), nullptr, 10, repaint);
        }
        ASSERT_NE(deleted, nullptr);
        const std::string before = Saved();
        model->DeselectAll(nullptr, false);
        model->Select(deleted, true, nullptr, false);
        CRect repaint;
        model->DeleteDrawables(doc.get(), &repaint, c.kind, false);
        ASSERT_EQ(journal().Records().back().kind, int32_t(c.kind));
        EXPECT_TRUE(UndoRedoUndo(before, Saved()));
    }
}

// A delete that takes a lane and, with it, drawables out of a lane behind
// it (a tag on a link that goes, a place and the links ending on it) gives
// those drawables back where they stood: the record holds them as they were
// before the lanes closed the gap, and the lanes making room again must not
// shift them a second time.
TEST_F(OpMonkeyTest, UndoOfALaneDeleteGivesBackWhatLeftTheLanesBehindIt) {
    struct Case {
        const char* name;
        std::vector<const char*> inLane;  // put into the fixture's lane first
        std::vector<const char*> deleted; // deleted with a new lane before it
        ChangeKind kind = ChangeKind::Delete;
    };
    for (const Case& c :
         {Case{"a tag on a link that goes", {"t-link-00001"}, {"l-to-junc-001"}},
          Case{"a place with its links and tags", {"p-circle-0001"}, {"p-circle-0001"}},
          Case{"the same cut",
               {"p-circle-0001", "t-link-00001"},
               {"p-circle-0001"},
               ChangeKind::Cut},
          Case{"a group with the tag on its junction",
               {"pg-000000001", "t-inner-0001"},
               {"pg-000000001"}}}) {
        SCOPED_TRACE(c.name);
        UseEveryDrawable();
        for (const char* id : c.inLane)
            ASSERT_TRUE(PutIntoGroup("lane-0000001", {id})) << id;
        CRect repaint;
        Drawable* lane = model->CreateSwimlane(doc.get(), nullptr, 10, repaint);
        ASSERT_NE(lane, nullptr);
        const std::string before = Saved();
        model->DeselectAll(nullptr, false);
        model->Select(lane, true, nullptr, false);
        for (const char* id : c.deleted)
            model->Select(Find(id), true, nullptr, false);
        model->DeleteDrawables(doc.get(), &repaint, c.kind, false);
        ASSERT_EQ(journal().Records().back().kind, int32_t(c.kind));
        EXPECT_TRUE(UndoRedoUndo(before, Saved(), {.afterUndo = [&] {
                                     EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
                                 }}));
    }
}

// A new lane whose rectangle covers another lane (a narrow lane widened
// over its neighbour, as a file may hold it) leaves that lane in the chain
// beside it: taken in as a member it went with the new lane, and a delete
// and its undo left its neighbours chained to nothing.
TEST_F(OpMonkeyTest, ANewLaneNeverTakesInAnotherLane) {
    CRect repaint;
    auto* covered =
        dynamic_cast<Swimlane*>(model->CreateSwimlane(doc.get(), nullptr, 1900, repaint));
    ASSERT_NE(covered, nullptr);
    model->DeselectAll(nullptr, false);
    const std::string before = Saved();
    CRect lane = covered->bounds;
    lane.InflateRect(20, 0);
    // As the lane tool begins it: the page as it stands is the one to undo to.
    journal().BeginChange(ChangeKind::CreateSwimlane);
    model->pageBeforeLane = model->pageMatrix;
    CRect area;
    Drawable* made = model->Group(doc.get(), nullptr, area, true, &lane, covered->PreviousLane(), 0,
                                  covered, ChangeKind::CreateSwimlane, "Create Swimlane");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(covered->Parent(), nullptr);
    EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
    EXPECT_TRUE(UndoRedoUndo(before, Saved()));
}

// The fixture's lane is shorter than its page: laid out page-high (as a drag
// inside it lays it out) and given back its shape (as a drag that records
// nothing gives it back), it is saved as it was, the repaint rectangle of
// the group of its members included.
TEST_F(OpMonkeyTest, ALaneGivenBackItsShapeSavesAsBefore) {
    auto* lane = Find<Swimlane>("lane-0000001");
    ASSERT_NE(lane, nullptr);
    ASSERT_LT(lane->bounds.bottom, model->pageMatrix.bottom);
    const std::string before = Saved();
    const FollowerShapes shapes = UndoJournal::CaptureFollowers(*model);
    lane->UpdateRepaintRect();
    ASSERT_EQ(lane->bounds.bottom, model->pageMatrix.bottom);
    UndoJournal::RestoreFollowers(*model, shapes);
    EXPECT_TRUE(test::SameText(Saved(), before));
}

// What lands inside a group keeps the group's frame as the project's
// rules have it, after the change, its undo and its redo: a rectangle drawn,
// an ellipse drawn across the foot, a tag drawn and one dropped inside the
// fixture's lane, which is shorter than its page (the group of its members
// stays the lane's frame, not the page-high one the lane's layout gives), a
// paste of the lane and a group of primitives, and members of a group of
// primitives given one size by Reposition, their natural size by Auto Size
// or grown to their text (they stay inside the group's frame).
TEST_F(OpMonkeyTest, WhatLandsInsideAGroupKeepsTheGroupsFrameRule) {
    struct Case {
        const char* what;
        std::function<void()> setUp; // before the text to undo to
        std::function<void()> act;
        const char* description;
    };
    // The circle, made smaller than its text needs, in the group of a box.
    auto smallPlaceInGroup = [&] {
        auto* group = Find<PrimitiveGroup>("group-1");
        auto* place = Find<Place>("p-circle-0001");
        ASSERT_NE(group->AdoptFromModel(model, place), nullptr);
        place->SetBounds(CRect(300, 500, 320, 510));
        group->FitFramesToMembers();
    };
    const Case cases[] = {
        {"a rectangle drawn in the lane", [] {},
         [&] {
             host.SetCurrentTool(TkRectangle);
             Stroke({CPoint(830, 100), CPoint(850, 130), CPoint(880, 160)});
         },
         "Create Primitive"},
        {"a tag dropped into the lane", [] {},
         [&] {
             Drawable* tag = Find("t-place-0001");
             const CPoint from = tag->bounds.CenterPoint();
             model->DeselectAll(nullptr, false);
             model->Select(tag, true, nullptr, false);
             host.SetCurrentTool(24);
             Drag(DM_DRAG_DRAWABLES, tag, -1, HpBody,
                  {from, CPoint(from.x + 10, from.y), CPoint(600, 300), CPoint(850, 250)});
         },
         "Drag Drawables"},
        {"an ellipse drawn across the lane's foot", [] {},
         [&] {
             host.SetCurrentTool(TkEllipse);
             Stroke({CPoint(830, 570), CPoint(850, 600), CPoint(880, 630)});
         },
         "Create Primitive"},
        {"a tag drawn into the lane", [] {},
         [&] {
             host.SetCurrentTool(TkTag);
             Stroke({CPoint(50, 50), CPoint(400, 200), CPoint(850, 300)});
         },
         "Create Tag"},
        {"a place of a group of primitives auto-sized past its frame", smallPlaceInGroup,
         [&] {
             model->DeselectAll(nullptr, false);
             model->Select(Find("p-circle-0001"), true, nullptr, false);
             CRect repaint;
             model->AutoSize(doc.get(), repaint);
         },
         "Auto Size"},
        {"the lane and a group of primitives pasted", [] {},
         [&] {
             doc->MarkMasters(false);
             doc->CopyToClipboardFile(model, {Find("lane-0000001"), Find("group-1")});
             ASSERT_TRUE(doc->PasteFromClipboardFile(true, model, CPoint(40, 40)));
         },
         "Paste"},
        {"a place of a group of primitives grown to its text past its frame", smallPlaceInGroup,
         [&] { GrowEditedPlace(context, *Find("p-circle-0001")); }, "Auto-size Place"},
        {"members of a group given one size",
         [&] {
             auto* group = Find<PrimitiveGroup>("group-1");
             auto* line = Find<LinePrimitive>("line-1");
             ASSERT_NE(group->AdoptFromModel(model, line), nullptr);
             const CPoint points[] = {CPoint(302, 603), CPoint(309, 637)};
             ASSERT_TRUE(line->SetPoints(line->kindCode, 2, points));
             line->UpdateRepaintRect();
             Find<Drawable>("box-2")->SetBounds(CRect(311, 601, 339, 639));
         },
         [&] {
             model->DeselectAll(nullptr, false);
             model->Select(Find("line-1"), true, nullptr, false);
             model->Select(Find("box-2"), true, nullptr, false);
             CRect repaint;
             model->Reposition(doc.get(), RmSameWidth | RmSameHeight, repaint);
         },
         "Reposition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc = Load(ReadWholeFile(QM_FIXTURES "/document/every_drawable.pro", 1 << 20).value_or(""));
        context.document = doc.get();
        UseModel("Everything");
        c.setUp();
        journal().Reset();
        ASSERT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
        const std::string before = Saved();
        c.act();
        ASSERT_FALSE(Descriptions().empty());
        EXPECT_EQ(Descriptions().back(), c.description);
        EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), "");
        auto whole = [&] { EXPECT_EQ(JoinFindings(CheckDocumentIntegrity(*doc)), ""); };
        EXPECT_TRUE(UndoRedoUndo(before, Saved(), {.afterUndo = whole, .afterRedo = whole}));
    }
}

// Undoing a new lane that holds a place no record put there is refused and
// changes nothing: the lane would take the place with it and leave the
// tags on it pointing at nothing.
TEST_F(OpMonkeyTest, UndoOfALaneThatHoldsAnUnrecordedPlaceIsRefused) {
    host.SetCurrentTool(TkSwimlane);
    Click(CPoint(1900, 100));
    ASSERT_EQ(Descriptions(), std::vector<std::string>{"Create Swimlane"});
    PlaceGroup* lane = nullptr;
    for (const auto& drawable : model->Drawables()) {
        if (drawable->IsSwimlane() && drawable.get() != Find("lane-0000001"))
            lane = AsPlaceGroup(drawable.get());
    }
    ASSERT_NE(lane, nullptr);
    CRect area;
    CRect dirty;
    lane->GetContentRect(area, 0);
    lane->AddMember(model, Find("p-shape-00001"), area, dirty);
    const std::string before = Saved();
    EXPECT_FALSE(Undo());
    EXPECT_NE(Find("t-place-0001"), nullptr);
    EXPECT_TRUE(test::SameText(Saved(), before));
}

TEST_F(OpMonkeyTest, RandomGesturesLeaveAProjectThatSavesAndUndoesToItsStart) {
    test::JournalKeepingPrompts keeping;
    ScopedPromptService scopedKeeping(&keeping);
    const long steps = test::EnvironmentCount("QM_MONKEY_STEPS", 400);
    std::mt19937 random(uint32_t(test::EnvironmentCount("QM_MONKEY_SEED", 20261210)));
    auto pick = [&](int n) { return static_cast<int>(random() % uint32_t(n)); };
    const std::string start = Saved();
    const int tools[] = {24, 24, 24, 10, 11, 0, 1, 25, 26, 27, 29, 31, 46, 47, 401, 503};
    const DragMode drags[] = {DM_DRAG_DRAWABLES, DM_DRAG_KNOB, DM_RUBBER_BAND, DM_DRAG_JUNCTION,
                              DM_DRAG_CALL_BOX};
    // Between gestures the journal undoes and redoes each new record and
    // compares the text; unless QM_MONKEY_POSITIONS is 0 it also holds the
    // project to the text each position of the journal had, so a change
    // that reached it unrecorded fails at the next quiet step.
    journal().SetRecordCheck([this] { return Saved(); },
                             test::EnvironmentCount("QM_MONKEY_POSITIONS", 1) != 0
                                 ? UndoJournal::RecordCheck::Positions
                                 : UndoJournal::RecordCheck::Undo);
    int checkFailures = 0;
    for (long step = 0; step < steps; ++step) {
        if (op == nullptr) {
            const std::string failure = journal().CheckNewRecords();
            if (!failure.empty() && ++checkFailures <= 3)
                ADD_FAILURE() << "before step " << step << ": " << failure;
        }
        const CPoint p(pick(1100) - 50, pick(900) - 50);
        const int action = pick(10);
        if (action == 0) {
            if (op != nullptr) {
                op->Cancel(context);
                op.reset();
            }
            continue;
        }
        if (action == 1 && op == nullptr) {
            journal().Replay(1, pick(2) == 0);
            continue;
        }
        // Now and then the selection is deleted, as a hand clears away what
        // it made: the diagram stays near the size it started at, so that
        // the checks after each step cost about the same at any length of
        // run (with every creation kept, a run's time grew with the square
        // of its length).
        if (action == 2 && op == nullptr && !model->Selection().empty() && pick(2) == 0) {
            CRect repaint;
            model->DeleteDrawables(doc.get(), &repaint, ChangeKind::Delete, false);
            continue;
        }
        context.flags = pick(4) == 0 ? MK_SHIFT : pick(4) == 0 ? MK_CONTROL : 0;
        if (op != nullptr) {
            if (action < 6)
                Move(p);
            else
                Release(p);
            continue;
        }
        const int tool = tools[pick(int(std::size(tools)))];
        host.SetCurrentTool(tool);
        if (tool != 24) {
            Press(p);
            continue;
        }
        // A pointer press: a drag of what lies there.
        PointerEvent at = At(p);
        if (at.hit != nullptr && !at.hit->IsSelected()) {
            model->DeselectAll(nullptr, false);
            model->Select(at.hit, true, nullptr, false);
        }
        const DragMode mode =
            at.hit == nullptr ? DM_RUBBER_BAND : drags[pick(int(std::size(drags)))];
        op = MakeDragOperation(context, mode, at.hit, at.knob < 0 ? pick(5) : at.knob, at.part);
        excluded = at.hit;
        if (op != nullptr)
            op->Begin(context, at);
    }
    if (op != nullptr) {
        op->Cancel(context);
        op.reset();
    }
    EXPECT_EQ(journal().CheckNewRecords(), "");
    journal().SetRecordCheck(nullptr);

    const std::string saved = Saved();
    auto again = Load(saved);
    ASSERT_NE(again, nullptr);
    again->SetModifiedFlag(false);
    EXPECT_EQ(again->StoreText(), saved);

    while (journal().CanUndo()) {
        const JournalRecord& record = journal().Records()[size_t(journal().Position() - 1)];
        ASSERT_TRUE(journal().Replay(1, false))
            << record.description << ": " << (keeping.asked.empty() ? "" : keeping.asked.back());
    }
    EXPECT_TRUE(test::SameText(Saved(), start));
}

} // namespace
} // namespace qm
