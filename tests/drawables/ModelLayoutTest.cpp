// Automatic layout: components, the hub in the middle of its component,
// packing from the top-left, fixed (marked) drawables, negative positions,
// parallel links, self loops, submodels laid out once, labels clear of each
// other and of their lines.
#include "drawables/BitGrid.h"
#include "drawables/DiagramView.h"
#include "drawables/Link.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/Tag.h"
#include "model/Master.h"
#include "tests/drawables/EditingFixture.h"
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace qm::test {
namespace {

using ModelLayoutTest = EditingTest;

CRect Union(std::initializer_list<const Drawable*> list) {
    CRect r;
    r.SetRectEmpty();
    for (const Drawable* d : list)
        r.UnionRect(r, d->bounds);
    return r;
}

bool Overlap(const Drawable* a, const Drawable* b) {
    CRect meet;
    return meet.IntersectRect(a->bounds, b->bounds);
}

TEST_F(ModelLayoutTest, ComponentsAreNumberedInListOrderThroughUnmarkedLinks) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(0, 0, 100, 60));
    Place* lone = NewPlace(CRect(0, 0, 100, 60));
    Place* c = NewPlace(CRect(0, 0, 100, 60));
    Place* d = NewPlace(CRect(0, 0, 100, 60));
    Link* ab = NewLink(a, b);
    Link* cd = NewLink(c, d);
    Link* fixed = NewLink(b, c); // marked: does not join the components
    fixed->Mark(1, 1, 0);

    EXPECT_EQ(model.NumberComponents(), 3);
    EXPECT_EQ(a->savedBounds.top, 1);
    EXPECT_EQ(b->savedBounds.top, 1);
    EXPECT_EQ(ab->savedBounds.top, 1);
    EXPECT_EQ(lone->savedBounds.top, 2);
    EXPECT_EQ(c->savedBounds.top, 3);
    EXPECT_EQ(d->savedBounds.top, 3);
    EXPECT_EQ(cd->savedBounds.top, 3);
    EXPECT_EQ(fixed->savedBounds.top, 0);
    EXPECT_EQ(model.FindHubPlace(1), a); // a tie goes to the first in the list
    EXPECT_EQ(model.FindHubPlace(2), nullptr);
}

TEST_F(ModelLayoutTest, TheHubOfAStarEndsInTheMiddleOfItsComponent) {
    Place* spoke1 = NewPlace(CRect(0, 0, 100, 60));
    Place* hub = NewPlace(CRect(500, 500, 600, 560));
    Place* spoke2 = NewPlace(CRect(0, 0, 100, 60));
    Place* spoke3 = NewPlace(CRect(0, 0, 100, 60));
    NewLink(hub, spoke1);
    NewLink(spoke2, hub);
    NewLink(hub, spoke3);
    // A new model's page: the grid is as wide as the places need, so the
    // spokes wrap around the hub.
    model.SetPageMatrix(CRect(0, 0, 0, 0));

    LayoutModel(&document, &model, false, false);

    EXPECT_EQ(model.FindHubPlace(1), hub);
    const CRect all = Union({spoke1, hub, spoke2, spoke3});
    // The spokes are packed around the hub, which stands in the middle
    // (within a grid cell) and overlaps none of them.
    EXPECT_GT(hub->bounds.left, all.left);
    EXPECT_GT(hub->bounds.top, all.top);
    EXPECT_LE(std::abs(hub->bounds.CenterPoint().x - all.CenterPoint().x), 20);
    EXPECT_LE(std::abs(hub->bounds.CenterPoint().y - all.CenterPoint().y), 20);
    for (const Place* spoke : {spoke1, spoke2, spoke3})
        EXPECT_FALSE(Overlap(hub, spoke));
    EXPECT_TRUE(model.IsMarked());
    EXPECT_TRUE(document.modified);
}

TEST_F(ModelLayoutTest, TwoLinkedPlacesArePackedFromTheTopLeftWithoutOverlap) {
    Place* a = NewPlace(CRect(700, 700, 800, 760));
    Place* b = NewPlace(CRect(300, 20, 400, 80));
    NewLink(a, b);

    LayoutModel(&document, &model, false, false);

    const CRect all = Union({a, b});
    EXPECT_LE(all.left, 60);
    EXPECT_LE(all.top, 60);
    EXPECT_FALSE(Overlap(a, b));
    EXPECT_EQ(a->bounds.Width(), 100);
    EXPECT_EQ(b->bounds.Height(), 60);
}

TEST_F(ModelLayoutTest, ComponentsDoNotOverlapEachOtherNorFixedDrawables) {
    Place* fixed = NewPlace(CRect(20, 20, 220, 220));
    fixed->Mark(1, 1, 0);
    std::vector<Place*> placed;
    for (int i = 0; i < 6; ++i)
        placed.push_back(NewPlace(CRect(0, 0, 100, 60)));
    NewLink(placed[0], placed[1]);
    NewLink(placed[2], placed[3]);
    NewLink(placed[3], placed[4]);

    LayoutModel(&document, &model, false, false);

    EXPECT_EQ(fixed->bounds, CRect(20, 20, 220, 220));
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_FALSE(Overlap(fixed, placed[i])) << i;
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(Overlap(placed[i], placed[j])) << i << " " << j;
    }
}

TEST_F(ModelLayoutTest, ModelWhoseDrawablesAreAllMarkedKeepsEveryPosition) {
    Place* a = NewPlace(CRect(30, 40, 130, 100));
    Place* b = NewPlace(CRect(400, 300, 500, 360));
    Link* ab = NewLink(a, b);
    const std::vector<CPoint> path = ab->Vertices();
    model.MarkAll(1);

    LayoutModel(&document, &model, true, false);

    EXPECT_EQ(a->bounds, CRect(30, 40, 130, 100));
    EXPECT_EQ(b->bounds, CRect(400, 300, 500, 360));
    EXPECT_EQ(ab->Vertices(), path);
    EXPECT_GE(model.pageMatrix.right, 500);
}

TEST_F(ModelLayoutTest, APlaceAtNegativeCoordinatesEndsInThePositiveQuarter) {
    Place* a = NewPlace(CRect(-500, -300, -400, -240));
    LayoutModel(&document, &model, false, false);
    EXPECT_GE(a->bounds.left, 0);
    EXPECT_GE(a->bounds.top, 0);
    EXPECT_EQ(a->bounds.Width(), 100);
}

TEST_F(ModelLayoutTest, OfTwoParallelLinksTheFirstIsBentAndTheSecondStraight) {
    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(0, 0, 100, 60));
    Link* first = NewLink(a, b);
    Link* second = NewLink(b, a); // the other direction counts too
    LayoutModel(&document, &model, false, false);
    EXPECT_EQ(first->VertexCount(), 3);
    EXPECT_EQ(second->VertexCount(), 2);
}

std::string NameOf(const Drawable* drawable) {
    const auto* place = dynamic_cast<const Place*>(drawable);
    return place != nullptr && place->master != nullptr ? place->master->name : "?";
}

// The places a laid-out link's path runs through besides its own two ends,
// one line each.
std::vector<std::string> PlacesCrossed(const Model& model) {
    std::vector<std::string> crossed;
    for (const auto& d : model.Drawables()) {
        const auto* link = dynamic_cast<const Link*>(d.get());
        if (link == nullptr)
            continue;
        const std::vector<CPoint>& path = link->Vertices();
        for (const auto& other : model.Drawables()) {
            const auto* place = dynamic_cast<const Place*>(other.get());
            if (place == nullptr || place == link->GetSource() || place == link->GetTarget())
                continue;
            for (size_t s = 0; s + 1 < path.size(); ++s)
                if (SegmentMeetsRect(path[s], path[s + 1], place->bounds)) {
                    crossed.push_back(NameOf(link->GetSource()) + " to " +
                                      NameOf(link->GetTarget()) + " runs through " + NameOf(place));
                    break;
                }
        }
    }
    return crossed;
}

// The places are packed without regard to the lines between them: around a
// hub, a line from one class to another across the hub, or from the edge of
// the packing to the hub past a class packed in between, would run through
// a box. Such a link goes round the boxes; a link with a clear line keeps it.
TEST_F(ModelLayoutTest, NoLaidOutLinkRunsThroughAPlaceOtherThanItsEnds) {
    Place* hub = NewPlace(CRect(0, 0, 120, 80), "Account");
    std::vector<Place*> around;
    for (const char* name : {"Payment", "Card", "Transfer", "Ledger", "Statement"})
        around.push_back(NewPlace(CRect(0, 0, 100, 60), name));
    for (Place* place : around)
        NewLink(place, hub);
    // Every class with every other.
    for (size_t i = 0; i < around.size(); ++i)
        for (size_t j = i + 1; j < around.size(); ++j)
            NewLink(around[i], around[j]);
    model.SetPageMatrix(CRect(0, 0, 0, 0));

    LayoutModel(&document, &model, false, false);

    for (const std::string& fault : PlacesCrossed(model))
        ADD_FAILURE() << fault;
}

TEST_F(ModelLayoutTest, ASelfLinkGetsALoopThatMovesWithItsPlace) {
    Place* a = NewPlace(CRect(600, 600, 700, 660));
    Link* self = NewLink(a, a);
    LayoutModel(&document, &model, false, false);
    ASSERT_EQ(self->VertexCount(), 4);
    CRect around = a->bounds;
    around.InflateRect(60, 60);
    for (const CPoint& p : self->Vertices())
        EXPECT_TRUE(around.PtInRect(p)) << p.x << "," << p.y;
}

TEST_F(ModelLayoutTest, ASubmodelReachedTwiceIsLaidOutOnce) {
    Model sub(&project);
    sub.kind = MkClass;
    sub.SetPageMatrix(CRect(0, 0, 1000, 800));
    auto inner = std::make_unique<Place>(&project);
    Master innerMaster;
    innerMaster.SetToolAndName(&placeTool, "Inner", "");
    inner->Setup(TkFirstPlace, CRect(900, 700, 1000, 760), &innerMaster, false);
    Place* innerPlace = static_cast<Place*>(sub.AddDrawable(std::move(inner)));

    Place* a = NewPlace(CRect(0, 0, 100, 60));
    Place* b = NewPlace(CRect(0, 0, 100, 60));
    a->master->submodel = &sub;
    b->master->submodel = &sub;
    model.kind = MkClass;

    LayoutModel(&document, &model, false, false);
    EXPECT_EQ(innerPlace->bounds.left, 900); // not asked to recurse
    model.Mark(0, 1, 0);

    LayoutModel(&document, &model, false, true);
    EXPECT_TRUE(sub.IsMarked());
    const CRect once = innerPlace->bounds;
    EXPECT_LT(once.left, 900);
    LayoutModel(&document, &sub, false, true); // marked: nothing happens
    EXPECT_EQ(innerPlace->bounds, once);

    a->master->submodel = nullptr;
    b->master->submodel = nullptr;
    DrawableList left = sub.SetDrawablesAside();
    for (auto& d : left)
        DiscardDrawable(std::move(d), &scope);
}

TEST_F(ModelLayoutTest, NullOrMarkedModelIsLeftAlone) {
    LayoutModel(&document, nullptr, true, true);
    Place* a = NewPlace(CRect(700, 700, 800, 760));
    model.Mark(1, 1, 0);
    LayoutModel(&document, &model, false, false);
    EXPECT_EQ(a->bounds.left, 700);
    EXPECT_FALSE(document.modified);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

TEST_F(ModelLayoutTest, ATagMovesWithThePlaceItIsAttachedTo) {
    Place* a = NewPlace(CRect(600, 600, 700, 660));
    Place* b = NewPlace(CRect(0, 0, 100, 60));
    auto owned = std::make_unique<Tag>(&project);
    owned->Attach(TkTag, CRect(720, 600, 800, 640), a);
    Drawable* tag = model.AddDrawable(std::move(owned));
    const CPoint offset(tag->bounds.left - a->bounds.left, tag->bounds.top - a->bounds.top);
    NewLink(b, b);

    EXPECT_EQ(model.NumberComponents(), 2);
    EXPECT_EQ(tag->savedBounds.top, a->savedBounds.top);
    LayoutModel(&document, &model, false, false);
    EXPECT_NE(a->bounds.left, 600);
    EXPECT_EQ(tag->bounds.left - a->bounds.left, offset.x);
    EXPECT_EQ(tag->bounds.top - a->bounds.top, offset.y);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// A diagram of 500 places of assorted sizes, 750 links between pseudo-random
// pairs (some to the same place, some twice between the same pair), a few
// fixed places and a tag, laid out; the hash covers where every place and
// tag stands and how many points each link has (the side a parallel link's
// bend goes to may follow the addresses of its ends, so link paths are left
// out). The places' positions are those of the first-fit layout as it stood
// before its search and component walks were made faster; the point counts
// include the routes of the links that go round a place in their way, so
// any change to where the layout puts things shows here.
TEST_F(ModelLayoutTest, AGeneratedDiagramKeepsItsPositions) {
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<Place*> places;
    for (int i = 0; i < 500; ++i) {
        const int w = 40 + 20 * int(next(8)) + int(next(7));
        const int h = 30 + 10 * int(next(6));
        places.push_back(NewPlace(CRect(0, 0, w, h)));
    }
    for (int i = 0; i < 12; ++i) {
        Place* fixed = places[next(500)];
        const int x = int(next(3000)), y = int(next(3000));
        fixed->SetBounds(CRect(x, y, x + 80, y + 50));
        fixed->Mark(1, 1, 0);
    }
    auto owned = std::make_unique<Tag>(&project);
    owned->Attach(TkTag, CRect(120, 0, 200, 40), places[7]);
    model.AddDrawable(std::move(owned));
    for (int i = 0; i < 750; ++i)
        NewLink(places[next(500)], places[next(500)]);
    model.SetPageMatrix(CRect(0, 0, 0, 0));

    LayoutModel(&document, &model, false, false);

    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](int32_t v) {
        for (int k = 0; k < 4; ++k) {
            hash ^= uint8_t(uint32_t(v) >> (8 * k));
            hash *= 1099511628211ull;
        }
    };
    for (const auto& d : model.Drawables()) {
        if (auto* link = dynamic_cast<Link*>(d.get())) {
            mix(link->VertexCount());
            continue;
        }
        mix(d->bounds.left);
        mix(d->bounds.top);
        mix(d->bounds.right);
        mix(d->bounds.bottom);
    }
    EXPECT_EQ(hash, 12197858793979817819ull);
}

// Layout with natural sizes resizes every place and then brings the links
// into shape once; where everything ends must be what resizing the places one
// by one (each rerouting the links at once) gives. Two copies of a diagram
// with assorted names, fixed places, stepped links, self links and a tag:
// one laid out with resize, the other resized place by place first and then
// laid out at those sizes. Every pair of places is linked at most once, so
// no bend side depends on addresses and the link paths compare too (all but
// the self loops').
TEST_F(ModelLayoutTest, NaturalSizesGiveWhatResizingOneByOneGives) {
    Model reference{&project};
    reference.SetPageMatrix(CRect(0, 0, 1000, 800));
    auto build = [&](Model& into) {
        uint32_t seed = 77;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        std::vector<Place*> places;
        for (int i = 0; i < 120; ++i) {
            auto master = std::make_unique<Master>();
            master->SetToolAndName(&placeTool, std::string(1 + next(20), char('A' + i % 26)), "");
            auto place = std::make_unique<Place>(&project);
            place->Setup(TkFirstPlace, CRect(0, 0, 30, 20), master.get(), false);
            place->AddMasterReference();
            masters.push_back(std::move(master));
            places.push_back(static_cast<Place*>(into.AddDrawable(std::move(place))));
        }
        for (int i = 0; i < 6; ++i) {
            Place* fixed = places[next(120)];
            const int x = int(next(900)), y = int(next(900));
            fixed->SetBounds(CRect(x, y, x + 80, y + 50));
            fixed->Mark(1, 1, 0);
        }
        auto tag = std::make_unique<Tag>(&project);
        tag->Attach(TkTag, CRect(120, 0, 200, 40), places[3]);
        into.AddDrawable(std::move(tag));
        std::set<std::pair<int, int>> linked;
        for (int i = 0; i < 180; ++i) {
            int a = int(next(120)), b = int(next(120));
            if (!linked.insert(std::minmax(a, b)).second)
                continue;
            auto link = std::make_unique<Link>(&project);
            link->Connect(0, &linkTool, places[size_t(a)], places[size_t(b)], 0);
            if (i % 5 == 0 && a != b) {
                link->options |= LoStepped;
                link->MakeStepped();
            }
            into.AddDrawable(std::move(link));
        }
    };
    build(model);
    build(reference);

    LayoutModel(&document, &model, true, false);
    {
        BorrowedDC borrowed(&document);
        CRect repaint;
        std::vector<Drawable*> unmarked;
        for (const auto& d : reference.Drawables()) {
            if (d->IsPlace() && !d->IsMarked())
                unmarked.push_back(d.get());
        }
        for (Drawable* d : unmarked) {
            CRect natural;
            static_cast<Place*>(d)->ComputeAutoSize(&borrowed.dc(), natural);
            reference.SetDrawableBounds(d, natural, repaint);
        }
    }
    LayoutModel(&document, &reference, false, false);

    ASSERT_EQ(model.Drawables().size(), reference.Drawables().size());
    int resized = 0;
    for (auto a = model.Drawables().begin(), b = reference.Drawables().begin();
         a != model.Drawables().end(); ++a, ++b) {
        SCOPED_TRACE(std::distance(model.Drawables().begin(), a));
        const auto* loop = dynamic_cast<const Link*>(a->get());
        if (loop == nullptr || loop->GetSource() != loop->GetTarget()) {
            EXPECT_EQ((*a)->bounds, (*b)->bounds);
        }
        if ((*a)->IsPlace() && (*a)->bounds.Width() != 30)
            ++resized;
        // A self loop's side follows the link's id, which the copies do not share.
        auto* link = dynamic_cast<Link*>(a->get());
        if (link != nullptr && link->GetSource() != link->GetTarget()) {
            EXPECT_EQ(link->Vertices(), static_cast<Link*>(b->get())->Vertices());
        }
    }
    EXPECT_GT(resized, 50) << "the names must give the places sizes of their own";

    reference.DeselectAll(nullptr, false);
    DrawableList left = reference.SetDrawablesAside();
    for (auto& d : left)
        DiscardDrawable(std::move(d), &scope);
}

// A large layout measures the places' texts ahead on several threads; the
// sizes must be those the places get when each measures its own texts.
// Two copies of a diagram of classes with members (accented and CJK names
// among them, in three looks, some with a stereotype, a label or lines
// wider than a compartment gets, one without compartments shown): one laid
// out on a thread of its own, the other's places sized one by one on
// another, so that neither finds the other's widths.
TEST_F(ModelLayoutTest, SizesMeasuredAheadEqualThoseMeasuredOneByOne) {
    const char* const words[] = {
        "value", "\xC3\xA9t\xC3\xA9", "\xE6\xBC\xA2\xE5\xAD\x97", "Wave", "iiii", "Kernel"};
    Model reference{&project};
    auto build = [&](Model& into) {
        std::vector<Place*> places;
        for (int i = 0; i < 300; ++i) {
            auto master = std::make_unique<Master>();
            const std::string word = words[i % 6];
            master->SetToolAndName(&placeTool, word + "Class" + std::to_string(i), "");
            for (int k = 0; k < 3 + i % 5; ++k) {
                auto a = std::make_unique<MasterAttribute>();
                a->name =
                    words[(i + k) % 6] + std::string(size_t(k + i % 7), 'm') + std::to_string(i);
                a->type = k % 2 == 0 ? "int" : "std::vector<" + word + ">";
                a->mode = ModeAnnotate | (k == 1 ? ModeStatic : 0);
                a->owner = master.get();
                master->attributes.push_back(std::move(a));
                auto m = std::make_unique<MasterMethod>();
                m->name = "get" + word + std::to_string(i * 10 + k);
                m->returnType = k % 3 == 0 ? "" : "bool";
                m->mode = ModeAnnotate;
                m->owner = master.get();
                master->methods.push_back(std::move(m));
            }
            if (i % 9 == 2)
                master->stereotype = "interface";
            if (i % 13 == 6) {
                auto wide = std::make_unique<MasterMethod>();
                wide->name = std::string(size_t(40 + i), 'W');
                wide->mode = ModeAnnotate;
                wide->owner = master.get();
                master->methods.push_back(std::move(wide));
            }
            auto place = std::make_unique<Place>(&project);
            place->Setup(TkFirstPlace, CRect(0, 0, 30, 20), master.get(), false);
            place->placeFlags = i == 17 ? PfDetails : PfCompartments | PfDetails;
            if (i % 4 == 1) {
                place->looks.height = -15;
                place->looks.style = kStyleBold;
            } else if (i % 4 == 3) {
                place->looks.height = 14; // a cell height
                place->looks.style = kStyleItalic;
            }
            if (i % 10 == 7)
                place->label = "obj" + std::to_string(i);
            place->AddMasterReference();
            masters.push_back(std::move(master));
            places.push_back(static_cast<Place*>(into.AddDrawable(std::move(place))));
        }
        for (int i = 0; i + 1 < 300; i += 3) {
            auto link = std::make_unique<Link>(&project);
            link->Connect(0, &linkTool, places[size_t(i)], places[size_t(i + 1)], 0);
            into.AddDrawable(std::move(link));
        }
    };
    build(model);
    build(reference);

    std::thread laidOut([&] { LayoutModel(&document, &model, true, false); });
    laidOut.join();
    std::vector<CSize> oneByOne;
    std::thread sized([&] {
        BorrowedDC borrowed(&document);
        for (const auto& d : reference.Drawables()) {
            if (!d->IsPlace())
                continue;
            CRect natural;
            static_cast<Place*>(d.get())->ComputeAutoSize(&borrowed.dc(), natural);
            oneByOne.emplace_back(natural.Width(), natural.Height());
        }
    });
    sized.join();

    std::vector<CSize> ahead;
    std::set<int32_t> widths;
    for (const auto& d : model.Drawables()) {
        if (d->IsPlace()) {
            ahead.emplace_back(d->bounds.Width(), d->bounds.Height());
            widths.insert(d->bounds.Width());
        }
    }
    ASSERT_EQ(ahead.size(), 300u);
    EXPECT_EQ(ahead, oneByOne);
    EXPECT_GT(widths.size(), 20u) << "the members must give the places widths of their own";

    DrawableList left = reference.SetDrawablesAside();
    for (auto& d : left)
        DiscardDrawable(std::move(d), &scope);
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// A laid-out class diagram reads as a drawn one: no two of its labels (the
// links' names and end labels) overlap, and no label is crossed by its own
// link. The model has a hub with links to four classes, two links between
// the same two classes, roles and multiplicities at both ends and names.
TEST_F(ModelLayoutTest, LaidOutLabelsNeitherOverlapNorLieOnTheirOwnLines) {
    Place* hub = NewPlace(CRect(0, 0, 120, 80), "Booking");
    std::vector<Place*> around;
    for (const char* name : {"Customer", "Room", "Invoice", "Payment"})
        around.push_back(NewPlace(CRect(0, 0, 120, 80), name));
    std::vector<Link*> links;
    for (Place* place : around)
        links.push_back(NewLink(hub, place));
    links.push_back(NewLink(around[0], around[1]));
    links.push_back(NewLink(around[1], around[0]));
    int i = 0;
    for (Link* link : links) {
        link->sourceEnd = "owner" + std::to_string(i) + "%%1";
        link->targetEnd = "items" + std::to_string(i) + "%%0..*";
        link->name = i % 2 == 0 ? "holds" + std::to_string(i) : "";
        ++i;
    }
    model.SetPageMatrix(CRect(0, 0, 0, 0));

    LayoutModel(&document, &model, false, false);

    struct Label {
        const Link* link;
        CRect rect;
        const char* what;
    };
    std::vector<Label> labels;
    for (const Link* link : links) {
        labels.push_back({link, link->sourceLabelRect, "source end"});
        labels.push_back({link, link->targetLabelRect, "target end"});
        if (!link->name.empty())
            labels.push_back({link, link->nameRect, "name"});
    }
    for (const Label& label : labels) {
        SCOPED_TRACE(label.link->name + " " + label.what);
        ASSERT_FALSE(label.rect.IsRectEmpty());
        const std::vector<CPoint>& path = label.link->Vertices();
        for (size_t s = 0; s + 1 < path.size(); ++s)
            EXPECT_FALSE(SegmentMeetsRect(path[s], path[s + 1], label.rect)) << "segment " << s;
    }
    for (size_t a = 0; a < labels.size(); ++a) {
        for (size_t b = a + 1; b < labels.size(); ++b) {
            CRect meet;
            EXPECT_FALSE(meet.IntersectRect(labels[a].rect, labels[b].rect))
                << labels[a].link->sourceEnd << " " << labels[a].what << " and "
                << labels[b].link->sourceEnd << " " << labels[b].what;
        }
    }
}

} // namespace
} // namespace qm::test
