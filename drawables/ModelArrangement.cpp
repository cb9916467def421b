// The model's arrangement operations: drawing order, flips and rotations of
// primitives, Reposition (align, same size, space evenly), Auto Size, moves
// and drags, bounds and label changes, the link style of the whole model,
// and the upkeep that brings links, tags and message floaters back into
// shape after places moved.
#include "drawables/DiagramView.h"
#include "drawables/DrawableKinds.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/ModelEditing.h"
#include "drawables/OrthogonalRouting.h"
#include "drawables/Place.h"
#include "drawables/Primitives.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/Tag.h"
#include "drawables/ZoomScaling.h"
#include "model/ChangeJournal.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qm {

namespace {

// The old (which 1) or new (which 2) position of an order change.
int32_t& Position(Drawable* drawable, int which) {
    return which == 1 ? drawable->positionBefore : drawable->positionAfter;
}

bool IsLineKind(int code) {
    return code == TkLine || code == TkPolyline || code == TkPolygon;
}

// The frame a member of a group of primitives keeps inside, as a drag and
// a nudge keep it (see Model::CanDrag): its group's bounds, unless the group
// lies in a place group that fits itself to its members one by one; empty
// for a drawable of no group.
CRect MemberFrame(const Drawable& drawable) {
    const Drawable* group = drawable.Parent();
    if (group == nullptr)
        return CRect();
    const Drawable* placeGroup = group->Parent();
    if (placeGroup != nullptr && placeGroup->IsPlaceGroup() &&
        (placeGroup->GetPlaceFlags() & 0x20) == 0)
        return CRect();
    return group->bounds;
}

// The rectangle r given to a member of a group that frames it: no larger
// than the frame, and inside it. Grown past the frame, the member would
// leave a frame the group takes in unrecorded on its next change.
CRect KeptInsideFrame(const Drawable& drawable, CRect r) {
    const CRect frame = MemberFrame(drawable);
    if (frame.IsRectEmpty())
        return r;
    if (r.Width() > frame.Width()) {
        r.left = frame.left;
        r.right = frame.right;
    }
    if (r.Height() > frame.Height()) {
        r.top = frame.top;
        r.bottom = frame.bottom;
    }
    CRect inside;
    MoveRectInside(frame, r, inside);
    return inside;
}

// A step d along one axis of a rectangle from low to high, cut so that it
// stays within min..max (a rectangle already past a side may stay there).
int64_t StepWithin(int64_t d, int64_t low, int64_t high, int64_t min, int64_t max) {
    if (d > 0)
        return std::min(d, std::max<int64_t>(0, max - high));
    if (d < 0)
        return std::max(d, std::min<int64_t>(0, min - low));
    return 0;
}

// Both end places of a link selected (a place inside a selected group counts).
bool BothEndsSelected(const Link& link) {
    const Drawable* source = link.GetSourcePlace();
    const Drawable* target = link.GetTargetPlace();
    return source != nullptr && target != nullptr && source->IsSelected(true) &&
           target->IsSelected(true);
}

// A tag placed again beside what it is attached to.
void ReanchorTag(Tag* tag, CRect& repaint) {
    repaint.UnionRect(repaint, tag->repaintRect);
    if (auto* floater = dynamic_cast<Floater*>(tag))
        floater->Reanchor();
    else
        tag->ComputeAnchor();
    tag->UpdateRepaintRect();
    repaint.UnionRect(repaint, tag->repaintRect);
}

// A link whose end places moved takes its new ends (and stays stepped); its
// end labels are laid out on the path it ends with, clear of what lies near
// its ends through labels (modelList is the model's list), or, with no
// index, only clear of the link itself (for a layout that places them again
// once everything has moved).
void RerouteLink(Link* link, const DrawableList& modelList, CRect& repaint, EndLabelIndex* labels) {
    repaint.UnionRect(repaint, link->repaintRect);
    link->Reroute(0x3, false);
    if ((link->options & LoStepped) != 0) {
        link->MakeStepped();
        link->KeepStepped(repaint, nullptr);
    }
    if (labels != nullptr) {
        LayoutEndLabelsAmong(*link, modelList, labels);
    } else {
        link->LayoutEndLabels();
        link->UpdateRepaintRect();
    }
    repaint.UnionRect(repaint, link->repaintRect);
}

// A message floater follows the segment it sits on: along with it when both
// its ends moved alike, else placed on it again.
void FollowSegment(Floater* floater, CRect& repaint) {
    Link* link = floater->GetLink();
    if (link == nullptr || floater->segment < 0 || floater->segment + 1 >= link->VertexCount())
        return;
    const CPoint p = link->Vertices()[size_t(floater->segment)];
    const CPoint q = link->Vertices()[size_t(floater->segment) + 1];
    const CSize dp(p.x - floater->segmentStart.x, p.y - floater->segmentStart.y);
    const CSize dq(q.x - floater->segmentEnd.x, q.y - floater->segmentEnd.y);
    if (dp.cx == 0 && dp.cy == 0 && dq.cx == 0 && dq.cy == 0)
        return;
    if (dp == dq)
        floater->MoveBy(dp.cx, dp.cy, repaint);
    else
        floater->Reanchor();
    floater->RememberSegment();
    repaint.UnionRect(repaint, floater->repaintRect);
}

// Whether list walks go into the members of d: place groups hold places and
// links of their own.
bool WalksInto(const Drawable* d, int depth) {
    return d->IsGroup() && d->IsPlace() && depth < 1000;
}

void UpdateLinksIn(DrawableList& list, CRect& repaint, bool oneEndOnly, int depth, bool labels) {
    // The neighbourhood of the links' ends, made when the first link needs
    // it and kept for the rest of the walk; the links rerouted through it.
    std::optional<EndLabelIndex> index;
    std::vector<Link*> rerouted;
    // The message floaters of the list, which follow their segments once
    // the links stand where they stay; gathered on the one walk.
    std::vector<Drawable*> floaters;
    for (const auto& drawable : list) {
        Drawable* d = drawable.get();
        if (d->IsFloater())
            floaters.push_back(d);
        if (auto* tag = d->IsTag() ? dynamic_cast<Tag*>(d) : nullptr) {
            const Drawable* on = tag->Attached();
            if (tag->IsMarked() || (on != nullptr && on->IsMarked()))
                ReanchorTag(tag, repaint);
            continue;
        }
        if (Link* link = AsLink(d)) {
            const Drawable* source = link->GetSourcePlace();
            const Drawable* target = link->GetTargetPlace();
            const int marked = (source != nullptr && source->IsMarked() ? 1 : 0) +
                               (target != nullptr && target->IsMarked() ? 1 : 0);
            if (oneEndOnly ? marked != 1 : marked == 0)
                continue;
            if (labels && !index)
                index.emplace(list, EndLabelIndex::Lazy{});
            RerouteLink(link, list, repaint, index ? &*index : nullptr);
            if (index)
                rerouted.push_back(link);
            continue;
        }
        if (WalksInto(d, depth)) {
            if (DrawableList* members = d->GetMemberList())
                UpdateLinksIn(*members, repaint, oneEndOnly, depth + 1, labels);
        }
    }
    // The end labels of other links that the rerouted ones now lie on move
    // clear of them.
    if (index) {
        for (Link* other : GiveWayTo(rerouted, list, *index, [&repaint](const Link& l) {
                 repaint.UnionRect(repaint, l.repaintRect);
             }))
            repaint.UnionRect(repaint, other->repaintRect);
    }
    for (Drawable* d : floaters) {
        if (auto* floater = dynamic_cast<Floater*>(d))
            FollowSegment(floater, repaint);
    }
}

// What UpdateLinksIn would reach from one moved drawable, in the order it
// reaches them: the links ending at it (by their end places) and the tags
// attached to it; and the message floaters of each link.
struct LinkUpkeep {
    std::unordered_map<const Drawable*, std::vector<Drawable*>> atDrawable;
    std::unordered_map<const Link*, std::vector<Floater*>> floatersOf;

    void Collect(DrawableList& list, int depth) {
        for (const auto& drawable : list) {
            Drawable* d = drawable.get();
            if (auto* tag = d->IsTag() ? dynamic_cast<Tag*>(d) : nullptr) {
                if (tag->Attached() != nullptr)
                    atDrawable[tag->Attached()].push_back(tag);
                continue;
            }
            if (Link* link = AsLink(d)) {
                const Drawable* source = link->GetSourcePlace();
                const Drawable* target = link->GetTargetPlace();
                if (source != nullptr)
                    atDrawable[source].push_back(link);
                if (target != nullptr && target != source)
                    atDrawable[target].push_back(link);
                continue;
            }
            if (WalksInto(d, depth)) {
                if (DrawableList* members = d->GetMemberList())
                    Collect(*members, depth + 1);
            }
        }
        for (const auto& drawable : list) {
            auto* floater =
                drawable->IsFloater() ? dynamic_cast<Floater*>(drawable.get()) : nullptr;
            if (floater != nullptr && floater->GetLink() != nullptr)
                floatersOf[floater->GetLink()].push_back(floater);
        }
    }
};

} // namespace

// ======================= drawing order =======================

void Model::NumberByPosition(DrawableList& list, int which) {
    int32_t position = 0;
    for (const auto& drawable : list)
        Position(drawable.get(), which) = position++;
}

void Model::SortByPosition(DrawableRefList& list, int which) {
    // Stable: equal positions keep their order.
    std::vector<Drawable*> sorted(list.begin(), list.end());
    std::stable_sort(sorted.begin(), sorted.end(), [which](Drawable* a, Drawable* b) {
        return Position(a, which) < Position(b, which);
    });
    list.assign(sorted.begin(), sorted.end());
}

void Model::ChangeOrder(ModelDocument* document, CRect& repaint, ChangeKind kind,
                        const char* changeName) {
    NoteChanged();
    if (selection_.empty())
        return;
    Drawable* parent = selection_.front()->Parent();
    for (const Drawable* drawable : selection_) {
        if (drawable->Parent() != parent) {
            MessageBeep();
            return;
        }
    }
    DrawableList* owning = selection_.front()->GetOwningList(&drawables_);
    if (owning == nullptr)
        return;
    NumberByPosition(*owning, 1);
    repaint.SetRectEmpty();
    for (Drawable* drawable : selection_) {
        std::unique_ptr<Drawable> taken = TakeFrom(*owning, drawable);
        if (taken == nullptr)
            continue;
        if (kind == ChangeKind::BringToFront)
            owning->push_back(std::move(taken));
        else
            owning->push_front(std::move(taken));
        repaint.UnionRect(repaint, drawable->repaintRect);
    }
    repaint = ScaledRepaint(repaint, zoom);
    NumberByPosition(*owning, 2);
    JournalChange change(document, kind);
    for (Drawable* drawable : selection_)
        Journal().AddChangedObject(document, drawable, nullptr);
    change.Record(changeName, this, nullptr);
}

void Model::RestoreOrder(DrawableRefList& list, int which) {
    NoteChanged();
    SortByPosition(list, which);
    std::vector<std::pair<DrawableList*, std::unique_ptr<Drawable>>> taken;
    for (Drawable* drawable : list) {
        DrawableList* owning = drawable->GetOwningList(&drawables_);
        if (owning == nullptr)
            continue;
        if (std::unique_ptr<Drawable> out = TakeFrom(*owning, drawable))
            taken.emplace_back(owning, std::move(out));
    }
    for (auto& [owning, drawable] : taken) {
        const int32_t position = Position(drawable.get(), which);
        auto at = owning->begin();
        // After the element at position - 1: before the one now at position.
        for (int32_t i = 0; i < position && at != owning->end(); ++i)
            ++at;
        owning->insert(at, std::move(drawable));
    }
}

// ======================= flips, rotations, Reposition, Auto Size =======================

void Model::FlipOrRotate(ModelDocument* document, CRect& repaint, int operation, ChangeKind kind,
                         const char* changeName) {
    NoteChanged();
    repaint.SetRectEmpty();
    JournalChange change(document, kind);
    Journal().SetOperation(document, operation);
    bool changed = false;
    for (Drawable* drawable : selection_) {
        if (!drawable->IsPrimitive())
            continue;
        CRect area;
        const CRect about = drawable->bounds;
        // A member of a group of primitives keeps inside the group's frame,
        // as a drag, a knob or a nudge keeps it: a turn that would take it
        // past the frame is left out (the group grows its frame on its next
        // change, and a turn of the group redone went about another centre).
        if (const Drawable* group = drawable->Parent();
            group != nullptr && group->IsGroup() && !group->IsPlaceGroup()) {
            const Drawable* placeGroup = group->Parent();
            if (placeGroup == nullptr || !placeGroup->IsPlaceGroup() ||
                (placeGroup->GetPlaceFlags() & 0x20) != 0) {
                std::unique_ptr<Drawable> trial = ClonePrimitive(nullptr, nullptr, *drawable);
                CRect scratch;
                trial->FlipOrRotate(operation, about, scratch);
                CRect grown;
                grown.UnionRect(group->bounds, trial->bounds);
                if (!trial->bounds.IsRectEmpty() && grown != group->bounds)
                    continue;
            }
        }
        // The shape before the turn goes to the record, for its undo.
        std::unique_ptr<Drawable> before = ClonePrimitive(nullptr, nullptr, *drawable);
        if (drawable->FlipOrRotate(operation, about, area) != 0) {
            Journal().AddChangedObject(document, drawable, std::move(before));
            changed = true;
        }
        repaint.UnionRect(repaint, area);
    }
    repaint = ScaledRepaint(repaint, zoom);
    // Nothing turned: the scope drops the change unrecorded.
    if (!changed) {
        MessageBeep();
        return;
    }
    change.Record(changeName, this, nullptr);
}

void Model::Reposition(ModelDocument* document, int mode, CRect& repaint) {
    NoteChanged();
    if (mode == 0)
        return;
    NumberByPosition(drawables_, 1);
    JournalChange change(document, ChangeKind::AutoSize);
    // The links, tags and junctions the new rectangles reroute are kept as
    // they were: undo gives back their saved geometry, not a new route.
    Journal().SaveFollowers(document, this);
    repaint.SetRectEmpty();
    CRect all;
    all.SetRectEmpty();
    int64_t width = 0, height = 0, left = 0, right = 0, top = 0, bottom = 0, centreX = 0,
            centreY = 0;
    std::vector<Drawable*> parts;
    for (Drawable* drawable : selection_) {
        drawable->SaveBounds();
        if (drawable->IsLink() || drawable->IsFloater())
            continue;
        Journal().AddChangedObject(document, drawable, nullptr);
        if (IsLineKind(drawable->kindCode)) {
            std::vector<CPoint> points;
            drawable->GetVertices(points);
            Journal().AddPoints(document, points);
        }
        const CRect& b = drawable->bounds;
        width += b.Width();
        height += b.Height();
        left += b.left;
        right += b.right;
        top += b.top;
        bottom += b.bottom;
        centreX += (int64_t{b.left} + b.right) / 2;
        centreY += (int64_t{b.top} + b.bottom) / 2;
        all.UnionRect(all, b);
        parts.push_back(drawable);
    }
    const int64_t n = int64_t(parts.size());
    if (n < 2)
        return;
    // Spacing works on the sums and the union as they were before any
    // drawable was resized or aligned.
    const int64_t sumWidth = width, sumHeight = height;
    width /= n;
    height /= n;
    left /= n;
    right /= n;
    top /= n;
    bottom /= n;
    centreX /= n;
    centreY /= n;
    MarkAll(0);

    for (Drawable* drawable : parts) {
        if ((mode & (RmSameWidth | RmSameHeight)) != 0) {
            CRect r = drawable->bounds;
            if ((mode & RmSameWidth) != 0)
                r.InflateRect(int32_t((width - r.Width()) / 2), 0);
            if ((mode & RmSameHeight) != 0)
                r.InflateRect(0, int32_t((height - r.Height()) / 2));
            r = KeptInsideFrame(*drawable, r);
            drawable->Mark(1, 3, 0);
            if (drawable->IsPlace() && drawable->IsGroup()) {
                SetDrawableBounds(drawable, r, repaint);
                CRect links;
                UpdateLinkGeometry(drawable->Parent(), links, false);
                repaint.UnionRect(repaint, links);
            } else {
                repaint.UnionRect(repaint, drawable->repaintRect);
                drawable->SetBounds(r);
                repaint.UnionRect(repaint, drawable->repaintRect);
            }
        }
        const CRect& r = drawable->bounds;
        int64_t dx = 0, dy = 0;
        if ((mode & RmAlignLeft) != 0)
            dx = left - r.left;
        else if ((mode & RmAlignRight) != 0)
            dx = right - r.right;
        else if ((mode & RmAlignCentre) != 0)
            dx = centreX - (int64_t{r.left} + r.right) / 2;
        if ((mode & RmAlignTop) != 0)
            dy = top - r.top;
        else if ((mode & RmAlignBottom) != 0)
            dy = bottom - r.bottom;
        else if ((mode & RmAlignMiddle) != 0)
            dy = centreY - (int64_t{r.top} + r.bottom) / 2;
        if (const CRect frame = MemberFrame(*drawable); !frame.IsRectEmpty()) {
            dx = StepWithin(dx, r.left, r.right, frame.left, frame.right);
            dy = StepWithin(dy, r.top, r.bottom, frame.top, frame.bottom);
        }
        if (dx != 0 || dy != 0) {
            drawable->MoveBy(ClampCoordinate(dx), ClampCoordinate(dy), repaint);
            drawable->Mark(1, 1, 0);
        }
    }

    // Space evenly: the outer two stay; the others follow each other at
    // equal gaps, in the order of their centres.
    auto space = [&](bool across) {
        std::vector<Drawable*> order = parts;
        std::stable_sort(order.begin(), order.end(), [across](Drawable* a, Drawable* b) {
            const CPoint ca = a->bounds.CenterPoint(), cb = b->bounds.CenterPoint();
            return across ? ca.x < cb.x : ca.y < cb.y;
        });
        const int64_t gap = across ? (int64_t{all.Width()} - sumWidth) / (n - 1)
                                   : (int64_t{all.Height()} - sumHeight) / (n - 1);
        for (size_t i = 1; i + 1 < order.size(); ++i) {
            const CRect& previous = order[i - 1]->bounds;
            const CRect& own = order[i]->bounds;
            const int64_t delta = across ? int64_t{previous.right} + gap - own.left
                                         : int64_t{previous.bottom} + gap - own.top;
            int64_t step = delta;
            if (const CRect frame = MemberFrame(*order[i]); !frame.IsRectEmpty())
                step = across ? StepWithin(delta, own.left, own.right, frame.left, frame.right)
                              : StepWithin(delta, own.top, own.bottom, frame.top, frame.bottom);
            if (step == 0)
                continue;
            order[i]->MoveBy(across ? ClampCoordinate(step) : 0, across ? 0 : ClampCoordinate(step),
                             repaint);
            order[i]->Mark(1, 1, 0);
        }
    };
    if ((mode & RmSpaceAcross) != 0)
        space(true);
    if ((mode & RmSpaceDown) != 0)
        space(false);

    UpdateLinkGeometry(nullptr, repaint, false);
    repaint = ScaledRepaint(repaint, zoom);
    change.Record("Reposition", this, nullptr);
}

void Model::AutoSize(ModelDocument* document, CRect& repaint) {
    NoteChanged();
    BorrowedDC borrowed(document);
    JournalChange change(document, ChangeKind::AutoSize);
    // As for Reposition: what follows the resized drawables is kept.
    Journal().SaveFollowers(document, this);
    repaint.SetRectEmpty();
    for (Drawable* drawable : selection_) {
        drawable->SaveBounds();
        auto* place = drawable->IsPlace() ? dynamic_cast<Place*>(drawable) : nullptr;
        // A note fits its text as a place does; a message label is sized
        // with its link.
        Tag* note = AsNote(drawable);
        if (place == nullptr && note == nullptr)
            continue;
        Journal().AddChangedObject(document, drawable, nullptr);
        CRect natural;
        if (place != nullptr)
            place->ComputeAutoSize(&borrowed.dc(), natural);
        else
            natural = note->FittedBounds(borrowed.dc(), false);
        CRect area;
        SetDrawableBounds(drawable, natural, area);
        repaint.UnionRect(repaint, area);
    }
    CRect links;
    UpdateLinkGeometry(nullptr, links, false);
    repaint.UnionRect(repaint, ScaledRepaint(links, zoom));
    change.Record("Auto Size", this, nullptr);
}

// ======================= moves and drags =======================

CRect Model::MoveDrawables(Drawable* container, int dx, int dy, bool floatersOnly) {
    NoteChanged();
    DrawableList* members = container != nullptr ? container->GetMemberList() : nullptr;
    DrawableList& list = members != nullptr ? *members : drawables_;
    MarkAll(0);
    CRect repaint;
    repaint.SetRectEmpty();
    for (const auto& drawable : list) {
        Drawable* d = drawable.get();
        if (Link* link = AsLink(d)) {
            if (!floatersOnly && BothEndsSelected(*link))
                d->MoveBy(dx, dy, repaint);
            continue;
        }
        if (d->IsSelected() && d->IsFloater() == floatersOnly) {
            d->MoveBy(dx, dy, repaint);
            d->Mark(1, 3, 0);
        }
    }
    UpdateLinkGeometry(container, repaint, true);
    return ScaledRepaint(repaint, zoom);
}

bool Model::CanDrag(CRect& limit, std::string& message) {
    message.clear();
    Drawable* group = nullptr;
    bool allIn = true;
    for (const Drawable* drawable : selection_) {
        if (drawable->IsSwimlane()) {
            message = "Can't drag swimlane.\nUse left & right arrow keys to swap with adjacent "
                      "lanes.";
            return false;
        }
        if (drawable->IsImmovable())
            return false;
        if (group == nullptr && drawable->Parent() != nullptr)
            group = drawable->Parent();
        if (drawable->Parent() != group)
            allIn = false;
    }
    limit = pageMatrix;
    if (group != nullptr) {
        const Drawable* placeGroup = group->Parent();
        if (placeGroup == nullptr || !placeGroup->IsPlaceGroup() ||
            (placeGroup->GetPlaceFlags() & 0x20) != 0)
            limit = group->bounds;
    }

    if (kind == MkSequence) {
        // The selected places may move up and down only as far as the
        // messages that leave them allow: their vertical band.
        CRect places;
        places.SetRectEmpty();
        for (Drawable* drawable : selection_) {
            if (!drawable->IsPlace() || drawable->IsGroup())
                continue;
            CRect own = drawable->bounds;
            if (const auto* scenario = dynamic_cast<const ScenarioPlace*>(drawable))
                scenario->GetLifeLineBounds(own);
            places.UnionRect(places, own);
        }
        int64_t above = pageMatrix.Height();
        int64_t below = pageMatrix.Height();
        for (const auto& owned : drawables_) {
            Link* link = AsLink(owned.get());
            if (link == nullptr || link->VertexCount() < 1)
                continue;
            auto selectedPlace = [](Drawable* d) {
                return d != nullptr && d->IsPlace() && !d->IsGroup() && d->IsSelected();
            };
            Drawable* source = link->GetSourcePlace();
            Drawable* target = link->GetTargetPlace();
            if (selectedPlace(source) == selectedPlace(target))
                continue;
            Drawable* own = selectedPlace(source) ? source : target;
            const int64_t y = link->Vertices().front().y;
            if (own == link->CreatedObject()) {
                // The «create» message follows the head it points at: the
                // head's middle keeps to where the source's life line takes
                // the message.
                if (const auto* from = dynamic_cast<const ScenarioPlace*>(source)) {
                    CPoint high;
                    CPoint low;
                    from->ClampToLifeLine(high, 0, std::numeric_limits<int>::min());
                    from->ClampToLifeLine(low, 0, std::numeric_limits<int>::max());
                    const int64_t middle = (int64_t(own->bounds.top) + own->bounds.bottom) / 2;
                    above = std::min(above, low.y - middle + 8);
                    below = std::min(below, middle - high.y + 8);
                }
                continue;
            }
            const int64_t endY = own->IsPlace() ? static_cast<Place*>(own)->lifeLinePoint.y : 0;
            above = std::min(above, y - own->bounds.bottom);
            below = std::min(below, endY - y);
        }
        CRect band = places;
        band.top = ClampCoordinate(int64_t{band.top} - below + 8);
        band.bottom = ClampCoordinate(int64_t{band.bottom} + above - 8);
        band.left = 0;
        band.right = pageMatrix.right;
        CRect cut;
        cut.IntersectRect(limit, band);
        limit = cut;
    }

    if (group == nullptr || allIn)
        return true;
    message = "All selected members must be in the same group!\nCan't Drag";
    return false;
}

// ======================= bounds and labels =======================

bool Model::SetDrawableBounds(Drawable* drawable, const CRect& rect, CRect& repaint) {
    NoteChanged();
    repaint.UnionRect(repaint, drawable->repaintRect);
    // Whatever sizes it (Auto Size, a place grown to its text, a note grown
    // to its text), a member of a group of primitives keeps inside the frame.
    drawable->SetBounds(KeptInsideFrame(*drawable, rect), drawable->IsSwimlane() ? 1 : 0);
    repaint.UnionRect(repaint, drawable->repaintRect);
    if ((drawable->style & DsScenarioPlace) == 0) {
        const bool wasMarked = drawable->IsMarked();
        drawable->Mark(1, 1, 0);
        UpdateLinkGeometry(nullptr, repaint, false);
        drawable->Mark(wasMarked ? 1 : 0, 1, 0);
    }
    repaint = ScaledRepaint(repaint, zoom);
    return true;
}

void Model::SetDrawablesBounds(const std::vector<std::pair<Drawable*, CRect>>& sizes,
                               CRect& repaint, bool labels) {
    NoteChanged();
    // As SetDrawableBounds one drawable after the other, without walking
    // every link each time: the links, tags and floaters a walk would find
    // for one drawable are gathered once, and each step updates only those
    // of the drawable it resized, in the walk's order. What the walk also
    // updates at every step, the links and tags of drawables marked before
    // (they stay where they are), is updated before the first step and after
    // the last.
    const bool anyMoved = std::any_of(sizes.begin(), sizes.end(), [](const auto& size) {
        return (size.first->style & DsScenarioPlace) == 0;
    });
    LinkUpkeep upkeep;
    if (anyMoved) {
        UpdateLinkGeometry(nullptr, repaint, false, labels);
        upkeep.Collect(drawables_, 0);
    }
    // The neighbourhood of the links' ends, kept up as the drawables change.
    std::optional<EndLabelIndex> index;
    if (anyMoved && labels)
        index.emplace(drawables_, EndLabelIndex::Lazy{});
    std::vector<Link*> rerouted;
    for (const auto& [drawable, rect] : sizes) {
        repaint.UnionRect(repaint, drawable->repaintRect);
        drawable->SetBounds(rect, drawable->IsSwimlane() ? 1 : 0);
        repaint.UnionRect(repaint, drawable->repaintRect);
        if (index)
            index->Update(*drawable);
        if ((drawable->style & DsScenarioPlace) != 0)
            continue;
        const bool wasMarked = drawable->IsMarked();
        drawable->Mark(1, 1, 0);
        rerouted.clear();
        if (auto found = upkeep.atDrawable.find(drawable); found != upkeep.atDrawable.end()) {
            for (Drawable* d : found->second) {
                if (Link* link = AsLink(d)) {
                    RerouteLink(link, drawables_, repaint, index ? &*index : nullptr);
                    rerouted.push_back(link);
                } else {
                    ReanchorTag(static_cast<Tag*>(d), repaint);
                }
            }
        }
        for (Link* link : rerouted) {
            if (auto floaters = upkeep.floatersOf.find(link); floaters != upkeep.floatersOf.end()) {
                for (Floater* floater : floaters->second)
                    FollowSegment(floater, repaint);
            }
        }
        drawable->Mark(wasMarked ? 1 : 0, 1, 0);
    }
    if (anyMoved)
        UpdateLinkGeometry(nullptr, repaint, false, labels);
    repaint = ScaledRepaint(repaint, zoom);
}

namespace {

// The three reshapes differ in the label operations they call; the base
// drawable has one of each: its label rectangle and the re-layout a place
// or link does after it.
bool Reshape(Model& model, Drawable* drawable, const CRect& label, CRect& repaint, int which) {
    if (drawable == nullptr || drawable->labelRect == label)
        return false;
    repaint = drawable->labelRect;
    if (auto* link = AsLink(drawable)) {
        link->SetLabelRect(label);
        if (which != 0)
            link->LayoutName();
    } else {
        drawable->labelRect = ClampRect(label);
        if (which != 0) {
            if (auto* place = dynamic_cast<Place*>(drawable))
                place->Relayout();
        }
        drawable->UpdateRepaintRect();
        UpdatePivotRepaint(drawable);
    }
    repaint.UnionRect(repaint, label);
    if (which == 2)
        repaint.InflateRect(kRepaintMargin, kRepaintMargin);
    repaint = ScaledRepaint(repaint, model.zoom);
    return true;
}

} // namespace

bool Model::ReshapeDrawable(Drawable* drawable, const CRect& label, CRect& repaint) {
    NoteChanged();
    return Reshape(*this, drawable, label, repaint, 0);
}

bool Model::ReshapeDrawableB(Drawable* drawable, const CRect& label, CRect& repaint) {
    NoteChanged();
    return Reshape(*this, drawable, label, repaint, 1);
}

bool Model::ReshapeDrawableC(Drawable* drawable, const CRect& label, CRect& repaint) {
    NoteChanged();
    return Reshape(*this, drawable, label, repaint, 2);
}

// ======================= link upkeep =======================

void Model::UpdateLinkGeometry(Drawable* container, CRect& repaint, bool oneEndOnly, bool labels) {
    NoteChanged();
    DrawableList* members = container != nullptr ? container->GetMemberList() : nullptr;
    UpdateLinksIn(members != nullptr ? *members : drawables_, repaint, oneEndOnly, 0, labels);
}

void Model::MoveSelfLinks(Drawable* place, int dx, int dy) {
    NoteChanged();
    if (place == nullptr || (dx == 0 && dy == 0))
        return;
    CRect dirty;
    for (const auto& drawable : drawables_) {
        Link* link = AsLink(drawable.get());
        if (link != nullptr && link->GetSourcePlace() == place && link->GetTargetPlace() == place)
            link->MoveBy(dx, dy, dirty);
    }
}

void Model::RepositionLinkFloaters(int mode, Drawable* link, int index, CRect& repaint) {
    NoteChanged();
    repaint.SetRectEmpty();
    if (link == nullptr)
        return;
    auto replace = [&](DrawableList& list) {
        for (const auto& drawable : list) {
            auto* floater =
                drawable->IsFloater() ? dynamic_cast<Floater*>(drawable.get()) : nullptr;
            if (floater == nullptr || floater->GetLink() != link)
                continue;
            // A vertex removed before the floater's segment.
            if (mode == 2 && floater->segment == index && floater->segment > 0)
                --floater->segment;
            repaint.UnionRect(repaint, floater->repaintRect);
            floater->Reanchor();
            floater->RememberSegment();
            repaint.UnionRect(repaint, floater->repaintRect);
        }
    };
    replace(drawables_);
    if (link->Parent() != nullptr) {
        if (DrawableList* members = link->Parent()->GetMemberList())
            replace(*members);
    }
    repaint = ScaledRepaint(repaint, zoom);
}

// ======================= looks =======================

void Model::ChangeSelectionLooks(const Looks& mask, const Looks& looks, CRect& repaint,
                                 DeviceContext* dc, bool placesAndLinksOnly) {
    NoteChanged();
    for (Drawable* drawable : selection_) {
        if (placesAndLinksOnly && !drawable->IsPlace() && !drawable->IsLink())
            continue;
        Looks& own = drawable->looks;
        drawable->oldLooks = own;
        if (mask.face != 0)
            own.face = looks.face;
        if (mask.alignment != 0)
            own.alignment = looks.alignment;
        if (mask.height != 0)
            own.height = looks.height;
        if (mask.style != 0)
            own.style = looks.style;
        if (mask.lineKind != 0)
            own.lineKind = looks.lineKind;
        if (mask.lineColor != 0)
            own.lineColor = looks.lineColor;
        if (mask.fillColor != 0)
            own.fillColor = looks.fillColor;
        if (mask.textColor != 0)
            own.textColor = looks.textColor;
        if (Link* link = AsLink(drawable); link != nullptr && dc != nullptr)
            link->MeasureLabels(*dc);
        repaint.UnionRect(repaint, drawable->repaintRect);
        drawable->newLooks = own;
    }
}

void Model::ChangeLinksLooks(ModelDocument* document, uint32_t style, bool noJournal) {
    NoteChanged();
    constexpr uint32_t kStyleBits = MfStepLink | MfCurveLink;
    style &= kStyleBits;
    if ((modelFlags & kStyleBits) == style)
        return;
    std::optional<JournalChange> change;
    if (!noJournal) {
        change.emplace(document, ChangeKind::LinksLooksChange);
        Journal().SetSavedFlags(document, modelFlags);
        // The message floaters on the links move with them.
        Journal().SaveFollowers(document, this);
    }
    modelFlags = (modelFlags & ~kStyleBits) | style;
    // The places a link newly stepped keeps out of, gathered once; the
    // neighbourhood of the links' ends, made once and kept up.
    std::optional<RouteObstacles> places;
    EndLabelIndex labels(drawables_);
    for (const auto& drawable : drawables_) {
        Link* link = AsLink(drawable.get());
        if (link == nullptr)
            continue;
        if (!noJournal) {
            Journal().AddChangedObject(document, link, nullptr);
            link->savedVertexCount = uint8_t(link->VertexCount());
            Journal().AddPoints(document, link->Vertices());
            Journal().AddSavedOptions(document, link->options);
        }
        const bool wasStepped = (link->options & LoStepped) != 0;
        link->options &= ~(LoStepped | LoCurved);
        if ((modelFlags & MfStepLink) != 0)
            link->options |= LoStepped;
        if ((modelFlags & MfCurveLink) != 0)
            link->options |= LoCurved;
        const bool stepped = (link->options & LoStepped) != 0;
        if (stepped && !wasStepped) {
            CRect dirty;
            link->MakeStepped();
            link->KeepStepped(dirty, nullptr);
            if (!places) {
                std::vector<CRect> rects;
                for (const auto& other : drawables_)
                    if (AsPlace(other.get()) != nullptr)
                        rects.push_back(other->bounds);
                places.emplace(std::move(rects));
            }
            link->RouteAroundPlaces(*places);
            link->Reroute(0x3, false);
            LayoutEndLabelsAmong(*link, drawables_, &labels);
        } else if (!stepped && wasStepped) {
            link->Reroute(0x3, false);
            LayoutEndLabelsAmong(*link, drawables_, &labels);
        }
    }
    MarkAll(0);
    CRect repaint;
    UpdateLinkGeometry(nullptr, repaint, false);
    if (change)
        change->Record("Links Looks Change", this, nullptr);
}

} // namespace qm
