// The boxes of a link's end decorations and the repaint rectangle a read
// link covers, against the general computation they are a shortcut of (a
// copy of it is kept here): every direction and length of an end segment,
// ends at the edges of the coordinate range, end points repeated, and label
// rectangles empty, inverted and at the edges.
#include "drawables/Link.h"
#include "tests/drawables/DrawableFixture.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace qm::test {
namespace {

// ---- the general computation: a rectangle centred on a segment ----

int32_t ReferenceTrunc(double value) {
    // Truncates toward zero, mapping NaN to 0 and anything beyond the 32-bit range to its nearer
    // end: -2.7 gives -2 and 3e10 gives INT32_MAX.
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Truncating and clamping in double first means the cast to int32_t only ever sees a value
    // inside the range.
    return int32_t(std::clamp(std::trunc(value), lo, hi));
}

// Saturates a 64-bit sum into 32 bits, so INT32_MAX + 1 stays INT32_MAX instead of wrapping.
int32_t ReferenceClamp32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Moves the rectangle, keeping its size, so that its centre lies on the segment at the rectangle's
// diagonal length from one end: from (x1, y1) toward (x2, y2) when anchor is 0, otherwise from
// (x2, y2) back toward (x1, y1).
void ReferencePlaceRect(int anchor, int32_t x1, int32_t y1, int32_t x2, int32_t y2, CRect& rect) {
    // The differences are taken in double, so end points at opposite ends of the coordinate range
    // cannot overflow.
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    // The floor keeps a zero-length segment from dividing by zero; its dx and dy are 0, so the box
    // is simply centred on the end point.
    const double length = std::max(std::sqrt(dx * dx + dy * dy), 0.0001);
    const double diagonal = std::hypot(double(rect.Width()), double(rect.Height()));
    const double k = diagonal / length;
    // For a 20 by 30 box the diagonal is about 36.06. On (0,0)-(36,0), k is about 1.0016, so ox is
    // 36 and oy is 0. The centre (10,15) is moved to (36,0), which gives the rectangle
    // (26,-15,46,15).
    const int64_t ox = ReferenceTrunc(dx * k), oy = ReferenceTrunc(dy * k);
    // The sum is kept in 64 bits and clamped only at the offset, so an end at the range's edge
    // plus a full diagonal does not wrap.
    const int64_t cx = anchor == 0 ? x1 + ox : x2 - ox;
    const int64_t cy = anchor == 0 ? y1 + oy : y2 - oy;
    const CPoint centre = rect.CenterPoint();
    rect.OffsetRect(ReferenceClamp32(cx - centre.x), ReferenceClamp32(cy - centre.y));
}

// Both boxes start at the same 20 by 30 size. The source box sits on the first segment and the
// target box on the last, so a path needs at least two vertices; with exactly two, both boxes use
// the same segment.
void ReferenceBoxes(const std::vector<CPoint>& v, CRect& sourceBox, CRect& targetBox) {
    const size_t n = v.size();
    sourceBox.SetRect(0, 0, 20, 30);
    targetBox.SetRect(0, 0, 20, 30);
    ReferencePlaceRect(0, v[0].x, v[0].y, v[1].x, v[1].y, sourceBox);
    ReferencePlaceRect(1, v[n - 2].x, v[n - 2].y, v[n - 1].x, v[n - 1].y, targetBox);
}

// Builds the vertices' bounding box and unites it with the label, name and end-box rectangles. It
// is then widened by the repaint margin and passed through ClampRect.
CRect ReferenceCover(const Link& link) {
    const std::vector<CPoint>& v = link.Vertices();
    CRect sourceBox, targetBox;
    ReferenceBoxes(v, sourceBox, targetBox);
    CRect cover(v[0].x, v[0].y, v[0].x, v[0].y);
    for (const CPoint& p : v) {
        cover.left = std::min(cover.left, p.x);
        cover.right = std::max(cover.right, p.x);
        cover.top = std::min(cover.top, p.y);
        cover.bottom = std::max(cover.bottom, p.y);
    }
    // A vertical or horizontal path still gets one unit of width or height. For example, x = 5
    // gives left 5 and right 6; the clamp holds the edge at INT32_MAX.
    if (cover.right == cover.left)
        cover.right = ReferenceClamp32(int64_t(cover.right) + 1);
    if (cover.bottom == cover.top)
        cover.bottom = ReferenceClamp32(int64_t(cover.bottom) + 1);
    const CRect* parts[] = {&link.labelRect, &link.nameRect,        &sourceBox,
                            &targetBox,      &link.sourceLabelRect, &link.targetLabelRect};
    for (const CRect* r : parts) {
        CRect part = *r;
        // Normalizing makes rectangles given with reversed corners count by the area they span.
        part.NormalizeRect();
        cover.UnionRect(cover, part);
    }
    cover.InflateRect(kRepaintMargin, kRepaintMargin);
    return ClampRect(cover);
}

// ---- the cases ----

constexpr int32_t kMax = kMaxCoordinate;

// End points: the origin and its neighbours, every direction at lengths
// about the box's diagonal (36), far points, and the corners and edges of
// the coordinate range.
std::vector<CPoint> EndPoints() {
    std::vector<CPoint> points = {
        {0, 0},           {1, 0},           {0, 1},       {-1, 0},          {0, -1},
        {1, 1},           {-1, -1},         {2, 1},       {1, -2},          {17, -29},
        {35, 0},          {36, 0},          {37, 0},      {0, -36},         {25, 25},
        {-26, 25},        {3, 7},           {-5, 11},     {1000, 1},        {1, -1000},
        {-1000, 999},     {123457, -65432}, {kMax, kMax}, {-kMax, -kMax},   {kMax, -kMax},
        {-kMax, kMax},    {kMax, 0},        {0, -kMax},   {kMax - 1, kMax}, {-kMax, -kMax + 7},
        {kMax, kMax - 36}};
    // Directions all round at lengths of 1 to 10 000 from a point off the
    // origin, the angle stepped so that no two are alike.
    for (int i = 0; i < 48; ++i) {
        // Forty-eight steps of 0.1309 radians make about one full turn.
        const double angle = 0.1309 * i;
        // The lengths cycle through 1, 10, 100, 1000 and 10000. For example, i = 7 gives about
        // (561, -221).
        const double length = std::pow(10.0, (i % 5));
        points.emplace_back(int32_t(500 + std::lround(length * std::cos(angle))),
                            int32_t(-300 + std::lround(length * std::sin(angle))));
    }
    return points;
}

TEST_F(DrawableTest, EndBoxesSitWhereTheGeneralPlacementPutsThemOnEverySegment) {
    const std::vector<CPoint> points = EndPoints();
    // One link is reused, and SetVertices replaces its path each time.
    Link link;
    for (const CPoint& a : points) {
        for (const CPoint& b : points) {
            // The same segment at the source end, at the target end, and
            // each beside a middle vertex.
            const std::vector<std::vector<CPoint>> paths = {
                {a, b}, {a, b, CPoint(7, -9)}, {CPoint(-4, 12), a, b}};
            for (const auto& path : paths) {
                ASSERT_TRUE(link.SetVertices(path));
                CRect source, target, expectedSource, expectedTarget;
                link.EndDecorationBoxes(source, target);
                ReferenceBoxes(path, expectedSource, expectedTarget);
                // The loop stops at the first mismatch. With 79 points, the pairs and three paths
                // each make about 18 700 cases, and further failures would only repeat this one.
                if (source != expectedSource || target != expectedTarget) {
                    ADD_FAILURE() << "from (" << a.x << ", " << a.y << ") to (" << b.x << ", "
                                  << b.y << ") in a path of " << path.size();
                    return;
                }
            }
        }
    }
}

TEST_F(DrawableTest, AReadLinksRepaintRectangleCoversWhatTheGeneralComputationCovers) {
    const std::vector<CPoint> points = EndPoints();
    struct Labels {
        const char* name;
        CRect label, nameRect, sourceLabel, targetLabel;
    };
    const Labels labels[] = {
        {"none", CRect(), CRect(), CRect(), CRect()},
        {"ordinary", CRect(10, 10, 80, 40), CRect(12, 12, 78, 38), CRect(-30, 5, -2, 20),
         CRect(200, 300, 260, 318)},
        {"inverted", CRect(80, 40, 10, 10), CRect(5, 90, -5, 60), CRect(-2, 20, -30, 5),
         CRect(260, 318, 200, 300)},
        {"without area, far off", CRect(5000, 5000, 5000, 9000), CRect(-9000, 7, 9000, 7),
         CRect(3, 3, 3, 3), CRect(-7000, -7000, -7000, 7000)},
        {"at the edges of the range", CRect(-kMax, -kMax, -kMax + 9, -kMax + 9),
         CRect(kMax - 9, kMax - 9, kMax, kMax), CRect(-kMax, 0, kMax, 1), CRect(0, -kMax, 1, kMax)},
    };
    // Each option word must leave the cover unchanged, so the drawing style does not enter the
    // repaint rectangle.
    const int32_t optionWords[] = {0, LoGenCode, LoStepped, LoCurved, LoMessageEnds | LoGenCode};
    Link link;
    for (const Labels& l : labels) {
        SCOPED_TRACE(l.name);
        link.labelRect = l.label;
        link.nameRect = l.nameRect;
        link.sourceLabelRect = l.sourceLabel;
        link.targetLabelRect = l.targetLabel;
        for (int32_t options : optionWords) {
            link.options = options;
            for (size_t i = 0; i < points.size(); ++i) {
                const CPoint& a = points[i];
                // Strides of 7 and 13 modulo the point count pair the points without running the
                // full product.
                const CPoint& b = points[(i * 7 + 3) % points.size()];
                const CPoint& c = points[(i * 13 + 5) % points.size()];
                for (const auto& path : {std::vector<CPoint>{a, b}, std::vector<CPoint>{a, b, c},
                                         std::vector<CPoint>{a, a, b, b}}) {
                    ASSERT_TRUE(link.SetVertices(path));
                    // The cover is recomputed after each change of path, labels or options,
                    // because the reference reads the link's current fields.
                    link.CoverRepaintRect();
                    const CRect expected = ReferenceCover(link);
                    if (link.repaintRect != expected) {
                        ADD_FAILURE()
                            << "options " << options << ", from (" << a.x << ", " << a.y << ") to ("
                            << b.x << ", " << b.y << ") in a path of " << path.size();
                        return;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace qm::test
