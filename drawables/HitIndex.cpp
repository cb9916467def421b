// The hit test's grid index. Extents are widened beyond the widest tolerance
// any hit test uses (the message tool's 8 around a path), so that a drawable
// left out of a cell could not have answered there; the index only narrows
// the walk, and the drawables it names are asked in list order as before.
#include "drawables/HitIndex.h"

#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Place.h"
#include "drawables/ScenarioPlace.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace qm {

namespace {

// Wider than every tolerance of the hit tests.
constexpr int32_t kExtentSlack = 10;
// A drawable covering more cells than this is asked for every point.
constexpr int64_t kMostCellsPerDrawable = 1024;
// The grid never holds more cells than this; cells grow for larger areas.
constexpr int64_t kMostCells = int64_t(1) << 18;
constexpr int kMaxDepth = 1000;

int32_t Clamped(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kMaxCoordinate, kMaxCoordinate));
}

// The rectangles of a drawable gathered as the bounds of their corners, and
// widened by the slack once at the end. Widening and clamping never reorder
// coordinates, so the bounds widened are the bounds of the rectangles each
// widened. A rectangle that widening and clamping would leave empty (wholly
// beyond the coordinate range) is left out when kChecked is set; without it
// every rectangle is taken, which gives the same bounds whenever they lie
// within the coordinate range (as a drawable's always should).
template <bool kChecked> struct Gathered {
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;

    // A rectangle given by its corners in any order.
    void Add(int32_t l, int32_t t, int32_t r, int32_t b) {
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        if (kChecked && (int64_t(l) - kExtentSlack >= kMaxCoordinate ||
                         int64_t(r) + kExtentSlack + 1 <= -kMaxCoordinate ||
                         int64_t(t) - kExtentSlack >= kMaxCoordinate ||
                         int64_t(b) + kExtentSlack + 1 <= -kMaxCoordinate))
            return;
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
    // A rectangle that is empty at the origin is no rectangle set.
    void Add(const CRect& rect) {
        if (rect.left == 0 && rect.top == 0 && rect.IsRectEmpty())
            return;
        Add(rect.left, rect.top, rect.right, rect.bottom);
    }
    bool Any() const { return left <= right; }
    // Nothing gathered lies beyond the coordinate range, so no rectangle
    // would have been left out.
    bool WithinRange() const {
        return !Any() || (left >= -kMaxCoordinate && top >= -kMaxCoordinate &&
                          right <= kMaxCoordinate && bottom <= kMaxCoordinate);
    }
    CRect Widened() const {
        if (!Any())
            return CRect();
        return CRect(Clamped(int64_t(left) - kExtentSlack), Clamped(int64_t(top) - kExtentSlack),
                     Clamped(int64_t(right) + kExtentSlack + 1),
                     Clamped(int64_t(bottom) + kExtentSlack + 1));
    }
};

// points is scratch space, kept from one drawable to the next. The bounds
// are gathered in a local copy, which stays in registers between the calls.
template <bool kChecked>
void Gather(const Drawable& drawable, Gathered<kChecked>& out, int depth,
            std::vector<CPoint>& points) {
    Gathered<kChecked> extent = out;
    extent.Add(drawable.repaintRect);
    extent.Add(drawable.bounds);
    extent.Add(drawable.labelRect);
    drawable.GetVertices(points);
    // The points' bounds, each point widened alike (a point at the origin
    // counts as none, as an unset rectangle does).
    bool any = false;
    CRect span;
    for (const CPoint& p : points) {
        if (p.x == 0 && p.y == 0)
            continue;
        if (!any) {
            span = CRect(p.x, p.y, p.x, p.y);
            any = true;
            continue;
        }
        span.left = std::min(span.left, p.x);
        span.top = std::min(span.top, p.y);
        span.right = std::max(span.right, p.x);
        span.bottom = std::max(span.bottom, p.y);
    }
    if (any)
        extent.Add(span.left, span.top, span.right, span.bottom);
    // A plain link or place, most of a large diagram, is told by the address
    // of its type alone; anything else (or a type met under another address)
    // is asked in full.
    const std::type_info& type = typeid(drawable);
    const bool plainPlace = &type == &typeid(Place);
    const auto* place = plainPlace               ? static_cast<const Place*>(&drawable)
                        : &type == &typeid(Link) ? nullptr
                                                 : dynamic_cast<const Place*>(&drawable);
    if (place != nullptr) {
        extent.Add(place->nameRect);
        extent.Add(place->parameterBox);
        for (const auto& junction : place->Junctions())
            Gather(*junction, extent, depth + 1, points);
        if (!plainPlace && dynamic_cast<const ScenarioPlace*>(place) != nullptr) {
            const CPoint& end = place->lifeLinePoint;
            extent.Add(CRect(end.x, place->bounds.bottom, end.x, end.y));
        }
    }
    if (depth < kMaxDepth) {
        // Members are asked through their group; the list is only read here.
        if (const DrawableList* members = const_cast<Drawable&>(drawable).GetMemberList()) {
            for (const auto& member : *members)
                Gather(*member, extent, depth + 1, points);
        }
    }
    out = extent;
}

} // namespace

CRect HitExtent(const Drawable& drawable, std::vector<CPoint>& points) {
    Gathered<false> extent;
    Gather(drawable, extent, 0, points);
    if (extent.WithinRange())
        return extent.Widened();
    // Something lies beyond the coordinate range: gathered again, leaving
    // out what widening would empty.
    Gathered<true> checked;
    Gather(drawable, checked, 0, points);
    return checked.Widened();
}

CRect HitExtent(const Drawable& drawable) {
    std::vector<CPoint> points;
    return HitExtent(drawable, points);
}

const std::vector<Drawable*>& HitIndex::WalkAt(const DrawableList& list, const CPoint& point) {
    walkedFound_.clear();
    ForEachInListAt(list, point, [this](Drawable* drawable) {
        walkedFound_.push_back(drawable);
        return true;
    });
    walked_ = true;
    walkedPoint_ = point;
    return walkedFound_;
}

void HitIndex::Clear() {
    walked_ = false;
    walkedFound_.clear();
    built_ = false;
    order_.clear();
    extents_.clear();
    large_.clear();
    cellStart_.clear();
    cellEntries_.clear();
    columns_ = rows_ = 0;
}

bool HitIndex::CellRange(const CRect& e, int64_t& c0, int64_t& r0, int64_t& c1, int64_t& r1) const {
    c0 = (int64_t(e.left) - area_.left) / cellSize_;
    r0 = (int64_t(e.top) - area_.top) / cellSize_;
    c1 = std::min(columns_ - 1, (int64_t(e.right) - 1 - area_.left) / cellSize_);
    r1 = std::min(rows_ - 1, (int64_t(e.bottom) - 1 - area_.top) / cellSize_);
    return (c1 - c0 + 1) * (r1 - r0 + 1) <= kMostCellsPerDrawable;
}

void HitIndex::Build(const DrawableList& list, uint64_t changeCount) {
    Clear();
    area_.SetRectEmpty();
    std::vector<CPoint> points;
    order_.reserve(list.size());
    extents_.reserve(list.size());
    for (const auto& drawable : list) {
        order_.push_back(drawable.get());
        const CRect extent = HitExtent(*drawable, points);
        extents_.push_back(extent);
        if (extent.IsRectEmpty())
            continue;
        if (area_.IsRectEmpty())
            area_ = extent;
        else
            area_.UnionRect(area_, extent);
    }
    built_ = true;
    changeCount_ = changeCount;
    if (area_.IsRectEmpty())
        return;
    const int64_t width = int64_t(area_.right) - area_.left;
    const int64_t height = int64_t(area_.bottom) - area_.top;
    cellSize_ = 64;
    while (((width + cellSize_ - 1) / cellSize_) * ((height + cellSize_ - 1) / cellSize_) >
           kMostCells)
        cellSize_ *= 2;
    columns_ = (width + cellSize_ - 1) / cellSize_;
    rows_ = (height + cellSize_ - 1) / cellSize_;
    // Counted first, then each drawable entered behind the ones before it
    // in its cells, so that every cell lists its drawables in list order.
    const auto cells = size_t(columns_ * rows_);
    cellStart_.assign(cells + 1, 0);
    int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    for (uint32_t i = 0; i < uint32_t(order_.size()); ++i) {
        const CRect& e = extents_[i];
        if (e.IsRectEmpty())
            continue;
        if (!CellRange(e, c0, r0, c1, r1)) {
            large_.push_back(i);
            continue;
        }
        for (int64_t r = r0; r <= r1; ++r) {
            for (int64_t c = c0; c <= c1; ++c)
                ++cellStart_[size_t(r * columns_ + c) + 1];
        }
    }
    for (size_t cell = 0; cell < cells; ++cell)
        cellStart_[cell + 1] += cellStart_[cell];
    cellEntries_.resize(cellStart_[cells]);
    std::vector<uint32_t> filled(cellStart_.begin(), cellStart_.end() - 1);
    size_t nextLarge = 0;
    for (uint32_t i = 0; i < uint32_t(order_.size()); ++i) {
        const CRect& e = extents_[i];
        if (e.IsRectEmpty())
            continue;
        if (nextLarge < large_.size() && large_[nextLarge] == i) {
            ++nextLarge;
            continue;
        }
        CellRange(e, c0, r0, c1, r1);
        for (int64_t r = r0; r <= r1; ++r) {
            for (int64_t c = c0; c <= c1; ++c)
                cellEntries_[filled[size_t(r * columns_ + c)]++] = i;
        }
    }
}

void HitIndex::CellAt(const CPoint& point, const uint32_t*& first, const uint32_t*& last) const {
    first = last = nullptr;
    if (cellStart_.empty() || !area_.PtInRect(point))
        return;
    const int64_t c = (int64_t(point.x) - area_.left) / cellSize_;
    const int64_t r = (int64_t(point.y) - area_.top) / cellSize_;
    const auto cell = size_t(r * columns_ + c);
    first = cellEntries_.data() + cellStart_[cell];
    last = cellEntries_.data() + cellStart_[cell + 1];
}

} // namespace qm
