// Right-angled routing. A route is classified into one of twelve cases by
// where the target lies around the source rectangle: within its horizontal
// span (a vertical first leg), within its vertical span (a horizontal first
// leg), or in one of the four corner regions, where the first leg leaves
// through the edge that the source point is nearer to. Each case is either
// straight (two points) or has one corner (three points). These routes
// never look at other nodes: they are the editor's first draft, which the
// user shapes further by dragging vertices. The route around obstacles at
// the end is the one Step Links takes when the plain stepped path would run
// through a place.
#include "drawables/OrthogonalRouting.h"

#include "drawables/Drawable.h"
#include "drawables/ShapeGeometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace qm {

namespace {

// Two coordinates closer than this count as aligned.
constexpr int64_t kAligned = 4;

int64_t Diff(int32_t a, int32_t b) {
    return int64_t(a) - int64_t(b);
}

bool Aligned(int32_t a, int32_t b) {
    return std::llabs(Diff(a, b)) < kAligned;
}

int Classify(const CRect& r, CPoint s, CPoint t, bool preferHorizontal) {
    if (r.left <= t.x && t.x <= r.right) {
        if (t.y < r.top)
            return Aligned(t.x, s.x) ? 0 : s.x <= t.x ? 6 : 4;
        return Aligned(t.x, s.x) ? 1 : s.x <= t.x ? 10 : 8;
    }
    if (r.top <= t.y && t.y <= r.bottom) {
        if (t.x < r.left)
            return Aligned(t.y, s.y) ? 2 : s.y <= t.y ? 9 : 5;
        return Aligned(t.y, s.y) ? 3 : s.y <= t.y ? 11 : 7;
    }
    const bool single = preferHorizontal && r.IsRectEmpty();
    if (t.x < r.left && t.y < r.top) {
        const int base = Diff(s.x, r.left) < Diff(s.y, r.top) || single ? 5 : 4;
        if (base == 5 && Diff(s.x, t.x) < kAligned)
            return 2;
        if (Diff(s.y, t.y) < kAligned)
            return 0;
        return base;
    }
    if (t.x < r.left)
        return Diff(s.x, r.left) < Diff(r.bottom, s.y) || single ? 9 : 8;
    if (t.y < r.top)
        return Diff(r.right, s.x) < Diff(s.y, r.top) || single ? 7 : 6;
    return Diff(r.right, s.x) < Diff(r.bottom, s.y) || single ? 11 : 10;
}

} // namespace

int RouteOrthogonal(const CRect& r, CPoint s, CPoint t, CPoint out[3], bool preferHorizontal) {
    const int route = Classify(r, s, t, preferHorizontal);
    const bool verticalFirst =
        route == 0 || route == 1 || route == 4 || route == 6 || route == 8 || route == 10;
    if (verticalFirst) {
        out[0] = CPoint(s.x, t.y < r.top ? r.top : r.bottom);
        out[1] = CPoint(s.x, t.y);
    } else {
        out[0] = CPoint(t.x < r.left ? r.left : r.right, s.y);
        out[1] = CPoint(t.x, s.y);
    }
    if (route <= 3)
        return 2;
    out[2] = t;
    return 3;
}

int ExtendOrthogonalPath(int i, CPoint t, CPoint* path, int count) {
    if (count + 1 >= kOrthogonalPathRoom || i < 0 || i >= count)
        return count;
    const CPoint s = path[i];
    const CRect single(s.x, s.y, s.x, s.y);
    const bool arrivingVertical = i >= 1 && path[i].x == path[i - 1].x;
    return i + RouteOrthogonal(single, s, t, path + i, arrivingVertical);
}

int EndOrthogonalPathAtRect(const CRect& r, int i, CPoint s, CPoint* path, int count) {
    if (count + 1 >= kOrthogonalPathRoom + 1 || count < 1 || i < 0 || i >= count)
        return count;
    CPoint routed[3];
    const int k = RouteOrthogonal(r, s, path[i], routed, true);
    int j = count - 1;
    if (k == 3) {
        path[j] = routed[1];
        j = count;
    }
    path[j] = routed[0];
    return j + 1;
}

namespace {

// How far a route keeps from a place it passes, and how far its turns
// stand out from the places it goes round.
constexpr int32_t kRouteClearance = 8;
constexpr int32_t kRouteStandOff = 20;
// How far around the two rectangles the places lie that a route with two
// corners goes round.
constexpr int32_t kRouteNear = 400;
// What a corner costs, as length: of two routes nearly as long, the one
// with fewer corners.
constexpr int64_t kCornerCost = 40;

// At most five positions, kept in place: a route is looked for for every
// link laid out, so its few small lists take no memory of their own.
struct Positions {
    int32_t at[5] = {};
    size_t count = 0;
    const int32_t* begin() const { return at; }
    const int32_t* end() const { return at + count; }
};

// Where along a side a route may leave or arrive: the middle first, then
// the quarters and the eighths.
Positions SidePositions(int32_t lo, int32_t hi) {
    const int64_t span = int64_t(hi) - lo;
    Positions out;
    for (int64_t at : {span / 2, span / 4, span - span / 4, span / 8, span - span / 8}) {
        const int32_t p = ClampCoordinate(int64_t(lo) + at);
        if (std::find(out.begin(), out.end(), p) == out.end())
            out.at[out.count++] = p;
    }
    return out;
}

bool Inside(int32_t v, int32_t lo, int32_t hi) {
    return lo <= v && v <= hi;
}

// The coordinates (x when across is false, y when true) where the middle
// leg of a route with two corners may run: half way between the two
// rectangles, and beside each of them and of every obstacle near them.
std::vector<int32_t> MiddleLegs(const CRect& s, const CRect& t, const std::vector<CRect>& near,
                                bool across) {
    auto lo = [&](const CRect& r) { return across ? r.top : r.left; };
    auto hi = [&](const CRect& r) { return across ? r.bottom : r.right; };
    std::vector<int32_t> out;
    auto add = [&](int64_t v) { out.push_back(ClampCoordinate(v)); };
    if (hi(s) < lo(t))
        add((int64_t(hi(s)) + lo(t)) / 2);
    else if (hi(t) < lo(s))
        add((int64_t(hi(t)) + lo(s)) / 2);
    for (const CRect* r : {&s, &t}) {
        add(int64_t(lo(*r)) - kRouteStandOff);
        add(int64_t(hi(*r)) + kRouteStandOff);
    }
    for (const CRect& r : near) {
        add(int64_t(lo(r)) - kRouteClearance - kRouteStandOff);
        add(int64_t(hi(r)) + kRouteClearance + kRouteStandOff);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// A route tried: its points (two to four) and what it costs.
struct Candidate {
    CPoint points[4];
    uint32_t count = 0;
    int64_t cost = 0;
};

int64_t PathCost(const CPoint* path, size_t count) {
    int64_t cost = int64_t(count - 2) * kCornerCost;
    for (size_t i = 0; i + 1 < count; ++i)
        cost += std::llabs(int64_t(path[i].x) - path[i + 1].x) +
                std::llabs(int64_t(path[i].y) - path[i + 1].y);
    return cost;
}

// SegmentMeetsRect, answered in integers for the horizontal and vertical
// segments a route is made of: such a segment meets a rectangle that is not
// empty exactly when their boxes meet, edges included.
bool Meets(CPoint a, CPoint b, const CRect& r) {
    if (r.IsRectEmpty() || std::max(a.x, b.x) < r.left || std::min(a.x, b.x) > r.right ||
        std::max(a.y, b.y) < r.top || std::min(a.y, b.y) > r.bottom)
        return false;
    return a.x == b.x || a.y == b.y || SegmentMeetsRect(a, b, r);
}

// True when the segment a-b meets one of the rectangles.
bool MeetsAny(CPoint a, CPoint b, const std::vector<CRect>& rects) {
    for (const CRect& r : rects)
        if (Meets(a, b, r))
            return true;
    return false;
}

// True when the path meets none of the grown obstacles `grown` (those a
// route between s and t can meet: RouteObstacles::GrownWithin) and, but
// for its first point on s and its last on t, keeps out of both rectangles.
bool ClearPath(const CPoint* path, size_t count, const CRect& s, const CRect& t,
               const std::vector<CRect>& grown) {
    CRect innerS = s, innerT = t;
    innerS.DeflateRect(1, 1);
    innerT.DeflateRect(1, 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        const CPoint a = path[i], b = path[i + 1];
        if (MeetsAny(a, b, grown))
            return false;
        if (Meets(a, b, innerS) || Meets(a, b, innerT))
            return false;
        if (i > 0 && Meets(a, b, s))
            return false;
        if (i + 2 < count && Meets(a, b, t))
            return false;
    }
    return true;
}

} // namespace

RouteObstacles::RouteObstacles(std::vector<CRect> rects) : rects_(std::move(rects)) {
    std::stable_sort(rects_.begin(), rects_.end(),
                     [](const CRect& a, const CRect& b) { return a.left < b.left; });
    for (const CRect& r : rects_)
        widest_ = std::max(widest_, r.Width());
}

namespace {

template <class Visit>
void ForEachFrom(const std::vector<CRect>& rects, int32_t widest, int64_t left, int64_t right,
                 Visit visit) {
    // Only a rectangle whose left edge lies within the widest width left of
    // the range can reach into it.
    auto first = std::lower_bound(rects.begin(), rects.end(), left - widest,
                                  [](const CRect& r, int64_t v) { return r.left < v; });
    for (auto it = first; it != rects.end() && it->left <= right; ++it)
        if (!visit(*it))
            return;
}

} // namespace

std::vector<CRect> RouteObstacles::Near(const CRect& box) const {
    std::vector<CRect> out;
    CRect common;
    ForEachFrom(rects_, widest_, box.left, box.right, [&](const CRect& r) {
        if (common.IntersectRect(r, box))
            out.push_back(r);
        return true;
    });
    return out;
}

void RouteObstacles::GrownWithin(const CRect& box, const CRect& source, const CRect& target,
                                 std::vector<CRect>& out) const {
    out.clear();
    CRect common;
    ForEachFrom(rects_, widest_, int64_t{box.left} - kRouteClearance,
                int64_t{box.right} + kRouteClearance, [&](const CRect& r) {
                    if (common.IntersectRect(r, source) || common.IntersectRect(r, target))
                        return true;
                    CRect grown = r;
                    grown.InflateRect(kRouteClearance, kRouteClearance);
                    if (grown.right < box.left || grown.left > box.right ||
                        grown.bottom < box.top || grown.top > box.bottom)
                        return true;
                    out.push_back(grown);
                    return true;
                });
}

bool RouteObstacles::Blocks(CPoint a, CPoint b, const CRect& source, const CRect& target) const {
    const int64_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    bool blocked = false;
    CRect common;
    ForEachFrom(rects_, widest_, left - kRouteClearance, right + kRouteClearance,
                [&](const CRect& r) {
                    if (common.IntersectRect(r, source) || common.IntersectRect(r, target))
                        return true;
                    CRect grown = r;
                    grown.InflateRect(kRouteClearance, kRouteClearance);
                    blocked = SegmentMeetsRect(a, b, grown);
                    return !blocked;
                });
    return blocked;
}

bool RouteAroundObstacles(const CRect& s, const CRect& t, const RouteObstacles& obstacles,
                          std::vector<CPoint>& path) {
    CRect common;
    if (s.IsRectEmpty() || t.IsRectEmpty() || common.IntersectRect(s, t))
        return false;
    // The routes are tried in turn, each made on the stack: a route no
    // cheaper than the best clear one so far is passed over before it is
    // checked against the obstacles, so the first of the cheapest is kept.
    // The obstacles are looked up once: every route below keeps within
    // the box of the two rectangles and of the middle legs, so those that
    // reach into the box are all it can meet.
    CRect area;
    area.UnionRect(s, t);
    area.InflateRect(kRouteNear, kRouteNear);
    const std::vector<CRect> near = obstacles.Near(area);
    const std::vector<int32_t> legsX = MiddleLegs(s, t, near, false);
    const std::vector<int32_t> legsY = MiddleLegs(s, t, near, true);
    CRect box;
    box.left = std::min({s.left, t.left, legsX.front()});
    box.right = std::max({s.right, t.right, legsX.back()});
    box.top = std::min({s.top, t.top, legsY.front()});
    box.bottom = std::max({s.bottom, t.bottom, legsY.back()});
    std::vector<CRect> grown;
    obstacles.GrownWithin(box, s, t, grown);
    // The routes below are listed in a fixed order, and of the clear ones
    // the cheapest is taken, the first listed of those that cost the same.
    // Each route carries its place in that order; a route is checked
    // against the obstacles only when it would beat the best clear one so
    // far.
    Candidate best;
    bool found = false;
    uint64_t bestOrder = 0;
    auto consider = [&](std::initializer_list<CPoint> points, uint64_t order) {
        Candidate c;
        for (const CPoint& p : points) {
            if (c.count > 0 && c.points[c.count - 1] == p)
                return;
            c.points[c.count++] = p;
        }
        c.cost = PathCost(c.points, c.count);
        if (found && (c.cost > best.cost || (c.cost == best.cost && order > bestOrder)))
            return;
        if (!ClearPath(c.points, c.count, s, t, grown))
            return;
        best = c;
        bestOrder = order;
        found = true;
    };
    // A route's place in the order: its group (each way of routing, each
    // middle leg of two corners) and its place in the group.
    constexpr int kGroupShift = 16;
    auto orderOf = [](uint64_t group, uint64_t within) { return group << kGroupShift | within; };
    // The side of r a leg at v (an x when across, else a y) leaves it by.
    auto sideX = [](const CRect& r, int32_t x) { return x < r.left ? r.left : r.right; };
    auto sideY = [](const CRect& r, int32_t y) { return y < r.top ? r.top : r.bottom; };
    const Positions sys = SidePositions(s.top, s.bottom);
    const Positions sxs = SidePositions(s.left, s.right);
    const Positions tys = SidePositions(t.top, t.bottom);
    const Positions txs = SidePositions(t.left, t.right);
    uint64_t within = 0;
    // Straight, across or down where the two rectangles face each other.
    const int32_t overlapTop = std::max(s.top, t.top), overlapBottom = std::min(s.bottom, t.bottom);
    if (overlapTop < overlapBottom)
        for (int32_t y : SidePositions(overlapTop, overlapBottom))
            consider({CPoint(sideX(s, t.left), y), CPoint(sideX(t, s.left), y)},
                     orderOf(0, within++));
    const int32_t overlapLeft = std::max(s.left, t.left), overlapRight = std::min(s.right, t.right);
    if (overlapLeft < overlapRight)
        for (int32_t x : SidePositions(overlapLeft, overlapRight))
            consider({CPoint(x, sideY(s, t.top)), CPoint(x, sideY(t, s.top))},
                     orderOf(0, within++));
    // One corner: across then down, or down then across.
    for (int32_t y : sys)
        for (int32_t x : txs)
            if (!Inside(x, s.left, s.right) && !Inside(y, t.top, t.bottom))
                consider({CPoint(sideX(s, x), y), CPoint(x, y), CPoint(x, sideY(t, y))},
                         orderOf(0, within++));
    for (int32_t x : sxs)
        for (int32_t y : tys)
            if (!Inside(y, s.top, s.bottom) && !Inside(x, t.left, t.right))
                consider({CPoint(x, sideY(s, y)), CPoint(x, y), CPoint(sideX(t, x), y)},
                         orderOf(0, within++));
    // Two corners: across, down, across (the middle leg between the two or
    // round them), and down, across, down, a group for each middle leg.
    // Every route of a group costs at least its legs to and from the middle
    // leg, its two corners and the least step between a side position of s
    // and one of t. The groups are tried cheapest bound first, so that once
    // a clear route is found, the groups that cannot beat it are passed over
    // whole, as each of their routes would be.
    auto leastStep = [](const Positions& a, const Positions& b) {
        int64_t least = INT64_MAX;
        for (int32_t u : a)
            for (int32_t v : b)
                least = std::min<int64_t>(least, std::llabs(int64_t(u) - v));
        return least;
    };
    struct Group {
        int64_t bound;
        uint64_t group;
        int32_t m;
        bool across; // across, down, across
    };
    std::vector<Group> groups;
    groups.reserve(legsX.size() + legsY.size());
    const int64_t stepY = leastStep(sys, tys);
    for (int32_t m : legsX)
        if (!Inside(m, s.left, s.right) && !Inside(m, t.left, t.right))
            groups.push_back({std::llabs(int64_t(sideX(s, m)) - m) +
                                  std::llabs(int64_t(sideX(t, m)) - m) + stepY + 2 * kCornerCost,
                              groups.size() + 1, m, true});
    const int64_t stepX = leastStep(sxs, txs);
    for (int32_t m : legsY)
        if (!Inside(m, s.top, s.bottom) && !Inside(m, t.top, t.bottom))
            groups.push_back({std::llabs(int64_t(sideY(s, m)) - m) +
                                  std::llabs(int64_t(sideY(t, m)) - m) + stepX + 2 * kCornerCost,
                              groups.size() + 1, m, false});
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.bound != b.bound ? a.bound < b.bound : a.group < b.group;
    });
    for (const Group& g : groups) {
        if (found && g.bound > best.cost)
            break; // and so do all after it
        if (found && g.bound == best.cost && orderOf(g.group, 0) > bestOrder)
            continue;
        within = 0;
        const int32_t m = g.m;
        if (g.across) {
            for (int32_t ys : sys)
                for (int32_t yt : tys)
                    consider({CPoint(sideX(s, m), ys), CPoint(m, ys), CPoint(m, yt),
                              CPoint(sideX(t, m), yt)},
                             orderOf(g.group, within++));
        } else {
            for (int32_t xs : sxs)
                for (int32_t xt : txs)
                    consider({CPoint(xs, sideY(s, m)), CPoint(xs, m), CPoint(xt, m),
                              CPoint(xt, sideY(t, m))},
                             orderOf(g.group, within++));
        }
    }
    if (found)
        path.assign(best.points, best.points + best.count);
    return found;
}

} // namespace qm
