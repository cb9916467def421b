// Automatic layout of a model: places without positions (as reverse
// engineering and scripts make them) are arranged so that connected places
// stand together, the best-connected place of each group sits in its middle
// and groups do not overlap.
//
// Design: the unmarked places fall into connected components (through
// unmarked links). Each component is packed on its own occupancy grid of
// 20-unit cells, first fit from the top-left, each place asking for twice
// its size and settling for less when the grid is full; a component of three
// or more places is packed a second time around its hub, which first moves
// to the middle. The packed component is then moved as a block into the
// first free area of the model's grid, which holds the marked drawables
// (they never move) and the components placed before. Links are rerouted,
// parallel links get a bend and self links a loop.
//
// The links at each place are gathered once for the flood, and the
// drawables of each component once for its packing, so that the work grows
// with the drawables and the grid's rows rather than with their products.
//
// Limits: first-fit packing is greedy (no crossing reduction).
#include "drawables/BitGrid.h"
#include "drawables/DiagramView.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/ModelEditing.h"
#include "drawables/OrthogonalRouting.h"
#include "drawables/Place.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/Tag.h"
#include "model/ModelDocument.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qm {

namespace {

constexpr int32_t kCellSize = 20;
// A component needs this many places before its hub is centred.
constexpr size_t kHubMinimum = 3;

// The two scratch integers of a layout, kept in the saved bounds.
int32_t& LinkCount(Drawable* drawable) {
    return drawable->savedBounds.left;
}
int32_t& ComponentOf(Drawable* drawable) {
    return drawable->savedBounds.top;
}

// The model's drawables and, for each place, its unmarked links in list
// order, in two sorted lists: a run lays out many small diagrams, for which
// hash tables would cost more than the flood itself.
struct LinkIndex {
    std::vector<const Drawable*> present;
    std::vector<std::pair<const Drawable*, Link*>> ends; // by place, then in list order
    static bool ByPlace(const std::pair<const Drawable*, Link*>& a,
                        const std::pair<const Drawable*, Link*>& b) {
        return std::less<const Drawable*>()(a.first, b.first);
    }
    // The flood's stack, kept from one flood to the next.
    mutable std::vector<Drawable*> pending;

    explicit LinkIndex(const DrawableList& drawables) {
        present.reserve(drawables.size());
        for (const auto& drawable : drawables) {
            present.push_back(drawable.get());
            Link* link = AsLink(drawable.get());
            if (link == nullptr || link->IsMarked())
                continue;
            Drawable* source = link->GetSourcePlace();
            Drawable* target = link->GetTargetPlace();
            if (source != nullptr)
                ends.emplace_back(source, link);
            if (target != nullptr && target != source)
                ends.emplace_back(target, link);
        }
        std::sort(present.begin(), present.end(), std::less<const Drawable*>());
        std::stable_sort(ends.begin(), ends.end(), ByPlace);
    }

    bool Present(const Drawable* drawable) const {
        return std::binary_search(present.begin(), present.end(), drawable,
                                  std::less<const Drawable*>());
    }
    // The unmarked links at place, in list order.
    std::span<const std::pair<const Drawable*, Link*>> LinksAt(const Drawable* place) const {
        const auto [from, to] = std::equal_range(
            ends.begin(), ends.end(), std::pair<const Drawable*, Link*>(place, nullptr), ByPlace);
        return {from, to};
    }
};

// Gives the component number of `place` to every unmarked link and place of
// the model that it reaches through unmarked links.
void Flood(const LinkIndex& index, Drawable* place) {
    const int32_t number = ComponentOf(place);
    // Depth first over the links, with a stack of its own rather than the
    // call stack, so that long chains of places cannot exhaust it.
    std::vector<Drawable*>& pending = index.pending;
    pending.assign(1, place);
    while (!pending.empty()) {
        Drawable* at = pending.back();
        pending.pop_back();
        for (const auto& [end, link] : index.LinksAt(at)) {
            if (ComponentOf(link) != 0)
                continue;
            Drawable* source = link->GetSourcePlace();
            Drawable* target = link->GetTargetPlace();
            ComponentOf(link) = number;
            Drawable* other = source == at ? target : source;
            if (other != nullptr && other->IsPlace() && !other->IsMarked() &&
                ComponentOf(other) == 0 && index.Present(other)) {
                ComponentOf(other) = number;
                pending.push_back(other);
            }
        }
    }
}

// The place of the component with the most links inside it (the first in
// `members` on a tie); null when none has a link. `members` holds every
// drawable of the component in list order.
Drawable* Hub(const std::vector<Drawable*>& members, int component) {
    for (Drawable* d : members) {
        if (ComponentOf(d) == component)
            LinkCount(d) = 0;
    }
    for (Drawable* d : members) {
        Link* link = AsLink(d);
        if (link == nullptr || ComponentOf(link) != component)
            continue;
        for (Drawable* end : {link->GetSourcePlace(), link->GetTargetPlace()}) {
            if (end != nullptr && ComponentOf(end) == component)
                ++LinkCount(end);
        }
    }
    Drawable* hub = nullptr;
    int32_t best = 0;
    for (Drawable* d : members) {
        if (d->IsPlace() && ComponentOf(d) == component && LinkCount(d) > best) {
            best = LinkCount(d);
            hub = d;
        }
    }
    return hub;
}

// For each component number from 1 to `components`, its unmarked drawables
// and every link that ends at one of its places, in list order.
std::vector<std::vector<Drawable*>> ComponentMembers(const DrawableList& drawables,
                                                     int components) {
    std::vector<std::vector<Drawable*>> members(static_cast<size_t>(components) + 1);
    auto add = [&](Drawable* d, int32_t component) {
        if (component < 1 || component > components)
            return;
        auto& list = members[static_cast<size_t>(component)];
        if (list.empty() || list.back() != d)
            list.push_back(d);
    };
    for (const auto& drawable : drawables) {
        Drawable* d = drawable.get();
        Link* link = AsLink(d);
        if (link == nullptr) {
            if (!d->IsMarked())
                add(d, ComponentOf(d));
            continue;
        }
        int32_t seen[3] = {link->IsMarked() ? 0 : ComponentOf(link), 0, 0};
        Drawable* source = link->GetSourcePlace();
        Drawable* target = link->GetTargetPlace();
        seen[1] = source != nullptr ? ComponentOf(source) : 0;
        seen[2] = target != nullptr ? ComponentOf(target) : 0;
        for (int i = 0; i < 3; ++i) {
            if (std::find(seen, seen + i, seen[i]) == seen + i)
                add(d, seen[i]);
        }
    }
    return members;
}

// How far around a link's two places the places lie that its route round
// the places in its way keeps clear of, and the most of them: a link with
// more places about it keeps its line.
constexpr int32_t kRouteArea = 60;
constexpr size_t kMostPlacesAbout = 24;
// The edge of a cell of the grid that finds the places about a line.
constexpr int64_t kWayCell = 128;

int64_t WayCellOf(int64_t v) {
    return v >= 0 ? v / kWayCell : -((-v + kWayCell - 1) / kWayCell);
}

// The places of one component filed in coarse cells, so that the places in
// a line's way, or about two places, are found by walking the cells there:
// what a query costs follows the line's length or the area and what lies
// there, not the number of places.
class PlaceCells {
  public:
    explicit PlaceCells(const std::vector<Drawable*>& places) {
        for (Drawable* place : places) {
            const auto id = uint32_t(rects_.size());
            const CRect& r = place->bounds;
            rects_.push_back(r);
            owners_.push_back(place);
            seen_.push_back(0);
            for (int64_t row = WayCellOf(r.top); row <= WayCellOf(r.bottom); ++row)
                for (int64_t column = WayCellOf(r.left); column <= WayCellOf(r.right); ++column)
                    cells_[Key(column, row)].push_back(id);
        }
    }

    // Whether the segment a-b meets a place other than source and target.
    bool InWay(const CPoint& a, const CPoint& b, const Drawable* source, const Drawable* target) {
        ++query_;
        // Row by row of cells; in each row only the columns the segment
        // crosses within the row's band.
        const int64_t r0 = WayCellOf(std::min(a.y, b.y)), r1 = WayCellOf(std::max(a.y, b.y));
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        for (int64_t row = r0; row <= r1; ++row) {
            double x0 = a.x, x1 = b.x;
            if (dy != 0) {
                const double y0 = std::max<double>(double(row * kWayCell), std::min(a.y, b.y));
                const double y1 =
                    std::min<double>(double(row * kWayCell + kWayCell), std::max(a.y, b.y));
                x0 = a.x + (y0 - a.y) * dx / dy;
                x1 = a.x + (y1 - a.y) * dx / dy;
            }
            const int64_t from = WayCellOf(int64_t(std::floor(std::min(x0, x1))) - 1);
            const int64_t to = WayCellOf(int64_t(std::ceil(std::max(x0, x1))) + 1);
            for (int64_t column = from; column <= to; ++column)
                if (VisitCell(column, row, [&](uint32_t id) {
                        return owners_[id] != source && owners_[id] != target &&
                               SegmentMeetsRect(a, b, rects_[id]);
                    }))
                    return true;
        }
        return false;
    }

    // The places that meet area, or nothing when there are more than most.
    std::vector<CRect> About(const CRect& area, size_t most) {
        ++query_;
        std::vector<CRect> out;
        CRect common;
        bool tooMany = false;
        for (int64_t row = WayCellOf(area.top); row <= WayCellOf(area.bottom) && !tooMany; ++row)
            for (int64_t column = WayCellOf(area.left); column <= WayCellOf(area.right) && !tooMany;
                 ++column)
                tooMany = VisitCell(column, row, [&](uint32_t id) {
                    if (!common.IntersectRect(rects_[id], area))
                        return false;
                    if (out.size() == most)
                        return true;
                    out.push_back(rects_[id]);
                    return false;
                });
        if (tooMany)
            return {};
        return out;
    }

  private:
    // Hands each place of a cell not yet met by the current query to visit,
    // until visit answers true; whether it did.
    template <class Visit> bool VisitCell(int64_t column, int64_t row, Visit visit) {
        const auto found = cells_.find(Key(column, row));
        if (found == cells_.end())
            return false;
        for (uint32_t id : found->second) {
            if (seen_[id] == query_)
                continue;
            seen_[id] = query_;
            if (visit(id))
                return true;
        }
        return false;
    }

    static uint64_t Key(int64_t column, int64_t row) {
        return (uint64_t(uint32_t(int32_t(column))) << 32) | uint32_t(int32_t(row));
    }

    std::vector<CRect> rects_;
    std::vector<const Drawable*> owners_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
    std::vector<uint32_t> seen_;
    uint32_t query_ = 0;
};

// Routes a straight link between two places that runs through another
// place round the places about its two (as Step Links routes a stepped
// one), when a clear route exists; a link with more than two points, a
// stepped one (routed when its style is set) and one whose line is clear
// keep their paths, and so does one with too many places about it, so that
// the effort per link is bounded. The route is taken only when it runs
// through no place of the component.
void RouteRoundPlaces(Link& link, PlaceCells& places) {
    NodeDrawable* source = link.GetSource();
    const Drawable* target = link.GetTarget();
    if (link.VertexCount() != 2 || source == nullptr || target == nullptr || source == target ||
        (link.options & LoStepped) != 0)
        return;
    const std::vector<CPoint> straight = link.Vertices();
    if (!places.InWay(straight[0], straight[1], source, target))
        return;
    CRect area;
    area.UnionRect(source->bounds, target->bounds);
    area.InflateRect(kRouteArea, kRouteArea);
    std::vector<CRect> about = places.About(area, kMostPlacesAbout);
    if (about.empty())
        return;
    const RouteObstacles obstacles(std::move(about));
    if (!link.RouteAroundPlaces(obstacles))
        return;
    const std::vector<CPoint>& path = link.Vertices();
    for (size_t i = 0; i + 1 < path.size(); ++i)
        if (places.InWay(path[i], path[i + 1], source, target)) {
            link.SetVertices(straight);
            link.LayoutName();
            link.UpdateRepaintRect();
            return;
        }
}

} // namespace

int Model::NumberComponents() {
    for (const auto& drawable : drawables_)
        ComponentOf(drawable.get()) = 0;
    const LinkIndex index(drawables_);
    int count = 0;
    for (const auto& drawable : drawables_) {
        Drawable* d = drawable.get();
        if (!d->IsPlace() || d->IsMarked() || ComponentOf(d) != 0)
            continue;
        ComponentOf(d) = ++count;
        Flood(index, d);
    }
    // A tag or floater goes with the component of what it is attached to
    // (a floater's link), so it moves with it.
    for (const auto& drawable : drawables_) {
        Drawable* d = drawable.get();
        Drawable* on = d->IsTag() && !d->IsMarked() ? AttachedTo(d) : nullptr;
        if (on != nullptr && !on->IsMarked() && index.Present(on))
            ComponentOf(d) = ComponentOf(on);
    }
    return count;
}

void Model::FloodComponent(Drawable* place) {
    if (place == nullptr)
        return;
    Flood(LinkIndex(drawables_), place);
}

Drawable* Model::FindHubPlace(int component) {
    std::vector<Drawable*> all;
    all.reserve(drawables_.size());
    for (const auto& drawable : drawables_)
        all.push_back(drawable.get());
    return Hub(all, component);
}

void Model::LayoutComponent(DeviceContext& dc, BitGrid& grid, int component,
                            const std::vector<Drawable*>& members, EndLabelIndex& labels) {
    NoteChanged();
    BitGrid packing(grid.Rows(), grid.Columns(), grid.CellSize());
    std::vector<Drawable*> places;
    std::map<Drawable*, CPoint> startedAt;
    for (Drawable* d : members) {
        if (d->IsPlace() && !d->IsMarked() && ComponentOf(d) == component) {
            places.push_back(d);
            startedAt[d] = d->bounds.TopLeft();
        }
    }
    // The links from a place to itself, which move along with it.
    std::unordered_map<const Drawable*, std::vector<Link*>> selfLinks;
    for (Drawable* d : members) {
        Link* link = AsLink(d);
        Drawable* source = link != nullptr ? link->GetSourcePlace() : nullptr;
        if (source != nullptr && link->GetTargetPlace() == source)
            selfLinks[source].push_back(link);
    }
    CRect area;
    area.SetRectEmpty();
    Drawable* hub = nullptr;
    CRect dirty;
    auto moveSelfLinks = [&](Drawable* place, int dx, int dy) {
        const auto links = selfLinks.find(place);
        if ((dx == 0 && dy == 0) || links == selfLinks.end())
            return;
        for (Link* link : links->second)
            link->MoveBy(dx, dy, dirty);
    };
    auto move = [&](Drawable* place, int dx, int dy) {
        if (dx == 0 && dy == 0)
            return;
        place->MoveBy(dx, dy, dirty);
        moveSelfLinks(place, dx, dy);
    };
    auto pack = [&] {
        for (Drawable* place : places) {
            if (place == hub)
                continue;
            move(place, place->bounds.left < 0 ? -place->bounds.left : 0,
                 place->bounds.top < 0 ? -place->bounds.top : 0);
            const CSize offset = packing.PlaceDrawable(*place);
            moveSelfLinks(place, offset.cx, offset.cy);
            area.UnionRect(area, place->bounds);
        }
    };
    pack();
    if (places.size() >= kHubMinimum && (hub = Hub(members, component)) != nullptr) {
        packing.Clear();
        const CPoint middle = area.CenterPoint();
        const CPoint centre = hub->bounds.CenterPoint();
        move(hub, middle.x - centre.x, middle.y - centre.y);
        area = hub->bounds;
        packing.MarkRect(hub->bounds);
        pack();
    }

    // The packed component moves as one block into free room of the model's
    // grid: its top-left corner onto the corner found, so that it covers
    // exactly the free cells. When the grid has no room it goes below the
    // whole drawing.
    CPoint corner;
    if (!grid.FindFreeArea(area.Width(), area.Height(), corner)) {
        CRect drawing;
        GetBounds(drawing);
        corner = CPoint(kCellSize, ClampCoordinate(int64_t{drawing.bottom} + kCellSize));
    }
    const int32_t dx = ClampCoordinate(int64_t{corner.x} - area.left);
    const int32_t dy = ClampCoordinate(int64_t{corner.y} - area.top);
    for (Drawable* d : members) {
        if (d->IsMarked() || ComponentOf(d) != component)
            continue;
        // A tag keeps its place beside the place it is attached to, which
        // was also moved while the component was packed.
        Drawable* on = d->IsTag() && !d->IsFloater() ? AttachedTo(d) : nullptr;
        if (auto start = on != nullptr ? startedAt.find(on) : startedAt.end();
            start != startedAt.end()) {
            const CPoint now = on->bounds.TopLeft();
            d->MoveBy(ClampCoordinate(int64_t{now.x} + dx - start->second.x),
                      ClampCoordinate(int64_t{now.y} + dy - start->second.y), dirty);
            continue;
        }
        if (dx != 0 || dy != 0)
            d->MoveBy(dx, dy, dirty);
    }
    OffsetRectClamped(area, dx, dy);
    grid.MarkRect(area);

    // The links that end in the component take their new ends; those of the
    // component get a loop (to the same place) or a bend (beside another
    // straight link between the same two nodes).
    std::map<std::pair<Drawable*, Drawable*>, std::vector<Link*>> between;
    for (Drawable* d : members) {
        Link* link = AsLink(d);
        if (link == nullptr || link->IsMarked() || ComponentOf(link) != component)
            continue;
        Drawable* a = link->GetSource();
        Drawable* b = link->GetTarget();
        between[std::minmax(a, b)].push_back(link);
    }
    // A link's number, where its loop or bend goes, is its place in the
    // component's list order (the order the links were made in).
    int32_t number = -1;
    std::vector<Link*> settled;
    for (Drawable* d : members) {
        Link* link = AsLink(d);
        ++number;
        if (link == nullptr)
            continue;
        const bool own = !link->IsMarked() && ComponentOf(link) == component;
        Drawable* source = link->GetSourcePlace();
        Drawable* target = link->GetTargetPlace();
        const bool touched = (source != nullptr && ComponentOf(source) == component) ||
                             (target != nullptr && ComponentOf(target) == component);
        if (!own && !touched)
            continue;
        // The name label takes the room its text needs, as a drawn link's.
        link->MeasureLabels(dc);
        link->Reroute(0x3, false);
        if (own) {
            if (source != nullptr && source == target &&
                static_cast<Drawable*>(link->GetSource()) == link->GetTarget()) {
                link->MakeSelfLoop(number);
            } else {
                const auto& twins =
                    between[std::minmax<Drawable*>(link->GetSource(), link->GetTarget())];
                const bool straightTwin =
                    std::any_of(twins.begin(), twins.end(), [link](const Link* other) {
                        return other != link && other->VertexCount() == 2;
                    });
                if (straightTwin)
                    link->AddMidBend(number);
            }
        }
        link->UpdateRepaintRect();
        settled.push_back(link);
    }
    // A straight link that runs through a third place of the component
    // goes round it: the places were packed without regard to the lines
    // between them, so a line from the edge of the packing to the hub, or
    // across it, often crosses a place packed in between. Only the
    // component's own places can be in the way: its rectangle holds no
    // other. Links with a loop or a bend keep them.
    PlaceCells inWay(places);
    for (Link* link : settled)
        if (!link->IsMarked() && ComponentOf(link) == component)
            RouteRoundPlaces(*link, inWay);
    // With every path final, the component stands where it stays: its
    // places and paths enter the neighbourhood of the ends, and the end
    // labels go beside their lines at their ends, clear of what lies there,
    // as those of a drawn link do.
    for (Drawable* d : members)
        if (!d->IsMarked() && ComponentOf(d) == component && !d->IsLink())
            labels.Update(*d);
    for (Link* link : settled)
        labels.Update(*link);
    for (Link* link : settled)
        LayoutEndLabelsAmong(*link, drawables_, &labels);
    // Tags point at their places again; floaters sit on their rerouted links.
    for (Drawable* d : members) {
        auto* tag = d->IsTag() ? dynamic_cast<Tag*>(d) : nullptr;
        if (tag == nullptr || tag->IsMarked() || ComponentOf(tag) != component)
            continue;
        if (auto* floater = dynamic_cast<Floater*>(tag)) {
            floater->Reanchor();
            floater->RememberSegment();
        } else {
            tag->ComputeAnchor();
        }
        tag->UpdateRepaintRect();
    }
}

namespace {

// The class diagrams below the places of a model, in the order the layout
// goes down into them.
std::vector<Model*> Submodels(const Model& model) {
    std::vector<Model*> submodels;
    for (const auto& drawable : model.Drawables()) {
        auto* place = drawable->IsPlace() ? dynamic_cast<Place*>(drawable.get()) : nullptr;
        Master* master = place != nullptr ? place->master : nullptr;
        auto* submodel = master != nullptr ? dynamic_cast<Model*>(master->submodel) : nullptr;
        if (submodel != nullptr && submodel->kind == MkClass)
            submodels.push_back(submodel);
    }
    return submodels;
}

// The places a layout will size, each with its compartments measured
// beforehand, all at once: on several threads where there are many.
class TextsAhead {
  public:
    void Plan(Model* top, bool recurse) {
        std::unordered_set<const Model*> visited;
        std::vector<Model*> pending{top};
        // Depth first, each model before the models below it, as laid out.
        while (!pending.empty()) {
            Model* model = pending.back();
            pending.pop_back();
            if (model == nullptr || model->IsMarked() || !visited.insert(model).second)
                continue;
            for (const auto& drawable : model->Drawables()) {
                Drawable* d = drawable.get();
                auto* place = d->IsPlace() && !d->IsMarked() ? dynamic_cast<Place*>(d) : nullptr;
                if (place != nullptr && position_.emplace(place, places_.size()).second)
                    places_.push_back(place);
            }
            if (recurse) {
                const std::vector<Model*> below = Submodels(*model);
                pending.insert(pending.end(), below.rbegin(), below.rend());
            }
        }
    }

    void Measure(DeviceContext& dc) {
        if (places_.empty())
            return;
        measured_ = MeasurePlacesAhead(dc, places_);
    }

    // What the place's compartments measured, or null when it is to measure them itself.
    const MeasuredCompartments* Find(const Place* place) const {
        const auto at = position_.find(place);
        if (at == position_.end() || at->second >= measured_.size() || !measured_[at->second])
            return nullptr;
        return &*measured_[at->second];
    }

  private:
    std::vector<Place*> places_;
    std::unordered_map<const Place*, size_t> position_;
    std::vector<std::optional<MeasuredCompartments>> measured_;
};

void LayoutTree(ModelDocument* document, DeviceContext& dc, Model* model, bool resize, bool recurse,
                const TextsAhead& ahead) {
    if (model == nullptr || model->IsMarked())
        return;
    model->NoteChanged();
    const int components = model->NumberComponents();

    int64_t totalArea = 0;
    int32_t widest = 0;
    int32_t tallest = 0;
    if (resize) {
        // The unmarked places take their natural sizes first, their links
        // following once for all of them.
        std::vector<std::pair<Drawable*, CRect>> sizes;
        for (const auto& drawable : model->Drawables()) {
            Drawable* d = drawable.get();
            auto* place = d->IsPlace() && !d->IsMarked() ? dynamic_cast<Place*>(d) : nullptr;
            if (place == nullptr)
                continue;
            CRect natural;
            place->ComputeAutoSize(&dc, natural, ahead.Find(place));
            sizes.emplace_back(d, natural);
        }
        // The end labels are laid out once the components stand where they
        // stay; here the places still lie on top of one another.
        CRect repaint;
        model->SetDrawablesBounds(sizes, repaint, false);
    }
    for (const auto& drawable : model->Drawables()) {
        Drawable* d = drawable.get();
        if (d->IsPlace() || d->IsTag()) {
            const int64_t w = std::max(0, d->bounds.Width());
            const int64_t h = std::max(0, d->bounds.Height());
            totalArea += w * h;
            widest = std::max<int32_t>(widest, int32_t(w));
            tallest = std::max<int32_t>(tallest, int32_t(h));
        }
    }
    const int32_t side = ClampCoordinate(int64_t(std::sqrt(4.0 * double(totalArea))));
    const int32_t width =
        std::max({ClampCoordinate(2 * int64_t{widest}), side, model->pageMatrix.Width()});
    const int32_t height =
        std::max({ClampCoordinate(2 * int64_t{tallest}), side, model->pageMatrix.Height()});
    model->SetPageMatrix(CRect(0, 0, width, height));

    BitGrid grid((height + kCellSize - 1) / kCellSize, (width + kCellSize - 1) / kCellSize,
                 kCellSize);
    for (const auto& drawable : model->Drawables()) {
        if (drawable->IsMarked())
            grid.MarkDrawable(*drawable);
    }
    // What stays where it is (the marked drawables) is where the end labels
    // look from the start; each component enters once it is placed.
    EndLabelIndex labels(model->Drawables(), EndLabelIndex::StartEmpty());
    for (const auto& drawable : model->Drawables())
        if (drawable->IsMarked())
            labels.Update(*drawable);
    const auto members = ComponentMembers(model->Drawables(), components);
    for (int component = 1; component <= components; ++component)
        model->LayoutComponent(dc, grid, component, members[static_cast<size_t>(component)],
                               labels);

    model->BestPageMatrix(document != nullptr ? document->PageWidth() : 0,
                          document != nullptr ? document->PageHeight() : 0);
    // Laid out once per run, however often the model is reached.
    model->Mark(1, 1, 0);
    if (recurse) {
        for (Model* submodel : Submodels(*model))
            LayoutTree(document, dc, submodel, resize, recurse, ahead);
    }
    CRect drawing;
    model->GetBounds(drawing);
    CRect page = model->pageMatrix;
    page.UnionRect(page, drawing);
    page.left = 0;
    page.top = 0;
    model->pageMatrix = page;
    model->SetZoom(model->zoom);
    ViewOf(document).InvalidateView(document);
    if (document != nullptr)
        document->SetModifiedFlag(true);
}

} // namespace

void LayoutModel(ModelDocument* document, Model* model, bool resize, bool recurse) {
    // One device context for the whole tree: a run lays out a submodel for
    // every package it reads, and an offscreen context made for each would
    // cost more than many a small diagram's layout.
    BorrowedDC borrowed(document);
    TextsAhead ahead;
    if (resize) {
        ahead.Plan(model, recurse);
        ahead.Measure(borrowed.dc());
    }
    LayoutTree(document, borrowed.dc(), model, resize, recurse, ahead);
}

} // namespace qm
