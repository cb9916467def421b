// Place groups and swimlanes: the note of an empty group, the content
// rectangle, a lane's height and least width, its edge hits, the chain of
// lanes, and the records.
#include "drawables/PlaceGroup.h"
#include "drawables/CustomModel.h"
#include "drawables/DrawableFactory.h"
#include "drawables/Primitives.h"
#include "platform/RecordingDC.h"
#include "tests/drawables/DrawableFixture.h"

namespace qm::test {
namespace {

// Fixture for group and lane tests: each test gets a master named "Billing" and a CustomModel on
// the fixture's project, and every group made through NewGroup is owned by that model until
// teardown.
class PlaceGroupTest : public DrawableTest {
  protected:
    PlaceGroupTest() { master.name = "Billing"; }
    // The model is detached from the fixture's scope when each test ends, with whatever drawables
    // it still holds.
    ~PlaceGroupTest() override { model.Detach(&scope); }

    // Builds a T on the fixture's project, points it at the shared master, sets its bounds, then
    // hands ownership to the model and returns the pointer AddDrawable gives back, which stays
    // valid only while the model holds it.
    template <class T> T* NewGroup(const CRect& rect) {
        auto group = std::make_unique<T>(&project);
        group->master = &master;
        group->SetBounds(rect);
        // The cast back to T relies on AddDrawable returning the very object that was just moved
        // in.
        return static_cast<T*>(model.AddDrawable(std::move(group)));
    }

    Master master;
    CustomModel model{&project};
};

TEST_F(PlaceGroupTest, AnEmptyGroupDrawsItsNameAndANoteAndHasASmallContent) {
    PlaceGroup* group = NewGroup<PlaceGroup>(CRect(100, 100, 300, 200));
    RecordingDC dc;
    group->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    const auto texts = dc.CallsNamed("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    // Name and note arrive in a single DrawText call, split by a newline.
    EXPECT_NE(texts[0].find("\"Billing\n(no group members)\""), std::string::npos) << texts[0];
    // The frame: the bounds as a hollow rectangle.
    EXPECT_EQ(dc.CallsNamed("Rectangle").size(), 1u);

    CRect content;
    group->GetContentRect(content, 0);
    // The bounds' centre is (200, 150); 14 either way gives (186, 136, 214, 164).
    EXPECT_EQ(content, CRect(186, 136, 214, 164)) << "28 x 28 about the centre";
    // The band is 100..122 high and 100..300 wide, deflated by 3 on each side: 103..119 by
    // 103..297.
    EXPECT_EQ(group->labelRect, CRect(103, 103, 297, 119)) << "the name band, 22 high, deflated";
}

TEST_F(PlaceGroupTest, MembersAreTakenFromTheListAndMovedWithTheGroup) {
    DrawableList list;
    auto box = std::make_unique<BoxPrimitive>(&project);
    box->SetFrame(TkRectangle, CRect(10, 40, 60, 80));
    box->SetSelected(true);
    Drawable* member = box.get();
    list.push_back(std::move(box));
    auto group = std::make_unique<PlaceGroup>(&project);
    // Fill moves the selected drawables out of the list into the group's member group, so the list
    // is left empty.
    group->Fill(list, &master, nullptr);
    EXPECT_TRUE(list.empty());
    // The box (10, 40, 60, 80) grown by 4 on every side gives (6, 36, 64, 84).
    EXPECT_EQ(group->bounds, CRect(6, 36, 64, 84));
    EXPECT_EQ(member->Parent(), &group->MemberGroup());
    EXPECT_EQ(ContainerOf(group.get()), &group->MemberGroup());
    CRect dirty;
    // Moving the group moves its members too: (10, 40, 60, 80) shifted by 5 gives (15, 45, 65,
    // 85).
    group->MoveBy(5, 5, dirty);
    EXPECT_EQ(member->bounds, CRect(15, 45, 65, 85));
    RecordingDC dc;
    group->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    for (const std::string& call : dc.CallsNamed("DrawText"))
        EXPECT_EQ(call.find("no group members"), std::string::npos);
    // The group is handed to the model at the end, like the groups NewGroup makes.
    model.AddDrawable(std::move(group));
}

TEST_F(PlaceGroupTest, ALibrarySymbolIsCopiedWithItsMembers) {
    PrimitiveGroup symbol;
    auto box = std::make_unique<BoxPrimitive>();
    box->SetFrame(TkEllipse, CRect(0, 0, 40, 30));
    symbol.AddMember(std::move(box));
    symbol.GrowFrameToMembers();
    PlaceGroup* group = NewGroup<PlaceGroup>(CRect());
    group->CopySymbol(symbol, &master);
    ASSERT_EQ(group->MemberGroup().Members().size(), 1u);
    // Distinct pointers show that the member is copied, not shared with the symbol.
    EXPECT_NE(group->MemberGroup().Members().front().get(), symbol.Members().front().get());
    // The bounds come from the symbol's frame, which GrowFrameToMembers fitted to the 40 x 30
    // ellipse.
    EXPECT_EQ(group->bounds, CRect(0, 0, 40, 30));
    EXPECT_EQ(group->kindCode, TkPlaceGroup);
    EXPECT_TRUE(group->IsGroup());
    EXPECT_EQ(group->MemberGroup().Members().front()->Parent(), &group->MemberGroup());
}

TEST_F(PlaceGroupTest, ALaneSpansThePageIsAtLeast32WideAndHitsAtItsEdges) {
    // The lane takes its height from this page: 0 to 800.
    model.SetPageMatrix(CRect(0, 0, 1000, 800));
    Swimlane* lane = NewGroup<Swimlane>(CRect(100, 50, 110, 300));
    lane->SetLaneModel(&model);
    lane->UpdateRepaintRect();
    EXPECT_EQ(lane->bounds.top, 0);
    EXPECT_EQ(lane->bounds.bottom, 800);
    EXPECT_EQ(lane->bounds.Width(), 32);
    // A 10 wide lane is widened by 22, 11 on each side: 100 - 11 = 89 and 110 + 11 = 121.
    EXPECT_EQ(lane->bounds.left, 89) << "widened on both sides";
    EXPECT_TRUE(lane->IsSwimlane());

    struct Case {
        int x;
        int part;
        int knob;
    } cases[] = {
        {89, HpSwimlaneEdge, 0},  {91, HpSwimlaneEdge, 0},  {87, HpSwimlaneEdge, 0},
        {121, HpSwimlaneEdge, 1}, {119, HpSwimlaneEdge, 1}, {123, HpSwimlaneEdge, 1},
    };
    // Points within 2 of the left edge (89) hit knob 0 and points within 2 of the right edge (121)
    // hit knob 1; the y of 400 lies well inside the lane.
    for (const Case& c : cases) {
        int part = 0, knob = -1;
        EXPECT_EQ(lane->HitTest(c.x, 400, part, knob, 0), lane) << c.x;
        EXPECT_EQ(part, c.part) << c.x;
        EXPECT_EQ(knob, c.knob) << c.x;
    }
    int part = 0, knob = -1;
    // x = 105 is mid-lane, so it must not report an edge.
    lane->HitTest(105, 400, part, knob, 0);
    EXPECT_NE(part, HpSwimlaneEdge);
}

TEST_F(PlaceGroupTest, TheChainOfLanesStaysConsistentWhenALaneLeavesOrIsFreed) {
    Swimlane* a = NewGroup<Swimlane>(CRect(0, 0, 100, 100));
    Swimlane* b = NewGroup<Swimlane>(CRect(100, 0, 200, 100));
    Swimlane* c = NewGroup<Swimlane>(CRect(200, 0, 300, 100));
    a->SetNextLane(b);
    b->SetPreviousLane(a);
    b->SetNextLane(c);
    c->SetPreviousLane(b);
    // Unlink splices b out of the chain: a and c are joined to each other, and both of b's links
    // are cleared.
    b->Unlink(true);
    EXPECT_EQ(a->NextLane(), c);
    EXPECT_EQ(c->PreviousLane(), a);
    EXPECT_EQ(b->PreviousLane(), nullptr);
    EXPECT_EQ(b->NextLane(), nullptr);

    // A lane freed while another still names it leaves no dangling neighbour.
    c->SetNextLane(b);
    // b is removed without being freed, then discarded through the scope, and the discard has to
    // clear c's link to it.
    std::unique_ptr<Drawable> taken = model.RemoveDrawable(b, false);
    DiscardDrawable(std::move(taken), &scope);
    EXPECT_EQ(c->NextLane(), nullptr);
}

// A text member made the title, or no longer the title, by new properties
// (a sheet's apply, or the undo or redo of one): the group's label is the
// title's rectangle, or the top band, at once, before any later change.
TEST_F(PlaceGroupTest, ATextMadeOrUnmadeTheTitleTakesTheLabelAtOnce) {
    // The band is the group's top 22 (10..32) deflated by 3: (13, 13, 197, 29).
    const CRect textFrame(20, 60, 120, 80);
    const CRect band(13, 13, 197, 29);
    const struct {
        const char* what;
        int32_t before;
        int32_t after;
        bool replayed; // through the recorded properties, not a copy's
    } cases[] = {
        {"a plain text made the title", 0, TextPrimitive::kLabel, false},
        {"the title made a plain text", TextPrimitive::kLabel, 0, false},
        {"the title made a parameter text", TextPrimitive::kLabel, TextPrimitive::kLabel | 0x4,
         false},
        {"a plain text made the title by a replay", 0, TextPrimitive::kLabel, true},
        {"the title made a plain text by a replay", TextPrimitive::kLabel, 0, true},
    };
    // Only flags exactly equal to kLabel make the text the title; kLabel with another bit set
    // gives the band, as the expected values show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceGroup* group = NewGroup<PlaceGroup>(CRect(10, 10, 200, 150));
        auto made = std::make_unique<TextPrimitive>(&project);
        made->SetFrame(TkText, textFrame);
        made->text = "Title";
        made->textFlags = c.before;
        auto* text = static_cast<TextPrimitive*>(group->MemberGroup().AddMember(std::move(made)));
        // The label is laid out once here; the final check shows whether the property change alone
        // updated it.
        group->LayoutLabel();
        ASSERT_EQ(group->labelRect, c.before == TextPrimitive::kLabel ? textFrame : band);
        // A copy with no project, used only as the source of the new flags.
        TextPrimitive changed(nullptr);
        changed.Assign(text);
        changed.textFlags = c.after;
        if (c.replayed) {
            // The first Props call records the copy's properties into a cell; the second applies
            // that cell to the text, the path taken when recorded properties are replayed.
            kest::Cell* props = text->Props(&scope, &changed, kest::nil, true);
            text->Props(&scope, nullptr, props, true);
        } else {
            text->Assign(&changed);
        }
        ASSERT_EQ(text->textFlags, c.after);
        EXPECT_EQ(group->labelRect, c.after == TextPrimitive::kLabel ? textFrame : band);
    }
}

TEST_F(PlaceGroupTest, RecordsRoundTripWithMembersAndLaneReferences) {
    model.SetPageMatrix(CRect(0, 0, 600, 400));
    PlaceGroup* group = NewGroup<PlaceGroup>(CRect(10, 10, 200, 150));
    auto text = std::make_unique<TextPrimitive>(&project);
    text->SetFrame(TkText, CRect(20, 20, 120, 40));
    text->text = "Title";
    text->textFlags = TextPrimitive::kLabel;
    group->MemberGroup().AddMember(std::move(text));
    group->LayoutLabel();
    EXPECT_TRUE(group->HasTitle());
    EXPECT_EQ(group->labelRect, CRect(20, 20, 120, 40));
    group->master = nullptr;
    Swimlane* left = NewGroup<Swimlane>(CRect(300, 0, 400, 400));
    Swimlane* right = NewGroup<Swimlane>(CRect(400, 0, 500, 400));
    left->master = right->master = nullptr;
    left->SetNextLane(right);
    right->SetPreviousLane(left);
    left->SetLaneModel(&model);
    right->SetLaneModel(&model);

    // The model is written out, read into a fresh model under a separate GUID map, and written
    // again to compare.
    const std::string written = pretty(model.Persist(nullptr, &scope, kest::nil));
    GuidMap again;
    GuidScope other{&again, &templ, &again};
    CustomModel copy;
    copy.Persist(nullptr, &other, read(written));
    ASSERT_EQ(copy.Drawables().size(), 3u);
    // Drawables keep their order of addition, so the second one is the left lane.
    auto* lane = dynamic_cast<Swimlane*>(std::next(copy.Drawables().begin())->get());
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->LaneModel(), &copy);
    // The lane links are restored both ways after reading.
    EXPECT_NE(lane->NextLane(), nullptr);
    EXPECT_EQ(lane->NextLane()->PreviousLane(), lane);
    // Writing the read copy must reproduce the first text exactly.
    EXPECT_EQ(pretty(copy.Persist(nullptr, &other, kest::nil)), written);
    copy.Detach(&other);

    // A place group record whose first item is not a group symbol fails with this message.
    EXPECT_NE(failure([&] {
                  CreateDrawableFromRecord(read("(placeGroup (box) place)"), &scope);
              }).find("group sym expected"),
              std::string::npos);
    // A malformed swimlane record throws CKestException.
    EXPECT_THROW(CreateDrawableFromRecord(read("(swimlane 1 \"\" \"\")"), &scope), CKestException);
}

} // namespace
} // namespace qm::test
