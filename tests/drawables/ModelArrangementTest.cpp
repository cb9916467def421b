// Arrangement: drawing order and its undo, flips and rotations, Reposition,
// moves that drag links along, drag refusals, bounds changes, reshapes and
// the model's link style.
#include "drawables/FontFaceTable.h"
#include "drawables/PrimitiveGroup.h"
#include "drawables/Tag.h"
#include "platform/PainterDC.h"
#include "tests/drawables/EditingFixture.h"

#include <functional>

namespace qm::test {
namespace {

using ModelArrangementTest = EditingTest;

// Three 50-wide boxes sit at lefts 0, 30 and 90 and tops 0, 100 and 200. Each mode aligns to the
// average over the selection. The left edge goes to (0+30+90)/3 = 40, the right to (50+80+140)/3 =
// 90 and the centre to (25+55+115)/3 = 65, so all three give 40..90; the top goes to (0+100+200)/3
// = 100. Because the widths are equal, RmSameWidth keeps 50 and only the alignment shows.
TEST_F(ModelArrangementTest, RepositionAlignsAndResizesByTheAverages) {
    struct Case {
        int mode;
        std::vector<CRect> expected;
    };
    // The expected rectangles are listed in the order the boxes are created, which is also the
    // order in which they are selected.
    const Case cases[] = {
        {RmAlignLeft, {{40, 0, 90, 50}, {40, 100, 90, 150}, {40, 200, 90, 250}}},
        {RmAlignRight, {{40, 0, 90, 50}, {40, 100, 90, 150}, {40, 200, 90, 250}}},
        {RmAlignCentre, {{40, 0, 90, 50}, {40, 100, 90, 150}, {40, 200, 90, 250}}},
        {RmAlignTop, {{0, 100, 50, 150}, {30, 100, 80, 150}, {90, 100, 140, 150}}},
        {RmSameWidth | RmAlignLeft, {{40, 0, 90, 50}, {40, 100, 90, 150}, {40, 200, 90, 250}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        std::vector<Drawable*> boxes = {NewBox(CRect(0, 0, 50, 50)),
                                        NewBox(CRect(30, 100, 80, 150)),
                                        NewBox(CRect(90, 200, 140, 250))};
        for (Drawable* box : boxes)
            model.Select(box, true, nullptr, false);
        // Emptied so that the single entry checked below can only come from this Reposition call,
        // not from creating the boxes or from earlier cases.
        journal.entries.clear();
        CRect repaint;
        model.Reposition(&document, c.mode, repaint);
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(boxes[i]->bounds, c.expected[i]) << i;
        ASSERT_EQ(journal.entries.size(), 1u);
        EXPECT_EQ(journal.entries[0].kind, static_cast<int>(ChangeKind::AutoSize));
        EXPECT_EQ(journal.entries[0].name, "Reposition");
        EXPECT_EQ(boxes[2]->savedBounds, CRect(90, 200, 140, 250)); // what undo puts back
        // Each case clears the selection and removes its boxes, so the averages of the next case
        // are taken over its own three boxes only.
        model.DeselectAll(nullptr, false);
        for (Drawable* box : boxes)
            DiscardDrawable(model.RemoveDrawable(box, false), &scope);
    }
}

// Widths 20 and 60 average to 40, and each box keeps its centre. The narrow one (centre 10)
// becomes -10..30 and the wide one (centre 130) becomes 110..150; tops and heights are untouched.
TEST_F(ModelArrangementTest, SameWidthGrowsEachToTheAverageAboutItsCentre) {
    Drawable* narrow = NewBox(CRect(0, 0, 20, 10));
    Drawable* wide = NewBox(CRect(100, 0, 160, 10));
    model.Select(narrow, true, nullptr, false);
    model.Select(wide, true, nullptr, false);
    CRect repaint;
    model.Reposition(&document, RmSameWidth, repaint);
    EXPECT_EQ(narrow->bounds, CRect(-10, 0, 30, 10));
    EXPECT_EQ(wide->bounds, CRect(110, 0, 150, 10));
}

// The selection order is left, far, middle, yet middle ends up between the other two, so spacing
// goes by position, not by selection order. The outer edges span 0..350 and the widths sum to 150,
// which leaves 200 for two gaps.
TEST_F(ModelArrangementTest, SpaceEvenlyKeepsTheOuterTwoInPlace) {
    Drawable* left = NewBox(CRect(0, 0, 50, 50));
    Drawable* far = NewBox(CRect(300, 10, 350, 60));
    Drawable* middle = NewBox(CRect(60, 20, 110, 70));
    for (Drawable* box : {left, far, middle})
        model.Select(box, true, nullptr, false);
    CRect repaint;
    model.Reposition(&document, RmSpaceAcross, repaint);
    EXPECT_EQ(left->bounds, CRect(0, 0, 50, 50));
    EXPECT_EQ(far->bounds, CRect(300, 10, 350, 60));
    EXPECT_EQ(middle->bounds, CRect(150, 20, 200, 70)); // gaps of 100 each side
}

TEST_F(ModelArrangementTest, SpaceEvenlyLeavesEqualGapsBetweenBoxesOfDifferentSizes) {
    // Sizes whose sums do not divide by the count: the gap comes from the
    // sum itself, so every gap is the same.
    struct Case {
        bool across;
        std::vector<int> sizes;
        int gap;
    } cases[] = {
        {true, {31, 50, 20}, 100},
        {true, {17, 40, 23, 61}, 35},
        {true, {11, 90, 13, 47, 29, 64, 5}, 12},
        {false, {31, 50, 20}, 7},
        {false, {17, 40, 23, 61}, 60},
        {false, {11, 90, 13, 47, 29, 64, 5}, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.across ? "across " : "down ") << c.sizes.size());
        const int n = int(c.sizes.size());
        // span is the full extent that the spacing must reproduce. For sizes 31, 50 and 20 with
        // gap 100 it is 2*100 + 101 = 301. The first box is at 0..31, the last at 281..301, and
        // the middle one starts at 301/3 + 3 - 25 = 78; spacing must move it to 131..181.
        int span = c.gap * (n - 1);
        for (int size : c.sizes)
            span += size;
        // The first at 0, the last ending at the span; the others bunched
        // in the middle, overlapping, their centres in their order.
        std::vector<Drawable*> boxes;
        for (int i = 0; i < n; ++i) {
            const int size = c.sizes[size_t(i)];
            // The middle boxes' centres lie near span/3 + 3*i, rising with the index. Their order
            // by centre therefore matches the creation order that the gap check walks through.
            const int at = i == 0 ? 0 : i == n - 1 ? span - size : span / 3 + 3 * i - size / 2;
            // Varying the cross size and offsetting each box by 5*i makes the boxes differ on the
            // other axis too, which the gap check ignores.
            const int side = 10 + i; // across the spacing direction
            boxes.push_back(NewBox(c.across ? CRect(at, 5 * i, at + size, 5 * i + side)
                                            : CRect(5 * i, at, 5 * i + side, at + size)));
            model.Select(boxes.back(), true, nullptr, false);
        }
        CRect repaint;
        model.Reposition(&document, c.across ? RmSpaceAcross : RmSpaceDown, repaint);
        // Gaps are measured between neighbours in creation order, from the far edge of one box to
        // the near edge of the next, and each must equal the gap the span was built from.
        for (int i = 1; i < n; ++i) {
            const CRect& before = boxes[size_t(i - 1)]->bounds;
            const CRect& own = boxes[size_t(i)]->bounds;
            EXPECT_EQ(c.across ? own.left - before.right : own.top - before.bottom, c.gap) << i;
        }
        model.DeselectAll(nullptr, false);
        for (Drawable* box : boxes)
            DiscardDrawable(model.RemoveDrawable(box, false), &scope);
    }
}

// Only the box counts among the selected drawables, so there is nothing to align it against. Its
// bounds stay and no journal entry is written, even with two modes combined.
TEST_F(ModelArrangementTest, RepositionOfOneDrawableChangesAndRecordsNothing) {
    Drawable* box = NewBox(CRect(10, 10, 50, 50));
    Place* a = NewPlace(CRect(100, 0, 200, 60));
    Place* b = NewPlace(CRect(300, 0, 400, 60));
    Link* link = NewLink(a, b);
    model.Select(box, true, nullptr, false);
    model.Select(link, true, nullptr, false); // links take no part
    CRect repaint;
    model.Reposition(&document, RmAlignLeft | RmSameWidth, repaint);
    EXPECT_EQ(box->bounds, CRect(10, 10, 50, 50));
    EXPECT_TRUE(journal.entries.empty());
}

// The first call has only a place selected; it turns nothing, beeps once and records nothing. The
// place stays selected for the second call, so the beep count holding at 1 and the changed list
// naming only the box show that the place is passed over without a beep once some primitive turns.
TEST_F(ModelArrangementTest, FlipOrRotateTurnsOnlyPrimitivesAndBeepsWhenNothingTurned) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    model.Select(a, true, nullptr, false);
    CRect repaint;
    model.FlipOrRotate(&document, repaint, 2, ChangeKind::RotateLeft, "Rotate Left");
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_EQ(a->bounds, CRect(0, 0, 100, 60));

    Drawable* box = NewBox(CRect(0, 0, 100, 40));
    model.Select(box, true, nullptr, false);
    model.FlipOrRotate(&document, repaint, 2, ChangeKind::RotateLeft, "Rotate Left");
    EXPECT_EQ(prompts.beeps, 1);
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].name, "Rotate Left");
    EXPECT_EQ(journal.operation, 2);
    // The 100 by 40 box swaps its sides to 40 by 100; only the size is checked, not where the box
    // lands.
    EXPECT_EQ(box->bounds.Width(), 40);
    EXPECT_EQ(box->bounds.Height(), 100);
    EXPECT_EQ(journal.changed, (std::vector<ModelObject*>{box}));
}

// The boxes enter the list as d0, d1, d2, d3, and then d2 and d0 are selected. Bring to Front
// moves the selected ones to the end in selection order, giving d1, d3, d2, d0.
TEST_F(ModelArrangementTest, OrderChangesFollowTheSelectionAndUndoRestoresPositions) {
    Drawable* d0 = NewBox(CRect(0, 0, 10, 10));
    Drawable* d1 = NewBox(CRect(0, 0, 10, 10));
    Drawable* d2 = NewBox(CRect(0, 0, 10, 10));
    Drawable* d3 = NewBox(CRect(0, 0, 10, 10));
    auto order = [&] {
        std::vector<Drawable*> out;
        for (const auto& d : model.Drawables())
            out.push_back(d.get());
        return out;
    };
    model.Select(d2, true, nullptr, false);
    model.Select(d0, true, nullptr, false);
    CRect repaint;
    model.ChangeOrder(&document, repaint, ChangeKind::BringToFront, "Bring to Front");
    EXPECT_EQ(order(), (std::vector<Drawable*>{d1, d3, d2, d0}));

    // The unselected pair keeps its relative order d1, d3 behind the moved ones.
    model.ChangeOrder(&document, repaint, ChangeKind::SendToBack, "Send to Back");
    EXPECT_EQ(order(), (std::vector<Drawable*>{d0, d2, d1, d3})); // the last selected first
    ASSERT_EQ(journal.entries.size(), 2u);
    EXPECT_EQ(journal.entries[1].name, "Send to Back");

    // The selection is copied into the list RestoreOrder works from. As the checks show, 1 returns
    // the order before Send to Back and 2 the order after it.
    DrawableRefList moved(model.Selection().begin(), model.Selection().end());
    model.RestoreOrder(moved, 1); // undo
    EXPECT_EQ(order(), (std::vector<Drawable*>{d1, d3, d2, d0}));
    model.RestoreOrder(moved, 2); // redo
    EXPECT_EQ(order(), (std::vector<Drawable*>{d0, d2, d1, d3}));
}

// One selected drawable sits inside a group and the other at the model's top level. With different
// parents the order change is refused with a beep, no entry is written and loose stays at the head
// of the list.
TEST_F(ModelArrangementTest, OrderChangeAcrossParentsBeepsAndChangesNothing) {
    Drawable* loose = NewBox(CRect(0, 0, 10, 10));
    auto group = std::make_unique<PrimitiveGroup>(&project);
    auto member = std::make_unique<BoxPrimitive>(&project);
    member->SetFrame(TkRectangle, CRect(20, 20, 30, 30));
    // The member is marked selected while it is handed to AddMembers and unmarked afterwards, so
    // the later Select call starts from an unselected member.
    member->SetSelected(true);
    Drawable* inner = member.get();
    DrawableList pending;
    pending.push_back(std::move(member));
    group->AddMembers(pending);
    inner->SetSelected(false);
    model.AddDrawable(std::move(group));
    model.Select(inner, true, nullptr, false);
    model.Select(loose, true, nullptr, false);
    CRect repaint;
    model.ChangeOrder(&document, repaint, ChangeKind::BringToFront, "Bring to Front");
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_EQ(model.Drawables().front().get(), loose);
}

// a and b are both selected, so the link between them moves as a whole. The link from a to the
// unselected c is rerouted instead.
TEST_F(ModelArrangementTest, MovingPlacesDragsLinksBetweenThemAndReroutesOthers) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(300, 0, 400, 60));
    Place* c = NewPlace(CRect(0, 300, 100, 360));
    Link* between = NewLink(a, b);
    Link* toOther = NewLink(a, c);
    std::vector<CPoint> path = between->Vertices();
    model.Select(a, true, nullptr, false);
    model.Select(b, true, nullptr, false);

    const CRect repaint = model.MoveDrawables(nullptr, 50, 20, false);

    EXPECT_EQ(a->bounds, CRect(50, 20, 150, 80));
    EXPECT_EQ(b->bounds, CRect(350, 20, 450, 80));
    // The saved path, shifted by the same (50, 20) as the places, is what the dragged link must
    // now hold.
    for (CPoint& p : path)
        p = CPoint(p.x + 50, p.y + 20);
    EXPECT_EQ(between->Vertices(), path);
    // Rerouting is checked loosely: each end need only lie within one unit of its place's bounds,
    // so the exact attachment points are left open.
    CRect moved = a->bounds;
    moved.InflateRect(1, 1);
    EXPECT_TRUE(moved.PtInRect(toOther->Vertices().front()));
    CRect far = c->bounds;
    far.InflateRect(1, 1);
    EXPECT_TRUE(far.PtInRect(toOther->Vertices().back()));
    EXPECT_FALSE(repaint.IsRectEmpty());
}

TEST_F(ModelArrangementTest, CanDragRefusesMixedGroupsAndImmovables) {
    // Wraps one box in a new group, adds the group to the model and returns the box, so selecting
    // the result selects a member rather than the group.
    auto makeGroup = [&](const CRect& r) {
        auto group = std::make_unique<PrimitiveGroup>(&project);
        auto member = std::make_unique<BoxPrimitive>(&project);
        member->SetFrame(TkRectangle, r);
        member->SetSelected(true);
        Drawable* inner = member.get();
        DrawableList pending;
        pending.push_back(std::move(member));
        group->AddMembers(pending);
        inner->SetSelected(false);
        model.AddDrawable(std::move(group));
        return inner;
    };
    Drawable* first = makeGroup(CRect(0, 0, 50, 50));
    Drawable* second = makeGroup(CRect(100, 0, 150, 50));

    CRect limit;
    std::string message;
    model.Select(first, true, nullptr, false);
    // A lone group member may be dragged only within its group, so the limit handed back is the
    // group's bounds.
    EXPECT_TRUE(model.CanDrag(limit, message));
    EXPECT_EQ(limit, first->Parent()->bounds);

    model.Select(second, true, nullptr, false);
    // With members of two different groups selected the drag is refused, and the message says why.
    EXPECT_FALSE(model.CanDrag(limit, message));
    EXPECT_EQ(message, "All selected members must be in the same group!\nCan't Drag");

    model.DeselectAll(nullptr, false);
    Drawable* pinned = NewBox(CRect(200, 200, 220, 220));
    pinned->style |= DsImmovable;
    model.Select(pinned, true, nullptr, false);
    // An immovable drawable refuses the drag too, but with an empty message.
    EXPECT_FALSE(model.CanDrag(limit, message));
    EXPECT_EQ(message, "");

    model.DeselectAll(nullptr, false);
    Drawable* free = NewBox(CRect(300, 200, 320, 220));
    model.Select(free, true, nullptr, false);
    // A movable top-level box is limited only by the page.
    EXPECT_TRUE(model.CanDrag(limit, message));
    EXPECT_EQ(limit, model.pageMatrix);
}

TEST_F(ModelArrangementTest, SetDrawableBoundsReroutesTheLinksOfThePlace) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(300, 0, 400, 60));
    Link* link = NewLink(a, b);
    CRect repaint;
    repaint.SetRectEmpty();
    // Only b's bounds are set, 200 further down. The call must answer true, bring the link's last
    // vertex back onto b within one unit, leave b unmarked and widen the repaint rectangle from
    // empty.
    EXPECT_TRUE(model.SetDrawableBounds(b, CRect(300, 200, 400, 260), repaint));
    CRect reach = b->bounds;
    reach.InflateRect(1, 1);
    EXPECT_TRUE(reach.PtInRect(link->Vertices().back()));
    EXPECT_FALSE(b->IsMarked());
    EXPECT_FALSE(repaint.IsRectEmpty());
}

TEST_F(ModelArrangementTest, ReshapeAnswersFalseForTheSameLabel) {
    Drawable* box = NewBox(CRect(0, 0, 100, 40));
    box->labelRect = CRect(10, 10, 50, 20);
    CRect repaint;
    // A label rectangle equal to the current one answers false.
    EXPECT_FALSE(model.ReshapeDrawable(box, CRect(10, 10, 50, 20), repaint));
    // The union of old (10,10,50,20) and new (20,10,60,20) is (10,10,60,20), which grown by 5 on
    // every side gives (5,5,65,25).
    EXPECT_TRUE(model.ReshapeDrawableC(box, CRect(20, 10, 60, 20), repaint));
    EXPECT_EQ(box->labelRect, CRect(20, 10, 60, 20));
    EXPECT_EQ(repaint, CRect(5, 5, 65, 25)); // old and new united, grown by 5
}

TEST_F(ModelArrangementTest, SteppedLinkStyleIsOneEntryAndTheSameStyleAgainNothing) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(300, 200, 400, 260));
    Link* link = NewLink(a, b);
    // Both link style flags are cleared first, so that MfStepLink is a real change; the flags as
    // they then stand are what the journal must save.
    model.modelFlags &= ~uint32_t(MfStepLink | MfCurveLink);
    const uint32_t before = model.modelFlags;

    model.ChangeLinksLooks(&document, MfStepLink, false);

    // The step style is set on the link itself. Each vertex shares x or y with the one before, so
    // every segment of the new path is horizontal or vertical.
    EXPECT_NE(link->options & LoStepped, 0);
    const std::vector<CPoint>& v = link->Vertices();
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_TRUE(v[i].x == v[i - 1].x || v[i].y == v[i - 1].y) << i;
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].kind, static_cast<int>(ChangeKind::LinksLooksChange));
    EXPECT_EQ(journal.entries[0].name, "Links Looks Change");
    EXPECT_EQ(journal.savedFlags, before);
    EXPECT_EQ(journal.points.size(), 2u); // the path before the change

    // A second request for the style the model already has adds no journal entry.
    model.ChangeLinksLooks(&document, MfStepLink, false);
    EXPECT_EQ(journal.entries.size(), 1u);
}

// Only fillColor is set in the mask, so of the two fields that differ in wanted only the fill is
// taken and lineColor stays 1. oldLooks and newLooks hold the fill before and after the change, 2
// and 7.
TEST_F(ModelArrangementTest, ChangeSelectionLooksTakesTheMaskedFieldsOnly) {
    Drawable* box = NewBox(CRect(0, 0, 100, 40));
    box->looks.lineColor = 1;
    box->looks.fillColor = 2;
    model.Select(box, true, nullptr, false);
    Looks mask = Looks::EmptyMask();
    mask.fillColor = 1;
    Looks wanted = box->looks;
    wanted.fillColor = 7;
    wanted.lineColor = 9;
    CRect repaint;
    repaint.SetRectEmpty();
    model.ChangeSelectionLooks(mask, wanted, repaint, nullptr, false);
    EXPECT_EQ(box->looks.fillColor, 7u);
    EXPECT_EQ(box->looks.lineColor, 1u);
    EXPECT_EQ(box->oldLooks.fillColor, 2u);
    EXPECT_EQ(box->newLooks.fillColor, 7u);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// The place and a plain box are both selected, but only the place gets a new size. Its natural
// size is computed first on a 1 by 1 image device context, and the ASSERT makes sure it differs
// from 400 by 300 so that the change can be seen.
TEST_F(ModelArrangementTest, AutoSizeGivesSelectedPlacesTheirNaturalSizeInOneEntry) {
    Place* a = NewPlace(CRect(0, 0, 400, 300), "A");
    Drawable* box = NewBox(CRect(500, 0, 600, 100));
    model.Select(a, true, nullptr, false);
    model.Select(box, true, nullptr, false);
    CRect natural;
    {
        ImageDC dc(1, 1);
        a->ComputeAutoSize(&dc, natural);
    }
    ASSERT_NE(natural, CRect(0, 0, 400, 300));
    CRect repaint;
    // One "Auto Size" entry covers the call; savedBounds keeps the old 400 by 300 rectangle and
    // the journal's changed list names only the place.
    model.AutoSize(&document, repaint);
    EXPECT_EQ(a->bounds, natural);
    EXPECT_EQ(a->savedBounds, CRect(0, 0, 400, 300));
    EXPECT_EQ(box->bounds, CRect(500, 0, 600, 100));
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_EQ(journal.entries[0].name, "Auto Size");
    EXPECT_EQ(journal.changed, (std::vector<ModelObject*>{a}));
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

TEST_F(ModelArrangementTest, InASequenceDiagramPlacesDragOnlyAsFarAsTheirMessagesAllow) {
    // The kind is set before the places are created, and the limit checked below is the one
    // CanDrag gives for this kind.
    model.kind = MkSequence;
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(300, 0, 400, 60));
    // Each lifeLinePoint sits 500 down, below the message, at its place's horizontal centre (50
    // and 350).
    a->lifeLinePoint = CPoint(50, 500);
    b->lifeLinePoint = CPoint(350, 500);
    Link* message = NewLink(a, b);
    // The message is made a horizontal segment at y 200 between the two lifelines. The ASSERT
    // stops the test if the vertices are refused, since the limit depends on them.
    ASSERT_TRUE(message->SetVertices({CPoint(50, 200), CPoint(350, 200)}));
    model.Select(a, true, nullptr, false);

    CRect limit;
    std::string text;
    // Only a is selected, and its one message lies at 200.
    EXPECT_TRUE(model.CanDrag(limit, text));
    // Up by the room below the message (500 - 200), down by the room above
    // it (200 - 60), across the whole page, 8 in at top and bottom.
    EXPECT_EQ(limit, CRect(0, 0, 1000, 192));
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// The floater is attached to segment 0 of the link. Moving both ends shifts the link as a whole,
// so the floater must move by the same (40, 30) and its segmentStart must equal the link's new
// first vertex.
TEST_F(ModelArrangementTest, AFloaterRidesAlongWithTheLinkBetweenMovedPlaces) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(300, 0, 400, 60));
    Link* link = NewLink(a, b);
    auto owned = std::make_unique<Floater>(&project);
    owned->AttachToSegment(TkMessage, CRect(150, 40, 250, 60), link, 0);
    Floater* floater = static_cast<Floater*>(model.AddDrawable(std::move(owned)));
    const CRect before = floater->bounds;
    model.Select(a, true, nullptr, false);
    model.Select(b, true, nullptr, false);

    model.MoveDrawables(nullptr, 40, 30, false);

    EXPECT_EQ(floater->bounds,
              CRect(before.left + 40, before.top + 30, before.right + 40, before.bottom + 30));
    EXPECT_EQ(floater->segmentStart, link->Vertices()[0]);
}

// Every write of the list, the selection, a group's members, geometry and
// looks raises the change count that caches compare with; reads leave it.
// The count of content changes moves with every write but the selection's.
TEST_F(ModelArrangementTest, WritesRaiseTheChangeCountAndReadsLeaveIt) {
    // a, b and then an empty group are added, giving the list a, b, group. The cases run in order,
    // and each step acts on the state the previous one left.
    Drawable* a = NewBox(CRect(0, 0, 50, 50));
    Drawable* b = NewBox(CRect(100, 0, 150, 50));
    auto* group =
        static_cast<PrimitiveGroup*>(model.AddDrawable(std::make_unique<PrimitiveGroup>()));
    // held carries a drawable between steps. "take" fills it with b and "insert at" empties it;
    // "out of a group" fills it with a and "back at positions" empties it, so these steps must
    // stay in this order.
    std::unique_ptr<Drawable> held;
    struct Case {
        const char* name;
        std::function<void()> step;
        bool writes;
        // The drawables or their geometry changed, not the selection alone.
        bool content = true;
    };
    // The first case only reads and expects neither counter to move. The three selection steps and
    // "deselect" raise the change count but not the content count, and every other step raises
    // both.
    const Case cases[] = {
        {"view and look-ups",
         [&] {
             CRect bounds;
             model.GetBounds(bounds);
             int part = 0, index = 0;
             model.HitTest(TkPointer, 10, 10, part, index, 0, nullptr);
             // Three drawables, because a, b and the group are all at the top level at this point,
             // with b at index 1.
             EXPECT_EQ(model.Drawables().size(), 3u);
             EXPECT_EQ(model.IndexOf(b), 1);
         },
         false},
        {"select", [&] { model.Select(a, true, nullptr, false); }, true, false},
        {"select many", [&] { model.SelectMany(nullptr, false, false, nullptr, false); }, true,
         false},
        {"select in a rectangle", [&] { model.SelectInRect(nullptr, CRect(0, 0, 60, 60)); }, true,
         false},
        {"move", [&] { model.MoveDrawables(nullptr, 5, 0, false); }, true},
        {"looks", [&] { model.SetDrawableLooks(a, a->looks); }, true},
        {"label rectangle", [&] { model.SetLabelRect(a, CRect(1, 1, 2, 2)); }, true},
        {"bounds",
         [&] {
             CRect repaint;
             model.SetDrawableBounds(b, CRect(100, 0, 160, 60), repaint);
         },
         true},
        {"deselect", [&] { model.DeselectAll(nullptr, false); }, true, false},
        {"take", [&] { held = model.TakeDrawable(b); }, true},
        {"insert at", [&] { model.InsertDrawable(0, std::move(held)); }, true},
        {"into a group", [&] { group->AdoptFromModel(&model, a); }, true},
        {"out of a group", [&] { held = model.TakeFromOwner(a); }, true},
        {"back at positions",
         [&] {
             std::vector<std::unique_ptr<Drawable>> back;
             back.push_back(std::move(held));
             // a goes back into the group at position 0 of its members.
             model.InsertDrawables(back, {0}, group);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counters are read before each step, so each case is judged on its own step rather
        // than against the start of the run.
        const uint64_t before = model.ChangeCount();
        const uint64_t contentBefore = model.ContentChangeCount();
        c.step();
        if (c.writes)
            EXPECT_GT(model.ChangeCount(), before);
        else
            EXPECT_EQ(model.ChangeCount(), before);
        if (c.writes && c.content)
            EXPECT_GT(model.ContentChangeCount(), contentBefore);
        else
            EXPECT_EQ(model.ContentChangeCount(), contentBefore);
    }
    // The drawables are where the steps left them: b at the head of the
    // list, a back among the group's members.
    EXPECT_EQ(model.Drawables().front().get(), b);
    // IndexOf gives 0 because a was put back at position 0 of the group, which is now its parent.
    EXPECT_EQ(model.IndexOf(a), 0);
    EXPECT_EQ(a->Parent(), group);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// The height the text takes laid out in lines as wide as the label, in the
// tag's font at zoom 1.
int32_t WrappedHeight(const Tag& note) {
    // A 1 by 1 image is enough, since DT_CALCRECT only computes the rectangle and draws nothing.
    ImageDC dc(1, 1);
    CFont& font = FontFaces().FirstWorkFont();
    // The first work font is set up from the tag's looks at zoom 1.0 and selected, and the
    // previous font is kept to be restored.
    FontFaces().UpdateFont(font, note.looks, 1.0);
    const LogFont old = dc.SelectObject(font);
    // The width is fixed to the label's and the height starts at 0. With DT_CALCRECT and
    // DT_WORDBREAK, DrawText breaks the text into lines of that width and extends the bottom to
    // hold them all.
    CRect measured(0, 0, note.labelRect.Width(), 0);
    dc.DrawText(note.text, measured, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    dc.SelectFont(old);
    return measured.Height();
}

// Auto Size fits a note to its text as it fits a place: a long text wraps at
// the note width and the box grows to hold every line, a short one in a
// large box shrinks it; the top-left corner and the label inside stay.
TEST_F(ModelArrangementTest, AutoSizeFitsANoteToItsText) {
    // There are three cases: a long sentence in a 70 by 50 box, a single word in a 200 by 200 box,
    // and four lines split by CR LF in a 70 by 50 box. Each must end at a different size while
    // keeping its top-left corner.
    const struct {
        const char* text;
        CRect bounds;
    } cases[] = {
        {"Bookings are kept for seven years, then archived; a cancelled booking keeps its "
         "slot until the end of the day, so that it can be taken back.",
         CRect(300, 0, 370, 50)},
        {"short", CRect(300, 0, 500, 200)},
        {"first line\r\nsecond line\r\nthird line\r\nfourth line", CRect(300, 0, 370, 50)},
    };
    // The place owns every note attached below; notes from earlier cases stay in the model.
    Place* place = NewPlace(CRect(0, 0, 100, 60), "A");
    for (const auto& c : cases) {
        auto made = std::make_unique<Tag>(&project);
        made->Attach(TkTag, c.bounds, place);
        made->text = c.text;
        // dynamic_cast with the ASSERT stops the case if AddDrawable hands back something other
        // than a Tag.
        auto* note = dynamic_cast<Tag*>(model.AddDrawable(std::move(made)));
        ASSERT_NE(note, nullptr);
        // Deselecting first means AutoSize sees only the new note, not the notes of earlier cases.
        model.DeselectAll(nullptr, false);
        model.Select(note, true, nullptr, false);
        journal.entries.clear();
        CRect repaint;
        model.AutoSize(&document, repaint);
        EXPECT_EQ(note->bounds.TopLeft(), c.bounds.TopLeft()) << c.text;
        EXPECT_NE(note->bounds, c.bounds) << c.text;
        // The label may be at most 30 wider than kNoteTextWidth.
        EXPECT_LE(note->labelRect.Width(), kNoteTextWidth + 30) << c.text;
        // The label must be tall enough for the text as WrappedHeight lays it out at the label's
        // final width.
        EXPECT_GE(note->labelRect.Height(), WrappedHeight(*note)) << c.text;
        CRect inner = note->bounds;
        // The label must sit exactly 3 in from each side of the new bounds.
        inner.DeflateRect(3, 3);
        EXPECT_EQ(note->labelRect, inner) << c.text;
        EXPECT_EQ(note->savedBounds, c.bounds) << c.text;
        ASSERT_EQ(journal.entries.size(), 1u);
        EXPECT_EQ(journal.entries[0].name, "Auto Size");
    }
}

} // namespace
} // namespace qm::test
