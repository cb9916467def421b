// The neighbourhood of link ends: the grid of pieces that end labels keep
// clear of, and the layout of a link's end labels through it.
#include "drawables/EndLabelIndex.h"

#include "drawables/DrawableKinds.h"
#include "drawables/DrawableModel.h"
#include "drawables/Link.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/SymbolDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef QM_CHECK_INDEXES
#include <cstdio>
#include <cstdlib>
#include <tuple>
#endif

namespace qm {

namespace {

constexpr int64_t kCell = 128;
// A piece that would be filed in more cells than this is kept aside.
constexpr int64_t kMostCells = 4096;
// How far from its end point an end label may stand (the distance from the
// point to the nearest point of the label), and a margin for the clearance
// the label keeps.
constexpr int64_t kReach = 30 + 4;

int64_t CellOf(int64_t v) {
    return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell);
}

uint64_t Key(int64_t column, int64_t row) {
    return (uint64_t(uint32_t(int32_t(column))) << 32) | uint32_t(int32_t(row));
}

// A place or junction as an end label keeps off it: with the shadow that
// falls right of and below a place.
CRect NodeArea(const Drawable& node) {
    CRect kept = node.bounds;
    kept.right = ClampCoordinate(int64_t(kept.right) + kShadowOffset);
    kept.bottom = ClampCoordinate(int64_t(kept.bottom) + kShadowOffset);
    return kept;
}

// The cells of a lazy index loaded around a query's own, on each side, so
// that the queries about one link's ends (and its neighbours') are served by
// one walk.
constexpr int64_t kLoadMargin = 2;

// The rectangle holding every piece EndLabelIndex::Enter files for
// drawable; false when it files none.
bool PiecesExtent(const Drawable& drawable, CRect& out) {
    bool any = false;
    auto add = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const CRect r(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
        if (!any) {
            out = r;
            any = true;
            return;
        }
        out.left = std::min(out.left, r.left);
        out.top = std::min(out.top, r.top);
        out.right = std::max(out.right, r.right);
        out.bottom = std::max(out.bottom, r.bottom);
    };
    if (drawable.IsLink()) {
        const auto& link = static_cast<const Link&>(drawable);
        const std::vector<CPoint>& v = link.Vertices();
        if (v.size() >= 2)
            for (const CPoint& p : v)
                add(p.x, p.y, p.x, p.y);
        for (const CRect& r : {link.sourceLabelRect, link.targetLabelRect, link.ShownNameRect()})
            if (!r.IsRectEmpty())
                add(r.left, r.top, r.right, r.bottom);
        return any;
    }
    if (drawable.IsNode() && !drawable.IsGroup() && !drawable.bounds.IsRectEmpty()) {
        const CRect kept = NodeArea(drawable);
        add(kept.left, kept.top, kept.right, kept.bottom);
    }
    return any;
}

#ifdef QM_CHECK_INDEXES
// Whether a and b gathered the same obstacles after what both held at first
// (from), in any order.
bool SameObstacles(const LabelObstacles& from, const LabelObstacles& a, const LabelObstacles& b) {
    auto rectKey = [](const CRect& r) { return std::tuple(r.left, r.top, r.right, r.bottom); };
    auto sameRects = [&](const std::vector<CRect>& x, const std::vector<CRect>& y, size_t skip) {
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> kx, ky;
        for (size_t i = skip; i < x.size(); ++i)
            kx.push_back(rectKey(x[i]));
        for (size_t i = skip; i < y.size(); ++i)
            ky.push_back(rectKey(y[i]));
        std::sort(kx.begin(), kx.end());
        std::sort(ky.begin(), ky.end());
        return kx == ky;
    };
    auto segmentKeys = [](const LabelObstacles& o, size_t skip) {
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> keys;
        for (size_t i = skip; i < o.segments.size(); ++i)
            keys.emplace_back(o.segments[i].first.x, o.segments[i].first.y, o.segments[i].second.x,
                              o.segments[i].second.y);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    return sameRects(a.rects, b.rects, from.rects.size()) &&
           sameRects(a.nodes, b.nodes, from.nodes.size()) &&
           segmentKeys(a, from.segments.size()) == segmentKeys(b, from.segments.size());
}
#endif

} // namespace

EndLabelIndex::EndLabelIndex(const DrawableList& list) : list_(&list) {
    for (const auto& drawable : list)
        Enter(*drawable);
}

void EndLabelIndex::Load(const CRect& area) {
    if (!lazy_)
        return;
    const CellRange want{CellOf(area.left), CellOf(area.top), CellOf(area.right),
                         CellOf(area.bottom)};
    for (const CellRange& r : loaded_)
        if (r.c0 <= want.c0 && r.r0 <= want.r0 && want.c1 <= r.c1 && want.r1 <= r.r1)
            return;
    if (++walks_ > kLazyWalks) {
        LoadAll();
        return;
    }
    const CellRange range{want.c0 - kLoadMargin, want.r0 - kLoadMargin, want.c1 + kLoadMargin,
                          want.r1 + kLoadMargin};
    // The first walk asks each drawable not entered yet for its pieces' cells
    // and enters those too large for the grid; the rest wait, and each walk
    // enters those within its range.
    if (!waitingTaken_) {
        waitingTaken_ = true;
        waiting_.reserve(list_->size());
        for (const auto& drawable : *list_) {
            const Drawable& d = *drawable;
            CRect extent;
            if (of_.count(&d) != 0 || !PiecesExtent(d, extent))
                continue;
            const CellRange cells{CellOf(extent.left), CellOf(extent.top), CellOf(extent.right),
                                  CellOf(extent.bottom)};
            if ((cells.c1 - cells.c0 + 1) * (cells.r1 - cells.r0 + 1) > kMostCells)
                Enter(d);
            else
                waiting_.push_back({cells, &d});
        }
    }
    // A drawable entered since it began to wait (it changed) is left out.
    std::erase_if(waiting_, [&](const Waiting& w) {
        if (of_.count(w.drawable) != 0)
            return true;
        const CellRange& c = w.cells;
        if (c.c0 > range.c1 || range.c0 > c.c1 || c.r0 > range.r1 || range.r0 > c.r1)
            return false;
        Enter(*w.drawable);
        return true;
    });
    loaded_.push_back(range);
}

void EndLabelIndex::LoadAll() {
    lazy_ = false;
    loaded_.clear();
    waiting_.clear();
    waiting_.shrink_to_fit();
    for (const auto& drawable : *list_)
        if (of_.count(drawable.get()) == 0)
            Enter(*drawable);
}

void EndLabelIndex::Update(const Drawable& drawable) {
    Drop(drawable);
    Enter(drawable);
}

void EndLabelIndex::Drop(const Drawable& drawable) {
    auto found = of_.find(&drawable);
    if (found == of_.end())
        return;
    for (uint32_t id : found->second)
        pieces_[id].live = false;
    found->second.clear();
}

void EndLabelIndex::Enter(const Drawable& drawable) {
    if (drawable.IsLink()) {
        const auto& link = static_cast<const Link&>(drawable);
        const std::vector<CPoint>& v = link.Vertices();
        for (size_t i = 0; i + 1 < v.size(); ++i)
            AddSegment(drawable, v[i], v[i + 1]);
        for (const CRect& r : {link.sourceLabelRect, link.targetLabelRect, link.ShownNameRect()})
            if (!r.IsRectEmpty())
                AddRect(drawable, r, Label);
        return;
    }
    // A group or swimlane holds the places it is drawn around: a label
    // inside it is not on it.
    if (drawable.IsNode() && !drawable.IsGroup() && !drawable.bounds.IsRectEmpty())
        AddRect(drawable, NodeArea(drawable), Node);
}

uint32_t EndLabelIndex::AddPiece(const Drawable& owner, Piece piece) {
    const auto id = uint32_t(pieces_.size());
    piece.owner = &owner;
    pieces_.push_back(piece);
    seen_.push_back(0);
    of_[&owner].push_back(id);
    return id;
}

void EndLabelIndex::AddRect(const Drawable& owner, const CRect& rect, PieceKind kind) {
    Piece piece;
    piece.rect = rect;
    piece.kind = kind;
    const uint32_t id = AddPiece(owner, piece);
    File(id, CellOf(rect.left), CellOf(rect.top), CellOf(rect.right), CellOf(rect.bottom));
}

void EndLabelIndex::AddSegment(const Drawable& owner, const CPoint& a, const CPoint& b) {
    Piece piece;
    RectFromCorners(a.x, a.y, b.x, b.y, piece.rect);
    piece.a = a;
    piece.b = b;
    piece.kind = Segment;
    const uint32_t id = AddPiece(owner, piece);
    const int64_t c0 = CellOf(std::min(a.x, b.x)), c1 = CellOf(std::max(a.x, b.x));
    const int64_t r0 = CellOf(std::min(a.y, b.y)), r1 = CellOf(std::max(a.y, b.y));
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostCells || a.y == b.y || a.x == b.x) {
        File(id, c0, r0, c1, r1);
        return;
    }
    // A slanting segment: in each row of cells, only the columns it crosses
    // within the row's band.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    for (int64_t row = r0; row <= r1; ++row) {
        const double y0 = std::max<double>(double(row * kCell), std::min(a.y, b.y));
        const double y1 = std::min<double>(double(row * kCell + kCell), std::max(a.y, b.y));
        const double xa = a.x + (y0 - a.y) * dx / dy, xb = a.x + (y1 - a.y) * dx / dy;
        const int64_t from = std::max(c0, CellOf(int64_t(std::floor(std::min(xa, xb))) - 1));
        const int64_t to = std::min(c1, CellOf(int64_t(std::ceil(std::max(xa, xb))) + 1));
        File(id, from, row, to, row);
    }
}

void EndLabelIndex::File(uint32_t id, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostCells) {
        aside_.push_back(id);
        return;
    }
    for (int64_t row = r0; row <= r1; ++row)
        for (int64_t column = c0; column <= c1; ++column)
            cells_[Key(column, row)].push_back(id);
}

template <class Visit> void EndLabelIndex::ForEachNear(const CRect& area, Visit visit) {
    auto look = [&](uint32_t id) {
        Piece& piece = pieces_[id];
        if (!piece.live || seen_[id] == query_)
            return;
        seen_[id] = query_;
        visit(piece);
    };
    for (int64_t row = CellOf(area.top); row <= CellOf(area.bottom); ++row)
        for (int64_t column = CellOf(area.left); column <= CellOf(area.right); ++column)
            if (auto found = cells_.find(Key(column, row)); found != cells_.end())
                for (uint32_t id : found->second)
                    look(id);
    for (uint32_t id : aside_)
        look(id);
}

void EndLabelIndex::Gather(const Link& link, LabelObstacles& out) {
    const std::vector<CPoint>& v = link.Vertices();
    if (v.size() < 2)
        return;
#ifdef QM_CHECK_INDEXES
    const LabelObstacles before = out;
    GatherNear(link, out);
    if (!wasLazy_)
        return;
    // The test build's check of a lazy index: what it gathered is what an
    // index of the whole list, as it stands now, gathers.
    LabelObstacles whole = before;
    EndLabelIndex(*list_).GatherNear(link, whole);
    if (!SameObstacles(before, out, whole)) {
        std::fprintf(stderr,
                     "lazy end label index: %s gathered other obstacles than a whole index\n",
                     link.Id().Text());
        std::abort();
    }
#else
    GatherNear(link, out);
#endif
}

void EndLabelIndex::GatherNear(const Link& link, LabelObstacles& out) {
    const std::vector<CPoint>& v = link.Vertices();
    const Drawable* ownEnds[2] = {link.GetSource(), link.GetTarget()};
    // One query for both ends: the ends of a short link share their
    // neighbours, which are gathered once.
    ++query_;
    for (int side = 0; side < 2; ++side) {
        const CPoint& end = side == 0 ? v.front() : v.back();
        const CRect& label = side == 0 ? link.sourceLabelRect : link.targetLabelRect;
        const int64_t reach = kReach + std::max(label.Width(), label.Height());
        const CRect area =
            ClampRect(CRect(ClampCoordinate(end.x - reach), ClampCoordinate(end.y - reach),
                            ClampCoordinate(end.x + reach), ClampCoordinate(end.y + reach)));
        Load(area);
        ForEachNear(area, [&](const Piece& piece) {
            if (piece.owner == &link)
                return;
            switch (piece.kind) {
            case Node:
                if (piece.owner != ownEnds[0] && piece.owner != ownEnds[1])
                    out.nodes.push_back(piece.rect);
                return;
            case Label:
                out.rects.push_back(piece.rect);
                return;
            case Segment:
                out.segments.emplace_back(piece.a, piece.b);
                return;
            }
        });
    }
}

void EndLabelIndex::Layout(Link& link) {
    Update(link);
    LabelObstacles others;
    Gather(link, others);
    link.LayoutEndLabels(&others);
    link.UpdateRepaintRect();
    Update(link);
}

void LayoutEndLabelsAmong(Link& link, const DrawableList& modelList, EndLabelIndex* index) {
    const DrawableList* members = link.Parent() != nullptr ? link.Parent()->MemberList() : nullptr;
    const DrawableList& list = members != nullptr ? *members : modelList;
    if (index != nullptr && index->Indexes(list)) {
        index->Layout(link);
        return;
    }
    EndLabelIndex own(list, EndLabelIndex::Lazy{});
    own.Layout(link);
}

namespace {
// The watches standing on this thread, oldest first.
thread_local std::vector<GiveWayWatch*> standingWatches;
} // namespace

GiveWayWatch::GiveWayWatch(std::function<void(const Link&)> before) : before_(std::move(before)) {
    standingWatches.push_back(this);
}

GiveWayWatch::~GiveWayWatch() {
    std::erase(standingWatches, this);
}

void GiveWayWatch::Tell(const Link& link) {
    for (const GiveWayWatch* watch : standingWatches)
        if (watch->before_)
            watch->before_(link);
}

std::vector<Link*> GiveWayTo(const std::vector<Link*>& settled, const DrawableList& list,
                             EndLabelIndex& index, const std::function<void(const Link&)>& before) {
    std::vector<Link*> moved;
    if (settled.empty())
        return moved;
    std::vector<std::pair<CPoint, CPoint>> paths;
    std::vector<CRect> boxes;
    // Everything the settled links lie on is within reach: a label outside
    // it is left at once, which is most labels of a large diagram.
    int64_t reachLeft = INT64_MAX, reachTop = INT64_MAX, reachRight = INT64_MIN,
            reachBottom = INT64_MIN;
    auto widen = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
        reachLeft = std::min(reachLeft, l);
        reachTop = std::min(reachTop, t);
        reachRight = std::max(reachRight, r);
        reachBottom = std::max(reachBottom, b);
    };
    for (const Link* link : settled) {
        const std::vector<CPoint>& v = link->Vertices();
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            paths.emplace_back(v[i], v[i + 1]);
            widen(std::min(v[i].x, v[i + 1].x), std::min(v[i].y, v[i + 1].y),
                  std::max(v[i].x, v[i + 1].x), std::max(v[i].y, v[i + 1].y));
        }
        for (const CRect& r : {link->sourceLabelRect, link->targetLabelRect, link->ShownNameRect()})
            if (!r.IsRectEmpty()) {
                boxes.push_back(r);
                widen(std::min(r.left, r.right), std::min(r.top, r.bottom),
                      std::max(r.left, r.right), std::max(r.top, r.bottom));
            }
    }
    // A margin of one unit on each side keeps the test loose whatever edge
    // rule the exact tests below apply.
    const auto withinReach = [&](const CRect& label) {
        return int64_t(std::min(label.left, label.right)) <= reachRight + 1 &&
               int64_t(std::max(label.left, label.right)) >= reachLeft - 1 &&
               int64_t(std::min(label.top, label.bottom)) <= reachBottom + 1 &&
               int64_t(std::max(label.top, label.bottom)) >= reachTop - 1;
    };
    const auto covered = [&](const CRect& label) {
        if (label.IsRectEmpty() || !withinReach(label))
            return false;
        CRect common;
        return std::any_of(
                   paths.begin(), paths.end(),
                   [&](const auto& s) { return SegmentMeetsRect(s.first, s.second, label); }) ||
               std::any_of(boxes.begin(), boxes.end(),
                           [&](const CRect& r) { return common.IntersectRect(r, label); });
    };
    for (const auto& drawable : list) {
        Link* other = AsLink(drawable.get());
        if (other == nullptr ||
            !(covered(other->sourceLabelRect) || covered(other->targetLabelRect)) ||
            std::find(settled.begin(), settled.end(), other) != settled.end())
            continue;
        GiveWayWatch::Tell(*other);
        if (before)
            before(*other);
        index.Layout(*other);
        moved.push_back(other);
    }
    return moved;
}

std::vector<Link*> SettleEndLabels(Link& link, const DrawableList& modelList,
                                   const std::function<void(const Link&)>& before) {
    const DrawableList* members = link.Parent() != nullptr ? link.Parent()->MemberList() : nullptr;
    const DrawableList& list = members != nullptr ? *members : modelList;
    EndLabelIndex index(list, EndLabelIndex::Lazy{});
    index.Layout(link);
    return GiveWayTo({&link}, list, index, before);
}

} // namespace qm
