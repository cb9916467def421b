// The spatial index of a model's hit test: a grid of cells over the model's
// top-level drawables, each cell listing, in list order, the drawables whose
// hit extents (every point at which a drawable can answer a hit test) meet
// it. The model rebuilds it when its change count or its list's length
// differs from the one it was built at.
#pragma once

#include "drawables/Drawable.h"
#include "platform/Geometry.h"

#include <cstdint>
#include <vector>

namespace qm {

// A rectangle holding every point at which the drawable (with its members,
// junctions, name and parameter boxes and path) can answer a hit test of any
// tool: the repaint rectangle, the bounds and the path widened by the widest
// tolerance of the tests.
CRect HitExtent(const Drawable& drawable);
// The same, with points as scratch space kept from one call to the next.
CRect HitExtent(const Drawable& drawable, std::vector<CPoint>& points);

class HitIndex {
  public:
    // True when the index was built from a list of this length at this count.
    bool IsCurrent(size_t listSize, uint64_t changeCount) const {
        return built_ && listSize == order_.size() && changeCount == changeCount_;
    }
    // Indexes the drawables of list in order.
    void Build(const DrawableList& list, uint64_t changeCount);
    // Forgets everything; the next use rebuilds.
    void Clear();

    // Calls visit(drawable) for every drawable whose hit extent holds point,
    // in list order, until visit answers false.
    template <class Visit> void ForEachAt(const CPoint& point, Visit visit) const {
        const uint32_t* a = nullptr;
        const uint32_t* aEnd = nullptr;
        CellAt(point, a, aEnd);
        size_t b = 0;
        while (a != aEnd || b < large_.size()) {
            uint32_t next;
            if (b == large_.size() || (a != aEnd && *a < large_[b]))
                next = *a++;
            else
                next = large_[b++];
            if (extents_[next].PtInRect(point) && !visit(order_[next]))
                return;
        }
    }

    // The drawables ForEachAt would visit, in the same order, found by
    // asking every drawable of list for its extent instead of through the
    // grid: for a single look at a list that changed since the index was
    // built, cheaper than building it again.
    template <class Visit>
    static void ForEachInListAt(const DrawableList& list, const CPoint& point, Visit visit) {
        std::vector<CPoint> points;
        for (const auto& drawable : list) {
            if (HitExtent(*drawable, points).PtInRect(point) && !visit(drawable.get()))
                return;
        }
    }

    // The drawables ForEachInListAt visits at point, all of them, kept for
    // a second look at the same point of the same drawings: the view looks
    // under the mouse at the release of each key, so that an undo's Ctrl+Z
    // looks twice at one point before anything else moves. The caller knows
    // whether the drawings are still those of the walk; Build forgets it.
    const std::vector<Drawable*>& WalkAt(const DrawableList& list, const CPoint& point);
    // What the last WalkAt found, when it looked at point; else null.
    const std::vector<Drawable*>* WalkedAt(const CPoint& point) const {
        return walked_ && walkedPoint_ == point ? &walkedFound_ : nullptr;
    }

  private:
    // The drawables listed in the cell holding point, [first, last); empty
    // outside the grid.
    void CellAt(const CPoint& point, const uint32_t*& first, const uint32_t*& last) const;
    // The grid cells a drawable's extent covers, false when there are too
    // many to enter it in each.
    bool CellRange(const CRect& extent, int64_t& c0, int64_t& r0, int64_t& c1, int64_t& r1) const;

    bool built_ = false;
    uint64_t changeCount_ = 0;
    std::vector<Drawable*> order_;
    std::vector<CRect> extents_;
    // Drawables whose extents cover too many cells to enter each: asked
    // for every point.
    std::vector<uint32_t> large_;
    CRect area_;
    int64_t cellSize_ = 64;
    int64_t columns_ = 0, rows_ = 0;
    // The cells' lists, one after the other (cell i holds the entries from
    // cellStart_[i] up to cellStart_[i + 1]), so that a rebuild after every
    // edit of a large diagram fills two arrays rather than allocating a list
    // for each cell.
    std::vector<uint32_t> cellStart_;
    std::vector<uint32_t> cellEntries_;
    // The last walk's point and finds.
    bool walked_ = false;
    CPoint walkedPoint_;
    std::vector<Drawable*> walkedFound_;
};

} // namespace qm
