// The neighbourhood of link ends: a grid over what an end label keeps clear
// of in one drawable list (places and junctions with their shadows, the
// paths, names and end labels of links), so that laying out the labels at
// one end asks only what lies near it.
//
// Design: every drawable enters as pieces (a rectangle, or a segment of a
// path) filed in the grid cells they pass through; a long segment is filed
// only in the cells along it. A drawable that changed is entered again: its
// old pieces are dropped from a query by being marked dead, so an update
// costs what the drawable's own pieces cost. A piece that would fill too
// many cells (coordinates at the ends of the range) is kept aside and asked
// at every query. Built once for a run of layouts (an automatic layout, a
// move of many places), the index makes each link's labels cost what lies
// near its ends rather than the whole diagram.
#pragma once

#include "drawables/Drawable.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

class Link;

// What an end label keeps clear of besides its own link's path and end
// nodes: the labels, names and paths of the other links near its end, and
// the other places and junctions there.
struct LabelObstacles {
    std::vector<CRect> rects;
    std::vector<std::pair<CPoint, CPoint>> segments;
    std::vector<CRect> nodes;
};

class EndLabelIndex {
  public:
    // Indexes the drawables of list (not their members).
    explicit EndLabelIndex(const DrawableList& list);
    // An index of list that holds nothing yet: the drawables enter it
    // through Update and Layout as they come to stand where they stay.
    struct StartEmpty {};
    EndLabelIndex(const DrawableList& list, StartEmpty) : list_(&list) {}
    // An index of list that enters the drawables near each query as the
    // query comes (a walk of the list, entering those within reach and those
    // too large for the grid), for the few links of a small change: a place
    // nudged in a diagram of tens of thousands of drawables then costs what
    // lies near its links rather than an index of the whole list. Each query
    // meets what a whole index would give it there, so the layouts are the
    // same. After kLazyWalks walks it enters the rest at once and is an
    // index of the whole list.
    struct Lazy {};
    EndLabelIndex(const DrawableList& list, Lazy) : list_(&list), lazy_(true), wasLazy_(true) {}
    static constexpr int kLazyWalks = 12;

    // Whether list is the list the index was built over.
    bool Indexes(const DrawableList& list) const { return &list == list_; }
    // Enters drawable again as it now is (moved, resized, rerouted).
    void Update(const Drawable& drawable);
    // Lays out both end labels of link clear of what lies near its ends
    // (besides its own path, name and end places), then enters the link
    // again. The link should belong to the indexed list.
    void Layout(Link& link);
    // What lies within reach of the end labels of link, at either end.
    void Gather(const Link& link, LabelObstacles& out);

  private:
    enum PieceKind : uint8_t { Node, Label, Segment };
    struct Piece {
        CRect rect;  // the rectangle, or the segment's box
        CPoint a, b; // the segment's ends
        const Drawable* owner = nullptr;
        PieceKind kind = Node;
        bool live = true;
    };

    // Gather's work (the test build checks it beside a whole index's).
    void GatherNear(const Link& link, LabelObstacles& out);
    void Enter(const Drawable& drawable);
    void Drop(const Drawable& drawable);
    // A lazy index: enters the drawables not entered yet whose pieces may
    // be filed in the cells area meets, or that would be kept aside; after
    // kLazyWalks walks, every drawable not entered yet.
    void Load(const CRect& area);
    void LoadAll();
    // Keeps piece as owner's and answers its number; the callers file it.
    uint32_t AddPiece(const Drawable& owner, Piece piece);
    void AddRect(const Drawable& owner, const CRect& rect, PieceKind kind);
    void AddSegment(const Drawable& owner, const CPoint& a, const CPoint& b);
    // Files piece number id in the cells from (c0, r0) to (c1, r1), or
    // aside when they are too many.
    void File(uint32_t id, int64_t c0, int64_t r0, int64_t c1, int64_t r1);
    // Calls visit(piece) for every live piece whose cells meet area that
    // the current query (query_) has not visited yet.
    template <class Visit> void ForEachNear(const CRect& area, Visit visit);

    const DrawableList* list_ = nullptr;
    std::vector<Piece> pieces_;
    std::unordered_map<const Drawable*, std::vector<uint32_t>> of_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
    std::vector<uint32_t> aside_;
    // The query that last saw each piece, so that a piece filed in several
    // cells is visited once.
    std::vector<uint32_t> seen_;
    uint32_t query_ = 0;
    // A lazy index's cells loaded so far (column and row ranges, each
    // inclusive), and the walks it made.
    struct CellRange {
        int64_t c0, r0, c1, r1;
    };
    bool lazy_ = false;
    bool wasLazy_ = false;
    int walks_ = 0;
    std::vector<CellRange> loaded_;
    // A lazy index's drawables not entered yet, with the cells their pieces
    // would be filed in, as the first walk found them: the later walks look
    // at these rather than ask every drawable of the list for its pieces
    // again. A drawable that changes enters as it changes (Update, Layout),
    // so the cells of one not entered are those it stood in at the first walk.
    struct Waiting {
        CellRange cells;
        const Drawable* drawable;
    };
    bool waitingTaken_ = false;
    std::vector<Waiting> waiting_;
};

// Lays out the end labels of link clear of what lies near its ends in the
// list that holds it (its group's members, else modelList), through index
// when that indexes the list, else through an index built for the one link;
// updates its repaint rectangle.
void LayoutEndLabelsAmong(Link& link, const DrawableList& modelList,
                          EndLabelIndex* index = nullptr);

// While one stands, it is told of each link GiveWayTo is about to lay out
// again, ahead of the change: labels give way to links that came or moved
// wherever those now lie, so what a change reaches this way is known only as
// it happens. Whoever keeps the geometry a change started from (the undo
// journal keeps only what the changed drawables can reach) takes the link's
// from it. Watches stand on one thread; each standing is told, whatever
// order they end in.
class GiveWayWatch {
  public:
    explicit GiveWayWatch(std::function<void(const Link&)> before);
    ~GiveWayWatch();
    GiveWayWatch(const GiveWayWatch&) = delete;
    GiveWayWatch& operator=(const GiveWayWatch&) = delete;
    // Tells every watch standing on this thread that link is about to change.
    static void Tell(const Link& link);

  private:
    std::function<void(const Link&)> before_;
};

// Lays out again, through index, the end labels of the links of list
// (other than those settled) that the settled links now lie on (their paths,
// names or end labels), so that labels drawn before give way to links that
// came or moved; before(other) is called ahead of each change. The links
// changed, in list order.
std::vector<Link*> GiveWayTo(const std::vector<Link*>& settled, const DrawableList& list,
                             EndLabelIndex& index,
                             const std::function<void(const Link&)>& before = nullptr);

// Lays out the end labels of a link just made (or moved) as
// LayoutEndLabelsAmong does, then those of the other links whose end labels
// it now lies on (its path, name or end labels), so that the labels drawn
// before give way to it. before(other) is called ahead of each other link's
// change; the links changed, in list order.
std::vector<Link*> SettleEndLabels(Link& link, const DrawableList& modelList,
                                   const std::function<void(const Link&)>& before = nullptr);

} // namespace qm
