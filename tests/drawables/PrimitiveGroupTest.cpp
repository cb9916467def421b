// The primitive group: membership, bounds, hit testing of the smallest
// member, mark forwarding, resizing and turning, members by id in records,
// and drawing many members into an image.
#include "drawables/PrimitiveGroup.h"
#include "drawables/DrawableFactory.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"
#include "platform/UserSettings.h"
#include "tests/drawables/DrawableFixture.h"

#include <QImage>

namespace qm::test {
namespace {

// Sets the frame through SetFrame with the given kind code, TkRectangle when none is given, and
// hands the box back as sole owner so a test can move it into a group or a list.
std::unique_ptr<BoxPrimitive> NewBox(CRect bounds, int code = TkRectangle) {
    auto box = std::make_unique<BoxPrimitive>();
    box->SetFrame(code, bounds);
    return box;
}

// A place group: a node of kind code 34 with place flags.
class FakePlaceGroup : public NodeDrawable {
  public:
    // Acts as a place group whose place flags are fixed at construction; its hit test below shows
    // that a group inside one with flag 0x20 is hit as a whole, while one inside a group with
    // flags 0 gives the hit to a member.
    explicit FakePlaceGroup(uint32_t placeFlags) : placeFlags_(placeFlags) {
        kind = DkPlace;
        kindCode = TkPlaceGroup;
        style = DsGroup;
    }
    uint32_t GetPlaceFlags() const override { return placeFlags_; }
    Drawable* GetPlace() override { return this; }
    Master* GetMaster() override { return nullptr; }

  private:
    uint32_t placeFlags_;
};

// Acts as a plain place with no master, used only as a link end that can carry its own mark.
class FakePlace : public NodeDrawable {
  public:
    FakePlace() { kind = DkPlace; }
    Drawable* GetPlace() override { return this; }
    Master* GetMaster() override { return nullptr; }
};

// Its ends are borrowed pointers that it never owns, and GetLinkEnds always reports both of them
// and returns true, so marking can follow them.
class FakeLink : public Drawable {
  public:
    FakeLink(NodeDrawable* source, NodeDrawable* target) : source_(source), target_(target) {
        kind = DkLink;
    }
    bool GetLinkEnds(NodeDrawable*& source, NodeDrawable*& target) const override {
        source = source_;
        target = target_;
        return true;
    }

  private:
    NodeDrawable* source_;
    NodeDrawable* target_;
};

using GroupTest = DrawableTest;

TEST_F(GroupTest, ConstructionAndAddMembers) {
    auto group = std::make_unique<PrimitiveGroup>();
    EXPECT_EQ(group->kindCode, TkPrimitiveGroup);
    EXPECT_EQ(group->kind, DkPrimitive);
    EXPECT_TRUE(group->IsGroup());

    // Only drawables whose own bit is set are taken; they move from the list
    // to the group.
    DrawableList candidates;
    // This group is never filled; it only serves as the selected parent that makes inner count as
    // selected through its parent.
    auto selectedGroup = std::make_unique<PrimitiveGroup>();
    selectedGroup->SetSelected(true);
    Drawable* a = candidates.emplace_back(NewBox(CRect(0, 0, 10, 10))).get();
    Drawable* b = candidates.emplace_back(NewBox(CRect(20, 0, 30, 10))).get();
    // Selected only through the group it names as parent.
    Drawable* inner = candidates.emplace_back(NewBox(CRect(100, 100, 110, 110))).get();
    inner->SetParent(selectedGroup.get());
    EXPECT_TRUE(inner->IsSelected(true));
    a->SetSelected(true);
    // The frame is set wide beforehand to show that AddMembers replaces it with the bounds of what
    // it takes, (0,0,10,10), instead of keeping it.
    group->bounds = CRect(-50, -50, 50, 50);
    group->AddMembers(candidates);
    ASSERT_EQ(group->Members().size(), 1u);
    EXPECT_EQ(group->Members().front().get(), a);
    EXPECT_EQ(a->Parent(), group.get());
    EXPECT_EQ(group->bounds, CRect(0, 0, 10, 10));
    // b is not selected and inner is selected only through its parent, so both stay in candidates
    // in their order; AddMembers goes by each drawable's own bit.
    EXPECT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates.front().get(), b);
    EXPECT_EQ(candidates.back().get(), inner);
    std::unique_ptr<Drawable> taken = group->RemoveMember(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(a->Parent(), nullptr);
    // Removing a drawable that is no longer a member gives null and leaves the group unchanged.
    EXPECT_EQ(group->RemoveMember(a), nullptr);
}

TEST_F(GroupTest, EmptyGroupKeepsBoundsAndMembersBoundsIsASquare) {
    auto group = std::make_unique<PrimitiveGroup>();
    group->SetBounds(CRect(0, 0, 40, 20));
    EXPECT_EQ(group->bounds, CRect(0, 0, 40, 20));
    CRect r;
    // With no members, MembersBounds gives a 10 by 10 square about the frame's centre: the centre
    // (20,10) gives (15,5,25,15).
    group->MembersBounds(r, false);
    EXPECT_EQ(r, CRect(15, 5, 25, 15));
}

TEST_F(GroupTest, AdoptReleaseAndOwningLists) {
    FakeModel model;
    auto* box = model.Add(NewBox(CRect(0, 0, 10, 10)));
    auto* group = model.Add(std::make_unique<PrimitiveGroup>());
    EXPECT_EQ(box->GetOwningList(&model.list), &model.list);
    // The box leaves the model's list and enters the group's member list; a second adopt finds it
    // no longer in the model and returns null.
    EXPECT_EQ(group->AdoptFromModel(&model, box), box);
    EXPECT_EQ(model.list.size(), 1u);
    EXPECT_EQ(box->GetOwningList(&model.list), group->GetMemberList());
    EXPECT_EQ(group->AdoptFromModel(&model, box), nullptr);
    group->SelectMembers(&model);
    EXPECT_TRUE(box->IsSelected());
    // ReleaseMemberTo appends the member at the back of the given list and clears its parent.
    group->ReleaseMemberTo(model.list, box);
    EXPECT_EQ(model.list.back().get(), box);
    EXPECT_EQ(box->Parent(), nullptr);
    EXPECT_TRUE(group->Members().empty());
}

TEST_F(GroupTest, HitTestNearEdgeOnMemberAndInPlaceGroup) {
    auto make = [] {
        auto group = std::make_unique<PrimitiveGroup>();
        group->AddMember(NewBox(CRect(0, 0, 100, 100)));
        group->AddMember(NewBox(CRect(40, 40, 60, 60)));
        // The frame becomes the union of the members, (0,0,100,100); the small box lies wholly
        // inside the large one.
        group->GrowFrameToMembers();
        return group;
    };
    int part = 0, knob = 0;
    // Alone: the group is the hit, also 3 units inside its edge on a member.
    std::unique_ptr<PrimitiveGroup> alone = make();
    EXPECT_EQ(alone->HitTest(50, 50, part, knob, 0), alone.get());
    // At x=3 the point is within the group's edge zone, so even flag 0x8 returns the group rather
    // than a member.
    EXPECT_EQ(alone->HitTest(3, 50, part, knob, 0x8), alone.get());
    // Flags bit 0x8 asks for the member: the smaller of two overlapping.
    Drawable* small = alone->Members().back().get();
    EXPECT_EQ(alone->HitTest(50, 50, part, knob, 0x8), small);
    EXPECT_EQ(part, HpBody);

    // In a place group without flag 0x20 the smallest member wins.
    FakePlaceGroup lane(0), loose(0x20);
    std::unique_ptr<PrimitiveGroup> inLane = make();
    inLane->SetParent(&lane);
    EXPECT_EQ(inLane->HitTest(50, 50, part, knob, 0), inLane->Members().back().get());
    // (20,20) lies only in the large box, so the large box wins there; at (50,50) the small box,
    // which lies inside it, is chosen.
    EXPECT_EQ(inLane->HitTest(20, 20, part, knob, 0), inLane->Members().front().get());
    // Two units inside the edge still returns the group itself, even inside a place group.
    EXPECT_EQ(inLane->HitTest(2, 50, part, knob, 0), inLane.get());
    std::unique_ptr<PrimitiveGroup> inLoose = make();
    inLoose->SetParent(&loose);
    EXPECT_EQ(inLoose->HitTest(50, 50, part, knob, 0), inLoose.get());
}

TEST_F(GroupTest, ResizeScalesMembersUnlessOutlineOnly) {
    auto group = std::make_unique<PrimitiveGroup>();
    group->AddMember(NewBox(CRect(0, 0, 10, 10)));
    group->AddMember(NewBox(CRect(10, 10, 20, 20)));
    group->GrowFrameToMembers();
    EXPECT_EQ(group->bounds, CRect(0, 0, 20, 20));
    // A frame of 20 by 20 becomes 40 by 60, so x scales by 2 and y by 3: (10,10,20,20) becomes
    // (20,30,40,60).
    group->SetBounds(CRect(0, 0, 40, 60));
    EXPECT_EQ(group->Members().front()->bounds, CRect(0, 0, 20, 30));
    EXPECT_EQ(group->Members().back()->bounds, CRect(20, 30, 40, 60));
    EXPECT_EQ(group->bounds, CRect(0, 0, 40, 60));

    // With MoOutlineOnly set, SetBounds moves only the frame, and the members keep the bounds they
    // had from the earlier scaling.
    group->flags |= MoOutlineOnly;
    group->SetBounds(CRect(0, 0, 10, 10));
    EXPECT_EQ(group->bounds, CRect(0, 0, 10, 10));
    EXPECT_EQ(group->Members().back()->bounds, CRect(20, 30, 40, 60));
    RecordingDC dc;
    // An outline group draws one rectangle, its frame, and does not draw its members.
    group->Draw(dc, nullptr, 1.0, nullptr, nullptr, 0);
    ASSERT_EQ(dc.CallsNamed("Rectangle").size(), 1u);
    EXPECT_EQ(dc.CallsNamed("Rectangle")[0], "Rectangle 0 0 10 10");
    EXPECT_EQ(dc.CallsNamed("SelectPen")[0], "SelectPen 1 1 0x000000"); // dashed, black
    // rfind with position 0 returning 0 checks that the text starts with the given prefix.
    EXPECT_EQ(dc.CallsNamed("SelectBrush")[0].rfind("SelectBrush brush=1", 0), 0u);
}

TEST_F(GroupTest, MoveFlipAndSave) {
    auto group = std::make_unique<PrimitiveGroup>();
    group->AddMember(NewBox(CRect(0, 0, 40, 20)));
    group->GrowFrameToMembers();
    CRect dirty;
    // Both the member and the frame shift by (10,5).
    group->MoveBy(10, 5, dirty);
    EXPECT_EQ(group->Members().front()->bounds, CRect(10, 5, 50, 25));
    EXPECT_EQ(group->bounds, CRect(10, 5, 50, 25));
    // Code 0 returns 0; code 2 returns 1 and turns the member about the frame's centre (30,15), so
    // 40 by 20 becomes 20 by 40: (20,-5,40,35).
    EXPECT_EQ(group->FlipOrRotate(0, group->bounds, dirty), 0);
    EXPECT_EQ(group->FlipOrRotate(2, group->bounds, dirty), 1);
    EXPECT_EQ(group->Members().front()->bounds, CRect(20, -5, 40, 35));
    // The frame becomes the union of the old frame and the turned member, (10,-5,50,35).
    EXPECT_EQ(group->bounds, CRect(10, -5, 50, 35)); // a group never shrinks by itself
    // SaveBounds copies each member's current bounds into its savedBounds.
    group->SaveBounds();
    EXPECT_EQ(group->Members().front()->savedBounds, CRect(20, -5, 40, 35));
}

// The frame is saved: laying out the repaint rectangle never changes it,
// whatever the members do; growing the frame to the members does, unless
// the group shows only its outline.
TEST_F(GroupTest, ARepaintLeavesTheFrameAndGrowingItTakesInTheMembers) {
    for (const bool outline : {false, true}) {
        SCOPED_TRACE(outline ? "an outline" : "a group of members");
        auto group = std::make_unique<PrimitiveGroup>();
        group->AddMember(NewBox(CRect(0, 0, 40, 20)));
        group->GrowFrameToMembers();
        if (outline)
            group->flags |= MoOutlineOnly;
        CRect dirty;
        // The member alone moves to (30,10,70,30); the group is not told about it.
        group->Members().front()->MoveBy(30, 10, dirty);
        group->UpdateRepaintRect();
        EXPECT_EQ(group->bounds, CRect(0, 0, 40, 20));
        // The repaint rectangle is the frame inflated by 5 on each side: (0,0,40,20) gives
        // (-5,-5,45,25).
        EXPECT_EQ(group->repaintRect, CRect(-5, -5, 45, 25));
        group->GrowFrameToMembers();
        // Growing takes the union (0,0,70,30), unless the group is an outline, which keeps
        // (0,0,40,20).
        const CRect grown = outline ? CRect(0, 0, 40, 20) : CRect(0, 0, 70, 30);
        EXPECT_EQ(group->bounds, grown);
        CRect repaint = grown;
        repaint.InflateRect(5, 5);
        EXPECT_EQ(group->repaintRect, repaint);
    }
}

TEST_F(GroupTest, MarksReachMembersAndLinksFollowTheirPlaces) {
    FakePlace marked, unmarked;
    // Gives one link end a mark of its own, so only toMarked has a marked end.
    marked.Mark(1, 0x1, 0);
    auto group = std::make_unique<PrimitiveGroup>();
    Drawable* box = group->AddMember(NewBox(CRect(0, 0, 10, 10)));
    auto* inner =
        static_cast<PrimitiveGroup*>(group->AddMember(std::make_unique<PrimitiveGroup>()));
    Drawable* innerBox = inner->AddMember(NewBox(CRect(0, 0, 5, 5)));
    Drawable* toMarked = group->AddMember(std::make_unique<FakeLink>(&marked, &unmarked));
    Drawable* loose = group->AddMember(std::make_unique<FakeLink>(&unmarked, &unmarked));

    // Mask 0x2 passes the mark on; bit 0x1 marks each drawable reached.
    group->Mark(1, 0x2, 0);
    EXPECT_FALSE(box->IsMarked());
    EXPECT_FALSE(group->IsMarked());
    // With bits 0x3 the group, its direct members and the member of the nested group are all
    // marked.
    group->Mark(1, 0x2 | 0x1, 0);
    EXPECT_TRUE(box->IsMarked());
    EXPECT_TRUE(innerBox->IsMarked());
    EXPECT_TRUE(group->IsMarked());

    group->Mark(0, 0x1 | 0x2, 0);
    EXPECT_FALSE(innerBox->IsMarked());
    // Bit 0x4 marks links by their ends: toMarked has a marked end, while loose has only unmarked
    // ones.
    group->Mark(1, 0x4, 0);
    EXPECT_TRUE(toMarked->IsMarked());
    EXPECT_FALSE(loose->IsMarked());
    // Filtering on the unmarked place marks loose, whose two ends are both that place.
    group->MarkFiltered(1, 0x4, &unmarked);
    EXPECT_TRUE(loose->IsMarked());
    group->Mark(0, 0x4, 0);
    EXPECT_FALSE(toMarked->IsMarked()); // only one end marked: unmarked

    // Every mark is cleared first, and then only the two boxes are marked, so what is collected
    // below is exactly these.
    group->Mark(0, 0x3, 0);
    innerBox->Mark(1, 0x1, 0);
    box->Mark(1, 0x1, 0);
    DrawableRefList found;
    // The search descends into the nested group and lists what it finds in member order without
    // removing anything.
    group->CollectMarkedMembers(found);
    EXPECT_EQ(found, (DrawableRefList{box, innerBox}));
    EXPECT_EQ(group->Members().size(), 4u);
    DrawableList taken;
    // Taking removes the marked drawables from wherever they sit, the nested group included; the
    // nested group itself and both links stay, so the count drops from 4 to 3.
    group->TakeMarkedMembers(taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.front().get(), box);
    EXPECT_EQ(taken.back().get(), innerBox);
    EXPECT_EQ(group->Members().size(), 3u);
    EXPECT_TRUE(inner->Members().empty());
}

TEST_F(GroupTest, MembersByIdInRecords) {
    auto group = std::make_unique<PrimitiveGroup>(&project);
    Drawable* a = group->AddMember(NewBox(CRect(0, 0, 10, 10)));
    Drawable* b = group->AddMember(NewBox(CRect(10, 0, 20, 10)));
    project.Add(a);
    project.Add(b);
    group->GrowFrameToMembers();
    // An id as the printer writes it (ids may hold quotes).
    auto quoted = [](const Drawable* d) { return print(kest::mkstr(d->guid.Text())); };

    // The journal's copies: members as ids, taken from what the journal holds.
    HeldObjects held;
    // With membersById set, Persist writes the members as their quoted ids, and a read takes those
    // members back from held.
    scope.membersById = true;
    scope.held = &held;
    const std::string written = print(group->Persist(&scope, kest::nil));
    EXPECT_EQ(written.rfind("(group (" + quoted(a) + " " + quoted(b) + ") 33 ", 0), 0u) << written;
    // The members move into held before the group is discarded, so the read below can take them
    // back by id.
    held.push_back(group->RemoveMember(a));
    held.push_back(group->RemoveMember(b));
    DiscardDrawable(std::move(group), &scope);
    std::unique_ptr<Drawable> back = CreateDrawableFromRecord(read(written), &scope);
    ASSERT_NE(back, nullptr);
    auto* readGroup = dynamic_cast<PrimitiveGroup*>(back.get());
    ASSERT_EQ(readGroup->Members().size(), 2u);
    // An empty held list shows that the read took both members from it.
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(a->Parent(), readGroup);
    readGroup->ResolveRefs(nullptr, &scope, false);
    // Reading back and writing again gives exactly the same text as before.
    EXPECT_EQ(print(readGroup->Persist(&scope, kest::nil)), written);

    // An unknown id raises the map's error; a repeated one is refused and
    // gives the drawables taken back to the held objects.
    held.push_back(readGroup->RemoveMember(a));
    held.push_back(readGroup->RemoveMember(b));
    EXPECT_EQ(
        failure([&] {
            CreateDrawableFromRecord(
                read("(group (\"nope\") 33 \"x\" (0 0 1 1) (0 0 0 0) (0 0 0 0) 4 1 nil \"\")"),
                &scope);
        }),
        "GUID map lookup failed");
    const std::string twice = "(group (" + quoted(a) + " " + quoted(a) +
                              ") 33 \"y\" (0 0 1 1) (0 0 0 0) (0 0 0 0) 4 1 nil \"\")";
    // A repeated id fails; a, which was taken for the first slot, goes back to held with no
    // parent.
    EXPECT_NE(failure([&] { CreateDrawableFromRecord(read(twice), &scope); }), "");
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(held.size(), 2u);
    // A drawable another group holds is not taken, nor one nothing holds for the change.
    auto holder = std::make_unique<PrimitiveGroup>();
    // a leaves held and joins another group, so a record naming it must fail with the "another
    // group" message.
    holder->AddMember(TakeHeldAs(&held, a));
    const std::string ofHolder =
        "(group (" + quoted(a) + ") 33 \"z\" (0 0 1 1) (0 0 0 0) (0 0 0 0) 4 1 nil \"\")";
    EXPECT_NE(
        failure([&] { CreateDrawableFromRecord(read(ofHolder), &scope); }).find("another group"),
        std::string::npos);
    EXPECT_EQ(a->Parent(), holder.get());
    FakeModel model;
    // Once a sits in a model list rather than in held, no free drawable can be found, and the
    // model keeps it.
    model.Add(holder->RemoveMember(a));
    EXPECT_NE(
        failure([&] { CreateDrawableFromRecord(read(ofHolder), &scope); }).find("no free drawable"),
        std::string::npos);
    EXPECT_EQ(model.list.size(), 1u);
    // Puts the scope back to reading members inline with no held list.
    scope.membersById = false;
    scope.held = nullptr;
}

TEST_F(GroupTest, ReadMembersGetTheGroupAsParent) {
    std::unique_ptr<Drawable> d = CreateDrawableFromRecord(
        read(
            "(group ((box 29 \"m\" (0 0 5 5) (0 0 0 0) (0 0 0 0) 4 0 nil \"\")) 33 \"g\" (0 0 5 5) "
            "(0 0 0 0) (0 0 0 0) 4 1 nil \"\")"),
        &scope);
    ASSERT_NE(d, nullptr);
    // Once refs are resolved, the inline member has the group as its parent and is found in the
    // project under its id; discarding the group removes both ids.
    d->ResolveRefs(nullptr, &scope, false);
    auto* group = dynamic_cast<PrimitiveGroup*>(d.get());
    EXPECT_EQ(group->Members().front()->Parent(), group);
    EXPECT_EQ(project.Lookup("m"), group->Members().front().get());
    DiscardDrawable(std::move(d), &scope);
    EXPECT_EQ(project.Lookup("m"), nullptr);
    EXPECT_EQ(project.Lookup("g"), nullptr);
}

// A group read from a record frames its members: a frame that leaves a
// member out grows to it, the inner groups first. A group inside a place
// group and one shown as an outline keep the frame they have.
TEST_F(GroupTest, AReadGroupFramesItsMembersUnlessInAPlaceGroupOrOutlined) {
    auto box = [](const char* id, const char* rect) {
        return std::string("(box 29 \"") + id + "\" (" + rect +
               ") (0 0 0 0) (0 0 0 0) 4 0 nil \"\")";
    };
    auto group = [](const char* id, const std::string& members, const char* rect) {
        return "(group (" + members + ") 33 \"" + id + "\" (" + rect +
               ") (0 0 0 0) (0 0 0 0) 4 1 nil \"\")";
    };
    enum class Holder { None, PlaceGroup, Outline };
    struct Case {
        const char* what;
        std::string record;
        Holder holder;
        CRect outer;
        CRect inner; // of the first member, when it is a group
    };
    const CRect frame(0, 0, 5, 5);
    // The inner group h first grows to its member, (0,0,64,5); then g takes the union with n at
    // (-8,0,0,5), giving (-8,0,64,5).
    const std::string nested =
        group("g", group("h", box("m", "0 0 64 5"), "0 0 5 5") + box("n", "-8 0 0 5"), "0 0 5 5");
    const Case cases[] = {
        {"a member beyond the frame", group("g", box("m", "0 0 64 5"), "0 0 5 5"), Holder::None,
         CRect(0, 0, 64, 5), CRect()},
        {"a member enclosed", group("g", box("m", "1 1 4 4"), "0 0 5 5"), Holder::None, frame,
         CRect()},
        {"a member with empty bounds", group("g", box("m", "9 9 9 9"), "0 0 5 5"), Holder::None,
         frame, CRect()},
        {"groups in groups", nested, Holder::None, CRect(-8, 0, 64, 5), CRect(0, 0, 64, 5)},
        {"in a place group", nested, Holder::PlaceGroup, frame, frame},
        {"shown as an outline", group("g", box("m", "0 0 64 5"), "0 0 5 5"), Holder::Outline, frame,
         CRect()},
    };
    FakePlaceGroup placeGroup(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Drawable> d = CreateDrawableFromRecord(read(c.record.c_str()), &scope);
        auto* read = dynamic_cast<PrimitiveGroup*>(d.get());
        ASSERT_NE(read, nullptr);
        if (c.holder == Holder::PlaceGroup)
            read->SetParent(&placeGroup);
        if (c.holder == Holder::Outline)
            read->flags |= MoOutlineOnly;
        // The cast picks the overload that takes a model, passing none.
        read->ResolveRefs(nullptr, &scope, static_cast<DrawableModel*>(nullptr));
        EXPECT_EQ(read->bounds, c.outer);
        if (!c.inner.IsRectEmpty()) {
            auto* inner = dynamic_cast<PrimitiveGroup*>(read->Members().front().get());
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->bounds, c.inner);
        }
        // Only a frame that grew is checked; its repaint rectangle covers the new frame plus
        // kRepaintMargin on each side.
        if (c.outer != frame) {
            // A grown frame is repainted whole.
            CRect repaint = read->bounds;
            repaint.InflateRect(kRepaintMargin, kRepaintMargin);
            EXPECT_EQ(read->repaintRect, repaint);
        }
        // The parent is a local object, so it is cleared before the group is discarded.
        read->SetParent(nullptr);
        DiscardDrawable(std::move(d), &scope);
    }
}

TEST_F(GroupTest, FindReplaceSumsMembers) {
    RecordingJournal journal;
    auto group = std::make_unique<PrimitiveGroup>();
    for (const char* s : {"a b", "b a a"}) {
        auto text = std::make_unique<TextPrimitive>();
        text->text = s;
        group->AddMember(std::move(text));
    }
    // "a b" holds one a and "b a a" holds two, so the group returns the sum, 3.
    EXPECT_EQ(group->FindReplaceText(nullptr, "a", "c", 0), 3);
}

// 1,000 small squares in a 40 x 25 grid, each 8 x 8 with a 2 unit gap, the
// odd ones red and the even ones blue; the group's looks all inherit.
std::unique_ptr<PrimitiveGroup> ManySquares() {
    auto group = std::make_unique<PrimitiveGroup>();
    group->looks.Init(true, nullptr); // members keep their colours
    for (int i = 0; i < 1000; ++i) {
        // Square i lies in column i mod 40 and row i div 40, every 10 units; square 999 is at
        // (390,240) and reaches (398,248).
        const int x = (i % 40) * 10, y = (i / 40) * 10;
        auto box = NewBox(CRect(x, y, x + 8, y + 8));
        box->looks.fillColor = (i % 2) != 0 ? 9 : 12; // red, blue
        box->looks.lineColor = 17;
        group->AddMember(std::move(box));
    }
    group->GrowFrameToMembers();
    return group;
}

TEST_F(GroupTest, DrawsAThousandMembersAtTwoZooms) {
    std::unique_ptr<PrimitiveGroup> group = ManySquares();
    const COLORREF red = ColorFromCode(9), blue = ColorFromCode(12);
    // Converts a Qt pixel to a COLORREF so it can be compared with ColorFromCode.
    auto probe = [](const QImage& image, int x, int y) {
        const QRgb p = image.pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    };
    struct Case {
        double zoom;
        int x, y;
        bool painted;
        bool isRed;
    } cases[] = {
        {1.0, 4, 4, true, false},    // square 0
        {1.0, 14, 4, true, true},    // square 1
        {1.0, 394, 244, true, true}, // square 999
        {1.0, 9, 4, false, false},   // the gap
        {1.0, 405, 4, false, false}, // past the grid
        {0.5, 2, 2, true, false},    // square 0 at half size
        {0.5, 7, 2, true, true},     // square 1
        {0.5, 197, 122, true, true}, // square 999
        {0.5, 210, 2, false, false},
    };
    for (double zoom : {1.0, 0.5}) {
        // 420 by 270 pixels covers the whole grid at zoom 1, which reaches (398,248).
        QImage image(420, 270, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own scope, so it ends before any pixel is probed.
            PainterDC dc(&image);
            group->Draw(dc, nullptr, zoom, nullptr, nullptr, 0);
        }
        for (const Case& c : cases) {
            if (c.zoom != zoom)
                continue;
            const COLORREF got = probe(image, c.x, c.y);
            const COLORREF want = !c.painted ? RGB(255, 255, 255) : c.isRed ? red : blue;
            EXPECT_EQ(got, want) << "zoom " << zoom << " at " << c.x << "," << c.y;
        }
    }
}

TEST_F(GroupTest, GreyFillOptionPaintsTheBoundsFirst) {
    FixedUserSettings settings(HighlightGroups);
    // Installs settings with HighlightGroups for the rest of this test only.
    ScopedInstall<const UserSettings> scoped(&settings);
    auto group = std::make_unique<PrimitiveGroup>();
    group->SetBounds(CRect(0, 0, 20, 20));
    RecordingDC dc;
    // At zoom 0.5 the 20 by 20 frame fills (0,0,10,10), and that fill must be the very first call,
    // made before anything else is drawn.
    group->Draw(dc, nullptr, 0.5, nullptr, nullptr, 0);
    ASSERT_FALSE(dc.calls.empty());
    EXPECT_EQ(dc.calls[0].rfind("FillRect 0 0 10 10 brush=0/0xe0e0e0", 0), 0u) << dc.calls[0];
}

} // namespace
} // namespace qm::test
