// The undo journal's records of moves, reshapes and junctions: dragging or
// nudging drawables (with the swimlanes they leave and enter), reshaping a
// drawable by a knob, a border or a link edge, and dragging, adding and
// deleting a junction.
//
// Every handler reads and resolves all that its record names before it
// changes anything, so a record that does not read or whose objects are gone
// fails with a message and leaves the project as it was.
#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "document/UndoJournalRecords.h"
#include "drawables/DrawableKinds.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/Tag.h"
#include "kernel/Kernel.h"
#include "model/ListRecords.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qm {

using kest::Cell;
using kest::nil;

using namespace journal;

// ---- moves ----

namespace {

// The list a move leaves or enters: the group's members, else the model's.
const DrawableList* ListOf(const PlaceGroup* group, const Model* model) {
    if (group != nullptr)
        return group->MemberList();
    return model != nullptr ? &model->Drawables() : nullptr;
}

// The outermost group holding drawable (drawable itself when it lies in no
// group; a junction lies where its pivot lies); null when the chain of
// groups is broken.
const Drawable* TopOf(const Drawable* drawable) {
    const Drawable* top = drawable;
    if (const auto* junction = dynamic_cast<const Junction*>(drawable);
        junction != nullptr && junction->Pivot() != nullptr)
        top = junction->Pivot();
    for (int depth = 0; top->Parent() != nullptr; ++depth) {
        if (depth > kMaxDepth)
            return nullptr;
        top = top->Parent();
    }
    return top;
}

// Answers whether drawables lie in model: in its list or, through its
// groups, in a drawable of that list, looking the model's list up once.
class ModelMembership {
  public:
    explicit ModelMembership(const Model* model)
        : top_(model != nullptr ? &model->Drawables() : nullptr) {}
    bool Holds(const Drawable* drawable) {
        const Drawable* top = TopOf(drawable);
        return top != nullptr && top_.Holds(top);
    }

  private:
    ListPositions top_;
};

bool LiesIn(Model* model, Drawable* drawable) {
    const Drawable* top = TopOf(drawable);
    return top != nullptr && FindIn(model->Drawables(), top) != model->Drawables().end();
}

// True when drawable is one of those or lies inside one of them.
bool InsideAny(Drawable* drawable, const std::unordered_set<const Drawable*>& those) {
    for (int depth = 0; drawable != nullptr && depth <= kMaxDepth; ++depth) {
        if (those.count(drawable) != 0)
            return true;
        drawable = drawable->Parent();
    }
    return false;
}

// ---- the followers of a move ----

// A follower's words: its bounds and label rectangle; a link adds its name
// segment, its name and end-label rectangles, its repaint rectangle (saved
// with it, and laid out by other rules than a replay would use) and its
// vertices (count first); a tag its anchor; a message floater its segment and the points of
// its arrow and of the segment's frame; a junction its side, its point, its
// repaint rectangle (laid out when its glyph was drawn) and the repaint
// rectangle of its place, which holds the junction's: a replay that lays the
// place's rectangle out anew from its junctions need not give back the one
// the place had (a stored project keeps its own), so it is put back as kept.
constexpr size_t kBaseWords = 8;
constexpr size_t kLinkWords = 18;
constexpr size_t kTagWords = 2;
constexpr size_t kFloaterWords = 15;
constexpr size_t kJunctionWords = 11;

// A place (not a place group or swimlane) follows by its label alone: the
// label is laid out from its tool's name frame, whose design may have
// changed since it was laid out, so a replay that sets the place's bounds or
// master again would lay out another label than the one the change found.
// Its words are the label rectangle taken from the place's top left corner,
// which a move leaves as they are.
constexpr size_t kPlaceLabelWords = 4;

bool FollowsByLabel(const Drawable* drawable) {
    return drawable->IsPlace() &&
           (typeid(*drawable) == typeid(Place) || AsPlaceGroup(drawable) == nullptr);
}

// The followers: links, tags and floaters, the place groups (with the
// groups that hold their members), whose bounds follow what they hold, the
// junctions, which a new rectangle of their place maps onto its border
// with a rounding that undo would not take back, and the labels of places.
bool Follows(const Drawable* drawable) {
    if (drawable->IsLink() || drawable->IsTag() || drawable->IsPlaceGroup() ||
        drawable->IsJunction() || FollowsByLabel(drawable))
        return true;
    return drawable->IsGroup() && drawable->Parent() != nullptr &&
           drawable->Parent()->IsPlaceGroup();
}

void PutRect(std::vector<int32_t>& words, const CRect& rect) {
    words.insert(words.end(), {rect.left, rect.top, rect.right, rect.bottom});
}

void PutPoint(std::vector<int32_t>& words, CPoint point) {
    words.insert(words.end(), {point.x, point.y});
}

// Which of the kinds with words of their own beyond the base a drawable is
// (a link is asked of its kind). A plain place or link, most of a diagram,
// is none of them, told by one comparison of its type instead of three casts.
struct ShapeKind {
    const Tag* tag = nullptr;
    const Floater* floater = nullptr;
    const Junction* junction = nullptr;
};
static_assert(!std::is_base_of_v<Tag, Place> && !std::is_base_of_v<Junction, Place> &&
              !std::is_base_of_v<Tag, Link> && !std::is_base_of_v<Junction, Link>);

ShapeKind ShapeKindOf(const Drawable* drawable) {
    if (IsPlainPlaceOrLink(drawable))
        return {};
    // A plain junction (a place's link end) is told by its type alone.
    if (typeid(*drawable) == typeid(Junction))
        return {nullptr, nullptr, static_cast<const Junction*>(drawable)};
    return {dynamic_cast<const Tag*>(drawable), dynamic_cast<const Floater*>(drawable),
            dynamic_cast<const Junction*>(drawable)};
}

// Puts drawable's words into words (emptied first; its room is kept, so that
// a walk over a diagram's shapes can reuse one vector).
void PutShapeWords(const Drawable* drawable, std::vector<int32_t>& words) {
    words.clear();
    if (FollowsByLabel(drawable)) {
        const CRect& label = drawable->labelRect;
        const CPoint corner = drawable->bounds.TopLeft();
        words.insert(words.end(), {label.left - corner.x, label.top - corner.y,
                                   label.right - corner.x, label.bottom - corner.y});
        return;
    }
    // A diagram's shapes are taken whole before and after each move: each
    // is made in one allocation (the longest other kind is the floater).
    const auto* link = drawable->IsLink() ? CastTo<const Link>(drawable) : nullptr;
    if (link != nullptr) {
        // A link, most of a diagram's followers, is written through a
        // pointer into words sized for it at once.
        const std::vector<CPoint>& vertices = link->Vertices();
        words.resize(kBaseWords + kLinkWords + 2 * vertices.size());
        int32_t* at = words.data();
        auto rect = [&at](const CRect& r) {
            at[0] = r.left;
            at[1] = r.top;
            at[2] = r.right;
            at[3] = r.bottom;
            at += 4;
        };
        rect(drawable->bounds);
        rect(drawable->labelRect);
        *at++ = link->nameSegment;
        rect(link->nameRect);
        rect(link->sourceLabelRect);
        rect(link->targetLabelRect);
        rect(link->repaintRect);
        *at++ = static_cast<int32_t>(vertices.size());
        for (const CPoint& vertex : vertices) {
            at[0] = vertex.x;
            at[1] = vertex.y;
            at += 2;
        }
        return;
    }
    words.reserve(kBaseWords + kFloaterWords);
    PutRect(words, drawable->bounds);
    PutRect(words, drawable->labelRect);
    const ShapeKind shape = ShapeKindOf(drawable);
    if (const Tag* tag = shape.tag)
        PutPoint(words, tag->anchor);
    if (const Floater* floater = shape.floater) {
        words.push_back(floater->segment);
        for (CPoint point :
             {floater->arrowTail, floater->arrowHead, floater->frameOrigin, floater->frameAxis,
              floater->localPosition, floater->segmentStart, floater->segmentEnd})
            PutPoint(words, point);
    }
    if (const Junction* junction = shape.junction) {
        words.push_back(junction->side);
        PutPoint(words, junction->point);
        PutRect(words, junction->repaintRect);
        const Place* pivot = junction->Pivot();
        PutRect(words, pivot != nullptr ? pivot->repaintRect : CRect());
    }
}

std::vector<int32_t> ShapeWords(const Drawable* drawable) {
    std::vector<int32_t> words;
    PutShapeWords(drawable, words);
    return words;
}

// True when words can be the words of drawable: the length its kind has,
// a vertex count a link can have, every word a coordinate.
bool ShapeFits(const Drawable* drawable, std::span<const int32_t> words) {
    if (FollowsByLabel(drawable)) {
        // Each word the difference of two coordinates.
        return words.size() == kPlaceLabelWords &&
               std::all_of(words.begin(), words.end(), [](int32_t word) {
                   return word >= -2 * kMaxCoordinate && word <= 2 * kMaxCoordinate;
               });
    }
    size_t size = kBaseWords;
    if (drawable->IsLink()) {
        if (words.size() <= kBaseWords + kLinkWords - 1)
            return false;
        const int32_t count = words[kBaseWords + kLinkWords - 1];
        if (count < 2 || count > kMaxLinkVertices)
            return false;
        size += kLinkWords + 2 * size_t(count);
    }
    const ShapeKind shape = ShapeKindOf(drawable);
    if (shape.tag != nullptr)
        size += kTagWords;
    if (shape.floater != nullptr)
        size += kFloaterWords;
    if (shape.junction != nullptr) {
        size += kJunctionWords;
        if (words.size() == size && (words[kBaseWords] < JsNone || words[kBaseWords] > JsBottom))
            return false;
    }
    if (words.size() != size)
        return false;
    return std::all_of(words.begin(), words.end(), [](int32_t word) {
        return word >= -kMaxCoordinate && word <= kMaxCoordinate;
    });
}

// Walks the words of drawable's shape (which ShapeFits accepted) as a move
// by offset changes them: move(at, by) for every coordinate, which moves by
// offset.x or offset.y, and keep(at) for every word a move leaves alone: the
// four words of a rectangle that is not set (all 0), the counts, segment
// numbers and sides.
template <typename Move, typename Keep>
void WalkShape(const Drawable* drawable, std::span<const int32_t> words, CPoint offset,
               const Move& move, const Keep& keep) {
    size_t at = 0;
    if (FollowsByLabel(drawable)) {
        for (; at < kPlaceLabelWords; ++at)
            keep(at);
        return;
    }
    auto point = [&] {
        move(at, offset.x);
        move(at + 1, offset.y);
        at += 2;
    };
    auto rect = [&] {
        if (words[at] != 0 || words[at + 1] != 0 || words[at + 2] != 0 || words[at + 3] != 0) {
            point();
            point();
            return;
        }
        for (int i = 0; i < 4; ++i)
            keep(at++);
    };
    rect();
    rect();
    if (drawable->IsLink()) {
        keep(at++);
        rect();
        rect();
        rect();
        rect();
        const int32_t count = words[at];
        keep(at++);
        for (int32_t n = count; n > 0; --n)
            point();
        return;
    }
    const ShapeKind shape = ShapeKindOf(drawable);
    if (shape.tag != nullptr)
        point();
    if (shape.floater != nullptr) {
        keep(at++);
        for (int i = 0; i < 7; ++i)
            point();
    }
    if (shape.junction != nullptr) {
        keep(at++);
        point();
        rect();
        rect();
    }
}

// A coordinate moved by by, unless it would leave the drawables' range.
inline bool MoveCoordinate(int32_t word, int32_t by, int32_t& moved) {
    const int64_t to = int64_t(word) + by;
    if (to < -kMaxCoordinate || to > kMaxCoordinate)
        return false;
    moved = int32_t(to);
    return true;
}

// Moves drawable's shape in words by offset, in place: every coordinate
// moves, a rectangle that is not set (all four words 0) stays unset, and the
// counts, segment numbers and sides stay. False, with words left in part
// moved, when a coordinate would leave the drawables' range or the words are
// not of the drawable's kind.
bool ShiftShape(const Drawable* drawable, std::vector<int32_t>& words, CPoint offset) {
    if (!ShapeFits(drawable, words))
        return false;
    bool fits = true;
    WalkShape(
        drawable, words, offset,
        [&](size_t at, int32_t by) {
            if (!MoveCoordinate(words[at], by, words[at]))
                fits = false;
        },
        [](size_t) {});
    return fits;
}

// True when ShiftShape would move from by offset into exactly to: the
// check of a nudge's every follower, made without a moved copy of its words.
bool ShiftsTo(const Drawable* drawable, std::span<const int32_t> from, std::span<const int32_t> to,
              CPoint offset) {
    if (to.size() != from.size() || !ShapeFits(drawable, from))
        return false;
    bool same = true;
    WalkShape(
        drawable, from, offset,
        [&](size_t at, int32_t by) {
            int32_t moved = 0;
            if (!MoveCoordinate(from[at], by, moved) || moved != to[at])
                same = false;
        },
        [&](size_t at) {
            if (from[at] != to[at])
                same = false;
        });
    return same;
}

// ShiftsTo both ways: from moves by offset into exactly to, and to by the
// opposite offset back into exactly from. A nudge asks it of every follower;
// a plain link, most of them, is looked at in one pass over both shapes.
bool ShiftsBothWays(const Drawable* drawable, std::span<const int32_t> from,
                    std::span<const int32_t> to, CPoint offset) {
    const CPoint back(-offset.x, -offset.y);
    if (typeid(*drawable) != typeid(Link))
        return ShiftsTo(drawable, from, to, offset) && ShiftsTo(drawable, to, from, back);
    if (to.size() != from.size() || !ShapeFits(drawable, from) || !ShapeFits(drawable, to))
        return false;
    // Every word of both lies in the range, so a coordinate that moves one
    // way into the other moves back as well.
    auto moved = [&](size_t at, int32_t by) { return int64_t(from[at]) + by == int64_t(to[at]); };
    auto unset = [](std::span<const int32_t> words, size_t at) {
        return words[at] == 0 && words[at + 1] == 0 && words[at + 2] == 0 && words[at + 3] == 0;
    };
    // A rectangle unset on one side stays unset both ways; one set on both
    // sides moves.
    auto rect = [&](size_t at) {
        const bool unsetFrom = unset(from, at);
        const bool unsetTo = unset(to, at);
        if (unsetFrom || unsetTo)
            return unsetFrom && unsetTo;
        return moved(at, offset.x) && moved(at + 1, offset.y) && moved(at + 2, offset.x) &&
               moved(at + 3, offset.y);
    };
    // The link's words (see PutShapeWords): bounds, label, name segment,
    // name, source and target labels, repaint rectangle, vertex count, vertices.
    constexpr size_t kNameSegment = kBaseWords;
    constexpr size_t kCount = kBaseWords + kLinkWords - 1;
    bool same = from[kNameSegment] == to[kNameSegment] && from[kCount] == to[kCount];
    for (size_t at : {size_t(0), size_t(4), kNameSegment + 1, kNameSegment + 5, kNameSegment + 9,
                      kNameSegment + 13})
        same = same && rect(at);
    for (size_t at = kCount + 1; same && at + 1 < from.size(); at += 2)
        same = moved(at, offset.x) && moved(at + 1, offset.y);
#ifdef QM_CHECK_INTEGRITY_ON_SAVE
    if (same != (ShiftsTo(drawable, from, to, offset) && ShiftsTo(drawable, to, from, back))) {
        std::fprintf(stderr, "a link's shift both ways differs from its two shifts: %s\n",
                     drawable->Id().Text());
        std::abort();
    }
#endif
    return same;
}

// The words of drawable's shape moved by offset (see ShiftShape); empty when
// they cannot be moved.
std::vector<int32_t> ShiftedShape(const Drawable* drawable, std::vector<int32_t> words,
                                  CPoint offset) {
    if (!ShiftShape(drawable, words, offset))
        return {};
    return words;
}

// Gives a junction's place the repaint rectangle the junction's words
// (which ShapeFits accepted) keep for it; false when they keep none.
bool ApplyPivotRepaint(Model& model, Junction& junction, std::span<const int32_t> words) {
    Place* pivot = junction.Pivot();
    const size_t at = words.size() - 4;
    const CRect rect(words[at], words[at + 1], words[at + 2], words[at + 3]);
    if (pivot == nullptr || rect.IsRectNull())
        return false;
    model.SetRepaintRect(pivot, rect);
    return true;
}

// Gives drawable the geometry of words (which ShapeFits accepted).
void ApplyShapeWords(Model& model, Drawable* drawable, std::span<const int32_t> words) {
    if (drawable->IsJunction() && std::ranges::equal(words, ShapeWords(drawable)))
        return;
    if (FollowsByLabel(drawable)) {
        const CPoint corner = drawable->bounds.TopLeft();
        auto at = [&](size_t i, int32_t base) { return ClampCoordinate(int64_t(words[i]) + base); };
        model.SetLabelRect(
            drawable, CRect(at(0, corner.x), at(1, corner.y), at(2, corner.x), at(3, corner.y)));
        return;
    }
    size_t at = 0;
    auto rect = [&] {
        const CRect out(words[at], words[at + 1], words[at + 2], words[at + 3]);
        at += 4;
        return out;
    };
    auto point = [&] {
        const CPoint out(words[at], words[at + 1]);
        at += 2;
        return out;
    };
    const CRect shape = rect();
    drawable->bounds = shape;
    const CRect label = rect();
    CRect repaint;
    if (auto* link = dynamic_cast<Link*>(drawable)) {
        const auto segment = uint8_t(words[at++]);
        link->nameRect = rect();
        link->sourceLabelRect = rect();
        link->targetLabelRect = rect();
        repaint = rect();
        std::vector<CPoint> vertices(static_cast<size_t>(words[at++]));
        for (CPoint& vertex : vertices)
            vertex = point();
        link->SetVertices(vertices);
        link->nameSegment = segment;
    }
    if (auto* tag = dynamic_cast<Tag*>(drawable))
        tag->anchor = point();
    if (auto* floater = dynamic_cast<Floater*>(drawable)) {
        floater->segment = int16_t(words[at++]);
        for (CPoint* to :
             {&floater->arrowTail, &floater->arrowHead, &floater->frameOrigin, &floater->frameAxis,
              &floater->localPosition, &floater->segmentStart, &floater->segmentEnd})
            *to = point();
    }
    // A junction takes its rectangles as recorded, and its place the repaint
    // rectangle it had with them.
    if (auto* junction = dynamic_cast<Junction*>(drawable)) {
        junction->side = words[at++];
        junction->point = point();
        model.SetLabelRect(drawable, label);
        model.SetRepaintRect(drawable, rect());
        if (!ApplyPivotRepaint(model, *junction, words))
            UpdatePivotRepaint(drawable);
        return;
    }
    model.SetLabelRect(drawable, label);
    // A link takes back its path, name, bounds and repaint rectangle exactly
    // as recorded: laying out its name again would move a name the file
    // placed elsewhere, and a repaint rectangle laid out anew would cover
    // other parts than the one the change left.
    if (drawable->IsLink()) {
        model.SetRepaintRect(drawable, repaint);
        return;
    }
    // A place group lays out its repaint rectangle with the group of its
    // members, which fits itself around them: that group is a follower of
    // its own and keeps the rectangles it has here.
    PlaceGroup* placeGroup = AsPlaceGroup(drawable);
    const CRect memberBounds = placeGroup != nullptr ? placeGroup->MemberGroup().bounds : CRect();
    const CRect memberRepaint =
        placeGroup != nullptr ? placeGroup->MemberGroup().repaintRect : CRect();
    drawable->UpdateRepaintRect();
    if (placeGroup != nullptr) {
        placeGroup->MemberGroup().bounds = memberBounds;
        placeGroup->MemberGroup().repaintRect = memberRepaint;
    }
    // A swimlane lays itself out to its page's height when its repaint
    // rectangle is computed. A lane of another height (a stored file may
    // hold one, and moving a lane keeps its height) keeps the height it had,
    // as does the group of its members, whose repaint rectangle follows the
    // lane's (the group of a lane's members is the lane): kept from the
    // page-high layout, it was saved so, and a later replay that laid the
    // lane out again gave another.
    if (drawable->bounds != shape) {
        drawable->bounds = shape;
        drawable->repaintRect = shape;
        drawable->repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
        if (PlaceGroup* group = AsPlaceGroup(drawable)) {
            group->MemberGroup().bounds = shape;
            if (drawable->IsSwimlane())
                group->MemberGroup().repaintRect = drawable->repaintRect;
        }
    }
}

// The followers of model in its order, each place group followed by the
// group that holds its members, each place's junctions after the place.
std::vector<Drawable*> FollowersOf(const Model& model) {
    std::vector<Drawable*> all;
    model.CollectAllDrawables(all);
    std::vector<Drawable*> out;
    for (Drawable* drawable : all) {
        if (Follows(drawable)) {
            out.push_back(drawable);
            if (PlaceGroup* group = AsPlaceGroup(drawable))
                out.push_back(&group->MemberGroup());
        }
        if (const Place* place = AsPlace(drawable)) {
            for (const auto& junction : place->Junctions())
                out.push_back(junction.get());
        }
    }
    return out;
}

// The drawables a change reaches. Every link and tag of a diagram is asked
// whether what it hangs on is among them, and most are not: a bit per
// address hash answers those without a look-up in the set.
class ReachedSet {
  public:
    ReachedSet() : bits_(kWords, 0) {}
    bool insert(const Drawable* drawable) {
        if (!set_.insert(drawable).second)
            return false;
        const size_t bit = BitOf(drawable);
        bits_[bit / 64] |= uint64_t(1) << (bit % 64);
        return true;
    }
    size_t count(const Drawable* drawable) const {
        const size_t bit = BitOf(drawable);
        if ((bits_[bit / 64] & (uint64_t(1) << (bit % 64))) == 0)
            return 0;
        return set_.count(drawable);
    }
    size_t size() const { return set_.size(); }

  private:
    static constexpr size_t kWords = 1024; // 65,536 bits
    static size_t BitOf(const Drawable* drawable) {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(drawable)) * 0x9E3779B97F4A7C15ull) >>
                      48);
    }
    std::unordered_set<const Drawable*> set_;
    std::vector<uint64_t> bits_;
};

// What a change of changed can reach (see UndoJournal::CaptureFollowers),
// found among all, the model's drawables; none: the model is to be taken
// whole (a lane changed, or a sequence diagram).
std::optional<ReachedSet> Reach(std::span<Drawable* const> changed,
                                const std::vector<Drawable*>& all) {
    // A lane that moves or goes moves the lanes beside it; a message moved
    // in a sequence diagram lays out the call boxes of its places.
    for (const Drawable* drawable : changed) {
        if (drawable->IsSwimlane() || (drawable->style & DsScenarioPlace) != 0)
            return std::nullopt;
    }
    for (const Drawable* drawable : all) {
        if ((drawable->style & DsScenarioPlace) != 0)
            return std::nullopt;
    }
    ReachedSet reached;
    // A drawable reached as one that changes takes its members and
    // junctions along; one that may change around what changed (a group
    // fitting itself to its members, a link rerouted) only its junctions,
    // which its new rectangle maps. Either way the groups around it may fit
    // themselves anew.
    std::vector<std::pair<const Drawable*, bool>> todo;
    auto reach = [&](const Drawable* drawable, bool whole) {
        if (drawable == nullptr || !reached.insert(drawable))
            return;
        todo.emplace_back(drawable, whole);
        while (!todo.empty()) {
            const auto [d, withMembers] = todo.back();
            todo.pop_back();
            auto next = [&](const Drawable* other, bool otherWhole) {
                if (other != nullptr && reached.insert(other))
                    todo.emplace_back(other, otherWhole);
            };
            if (withMembers) {
                if (const DrawableList* members = d->MemberList())
                    for (const auto& member : *members)
                        next(member.get(), true);
            }
            if (const Place* place = AsPlace(d))
                for (const auto& junction : place->Junctions())
                    next(junction.get(), true);
            if (const auto* junction = d->IsJunction() ? dynamic_cast<const Junction*>(d) : nullptr)
                next(junction->Pivot(), false);
            if (const PlaceGroup* group = AsPlaceGroup(d))
                next(&group->MemberGroup(), false);
            next(d->Parent(), false);
        }
    };
    for (const Drawable* drawable : changed)
        reach(drawable, true);
    // Whether drawable is reached or hangs on what is: a link by its ends, a
    // tag by what it is attached to, a floater by its link, on through links
    // that end on links (a short walk, bounded all the same).
    constexpr int kHangingDepth = 64;
    auto hangs = [&reached](auto& self, const Drawable* on, int depth) -> bool {
        if (on == nullptr)
            return false;
        if (reached.count(on) != 0)
            return true;
        if (depth >= kHangingDepth)
            return true; // too deep to tell: taken all the same
        if (const Link* link = on->IsLink() ? CastTo<const Link>(on) : nullptr) {
            // The place of an end is asked only where it is not the end
            // itself (a junction's place).
            const Drawable* source = link->GetSource();
            const Drawable* target = link->GetTarget();
            if (self(self, source, depth + 1) || self(self, target, depth + 1))
                return true;
            const Drawable* sourcePlace = link->GetSourcePlace();
            const Drawable* targetPlace = link->GetTargetPlace();
            return (sourcePlace != source && self(self, sourcePlace, depth + 1)) ||
                   (targetPlace != target && self(self, targetPlace, depth + 1));
        }
        if (const auto* tag = on->IsTag() ? dynamic_cast<const Tag*>(on) : nullptr) {
            const auto* floater = dynamic_cast<const Floater*>(tag);
            return self(self, tag->Attached(), depth + 1) ||
                   (floater != nullptr && self(self, floater->GetLink(), depth + 1));
        }
        return false;
    };
    // The links, tags and floaters hanging on what is reached. A walk that
    // reached more than those (the groups around one) walks again: more may
    // hang on what it added.
    for (bool more = true; more;) {
        more = false;
        for (const Drawable* drawable : all) {
            if ((!drawable->IsLink() && !drawable->IsTag()) || reached.count(drawable) != 0 ||
                !hangs(hangs, drawable, 0))
                continue;
            const size_t had = reached.size();
            reach(drawable, false);
            more = more || reached.size() > had + 1;
        }
    }
    return reached;
}

// The test build's check of a bounded capture (see FollowerShapes) when the
// change it was taken for is written: every follower it left out is as the
// whole capture beside it found it, and every follower it took was taken as
// the whole capture found it. Stops the program otherwise: the record would
// leave out what the change moved.
void CheckReach([[maybe_unused]] const Model& model, [[maybe_unused]] const FollowerShapes& shapes,
                [[maybe_unused]] const char* when) {
#ifdef QM_CHECK_INTEGRITY_ON_SAVE
    const FollowerShapes* whole = shapes.Whole();
    if (whole == nullptr)
        return;
    std::vector<int32_t> now;
    for (const Drawable* drawable : FollowersOf(model)) {
        const auto before = whole->Find(*drawable);
        if (!before.has_value())
            continue;
        const auto taken = shapes.TakenAt(drawable) ? shapes.Find(*drawable) : std::nullopt;
        PutShapeWords(drawable, now);
        const char* fault = nullptr;
        if (taken.has_value() && !std::ranges::equal(*taken, *before))
            fault = "was taken in another shape than it had";
        else if (!taken.has_value() && !std::ranges::equal(now, *before))
            fault = "changed but was not taken";
        if (fault != nullptr) {
            std::fprintf(stderr, "bounded followers %s: %s %s\n", when, drawable->Id().Text(),
                         fault);
            std::abort();
        }
    }
#endif
}

} // namespace

FollowersGivingWay::FollowersGivingWay(FollowerShapes& shapes)
    : watch_(shapes.Bounded() ? std::function<void(const Link&)>(
                                    [&shapes](const Link& link) { shapes.Keep(link); })
                              : nullptr) {}

void UndoJournal::SetFollowersBefore(FollowerShapes shapes) {
    pending_.followersWatch.reset();
    pending_.followersBefore = std::move(shapes);
    if (pending_.followersBefore->Bounded())
        pending_.followersWatch = std::make_unique<GiveWayWatch>([this](const Link& link) {
            if (pending_.followersBefore.has_value())
                pending_.followersBefore->Keep(link);
        });
}

void FollowerShapes::Keep(const Drawable& drawable) {
    if (!bounded_ || Find(drawable).has_value())
        return;
    std::vector<int32_t> words;
    PutShapeWords(&drawable, words);
    Add(drawable, words);
}

void FollowerShapes::Add(const Drawable& drawable, std::span<const int32_t> words) {
    entries_.push_back(Entry{&drawable, drawable.Id(), words_.size(), words.size()});
    words_.insert(words_.end(), words.begin(), words.end());
    byId_.clear();
    addresses_.clear();
}

bool FollowerShapes::TakenAt(const Drawable* address) const {
    if (addresses_.size() != entries_.size()) {
        addresses_.clear();
        for (const Entry& entry : entries_)
            addresses_.push_back(entry.drawable);
        std::sort(addresses_.begin(), addresses_.end());
    }
    return std::binary_search(addresses_.begin(), addresses_.end(), address);
}

std::optional<std::span<const int32_t>> FollowerShapes::Find(const Drawable& drawable) const {
    return Lookup(&drawable, drawable.Id());
}

void FollowerShapes::Remove(const Drawable& drawable) {
    if (!Find(drawable).has_value())
        return;
    // Its words stay in the block, no longer named by any entry.
    entries_.erase(entries_.begin() + std::ptrdiff_t(last_));
    last_ = SIZE_MAX;
    byId_.clear();
    addresses_.clear();
}

std::optional<std::span<const int32_t>> FollowerShapes::Lookup(const Drawable* address,
                                                               const Guid& id) const {
    // The entries after and before the last one found: a walk over the
    // model's followers, forwards or backwards.
    const size_t count = entries_.size();
    for (const size_t at : {last_ + 1, last_ == SIZE_MAX ? count - 1 : last_ - 1}) {
        if (at < count && entries_[at].drawable == address && entries_[at].id == id) {
            last_ = at;
            return WordsOf(entries_[at]);
        }
    }
    auto hash = [](const Guid& key) { return std::hash<std::string_view>{}(key.Text()); };
    if (byId_.empty()) {
        size_t slots = 16;
        while (slots < 2 * count)
            slots *= 2;
        byId_.assign(slots, 0);
        for (size_t i = 0; i < count; ++i) {
            size_t at = hash(entries_[i].id) & (slots - 1);
            while (byId_[at] != 0)
                at = (at + 1) & (slots - 1);
            byId_[at] = uint32_t(i + 1);
        }
    }
    const size_t mask = byId_.size() - 1;
    for (size_t at = hash(id) & mask; byId_[at] != 0; at = (at + 1) & mask) {
        const size_t i = byId_[at] - 1;
        if (entries_[i].id == id) {
            last_ = i;
            return WordsOf(entries_[i]);
        }
    }
    return std::nullopt;
}

bool FollowerShapes::operator==(const FollowerShapes& other) const {
    if (entries_.size() != other.entries_.size())
        return false;
    // The other's drawables may be gone: they are looked up by address and
    // id, never read.
    for (const Entry& entry : other.entries_) {
        const auto words = Lookup(entry.drawable, entry.id);
        if (!words.has_value() || !std::ranges::equal(*words, other.WordsOf(entry)))
            return false;
    }
    return true;
}

FollowerShapes UndoJournal::CaptureFollowers(const Model& model) {
    FollowerShapes shapes;
    std::vector<int32_t> words;
    for (const Drawable* drawable : FollowersOf(model)) {
        PutShapeWords(drawable, words);
        shapes.Add(*drawable, words);
    }
    return shapes;
}

FollowerShapes UndoJournal::CaptureFollowers(const Model& model,
                                             std::span<Drawable* const> changed) {
    std::vector<Drawable*> all;
    model.CollectAllDrawables(all);
    // A change of a large part of the diagram reaches most of it: the
    // whole is taken at once.
    if (changed.size() * 4 >= all.size())
        return CaptureFollowers(model);
    const auto reached = Reach(changed, all);
    if (!reached.has_value())
        return CaptureFollowers(model);
    FollowerShapes shapes;
    shapes.bounded_ = true;
    std::vector<int32_t> words;
    auto take = [&](const Drawable* drawable) {
        if (reached->count(drawable) == 0)
            return;
        PutShapeWords(drawable, words);
        shapes.Add(*drawable, words);
    };
    // The followers in FollowersOf's order.
    for (const Drawable* drawable : all) {
        if (Follows(drawable)) {
            take(drawable);
            if (const PlaceGroup* group = AsPlaceGroup(drawable))
                take(&group->MemberGroup());
        }
        if (const Place* place = AsPlace(drawable)) {
            for (const auto& junction : place->Junctions())
                take(junction.get());
        }
    }
#ifdef QM_CHECK_INTEGRITY_ON_SAVE
    shapes.whole_ = std::make_shared<const FollowerShapes>(CaptureFollowers(model));
#endif
    return shapes;
}

void UndoJournal::RestoreFollowers(Model& model, const FollowerShapes& shapes) {
    std::vector<int32_t> now;
    for (Drawable* drawable : FollowersOf(model)) {
        const auto words = shapes.Find(*drawable);
        if (!words.has_value() || !ShapeFits(drawable, *words))
            continue;
        PutShapeWords(drawable, now);
        if (!std::ranges::equal(*words, now))
            ApplyShapeWords(model, drawable, *words);
    }
}

Cell* UndoJournal::FollowersForm(Model* model) const {
    if (!pending_.followersBefore.has_value() || model == nullptr)
        return nil;
    // The followers the change moved, each with its geometry before and
    // after, in the model's order.
    const std::vector<Drawable*> all = FollowersOf(*model);
    // The replay sets the bounds of the groups left and entered, which lays
    // out each one's title (a plain group takes a titled text member as its
    // title), a swimlane's height and the group of its members anew: those
    // are kept even when the change left them alone.
    std::unordered_set<const Drawable*> kept;
    for (Drawable* lane : {pending_.oldSwimlane, pending_.newSwimlane}) {
        if (PlaceGroup* group = AsPlaceGroup(lane)) {
            kept.insert(group);
            kept.insert(&group->MemberGroup());
        }
    }
    CheckReach(*model, *pending_.followersBefore, "when written");
    if (const FollowerShapes* whole = pending_.followersBefore->Whole()) {
        for (const Drawable* lane : kept) {
            if (whole->Find(*lane).has_value() && !pending_.followersBefore->Find(*lane)) {
                std::fprintf(stderr, "bounded followers left out a group kept: %s\n",
                             lane->Id().Text());
                std::abort();
            }
        }
    }
    // A follower the change moved by its offset and no more (every link
    // between drawables that moved together) is written as that offset
    // alone, (dx dy) in place of its two shapes: the record of a move of a
    // whole diagram then stays small. The offset is written only where it
    // gives each shape from the other exactly.
    const CPoint offset = pending_.offset;
    // Made once, reused for every follower.
    std::vector<int32_t> after;
    Cell* entries = nil;
    const bool bounded = pending_.followersBefore->Bounded();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (bounded && !pending_.followersBefore->TakenAt(*it))
            continue;
        const auto before = pending_.followersBefore->Find(**it);
        if (!before.has_value())
            continue;
        PutShapeWords(*it, after);
        if (std::ranges::equal(*before, after) && kept.count(*it) == 0)
            continue;
        if (offset != CPoint() && ShiftsBothWays(*it, *before, after, offset)) {
            entries =
                kest::mkcons(Str((*it)->Id().Text()), kest::mkcons(PointCell(offset), entries));
            continue;
        }
        entries = kest::mkcons(Str((*it)->Id().Text()),
                               kest::mkcons(IntList({before->begin(), before->end()}),
                                            kest::mkcons(IntList(after), entries)));
    }
    // Written even when nothing followed: the replay then knows that every
    // follower stays as it is.
    return kest::mkcons(kest::intern("followers"), entries);
}

std::optional<UndoJournal::Followers> UndoJournal::TakeFollowers(Cell*& fields, Model* model,
                                                                 bool redo) {
    // The element ends the record: it is cut off, so that the record's own
    // handler reads the fields it wrote.
    Cell* form = nil;
    bool taken = false;
    Cell* previous = nullptr;
    for (Cell* rest = fields; kest::ispair(rest); rest = kest::cdr(rest)) {
        Cell* element = kest::car(rest);
        if (kest::cdr(rest) == nil && kest::ispair(element) &&
            kest::car(element) == kest::intern("followers")) {
            form = kest::cdr(element);
            taken = true;
            if (previous == nullptr)
                fields = nil;
            else
                previous->b.cdr = nil;
            break;
        }
        previous = rest;
    }
    Followers followers;
    ModelMembership inModel(model);
    for (Cell* entries = form; entries != nil;) {
        Drawable* drawable = LookupDrawable(Next(entries));
        std::vector<int32_t> before = ReadInts(Next(entries));
        if (model == nullptr || !inModel.Holds(drawable) || !Follows(drawable))
            throw CKestException(kDamaged);
        if (before.size() == 2) {
            // Moved by the offset alone: the shape it has now, moved back
            // for undo, on again for redo.
            if (before[0] < -kMaxCoordinate || before[0] > kMaxCoordinate ||
                before[1] < -kMaxCoordinate || before[1] > kMaxCoordinate)
                throw CKestException(kDamaged);
            const CPoint offset =
                redo ? CPoint(before[0], before[1]) : CPoint(-before[0], -before[1]);
            std::vector<int32_t> moved = ShiftedShape(drawable, ShapeWords(drawable), offset);
            if (moved.empty())
                throw CKestException(kDamaged);
            followers.emplace_back(drawable->Id().Text(), std::move(moved));
            continue;
        }
        std::vector<int32_t> after = ReadInts(Next(entries));
        if (!ShapeFits(drawable, before) || !ShapeFits(drawable, after))
            throw CKestException(kDamaged);
        followers.emplace_back(drawable->Id().Text(), redo ? std::move(after) : std::move(before));
    }
    if (!taken)
        return std::nullopt;
    return followers;
}

void UndoJournal::ApplyFollowers(Model* model, const Followers& followers,
                                 const FollowerShapes& untouched) {
    // Nothing recorded and nothing taken before (the undo of a delete of a
    // whole diagram): nothing to give back.
    if (followers.empty() && untouched.empty() && untouched.Whole() == nullptr)
        return;
    // Only the followers still in the model take their geometry: undoing a
    // group takes away what the group held.
    const std::vector<Drawable*> all = FollowersOf(*model);
    // What the change left alone the replay leaves alone too, even where it
    // recomputed it (a move by nothing reroutes the links and tags of what
    // it names): a tag anchored where the layout would not put it stays.
    std::unordered_set<std::string_view> named;
    for (const auto& entry : followers)
        named.insert(entry.first);
    // The named followers the model holds, the first of each id; only those
    // are kept, not every follower's id.
    std::unordered_map<std::string_view, Drawable*> present;
    std::vector<int32_t> now;
    // A bounded capture (of a record whose replay makes no drawable anew
    // where one it took stood) passes over the many followers it did not
    // take by their addresses, without their ids: those the record names
    // are among those it took.
    const bool bounded = untouched.Bounded();
    for (Drawable* drawable : all) {
        if (bounded && !untouched.TakenAt(drawable))
            continue;
        if (!named.empty()) {
            const std::string_view id = drawable->Id().Text();
            if (named.count(id) != 0) {
                present.emplace(id, drawable);
                continue;
            }
        }
        const auto words = untouched.Find(*drawable);
        if (!words.has_value() || !ShapeFits(drawable, *words))
            continue;
        PutShapeWords(drawable, now);
        if (!std::ranges::equal(*words, now))
            ApplyShapeWords(*model, drawable, *words);
    }
    std::vector<std::pair<Junction*, std::span<const int32_t>>> junctions;
    for (const auto& [id, words] : followers) {
        auto found = present.find(id);
        if (found != present.end() && ShapeFits(found->second, words)) {
            ApplyShapeWords(*model, found->second, words);
            if (auto* junction = dynamic_cast<Junction*>(found->second))
                junctions.emplace_back(junction, words);
        }
    }
    // A place group given its shape above lays out its repaint rectangle
    // again: the rectangle its junctions keep for it is the one it had.
    for (const auto& [junction, words] : junctions)
        ApplyPivotRepaint(*model, *junction, words);
#ifdef QM_CHECK_INTEGRITY_ON_SAVE
    // The test build takes the whole geometry beside a bounded capture: a
    // follower the record does not name and the capture left out must be
    // as the replay found it, or the replay moved what it cannot give back.
    if (const FollowerShapes* whole = untouched.Whole()) {
        for (const Drawable* drawable : all) {
            const std::string_view id = drawable->Id().Text();
            if (named.count(id) != 0 || untouched.Find(*drawable).has_value())
                continue;
            const auto before = whole->Find(*drawable);
            if (!before.has_value())
                continue;
            PutShapeWords(drawable, now);
            if (!std::ranges::equal(now, *before)) {
                std::fprintf(stderr,
                             "bounded followers of a replay: %s changed but was not taken\n",
                             drawable->Id().Text());
                std::abort();
            }
        }
    }
#endif
}

bool UndoJournal::ReplaysBounded(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::MoveDrawables:
    case ChangeKind::Reshape:
    case ChangeKind::Reshape4:
    case ChangeKind::Create:
    case ChangeKind::Delete:
    case ChangeKind::Cut:
    case ChangeKind::Paste:
        return true;
    default:
        return false;
    }
}

FollowerShapes UndoJournal::CaptureReplayed(ChangeKind kind, const Model& model,
                                            std::vector<Drawable*> concerned,
                                            const Followers& followers) const {
    if (!ReplaysBounded(kind))
        return CaptureFollowers(model);
    // The followers the change moved are given their recorded shapes; what
    // hangs on them may follow them in the replay.
    for (const auto& entry : followers) {
        if (Drawable* drawable = AsDrawable(scope_.Lookup(entry.first.c_str())))
            concerned.push_back(drawable);
    }
    std::sort(concerned.begin(), concerned.end());
    concerned.erase(std::unique(concerned.begin(), concerned.end()), concerned.end());
    return CaptureFollowers(model, concerned);
}

std::optional<std::vector<Drawable*>> UndoJournal::NamedDrawables(Cell* fields,
                                                                  const Model& model) const {
    // Past a quarter of the model's own list the capture is whole: the walk
    // stops there.
    const size_t limit = model.Drawables().size() / 4 + 64;
    std::vector<Drawable*> named;
    std::unordered_set<const Drawable*> seen;
    std::vector<Cell*> todo{fields};
    while (!todo.empty()) {
        Cell* cell = todo.back();
        todo.pop_back();
        for (; kest::ispair(cell); cell = kest::cdr(cell))
            todo.push_back(kest::car(cell));
        if (!IsString(cell))
            continue;
        Drawable* drawable = AsDrawable(scope_.Lookup(cell->a.str));
        if (drawable == nullptr || !seen.insert(drawable).second)
            continue;
        named.push_back(drawable);
        if (named.size() >= limit)
            return std::nullopt;
    }
    return named;
}

std::vector<Drawable*> UndoJournal::RecreatedReach(const DrawableList& recreated) const {
    std::vector<Drawable*> out;
    // A reference is bound once the drawable is placed; until then it is
    // looked up by the id it was read with.
    auto add = [&](Drawable* bound, const ObjectRef& pending) {
        if (bound == nullptr)
            bound = AsDrawable(pending.ResolveIn(&scope_));
        if (bound != nullptr)
            out.push_back(bound);
    };
    std::vector<const DrawableList*> lists{&recreated};
    while (!lists.empty()) {
        const DrawableList* list = lists.back();
        lists.pop_back();
        for (const auto& owned : *list) {
            Drawable* drawable = owned.get();
            out.push_back(drawable);
            add(drawable->Parent(), drawable->PendingParent());
            if (Link* link = AsLink(drawable)) {
                add(link->GetSource(), link->PendingSource());
                add(link->GetTarget(), link->PendingTarget());
            }
            if (auto* tag = drawable->IsTag() ? dynamic_cast<Tag*>(drawable) : nullptr)
                add(tag->Attached(), tag->PendingAttached());
            if (const DrawableList* members = drawable->MemberList())
                lists.push_back(members);
        }
    }
    return out;
}

void UndoJournal::SetSwimlanes(ModelObject* left, const CRect& leftRect, ModelObject* entered,
                               const CRect& enteredRect) {
    PlaceGroup* from = AsPlaceGroup(dynamic_cast<Drawable*>(left));
    PlaceGroup* to = AsPlaceGroup(dynamic_cast<Drawable*>(entered));
    pending_.oldSwimlane = from;
    pending_.newSwimlane = to;
    pending_.oldRect = from != nullptr ? leftRect : CRect();
    pending_.newRect = to != nullptr ? enteredRect : CRect();
    // The list the drawables leave, as it stands before they go: undo puts
    // each back where it stood.
    pending_.leftOrder.clear();
    if (from == to)
        return;
    const DrawableList* list =
        ListOf(from, from != nullptr ? nullptr : document_.FindModelOfDrawable(to));
    if (list == nullptr)
        return;
    for (const auto& drawable : *list)
        pending_.leftOrder.push_back(drawable.get());
}

Cell* UndoJournal::BuildMoveForm(const FormArgs& args) {
    Model* model = args.model;
    const std::vector<Drawable*> drawables = ChangedDrawables();
    // The offset, the swimlane left and the one entered (each with the
    // rectangle saved for it and its bounds now; none: the model itself),
    // and the drawables moved.
    auto lane = [](Drawable* group, const CRect& saved) {
        if (group == nullptr)
            return kest::mklist(Str(""), nil, nil, nullptr);
        return kest::mklist(Str(group->Id().Text()), RectCell(saved), RectCell(group->bounds),
                            nullptr);
    };
    std::vector<ModelObject*> objects(drawables.begin(), drawables.end());
    Cell* form = kest::mklist(
        args.head, args.id,
        kest::mklist(kest::mkint(pending_.offset.x), kest::mkint(pending_.offset.y), nullptr),
        lane(pending_.oldSwimlane, pending_.oldRect), lane(pending_.newSwimlane, pending_.newRect),
        IdList("drawable", objects), nullptr);
    if (pending_.oldSwimlane == pending_.newSwimlane)
        return form;
    // No list taken: the list left was not found (the record names the
    // drawables moved, as older records do).
    const DrawableList* leftList = ListOf(static_cast<PlaceGroup*>(pending_.oldSwimlane), nullptr);
    if (pending_.leftOrder.empty() && (leftList == nullptr || !leftList->empty()))
        return form;
    // What changed lists: each drawable of the list entered that stood in
    // the list left, in its order now, with the place it left there. Links
    // the drag carried along are among them. The list is written even when
    // empty (a drag that began over an empty group, or one that took
    // nothing along): without it the replay takes every drawable moved for
    // transferred and would put them into the group left.
    const DrawableList* entered = ListOf(static_cast<PlaceGroup*>(pending_.newSwimlane), model);
    if (entered == nullptr)
        return form;
    std::unordered_map<const Drawable*, int32_t> stood;
    for (size_t i = 0; i < pending_.leftOrder.size(); ++i)
        stood.emplace(pending_.leftOrder[i], int32_t(i));
    std::vector<std::pair<Drawable*, int32_t>> moved;
    for (const auto& drawable : *entered) {
        auto at = stood.find(drawable.get());
        if (at != stood.end())
            moved.emplace_back(drawable.get(), at->second);
    }
    Cell* entries = nil;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        entries = kest::mkcons(Str(it->first->Id().Text()),
                               kest::mkcons(kest::mkint(it->second), entries));
    kest::nconc(form, kest::mklist(kest::mkcons(kest::intern("transferred"), entries), nullptr));
    return form;
}

void UndoJournal::ReplayMove(ChangeKind /*kind*/, Model* model, Cell* fields, bool redo) {
    Cell* offset = Next(fields);
    const int32_t dx = NextInt(offset);
    const int32_t dy = NextInt(offset);
    if (offset != nil || dx < -kMaxCoordinate || dx > kMaxCoordinate || dy < -kMaxCoordinate ||
        dy > kMaxCoordinate)
        throw CKestException(kDamaged);
    // A swimlane: its id, the rectangle saved for it and its bounds after
    // the move. An id that names nothing counts as none (the model).
    struct Lane {
        PlaceGroup* group = nullptr;
        bool sized = false;
        CRect saved;
        CRect after;
    };
    auto readLane = [&](Cell* cell) {
        Lane lane;
        const char* laneId = NextString(cell);
        Cell* saved = Next(cell);
        Cell* after = Next(cell);
        if (cell != nil)
            throw CKestException(kDamaged);
        if (laneId[0] == '\0')
            return lane;
        ModelObject* object = nullptr;
        scope_.Lookup(laneId, object, false);
        if (object == nullptr)
            return lane;
        lane.group = AsPlaceGroup(dynamic_cast<Drawable*>(object));
        if (lane.group == nullptr || !LiesIn(model, lane.group))
            throw CKestException(kDamaged);
        if (saved != nil || after != nil) {
            lane.saved = ReadRect(saved);
            lane.after = ReadRect(after);
            lane.sized = true;
        }
        return lane;
    };
    const Lane left = readLane(Next(fields));
    const Lane entered = readLane(Next(fields));
    std::vector<Drawable*> drawables;
    for (const std::string& drawableId : ReadIdList(Next(fields), "drawable"))
        drawables.push_back(LookupDrawable(Str(drawableId.c_str())));
    // What changed lists, with the place each left; a record without that
    // list names the drawables moved.
    Cell* transferredForm = nil;
    if (fields != nil) {
        transferredForm = Next(fields);
        if (fields != nil || !kest::ispair(transferredForm) ||
            kest::car(transferredForm) != kest::intern("transferred"))
            throw CKestException(kDamaged);
    }
    std::vector<std::pair<Drawable*, int32_t>> transferred;
    if (transferredForm != nil) {
        for (Cell* entries = kest::cdr(transferredForm); entries != nil;) {
            Drawable* drawable = LookupDrawable(Next(entries));
            transferred.emplace_back(drawable, NextInt(entries));
        }
    } else if (left.group != entered.group) {
        for (Drawable* drawable : drawables)
            transferred.emplace_back(drawable, -1);
    }
    // Undo takes them back to the list left, each to its place there; redo
    // appends them to the list entered, as the drag did.
    PlaceGroup* to = redo ? entered.group : left.group;
    std::unordered_set<const Drawable*> taken;
    ModelMembership inModel(model);
    for (auto& [drawable, position] : transferred) {
        const DrawableList* now = OwningList(drawable, model);
        // A drawable of no group stands in the model's own list, which the
        // membership has just checked; a group's members are looked up.
        if (!taken.insert(drawable).second || !inModel.Holds(drawable) || now == nullptr ||
            (drawable->Parent() != nullptr && FindIn(*now, drawable) == now->end()))
            throw CKestException(kDamaged);
        if (redo)
            position = -1;
    }
    // A group never goes into itself or into one of its members.
    if (to != nullptr && InsideAny(to, taken))
        throw CKestException(kDamaged);

    if (!drawables.empty()) {
        // The drawables of one list move together, through the model. A
        // drop into a group may have taken some of them into the group and
        // left others (a link whose far end stayed behind): undo finds them
        // in two lists, and each list's part moves.
        std::vector<Drawable*> containers;
        for (Drawable* drawable : drawables) {
            if (std::find(containers.begin(), containers.end(), drawable->Parent()) ==
                containers.end())
                containers.push_back(drawable->Parent());
        }
        model->DeselectAll(nullptr, false);
        for (Drawable* drawable : drawables)
            model->Select(drawable, true, nullptr, false);
        for (Drawable* container : containers)
            model->MoveDrawables(container, redo ? dx : -dx, redo ? dy : -dy, false);
        model->MarkAll(0);
    }
    if (!transferred.empty()) {
        std::vector<std::unique_ptr<Drawable>> moving;
        std::vector<int32_t> positions;
        for (auto& [drawable, position] : transferred) {
            moving.push_back(model->TakeFromOwner(drawable));
            positions.push_back(position);
        }
        Drawable* parent = to != nullptr ? &to->MemberGroup() : nullptr;
        for (auto& drawable : moving)
            drawable->SetParent(parent);
        model->InsertDrawables(moving, positions, to);
    }
    for (const Lane* lane : {&left, &entered}) {
        if (lane->group == nullptr || !lane->sized)
            continue;
        lane->group->SetBounds(redo ? lane->after : lane->saved, lane->group->IsSwimlane() ? 1 : 0);
        lane->group->UpdateRepaintRect();
    }
    if (!transferred.empty()) {
        CRect repaint;
        model->UpdateLinkGeometry(nullptr, repaint, false);
    }
    toSelect_ = drawables;
    modelToShow_ = model;
}

// ---- reshaping ----

namespace {

constexpr int32_t kLinkStyleBits = LoStepped | LoCurved;

// A reshape changes the label rectangle of a link, floater or junction and
// the bounds of anything else.
bool ReshapesLabel(const Drawable* drawable) {
    return drawable->IsLink() || drawable->IsFloater() || drawable->IsJunction();
}

// (junctions id (x y) ...): where each junction of a place is; nil for a
// drawable that is not a place.
Cell* JunctionsForm(Drawable* drawable) {
    auto* place = dynamic_cast<Place*>(drawable);
    if (place == nullptr)
        return nil;
    Cell* entries = nil;
    const auto& junctions = place->Junctions();
    for (auto it = junctions.rbegin(); it != junctions.rend(); ++it) {
        entries = kest::mkcons(Str((*it)->Id().Text()),
                               kest::mkcons(kest::mklist(kest::mkint((*it)->point.x),
                                                         kest::mkint((*it)->point.y), nullptr),
                                            entries));
    }
    return kest::mkcons(kest::intern("junctions"), entries);
}

} // namespace

Cell* UndoJournal::MembersForm(const Drawable* drawable) const {
    const std::vector<Drawable*> members = MappedMembers(drawable);
    if (members.empty())
        return nil;
    std::unordered_map<const Drawable*, const std::vector<int32_t>*> before;
    for (const auto& [member, words] : pending_.membersBefore)
        before.emplace(member, &words);
    Cell* entries = nil;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const auto found = before.find(*it);
        if (found == before.end())
            return nil;
        entries = kest::mkcons(Str((*it)->Id().Text()),
                               kest::mkcons(IntList(*found->second),
                                            kest::mkcons(IntList(MemberWords(*it)), entries)));
    }
    return kest::mkcons(kest::intern("members"), entries);
}

void UndoJournal::ReadMembers(Cell*& fields, const Drawable* drawable,
                              std::vector<std::pair<Drawable*, std::vector<int32_t>>>& out,
                              bool redo) {
    if (!kest::ispair(fields) || !kest::ispair(kest::car(fields)) ||
        kest::car(kest::car(fields)) != kest::intern("members"))
        return;
    Cell* entries = kest::cdr(Next(fields));
    const std::vector<Drawable*> members = MappedMembers(drawable);
    const std::unordered_set<const Drawable*> own(members.begin(), members.end());
    while (entries != nil) {
        Drawable* member = LookupDrawable(Next(entries));
        std::vector<int32_t> before = ReadInts(Next(entries));
        std::vector<int32_t> after = ReadInts(Next(entries));
        if (own.count(member) == 0 || !MemberWordsFit(member, before) ||
            !MemberWordsFit(member, after))
            throw CKestException(kDamaged);
        out.emplace_back(member, redo ? std::move(after) : std::move(before));
    }
}

// The end nodes of a link whose ends the change moved: source and target
// before, then after; none when they stayed.
std::vector<ModelObject*> UndoJournal::EndNodes(const Drawable* first) const {
    const auto& ends = pending_.linkEnds;
    if (first == nullptr || !first->IsLink() ||
        std::any_of(ends.begin(), ends.end(), [](ModelObject* end) { return end == nullptr; }))
        return {};
    return {ends.begin(), ends.end()};
}

Cell* UndoJournal::BuildReshapeForm(const FormArgs& args) {
    Model* model = args.model;
    const std::vector<Drawable*> drawables = ChangedDrawables();
    if (drawables.empty())
        return nil;
    Drawable* first = drawables.front();
    // The rectangle before is the one the drag saved; the one after is the
    // rectangle the reshape changed.
    const CRect oldRect = first->savedBounds;
    const CRect newRect = ReshapesLabel(first) ? first->labelRect : first->bounds;
    int32_t oldStyle = 0;
    int32_t newStyle = 0;
    std::vector<CPoint> before;
    std::vector<CPoint> after;
    if (HasVertices(first)) {
        after = VerticesOf(first);
        size_t count = after.size();
        if (auto* link = dynamic_cast<Link*>(first)) {
            count = link->savedVertexCount;
            newStyle = link->options & kLinkStyleBits;
            oldStyle = int32_t(pending_.savedFlags) & kLinkStyleBits;
        }
        count = std::min(count, pending_.oldVertices.size());
        before.assign(pending_.oldVertices.begin(),
                      pending_.oldVertices.begin() + std::ptrdiff_t(count));
    }
    std::vector<ModelObject*> objects(drawables.begin(), drawables.end());
    Cell* form = kest::mklist(args.head, args.id, kest::mkint(oldStyle), kest::mkint(newStyle),
                              PointCell(pending_.offset), PointCell(pending_.offset),
                              PointsCell(before), PointsCell(after), RectCell(oldRect),
                              RectCell(newRect), IdList("drawable", objects),
                              IdList("drawable", EndNodes(first)), JunctionsForm(first), nullptr);
    // A group that maps its members into its new rectangle keeps each
    // member's geometry before and after: (members id before after ...).
    if (Cell* members = MembersForm(first); members != nil)
        kest::nconc(form, kest::mklist(members, nullptr));
    // A message of a sequence diagram keeps the call boxes of its end
    // places before and after, a scenario place whose life line was dragged
    // its own.
    const bool lifeLine = dynamic_cast<ScenarioPlace*>(first) != nullptr &&
                          pending_.undoContext.source.has_value() &&
                          pending_.redoContext.source.has_value();
    if (model != nullptr && model->kind == MkSequence && (first->IsLink() || lifeLine))
        kest::nconc(form, kest::mklist(ContextForm(pending_.undoContext),
                                       ContextForm(pending_.redoContext), nullptr));
    return form;
}

void UndoJournal::ReplayReshape(ChangeKind /*kind*/, Model* model, Cell* fields, bool redo) {
    const int32_t oldStyle = NextInt(fields);
    const int32_t newStyle = NextInt(fields);
    if ((oldStyle & ~kLinkStyleBits) != 0 || (newStyle & ~kLinkStyleBits) != 0)
        throw CKestException(kDamaged);
    ReadPoint(Next(fields));
    ReadPoint(Next(fields));
    const std::vector<CPoint> oldVertices = ReadPoints(Next(fields));
    const std::vector<CPoint> newVertices = ReadPoints(Next(fields));
    const CRect oldRect = ReadRect(Next(fields));
    const CRect newRect = ReadRect(Next(fields));
    std::vector<Drawable*> drawables;
    for (const std::string& drawableId : ReadIdList(Next(fields), "drawable"))
        drawables.push_back(LookupDrawable(Str(drawableId.c_str())));
    // The link's end nodes before and after, when the change moved an end.
    std::vector<Drawable*> ends;
    for (const std::string& drawableId : ReadIdList(Next(fields), "drawable"))
        ends.push_back(LookupDrawable(Str(drawableId.c_str())));
    if (drawables.empty() || (!ends.empty() && ends.size() != 4))
        throw CKestException(kDamaged);
    NodeDrawable* sources[2] = {nullptr, nullptr};
    if (!ends.empty()) {
        sources[0] = dynamic_cast<NodeDrawable*>(ends[0]);
        sources[1] = dynamic_cast<NodeDrawable*>(ends[2]);
        if (sources[0] == nullptr || sources[1] == nullptr)
            throw CKestException(kDamaged);
    }
    Drawable* first = drawables.front();
    if (!ends.empty() && !first->IsLink())
        throw CKestException(kDamaged);
    // The junctions as they were after the reshape.
    std::vector<std::pair<Junction*, CPoint>> junctions;
    Cell* junctionsForm = Next(fields);
    if (junctionsForm != nil) {
        if (!kest::ispair(junctionsForm) || kest::car(junctionsForm) != kest::intern("junctions"))
            throw CKestException("junctions sym expected");
        auto* place = dynamic_cast<Place*>(first);
        for (Cell* rest = kest::cdr(junctionsForm); rest != nil;) {
            auto* junction = dynamic_cast<Junction*>(LookupDrawable(Next(rest)));
            const CPoint at = ReadPoint(Next(rest));
            if (junction == nullptr || place == nullptr || !place->HasJunction(junction))
                throw CKestException(kDamaged);
            junctions.emplace_back(junction, at);
        }
    }
    // The members of a group that maps them, as they were before or after.
    std::vector<std::pair<Drawable*, std::vector<int32_t>>> members;
    ReadMembers(fields, first, members, redo);
    ChangeContext before;
    ChangeContext after;
    if (kest::ispair(fields)) {
        before = ReadContext(Next(fields));
        after = ReadContext(Next(fields));
        if (fields != nil || (!first->IsLink() && dynamic_cast<ScenarioPlace*>(first) == nullptr))
            throw CKestException(kDamaged);
    }
    const std::vector<CPoint>& vertices = redo ? newVertices : oldVertices;
    if (HasVertices(first) && !vertices.empty() &&
        (vertices.size() < 2 || vertices.size() > size_t(kMaxVertices)))
        throw CKestException(kDamaged);

    const CRect& rect = redo ? newRect : oldRect;
    CRect repaint;
    if (auto* link = dynamic_cast<Link*>(first)) {
        link->options = (link->options & ~kLinkStyleBits) | (redo ? newStyle : oldStyle);
        // The call boxes kept with a change that moved an end are those of
        // the end places after it: undo gives them back before the ends go
        // back, redo once the ends are there again.
        if (!ends.empty() && !redo)
            RestoreLinkEnds(*link, before);
        if (!ends.empty()) {
            link->SetSource(sources[redo ? 1 : 0]);
            link->SetTarget(ends[redo ? 3 : 1]);
        }
        if (!vertices.empty())
            link->SetVertices(vertices);
        link->SetLabelRect(rect);
        link->LayoutEndLabels();
        link->UpdateRepaintRect();
        if (ends.empty() || redo)
            RestoreLinkEnds(*link, redo ? after : before);
    } else if (HasVertices(first)) {
        if (!vertices.empty())
            SetVerticesOf(first, vertices);
        first->UpdateRepaintRect();
    } else if (first->IsFloater() || first->IsJunction()) {
        model->SetLabelRect(first, rect);
        first->UpdateRepaintRect();
        UpdatePivotRepaint(first);
    } else {
        first->SaveBounds();
        model->SetDrawableBounds(first, rect, repaint);
        if (!members.empty()) {
            for (auto& [member, words] : members)
                ApplyMemberWords(member, words);
            first->UpdateRepaintRect();
        }
        const ChangeContext& lifeLine = redo ? after : before;
        if (auto* scenario = dynamic_cast<ScenarioPlace*>(first); scenario && lifeLine.source)
            RestoreCallBoxes(*scenario, *lifeLine.source, lifeLine.sourcePoint);
        if (redo && !junctions.empty()) {
            for (auto& [junction, at] : junctions)
                junction->MoveJunction(at.x - junction->point.x, at.y - junction->point.y);
            UpdatePivotRepaint(junctions.front().first);
        }
    }
    toSelect_.push_back(first);
    modelToShow_ = model;
}

// ---- junctions ----

Cell* UndoJournal::BuildJunctionForm(const FormArgs& args) {
    Cell* head = args.head;
    Cell* id = args.id;
    const std::vector<Drawable*> drawables = ChangedDrawables();
    auto* junction = dynamic_cast<Junction*>(args.current);
    if (junction == nullptr && !drawables.empty())
        junction = dynamic_cast<Junction*>(drawables.front());
    if (junction == nullptr)
        return nil;
    // The position before a drag or a delete is kept in the first two words
    // of the saved bounds.
    Cell* before = kest::mklist(kest::mkint(junction->savedBounds.left),
                                kest::mkint(junction->savedBounds.top), nullptr);
    if (args.kind == ChangeKind::DragJunction)
        return kest::mklist(head, id, Str(junction->Id().Text()), before,
                            PointCell(junction->point), nullptr);
    // Where the junction stands among its place's junctions, and the
    // place's repaint rectangle before and after, when the change gave them.
    Cell* place = nil;
    if (junction->Pivot() != nullptr && pending_.pivotRepaintBefore.has_value())
        place = kest::mklist(kest::intern("pivot"), kest::mkint(pending_.junctionIndex),
                             RectCell(*pending_.pivotRepaintBefore),
                             RectCell(junction->Pivot()->repaintRect), nullptr);
    if (args.kind == ChangeKind::AddJunction) {
        Place* pivot = junction->Pivot();
        if (pivot == nullptr)
            return nil;
        Cell* form = kest::mklist(head, id, Str(pivot->Id().Text()),
                                  junction->Persist(&scope_, nil), nullptr);
        return place == nil ? form : kest::nconc(form, kest::mklist(place, nullptr));
    }
    // A deleted junction is written whole, and so are the links that went
    // with it and what hung on them.
    if (junction->Pivot() == nullptr)
        return nil;
    const std::vector<Drawable*> links = RemovedDrawables(junction);
    std::vector<ModelObject*> objects(links.begin(), links.end());
    Cell* form = kest::mklist(head, id, before, junction->Persist(&scope_, nil),
                              IdList("drawable", objects), FullDrawables(links),
                              kest::mklist(kest::intern("positions"),
                                           IntList(DrawablePositions(nullptr, links)), nullptr),
                              nullptr);
    return place == nil ? form : kest::nconc(form, kest::mklist(place, nullptr));
}

void UndoJournal::ReplayJunction(ChangeKind kind, Model* model, Cell* fields, bool redo) {
    if (kind == ChangeKind::DragJunction) {
        auto* junction = dynamic_cast<Junction*>(LookupDrawable(Next(fields)));
        const CPoint before = ReadPoint(Next(fields));
        const CPoint after = ReadPoint(Next(fields));
        if (junction == nullptr || !RectInRange(CRect(before, before)) ||
            !RectInRange(CRect(after, after)))
            throw CKestException(kDamaged);
        const CPoint& to = redo ? after : before;
        junction->MoveJunction(to.x - junction->point.x, to.y - junction->point.y);
        toSelect_.push_back(junction);
        modelToShow_ = model;
        return;
    }
    // An added junction goes on undo and comes back on redo; a deleted one
    // the other way round.
    Place* place = nullptr;
    if (kind == ChangeKind::AddJunction) {
        place = dynamic_cast<Place*>(LookupDrawable(Next(fields)));
    } else {
        ReadPoint(Next(fields));
    }
    Cell* record = Next(fields);
    if (!kest::ispair(record) || !kest::ispair(kest::cdr(record)) ||
        !IsString(kest::car(kest::cdr(record))))
        throw CKestException(kDamaged);
    Cell* pivotCell = kest::cdr(kest::cdr(record));
    // The links that went with a deleted junction, whole.
    ObjectsHeader links;
    Cell* fullLinks = nil;
    if (kind == ChangeKind::DeleteJunction) {
        links.drawables = ReadIdList(Next(fields), "drawable");
        fullLinks = Next(fields);
        if (!kest::islist(fullLinks))
            throw CKestException(kDamaged);
        if (Cell* positions = NextPositions(fields); positions != nil)
            links.drawablePositions = ReadInts(Next(positions));
        links.drawablePositions.resize(links.drawables.size(), -1);
        if (!kest::ispair(pivotCell))
            throw CKestException(kDamaged);
        place = dynamic_cast<Place*>(LookupDrawable(kest::car(pivotCell)));
    }
    if (place == nullptr)
        throw CKestException(kDamaged);
    // The junction's place in the list and the place's repaint rectangle
    // the replay leaves (nothing kept: laid out anew, the junction last).
    size_t index = SIZE_MAX;
    std::optional<CRect> placeRepaint;
    if (kest::ispair(fields)) {
        Cell* kept = Next(fields);
        if (!kest::ispair(kept) || kest::car(kept) != kest::intern("pivot"))
            throw CKestException(kDamaged);
        kept = kest::cdr(kept);
        const int32_t at = NextInt(kept);
        const CRect before = ReadRect(Next(kept));
        const CRect after = ReadRect(Next(kept));
        if (at < 0 || !RectInRange(before) || !RectInRange(after))
            throw CKestException(kDamaged);
        index = size_t(at);
        placeRepaint = redo ? after : before;
    }
    const bool add = kind == ChangeKind::AddJunction ? redo : !redo;
    if (!add) {
        auto* junction = dynamic_cast<Junction*>(LookupDrawable(kest::car(kest::cdr(record))));
        if (junction == nullptr || !place->HasJunction(junction))
            throw CKestException(kDamaged);
        // Its links go first: they are all found before anything goes.
        if (!links.drawables.empty())
            RemoveObjects(kind, model, links);
        std::unique_ptr<Junction> taken = place->DetachJunction(junction);
        place->UpdateJunctionRepaint();
        if (placeRepaint.has_value())
            model->SetRepaintRect(place, *placeRepaint);
        DestroyObject(std::move(taken));
        toSelect_.push_back(place);
        modelToShow_ = model;
        return;
    }
    auto junction = std::make_unique<Junction>();
    try {
        if (junction->Persist(&scope_, record) != nil)
            throw CKestException(kDamaged);
    } catch (...) {
        junction->Detach(&scope_);
        throw;
    }
    Junction* made = junction.get();
    const CRect repaint = place->repaintRect;
    // Attaching lays the label out anew; the record's label and repaint
    // rectangle stay, as the junction had them when it went.
    const CRect label = made->labelRect;
    const CRect area = made->repaintRect;
    place->AttachJunction(std::move(junction), index);
    if (!label.IsRectNull()) {
        made->labelRect = label;
        made->repaintRect = area;
    }
    // Its links come back once it is there to end on.
    if (!links.drawables.empty()) {
        try {
            RecreateObjects(kind, model, links, nil, nil, fullLinks);
        } catch (...) {
            DestroyObject(place->DetachJunction(made));
            model->SetRepaintRect(place, repaint);
            throw;
        }
    }
    place->UpdateJunctionRepaint();
    if (placeRepaint.has_value())
        model->SetRepaintRect(place, *placeRepaint);
    toSelect_.push_back(made);
    modelToShow_ = model;
}

} // namespace qm
