// Right-angled link routing while the user creates a link point by point:
// the horizontal and vertical legs from a node (or a single point) to a
// point, the legs appended to a path for each click, and the legs that close
// the path at the target node's border. All three work on a plain array of
// points with room for kOrthogonalPathRoom points.
#pragma once

#include "platform/Geometry.h"

#include <vector>

namespace qm {

// The room of a path, and the most vertices a link takes from it.
constexpr int kOrthogonalPathRoom = 64;

// Routes from the rectangle r (a node, or the single point (p, p)) towards t,
// leaving r from s (a point in r). Writes out[0] (where the path leaves r),
// out[1] and, for a route with a corner, out[2] = t; returns 2 or 3. A
// straight route drops t's aligned coordinate: it ends at (s.x, t.y) or
// (t.x, s.y). preferHorizontal starts a single point's route into a corner
// region horizontally (the leg arriving at it was vertical).
int RouteOrthogonal(const CRect& r, CPoint s, CPoint t, CPoint out[3], bool preferHorizontal);

// Routes from path[i] to t, writing from index i on; returns i plus the
// points written. The path is not extended (count is returned) when it holds
// 63 points or more, or when i is not one of its points.
int ExtendOrthogonalPath(int i, CPoint t, CPoint* path, int count);

// Closes the path at the target rectangle r, routing from s (a point inside
// r) out to path[i]: a straight approach replaces the last point with the
// border point, one with a corner replaces it with the corner and appends
// the border point. Returns the new count; count unchanged when the path is
// full (64 points), empty, or i is not one of its points.
int EndOrthogonalPathAtRect(const CRect& r, int i, CPoint s, CPoint* path, int count);

// The rectangles of the places a right-angled route keeps out of, kept in
// the order of their left edges so that those near a segment are found
// without going through all of them.
class RouteObstacles {
  public:
    explicit RouteObstacles(std::vector<CRect> rects);
    // True when the segment a-b meets one of the rectangles grown by the
    // route's clearance; a rectangle that meets source or target (the two
    // themselves, a package around one of them, a note on one) is passed over.
    bool Blocks(CPoint a, CPoint b, const CRect& source, const CRect& target) const;
    // The rectangles grown by the route's clearance that reach into box
    // (edges included), but for those that meet source or target: all that
    // a segment within box can meet, as Blocks counts them.
    void GrownWithin(const CRect& box, const CRect& source, const CRect& target,
                     std::vector<CRect>& out) const;
    // The rectangles that meet box, left edge first.
    std::vector<CRect> Near(const CRect& box) const;

  private:
    std::vector<CRect> rects_;
    int32_t widest_ = 0;
};

// A path of horizontal and vertical segments from the border of source to
// the border of target (first point on source, last on target) that meets
// none of the obstacles and runs through neither rectangle: straight, with
// one corner, or with two (around the obstacles when it must). Of the clear
// paths the shortest is taken, a corner counting as a little length. False
// when no path tried is clear or source and target meet.
bool RouteAroundObstacles(const CRect& source, const CRect& target, const RouteObstacles& obstacles,
                          std::vector<CPoint>& path);

} // namespace qm
