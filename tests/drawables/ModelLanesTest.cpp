// Place groups and swimlanes made, taken apart, shifted, swapped and packed,
// and what hangs on deleted places (tags, message floaters).
#include "drawables/PlaceGroup.h"
#include "drawables/Tag.h"
#include "platform/UserSettings.h"
#include "tests/drawables/EditingFixture.h"

namespace qm::test {
namespace {

class ModelLanesTest : public EditingTest {
  protected:
    // Creates a swimlane from a press at horizontal position x, with no view, and drops the
    // repaint area. The dynamic_cast yields null if what was made is not a Swimlane, so each test
    // asserts non-null before use.
    Swimlane* Lane(int x) {
        CRect repaint;
        return dynamic_cast<Swimlane*>(model.CreateSwimlane(&document, nullptr, x, repaint));
    }
};

// Only place a is selected, yet the delete also takes its link ab, the tag attached to a and the
// floater on ab. The tag on b stays. All of it is one journal entry.
TEST_F(ModelLanesTest, DeletingAPlaceTakesItsTagsAndTheFloatersOnItsLinks) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(300, 0, 400, 60));
    Link* ab = NewLink(a, b);
    auto tag = std::make_unique<Tag>(&project);
    tag->Attach(TkTag, CRect(0, 100, 80, 140), a);
    Drawable* note = model.AddDrawable(std::move(tag));
    auto floater = std::make_unique<Floater>(&project);
    floater->AttachToSegment(TkMessage, CRect(150, 40, 250, 60), ab, 0);
    Drawable* message = model.AddDrawable(std::move(floater));
    auto other = std::make_unique<Tag>(&project);
    other->Attach(TkTag, CRect(300, 100, 380, 140), b);
    Drawable* kept = model.AddDrawable(std::move(other));
    model.Select(a, true, nullptr, false);

    model.DeleteDrawables(&document, nullptr, ChangeKind::Delete, false);

    // Each element is cast to Drawable* so the braced list has a single element type.
    for (Drawable* gone : {static_cast<Drawable*>(a), static_cast<Drawable*>(ab), note, message})
        EXPECT_FALSE(Holds(gone));
    EXPECT_TRUE(Holds(kept));
    ASSERT_EQ(journal.entries.size(), 1u);
    // rfind with start 0 returns 0 only when the text begins with the prefix, so this is a
    // starts-with check.
    EXPECT_EQ(journal.entries[0].text.rfind(";; Delete Drawables:", 0), 0u);
    // One changed drawable is recorded for each of the four checked as gone above.
    EXPECT_EQ(journal.changed.size(), 4u);
}

// A lane whose border moves (a drag, or its undo and redo) gives its member
// group the repaint area of the lane's bounds now, whatever its members
// reach past them: the area is saved with the lane, and an undo and redo of
// the drag, which set the bounds at once, must give back the same text.
TEST_F(ModelLanesTest, ALaneNarrowedAgainRepaintsOnlyItsBounds) {
    Swimlane* lane = Lane(200);
    ASSERT_NE(lane, nullptr);
    const CRect start = lane->bounds;
    CRect dirty;
    // A member reaching out of the lane's bottom.
    Place* member =
        NewPlace(CRect(start.left + 20, start.bottom - 30, start.left + 120, start.bottom + 40));
    CRect area;
    lane->GetContentRect(area, 0);
    // The member goes into the lane's member group, as the next assertion requires, even though it
    // reaches 40 below the lane's bottom.
    lane->AddMember(&model, member, area, dirty);
    ASSERT_EQ(member->Parent(), &lane->MemberGroup());
    CRect wide = start;
    wide.right += 300;
    // Widening by 300 and setting the bounds back mirrors a drag followed by its undo. The final
    // bounds equal start.
    model.SetDrawableBounds(lane, wide, dirty);
    model.SetDrawableBounds(lane, start, dirty);
    CRect expected = lane->bounds;
    expected.InflateRect(kRepaintMargin, kRepaintMargin);
    // The expected area is the lane's bounds plus kRepaintMargin on every side, with no allowance
    // for the member sticking out below.
    EXPECT_EQ(lane->repaintRect, expected);
    EXPECT_EQ(lane->MemberGroup().bounds, lane->bounds);
    EXPECT_EQ(lane->MemberGroup().repaintRect, expected);
}

TEST_F(ModelLanesTest, LanesAreCreatedIntoTheChainAndPushTheirRightNeighbours) {
    Swimlane* first = Lane(200);
    ASSERT_NE(first, nullptr);
    // A press at 200 on an empty page gives a lane from 0 to 264, running the page's full height.
    EXPECT_EQ(first->bounds.left, 0);
    EXPECT_EQ(first->bounds.right, 264);
    EXPECT_EQ(first->bounds.bottom, model.pageMatrix.bottom);
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].name, "Create Swimlane");

    Swimlane* second = Lane(500);
    ASSERT_NE(second, nullptr);
    // The second lane starts at 263, one less than the first lane's right edge of 264, so the two
    // share a border column.
    EXPECT_EQ(second->bounds.left, 263);
    EXPECT_GE(second->bounds.Width(), 128);
    EXPECT_EQ(first->NextLane(), second);
    EXPECT_EQ(second->PreviousLane(), first);
    const CRect secondBefore = second->bounds;

    Swimlane* middle = Lane(300);
    ASSERT_NE(middle, nullptr);
    // Traced: middle spans 263 (first.right - 1) to 392, which is 129 wide. The second lane is
    // pushed from 263 to 391, a shift of 128, leaving its border shared with middle's right edge.
    EXPECT_EQ(second->bounds.left, secondBefore.left + 128);
    EXPECT_EQ(middle->bounds.left, first->bounds.right - 1);
    EXPECT_EQ(middle->bounds.right, second->bounds.left + 1);
    EXPECT_EQ(first->NextLane(), middle);
    EXPECT_EQ(middle->NextLane(), second);
    // FindSwimlane(true) returns the chain's first lane and FindSwimlane(false) its last, whatever
    // order the lanes were created in.
    EXPECT_EQ(model.FindSwimlane(true), first);
    EXPECT_EQ(model.FindSwimlane(false), second);

    // Deleting the middle lane closes its gap.
    model.DeselectAll(nullptr, false);
    model.Select(middle, true, nullptr, false);
    const int width = middle->bounds.Width();
    const int before = second->bounds.left;
    model.DeleteDrawables(&document, nullptr, ChangeKind::Delete, false);
    // The gap closes by width - 1 because one border column stays shared. Traced: 391 - 128 = 263,
    // which is back on the first lane's border.
    EXPECT_EQ(second->bounds.left, before - (width - 1));
    EXPECT_EQ(first->NextLane(), second);
}

// A lane made by a press over the first lane's left half goes before it:
// the first lane moves right to make room, and the new lane ends on its
// border, as wide as a new lane, wherever in that half the press was.
TEST_F(ModelLanesTest, ALaneMadeOverTheFirstLanesLeftHalfGoesBeforeIt) {
    for (const int x : {20, 100, 211, 280}) {
        SCOPED_TRACE(x);
        model.DeselectAll(nullptr, false);
        // Selecting and deleting everything empties the model, so each pass builds its first lane
        // at left 0.
        for (const auto& drawable : model.Drawables())
            model.Select(drawable.get(), true, nullptr, false);
        model.DeleteDrawables(&document, nullptr, ChangeKind::Delete, false);
        Swimlane* first = Lane(500);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(first->bounds.left, 0);
        ASSERT_LT(x, first->bounds.CenterPoint().x);
        Swimlane* made = Lane(x);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->NextLane(), first);
        EXPECT_EQ(made->bounds.right, first->bounds.left + 1);
        EXPECT_GE(made->bounds.left, model.pageMatrix.left);
        EXPECT_GE(made->bounds.Width(), 93) << "at least what the press leaves";
        // The upper bound of 129 is the width the middle lane got in the previous test.
        EXPECT_LE(made->bounds.Width(), 129) << "a new lane and the border it shares";
    }
}

TEST_F(ModelLanesTest, SwappingAndPackingKeepSharedBorders) {
    Swimlane* left = Lane(200);
    Swimlane* right = Lane(500);
    CRect dirty;
    CRect repaint;
    // Swapping moves right to left 0. The old left lane then starts on right's last column, and
    // the next and previous pointers are relinked to the new order.
    model.SwapSwimlanes(left, right, repaint);
    EXPECT_EQ(right->bounds.left, 0);
    EXPECT_EQ(left->bounds.left, right->bounds.right - 1);
    EXPECT_EQ(right->NextLane(), left);
    EXPECT_EQ(left->PreviousLane(), right);
    EXPECT_EQ(left->NextLane(), nullptr);
    EXPECT_EQ(model.FindSwimlane(true), right);

    const int wanted = left->bounds.left;
    // Moving the lane 10 to the right breaks the shared border. PackSwimlanes must put its left
    // edge back exactly on the neighbour's border.
    left->MoveBy(10, 0, dirty);
    model.PackSwimlanes();
    EXPECT_EQ(left->bounds.left, wanted);
}

TEST_F(ModelLanesTest, LanesAreNotDraggedNorGrouped) {
    Swimlane* lane = Lane(200);
    model.DeselectAll(nullptr, false);
    model.Select(lane, true, nullptr, false);
    CRect limit;
    std::string message;
    // Dragging a selected lane is refused. The message steers the user to the arrow keys, which
    // swap adjacent lanes.
    EXPECT_FALSE(model.CanDrag(limit, message));
    EXPECT_EQ(message,
              "Can't drag swimlane.\nUse left & right arrow keys to swap with adjacent lanes.");
    // The list is cleared so the check below counts only the prompt raised by Group.
    prompts.asked.clear();
    CRect repaint;
    EXPECT_EQ(model.Group(&document, nullptr, repaint, true, nullptr, nullptr, 0, nullptr,
                          ChangeKind::GroupAsPlace, "Group as Place"),
              nullptr);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], "Grouping of swimlanes is not allowed.");
}

// Group as Place takes in the selected places and the link between them. The selected link to an
// unselected place stays at top level. Ungroup restores the members and deletes whatever hangs on
// the group itself.
TEST_F(ModelLanesTest, GroupAsPlaceLeavesOutLinksToUnselectedPlacesAndUngroupRemovesItsOwn) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(300, 0, 400, 60));
    Place* outside = NewPlace(CRect(0, 300, 100, 360));
    Link* inside = NewLink(a, b);
    Link* out = NewLink(a, outside);
    model.Select(a, true, nullptr, false);
    model.Select(b, true, nullptr, false);
    model.Select(out, true, nullptr, false);

    CRect repaint;
    Drawable* group = model.Group(&document, nullptr, repaint, true, nullptr, nullptr, 0, nullptr,
                                  ChangeKind::GroupAsPlace, "Group as Place");
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsPlaceGroup());
    EXPECT_EQ(model.Drawables().front().get(), group); // at the back
    // Link out was selected, but its far end is outside the group, so it is not taken in.
    EXPECT_TRUE(Holds(out));
    EXPECT_FALSE(Holds(inside));
    EXPECT_FALSE(Holds(a));
    EXPECT_EQ(journal.entries.back().name, "Group as Place");

    // The group is cast to NodeDrawable* so a link can end on it; IsPlaceGroup held above.
    Link* onGroup = NewLink(outside, static_cast<NodeDrawable*>(group));
    // A message on the link to the group, and a note on the group: both go
    // with what they hang on, and none is left pointing at a freed link.
    auto floater = std::make_unique<Floater>(&project);
    floater->AttachToSegment(TkMessage, CRect(150, 200, 250, 220), onGroup, 0);
    Drawable* message = model.AddDrawable(std::move(floater));
    auto tag = std::make_unique<Tag>(&project);
    tag->Attach(TkTag, CRect(0, 400, 80, 440), group);
    Drawable* note = model.AddDrawable(std::move(tag));
    model.DeselectAll(nullptr, false);
    model.Select(group, true, nullptr, false);
    model.Ungroup(&document, repaint, ChangeKind::UngroupPlace);
    EXPECT_TRUE(Holds(a));
    EXPECT_TRUE(Holds(inside));
    EXPECT_FALSE(Holds(onGroup));
    EXPECT_FALSE(Holds(message));
    EXPECT_FALSE(Holds(note));
    EXPECT_FALSE(Holds(group));
    EXPECT_EQ(journal.entries.back().name, "Ungroup");
    // The group is the first drawable the Ungroup entry records as changed.
    EXPECT_EQ(journal.changed.front(), group);
}

TEST_F(ModelLanesTest, TheSubmodelMarkerIsHitWhereItIsDrawn) {
    // The installed settings show hyperlinks for this test's scope only, which is presumably what
    // makes the submodel markers drawn and hittable.
    FixedUserSettings settings(ShowHyperLinks);
    ScopedInstall<const UserSettings> installed(&settings);
    Model sub;
    Place* place = NewPlace(CRect(0, 0, 100, 60));
    NewPlace(CRect(200, 0, 300, 60));
    // Only the second place, the last in the list, is selected, so the group holds just that place
    // and leaves place at top level.
    model.Select(model.Drawables().back().get(), true, nullptr, false);
    CRect repaint;
    auto* group =
        dynamic_cast<Place*>(model.Group(&document, nullptr, repaint, true, nullptr, nullptr, 0,
                                         nullptr, ChangeKind::GroupAsPlace, "Group as Place"));
    Swimlane* lane = Lane(600);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(lane, nullptr);
    model.DeselectAll(nullptr, false);
    lane->master = place->master;
    place->master->submodel = &sub;
    group->master->submodel = &sub;
    struct Case {
        const char* what;
        Place* place;
        bool top; // the corner probed: top-right, else bottom-right
        bool marker;
    } cases[] = {
        {"place, bottom right", place, false, true}, {"place, top right", place, true, false},
        {"group, bottom right", group, false, true}, {"group, top right", group, true, false},
        {"lane, top right", lane, true, true},       {"lane, bottom right", lane, false, false},
    };
    for (const Case& c : cases) {
        CRect drawn;
        c.place->GetSubmodelMarkerRect(drawn);
        const CRect& b = c.place->bounds;
        // Traced: for both places, top and marker differ in every case, so the marker's top is
        // b.bottom - 8. For the lane they agree, so its marker starts at b.top.
        EXPECT_EQ(drawn.top, c.top == c.marker ? b.top : b.bottom - 8) << c.what;
        // The probe sits 5 in from the right edge and 2 in from the probed top or bottom edge,
        // inside the place's bounds either way.
        const CPoint probe(b.right - 5, c.top ? b.top + 2 : b.bottom - 2);
        int part = HpNone, knob = 0;
        Drawable* hit = c.place->HitTest(probe.x, probe.y, part, knob, 0);
        // The hit is the place itself in every case; only the part reported tells whether the
        // marker was hit.
        EXPECT_EQ(hit, c.place) << c.what;
        EXPECT_EQ(part == HpSubmodelMarker, c.marker) << c.what << ": part " << part;
    }
    lane->master = nullptr;
    place->master->submodel = nullptr;
    group->master->submodel = nullptr;
}

TEST_F(ModelLanesTest, UngroupingAGroupWithASubmodelIsRefused) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    model.Select(a, true, nullptr, false);
    CRect repaint;
    auto* group =
        dynamic_cast<Place*>(model.Group(&document, nullptr, repaint, true, nullptr, nullptr, 0,
                                         nullptr, ChangeKind::GroupAsPlace, "Group as Place"));
    ASSERT_NE(group, nullptr);
    // The submodel pointer is set on the master, so the group must have one.
    ASSERT_NE(group->master, nullptr);
    Model sub;
    group->master->submodel = &sub;
    // The refusal text reported by the Ungroup call is compared, and the group must still be held
    // afterwards.
    EXPECT_EQ(failure([&] { model.Ungroup(&document, repaint, ChangeKind::UngroupPlace); }),
              "Ungrouping of a group that has a sumbodel is not allowed.");
    EXPECT_TRUE(Holds(group));
    group->master->submodel = nullptr;
}

} // namespace
} // namespace qm::test
