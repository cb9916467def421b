// The model's hit test through its spatial index against the walk over every
// drawable, on a small diagram of every kind of drawable and on a generated
// one, at random points and around every drawable's edges; and the drawing
// that leaves out what lies outside the clip: the same pixels inside it, and
// the same state for later hit tests as a whole drawing leaves.
#include "drawables/HitIndex.h"
#include "drawables/DrawableFactory.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/Primitives.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/Tag.h"
#include "drawables/TemplateFile.h"
#include "drawables/ToolModel.h"
#include "drawables/ZoomScaling.h"
#include "model/Members.h"
#include "platform/PainterDC.h"
#include "platform/RecordingDC.h"
#include "tests/drawables/DrawableFixture.h"

#include <QImage>

#include <algorithm>
#include <tuple>
#include <utility>

namespace qm::test {
namespace {

// The hit extent as it was first written: every rectangle widened and
// clamped on its own, then united (a widened rectangle left empty by the
// clamp is skipped), and the same walk over junctions, members and the life
// line. HitExtent must give the same rectangle wherever this one is not empty.
CRect ReferenceExtent(const Drawable& drawable) {
    constexpr int32_t slack = 10;
    CRect extent;
    extent.SetRectEmpty();
    auto clamped = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, -kMaxCoordinate, kMaxCoordinate));
    };
    auto uniteWidened = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        const CRect widened(clamped(int64_t(l) - slack), clamped(int64_t(t) - slack),
                            clamped(int64_t(r) + slack + 1), clamped(int64_t(b) + slack + 1));
        if (extent.IsRectEmpty()) {
            extent = widened;
            return;
        }
        if (widened.IsRectEmpty())
            return;
        extent.left = std::min(extent.left, widened.left);
        extent.top = std::min(extent.top, widened.top);
        extent.right = std::max(extent.right, widened.right);
        extent.bottom = std::max(extent.bottom, widened.bottom);
    };
    auto unite = [&](const CRect& r) {
        if (r.IsRectEmpty() && r.left == 0 && r.top == 0)
            return;
        uniteWidened(r.left, r.top, r.right, r.bottom);
    };
    std::vector<const Drawable*> pending{&drawable};
    while (!pending.empty()) {
        const Drawable* d = pending.back();
        pending.pop_back();
        unite(d->repaintRect);
        unite(d->bounds);
        unite(d->labelRect);
        std::vector<CPoint> points;
        d->GetVertices(points);
        std::vector<CPoint> set;
        for (const CPoint& p : points) {
            if (p.x != 0 || p.y != 0)
                set.push_back(p);
        }
        if (!set.empty()) {
            CRect span(set[0].x, set[0].y, set[0].x, set[0].y);
            for (const CPoint& p : set) {
                span.left = std::min(span.left, p.x);
                span.top = std::min(span.top, p.y);
                span.right = std::max(span.right, p.x);
                span.bottom = std::max(span.bottom, p.y);
            }
            uniteWidened(span.left, span.top, span.right, span.bottom);
        }
        if (const auto* place = dynamic_cast<const Place*>(d)) {
            unite(place->nameRect);
            unite(place->parameterBox);
            for (const auto& junction : place->Junctions())
                pending.push_back(junction.get());
            if (dynamic_cast<const ScenarioPlace*>(place) != nullptr) {
                const CPoint& end = place->lifeLinePoint;
                unite(CRect(end.x, place->bounds.bottom, end.x, end.y));
            }
        }
        if (const DrawableList* members = const_cast<Drawable*>(d)->GetMemberList()) {
            for (const auto& member : *members)
                pending.push_back(member.get());
        }
    }
    return extent;
}

struct Answer {
    const Drawable* hit;
    int part;
    int index;
    bool operator==(const Answer&) const = default;
};

class HitIndexTest : public DrawableTest {
  protected:
    HitIndexTest() {
        CreateTemplate(notation, kInternalTemplateName);
        model = CreateModelOfKind(&project, &notation, 11);
    }
    ~HitIndexTest() override { model->Detach(&scope); }

    Master* NewMaster(const std::string& name, int members) {
        auto master = std::make_unique<Master>();
        master->SetToolAndName(notation.GetTool(10), name, "");
        for (int i = 0; i < members; ++i) {
            auto a = std::make_unique<MasterAttribute>();
            a->name = "attribute" + std::to_string(i);
            a->type = "int";
            a->mode = ModeAnnotate;
            a->owner = master.get();
            master->attributes.push_back(std::move(a));
            auto m = std::make_unique<MasterMethod>();
            m->name = "method" + std::to_string(i);
            m->mode = ModeAnnotate;
            m->owner = master.get();
            master->methods.push_back(std::move(m));
        }
        masters.push_back(std::move(master));
        return masters.back().get();
    }
    template <class T = Place> std::unique_ptr<T> MakePlace(const CRect& r, int members) {
        auto place = std::make_unique<T>(&project);
        place->Setup(10, r, NewMaster("C" + std::to_string(masters.size()), members), true);
        place->AddMasterReference();
        return place;
    }
    Place* AddPlace(const CRect& r, int members = 0) {
        return static_cast<Place*>(model->AddDrawable(MakePlace(r, members)));
    }
    Link* AddLink(Place* from, Place* to, const std::string& name) {
        auto link = std::make_unique<Link>(&project);
        link->Connect(3, notation.GetTool(3), from, to, 0);
        link->name = name;
        return static_cast<Link*>(model->AddDrawable(std::move(link)));
    }

    // A diagram of every kind: classes with members and a stereotype, links,
    // a junction, a scenario place with its life line, a place group, a tag,
    // a text and a box.
    void BuildFixture() {
        Place* a = AddPlace(CRect(20, 20, 160, 140), 3);
        Place* b = AddPlace(CRect(260, 30, 380, 110), 1);
        Place* c = AddPlace(CRect(60, 240, 200, 300));
        b->GetMaster()->stereotype = "entity";
        AddLink(a, b, "uses");
        AddLink(a, c, "");
        AddLink(b, c, "owns");
        c->AddJunction(&project, 200, 270, 400);
        c->UpdateRepaintRect();
        model->AddDrawable(MakePlace<ScenarioPlace>(CRect(420, 20, 500, 60), 0));
        DrawableList members;
        members.push_back(MakePlace(CRect(300, 220, 360, 260), 0));
        members.push_back(MakePlace(CRect(380, 240, 440, 280), 0));
        for (const auto& m : members)
            m->SetSelected(true);
        auto group = std::make_unique<PlaceGroup>(&project);
        group->Fill(members, NewMaster("Billing", 0), nullptr);
        model->AddDrawable(std::move(group));
        auto tag = std::make_unique<Tag>(&project);
        tag->Attach(TkTag, CRect(200, 160, 260, 200), a);
        model->AddDrawable(std::move(tag));
        auto text = std::make_unique<TextPrimitive>(&project);
        text->SetFrame(TkText, CRect(40, 320, 140, 350));
        text->text = "a note";
        model->AddDrawable(std::move(text));
        auto box = std::make_unique<BoxPrimitive>(&project);
        box->SetFrame(TkRectangle, CRect(150, 100, 280, 180));
        model->AddDrawable(std::move(box));
    }

    // Places of random sizes, overlapping, with links between random pairs.
    void BuildGenerated(int count) {
        uint32_t seed = 7;
        auto next = [&](int n) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % uint32_t(n));
        };
        std::vector<Place*> places;
        for (int i = 0; i < count; ++i) {
            const int x = next(1500), y = next(1000);
            places.push_back(
                AddPlace(CRect(x, y, x + 30 + next(120), y + 20 + next(90)), next(4) == 0 ? 2 : 0));
        }
        for (int i = 0; i < count; ++i)
            AddLink(places[size_t(next(count))], places[size_t(next(count))],
                    next(2) == 0 ? "name" + std::to_string(i) : "");
    }

    void DrawWhole() {
        RecordingDC dc;
        model->Draw(dc, false);
    }

    // Random points over the drawing and points around every drawable's edges.
    std::vector<CPoint> Points() const {
        std::vector<CPoint> points;
        uint32_t seed = 99;
        auto next = [&](int n) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % uint32_t(n));
        };
        for (int i = 0; i < 1500; ++i)
            points.emplace_back(next(1800) - 100, next(1300) - 100);
        for (const auto& d : model->Drawables()) {
            const CRect& r = d->repaintRect;
            for (int dx : {-9, -4, 0, 1, 5}) {
                points.emplace_back(r.left + dx, r.top + dx);
                points.emplace_back(r.right + dx, r.bottom + dx);
                points.emplace_back(r.right + dx, r.CenterPoint().y);
                points.emplace_back(r.CenterPoint().x, r.bottom + dx);
            }
        }
        return points;
    }

    // Every point under every tool and flag, through the index and by the walk.
    void ExpectIndexAgreesWithWalk(const char* when) {
        const Drawable* excluded = model->Drawables().front().get();
        int hits = 0;
        for (const CPoint& p : Points()) {
            for (int tool : {int(TkPointer), int(TkMessage), 400, 0}) {
                for (int flags : {0, 0x8, 0xC}) {
                    for (const Drawable* skip : {static_cast<const Drawable*>(nullptr), excluded}) {
                        Answer fromIndex{}, fromWalk{};
                        fromIndex.hit = model->HitTest(tool, p.x, p.y, fromIndex.part,
                                                       fromIndex.index, flags, skip);
                        fromWalk.hit = model->HitTestEveryDrawable(tool, p.x, p.y, fromWalk.part,
                                                                   fromWalk.index, flags, skip);
                        hits += fromWalk.hit != nullptr;
                        ASSERT_EQ(fromIndex, fromWalk)
                            << when << ": (" << p.x << ", " << p.y << ") tool " << tool << " flags "
                            << flags << (skip ? " excluding the first" : "");
                    }
                }
            }
        }
        EXPECT_GT(hits, 1000) << when << ": the points must hit something";
    }

    // Every point with the arrow and message tools, each asked as the first
    // look after a change (found without the index), against the walk.
    void ExpectFirstLookAgreesWithWalk(const char* when) {
        int hits = 0;
        for (const CPoint& p : Points()) {
            for (int tool : {int(TkPointer), int(TkMessage)}) {
                for (int flags : {0, 0x8}) {
                    model->NoteChanged();
                    Answer first{}, fromWalk{};
                    first.hit =
                        model->HitTest(tool, p.x, p.y, first.part, first.index, flags, nullptr);
                    fromWalk.hit = model->HitTestEveryDrawable(tool, p.x, p.y, fromWalk.part,
                                                               fromWalk.index, flags, nullptr);
                    hits += fromWalk.hit != nullptr;
                    ASSERT_EQ(first, fromWalk) << when << ": (" << p.x << ", " << p.y << ") tool "
                                               << tool << " flags " << flags;
                }
            }
        }
        EXPECT_GT(hits, 100) << when << ": the points must hit something";
    }

    // The walk's answers at every point with the arrow tool.
    std::vector<Answer> WalkAnswers() {
        std::vector<Answer> answers;
        for (const CPoint& p : Points()) {
            Answer a{};
            a.hit = model->HitTestEveryDrawable(TkPointer, p.x, p.y, a.part, a.index, 0, nullptr);
            answers.push_back(a);
        }
        return answers;
    }

    QImage Render(const CRect* clip) {
        CBitmap bitmap;
        bitmap.CreateBitmap(600, 400);
        {
            PainterDC dc(bitmap);
            if (clip != nullptr)
                dc.IntersectClipRect(*clip);
            model->Draw(dc, false);
        }
        return bitmap.Image()->copy();
    }

    NotationTemplate notation;
    std::unique_ptr<Model> model;
    std::vector<std::unique_ptr<Master>> masters;
};

TEST_F(HitIndexTest, TheIndexAnswersAsTheWalkOnEveryKindOfDrawable) {
    BuildFixture();
    ExpectIndexAgreesWithWalk("before drawing");
    DrawWhole();
    model->NoteChanged();
    ExpectIndexAgreesWithWalk("after drawing");
    // Two selected drawables report the body for every part but the marker.
    model->Select(model->Drawables().front().get(), true, nullptr, false);
    model->Select(model->Drawables().back().get(), true, nullptr, false);
    ExpectIndexAgreesWithWalk("with two selected");
}

TEST_F(HitIndexTest, TheIndexAnswersAsTheWalkOnAGeneratedDiagramAndFollowsChanges) {
    BuildGenerated(120);
    DrawWhole();
    ExpectIndexAgreesWithWalk("generated");
    // A move reported to the model is found where the drawable now is.
    CRect dirty;
    model->Drawables().front()->MoveBy(400, 250, dirty);
    model->NoteChanged();
    ExpectIndexAgreesWithWalk("after a move");
    // A drawable added to the list is found without a report.
    AddPlace(CRect(700, 700, 800, 760));
    ExpectIndexAgreesWithWalk("after an addition");
    // One taken out and another put in, the length unchanged: the index
    // keeps no pointer to the one that left.
    Drawable* last = model->Drawables().back().get();
    DiscardDrawable(model->RemoveDrawable(last, true), &scope);
    AddPlace(CRect(40, 900, 140, 960));
    ExpectIndexAgreesWithWalk("after a removal and an addition");
}

TEST_F(HitIndexTest, TheFirstLookAfterAChangeAnswersAsTheWalk) {
    // Overlapping places and links; then everything moved, a third taken
    // out, and those put back where they stood (as an undo of their delete
    // does), each followed by looks that do not use the index.
    BuildFixture();
    BuildGenerated(80);
    DrawWhole();
    ExpectFirstLookAgreesWithWalk("as built");
    CRect dirty;
    for (const auto& d : model->Drawables())
        d->MoveBy(37, -21, dirty);
    model->NoteChanged();
    ExpectFirstLookAgreesWithWalk("after moving everything");
    ExpectIndexAgreesWithWalk("after moving everything, through the index");
    std::vector<Drawable*> third;
    int i = 0;
    for (const auto& d : model->Drawables()) {
        if (i++ % 3 == 1)
            third.push_back(d.get());
    }
    std::vector<std::unique_ptr<Drawable>> taken;
    std::vector<int32_t> positions;
    for (Drawable* d : third) {
        positions.push_back(model->IndexOf(d) + int32_t(taken.size()));
        taken.push_back(model->TakeDrawable(d));
    }
    ExpectFirstLookAgreesWithWalk("after taking a third out");
    model->InsertDrawables(taken, positions);
    ExpectFirstLookAgreesWithWalk("after putting them back");
    ExpectIndexAgreesWithWalk("after putting them back, through the index");
}

TEST_F(HitIndexTest, ALookAgainAtThePointOfTheFirstAnswersAsTheWalk) {
    // After each change: the first look at a point (found without the
    // index), looks again at that point under other tools, flags and an
    // excluded drawable (the finds of the first look taken again), and a
    // look at the next point, which must not take them.
    BuildFixture();
    BuildGenerated(80);
    DrawWhole();
    struct Look {
        int tool;
        int flags;
        bool excludeFirst;
    };
    const Look again[] = {
        {TkPointer, 0, false}, {TkMessage, 0, false}, {TkPointer, 0x8, false},
        {400, 0xC, false},     {TkPointer, 0, true},  {TkMessage, 0x8, true},
    };
    const std::vector<CPoint> points = Points();
    int hits = 0;
    auto expectAsWalk = [&](const CPoint& p, const Look& look, const char* which) {
        const Drawable* skip = look.excludeFirst ? model->Drawables().front().get() : nullptr;
        Answer answer{}, fromWalk{};
        answer.hit =
            model->HitTest(look.tool, p.x, p.y, answer.part, answer.index, look.flags, skip);
        fromWalk.hit = model->HitTestEveryDrawable(look.tool, p.x, p.y, fromWalk.part,
                                                   fromWalk.index, look.flags, skip);
        hits += fromWalk.hit != nullptr;
        ASSERT_EQ(answer, fromWalk)
            << which << " at (" << p.x << ", " << p.y << ") tool " << look.tool << " flags "
            << look.flags << (skip ? " excluding the first" : "");
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        model->NoteChanged();
        expectAsWalk(points[i], again[0], "the first look");
        for (const Look& look : again)
            expectAsWalk(points[i], look, "a look again");
        expectAsWalk(points[i + 1], again[i % std::size(again)], "the next point");
    }
    EXPECT_GT(hits, 1000) << "the points must hit something";
    // A change between two looks at one point: the second walks again.
    Drawable* first = model->Drawables().front().get();
    const CPoint inside = first->bounds.CenterPoint();
    model->NoteChanged();
    expectAsWalk(inside, again[0], "before the move");
    CRect dirty;
    first->MoveBy(600, 400, dirty);
    model->NoteChanged();
    expectAsWalk(inside, again[0], "after the move");
    expectAsWalk(first->bounds.CenterPoint(), again[0], "where it went");
}

TEST_F(HitIndexTest, ADrawableMayReachAClipThatMeetsItsRectangleScaledAndWidened) {
    // The rectangle normalized, scaled by the zoom, widened by the repaint
    // margin and a pixel per whole zoom step, against clips that meet or
    // just miss each side of it, at zoom 1 and at others.
    auto reference = [](const CRect& rect, const CRect& clip, double zoom) {
        CRect extent = rect;
        extent.NormalizeRect();
        extent = ScaleByZoom(extent, zoom);
        const int32_t margin = kRepaintMargin + std::max(1, TruncToInt32(zoom));
        extent.InflateRect(margin, margin);
        CRect meet;
        return std::pair(meet.IntersectRect(extent, clip), extent);
    };
    // Far out, yet within 32 bits when scaled by the largest zoom and widened.
    const int32_t far = 500'000'000;
    const CRect rects[] = {
        CRect(100, 50, 300, 200),
        CRect(300, 200, 100, 50),
        CRect(300, 50, 100, 200),
        CRect(100, 200, 300, 50),
        CRect(),
        CRect(40, 40, 40, 40),
        CRect(10, 10, 10, 300),
        CRect(-300, -200, -100, -50),
        CRect(far - 50, 7, far, 9),
        CRect(-far, -far, -far + 3, -far + 1),
    };
    const double zooms[] = {1.0, 0.5, 0.999, 1.25, 2.0, 3.5, 0.1};
    Place* place = AddPlace(CRect(100, 100, 200, 160));
    const CRect saved = place->repaintRect;
    int reached = 0, missed = 0;
    for (const CRect& rect : rects) {
        place->repaintRect = rect;
        for (const double zoom : zooms) {
            const CRect e = reference(rect, CRect(), zoom).second;
            std::vector<CRect> clips = {CRect(), CRect(-far, -far, far, far), e};
            for (int d : {-2, -1, 0, 1, 2}) {
                clips.emplace_back(e.right + d, e.top, e.right + d + 20, e.bottom);
                clips.emplace_back(e.left - 20 + d, e.top, e.left + d, e.bottom);
                clips.emplace_back(e.left, e.bottom + d, e.right, e.bottom + d + 20);
                clips.emplace_back(e.left, e.top - 20 + d, e.right, e.top + d);
                clips.emplace_back(e.right + d, e.bottom + d, e.right + d + 5, e.bottom + d + 5);
            }
            for (const CRect& clip : clips) {
                const bool expected = reference(rect, clip, zoom).first;
                (expected ? reached : missed) += 1;
                ASSERT_EQ(place->MayReach(clip, zoom), expected)
                    << "rectangle (" << rect.left << ", " << rect.top << ", " << rect.right << ", "
                    << rect.bottom << ") zoom " << zoom << " clip (" << clip.left << ", "
                    << clip.top << ", " << clip.right << ", " << clip.bottom << ")";
            }
        }
    }
    EXPECT_GT(reached, 300);
    EXPECT_GT(missed, 300);
    place->repaintRect = saved;
}

// At the largest zoom a drawable at either end of the coordinate range is
// scaled to the end of the 32-bit range; its margin must not wrap it round.
TEST_F(HitIndexTest, ADrawableAtTheCoordinateEdgeReachesTheClipThereAtTheLargestZoom) {
    Place* place = AddPlace(CRect(100, 100, 200, 160));
    const CRect saved = place->repaintRect;
    const struct {
        CRect rect;
        CRect clip;
    } cases[] = {
        {CRect(kMaxCoordinate - 10, kMaxCoordinate - 10, kMaxCoordinate, kMaxCoordinate),
         CRect(INT32_MAX - 100, INT32_MAX - 100, INT32_MAX, INT32_MAX)},
        {CRect(-kMaxCoordinate, -kMaxCoordinate, -kMaxCoordinate + 10, -kMaxCoordinate + 10),
         CRect(INT32_MIN, INT32_MIN, INT32_MIN + 100, INT32_MIN + 100)},
    };
    for (const auto& c : cases) {
        place->repaintRect = c.rect;
        for (const double zoom : {2.0, 4.0})
            EXPECT_TRUE(place->MayReach(c.clip, zoom)) << c.rect.left << " at zoom " << zoom;
    }
    place->repaintRect = saved;
}

TEST_F(HitIndexTest, TheExtentIsTheUnionOfEveryRectangleWidened) {
    BuildFixture();
    BuildGenerated(30);
    DrawWhole();
    for (const auto& d : model->Drawables())
        EXPECT_EQ(HitExtent(*d), ReferenceExtent(*d)) << d->Id().Text();
    // One place given rectangles of every shape: unset, empty away from the
    // origin, corners reversed, at and beyond the ends of the coordinate
    // range, so far out that widening leaves them empty.
    const int32_t far = kMaxCoordinate;
    const CRect rects[] = {
        CRect(),
        CRect(5, 5, 5, 5),
        CRect(0, 0, 0, 30),
        CRect(0, 0, -4, -4),
        CRect(90, 80, 10, 20),
        CRect(-far, -far, far, far),
        CRect(far - 5, 10, far, 20),
        CRect(far + 0, far - 3, far + 0, far),
        CRect(far - 9, 0, far - 9, 0),
        CRect(-far - 0, -far, -far + 2, -far + 1),
        CRect(INT32_MAX - 1, 0, INT32_MAX, 10),
        CRect(INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1),
        CRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN),
        CRect(-30, -40, -10, -20),
    };
    Place* place = AddPlace(CRect(100, 100, 200, 160));
    CRect* fields[] = {&place->repaintRect, &place->bounds, &place->labelRect, &place->nameRect,
                       &place->parameterBox};
    CRect saved[5];
    for (int f = 0; f < 5; ++f)
        saved[f] = *fields[f];
    size_t checked = 0;
    for (const CRect& a : rects) {
        for (const CRect& b : rects) {
            for (int which = 0; which < 5; ++which) {
                for (int f = 0; f < 5; ++f)
                    *fields[f] = saved[f];
                *fields[which] = a;
                *fields[(which + 2) % 5] = b;
                const CRect expected = ReferenceExtent(*place);
                const CRect got = HitExtent(*place);
                if (expected.IsRectEmpty()) {
                    EXPECT_TRUE(got.IsRectEmpty());
                    continue;
                }
                ++checked;
                ASSERT_EQ(got, expected)
                    << "field " << which << ": (" << a.left << " " << a.top << " " << a.right << " "
                    << a.bottom << ") and (" << b.left << " " << b.top << " " << b.right << " "
                    << b.bottom << ")";
            }
        }
    }
    EXPECT_GT(checked, 500u);
}

TEST_F(HitIndexTest, AClippedDrawingPaintsTheSamePixelsInsideTheClip) {
    BuildFixture();
    const QImage whole = Render(nullptr);
    const CRect clips[] = {CRect(0, 0, 150, 120), CRect(180, 90, 420, 300),
                           CRect(290, 200, 450, 290), CRect(390, 0, 600, 400)};
    for (const CRect& clip : clips) {
        const QImage part = Render(&clip);
        int differing = 0;
        for (int y = clip.top; y < clip.bottom; ++y) {
            for (int x = clip.left; x < clip.right; ++x)
                differing += whole.pixel(x, y) != part.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << clip.left << " " << clip.top << " " << clip.right << " "
                                << clip.bottom;
    }
}

TEST_F(HitIndexTest, ADrawingClippedAwayLeavesWhatHitTestsReadAsAWholeDrawingDoes) {
    BuildFixture();
    BuildGenerated(40);
    {
        // A clip beside everything: every drawable is left out.
        RecordingDC dc;
        dc.IntersectClipRect(CRect(5000, 5000, 5010, 5010));
        model->Draw(dc, false);
        EXPECT_TRUE(dc.CallsNamed("DrawText").empty());
        EXPECT_TRUE(dc.CallsNamed("Polygon").empty());
    }
    const std::vector<Answer> clipped = WalkAnswers();
    DrawWhole();
    const std::vector<Answer> whole = WalkAnswers();
    ASSERT_EQ(clipped.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(clipped[i], whole[i]) << "point " << i;
}

} // namespace
} // namespace qm::test
