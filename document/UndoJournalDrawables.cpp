// The undo journal's records of the drawables' order, looks and geometry:
// Bring to Front and Send to Back, Swap Swimlanes, flips and rotations, the
// looks of drawables, Auto Size of one drawable or of a selection, and the
// link style of a model.
//
// Every handler reads and resolves all that its record names before it
// changes anything, so a record that does not read or whose objects are gone
// fails with a message and leaves the project as it was.
#include "document/UndoJournal.h"
#include "document/UndoJournalRecords.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "kernel/Kernel.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace qm {

using kest::Cell;
using kest::nil;

using namespace journal;

// ---- the drawing order ----

Cell* UndoJournal::BuildOrderForm(const FormArgs& args) {
    const std::vector<Drawable*> drawables = ChangedDrawables();
    // Each drawable with its place in its list before and after.
    Cell* entries = nil;
    for (auto it = drawables.rbegin(); it != drawables.rend(); ++it) {
        entries =
            kest::mkcons(Str((*it)->Id().Text()),
                         kest::mkcons(kest::mkint((*it)->positionBefore),
                                      kest::mkcons(kest::mkint((*it)->positionAfter), entries)));
    }
    return kest::mklist(args.head, args.id, kest::mkcons(kest::intern("drawable"), entries),
                        nullptr);
}

void UndoJournal::ReplayOrder(ChangeKind /*kind*/, Model* model, Cell* fields, bool redo) {
    Cell* entries = Next(fields);
    if (!kest::ispair(entries) || kest::car(entries) != kest::intern("drawable"))
        throw CKestException("drawable sym expected");
    entries = kest::cdr(entries);
    struct Entry {
        Drawable* drawable;
        int32_t before;
        int32_t after;
    };
    std::vector<Entry> read;
    while (entries != nil) {
        Drawable* drawable = LookupDrawable(Next(entries));
        const int32_t before = NextInt(entries);
        const int32_t after = NextInt(entries);
        read.push_back({drawable, before, after});
    }
    DrawableRefList list;
    for (const Entry& entry : read) {
        entry.drawable->positionBefore = entry.before;
        entry.drawable->positionAfter = entry.after;
        list.push_back(entry.drawable);
    }
    model->RestoreOrder(list, redo ? 2 : 1);
    toSelect_.assign(list.begin(), list.end());
    modelToShow_ = model;
}

// ---- swimlanes swapped ----

Cell* UndoJournal::BuildSwapForm(const FormArgs& args) {
    const std::vector<Drawable*> drawables = ChangedDrawables();
    std::vector<ModelObject*> lanes(drawables.begin(), drawables.end());
    return kest::mklist(args.head, args.id, IdList("drawable", lanes), nullptr);
}

void UndoJournal::ReplaySwap(ChangeKind /*kind*/, Model* model, Cell* fields, bool /*redo*/) {
    std::vector<Drawable*> lanes;
    for (const std::string& laneId : ReadIdList(Next(fields), "drawable"))
        lanes.push_back(LookupDrawable(Str(laneId.c_str())));
    if (lanes.size() != 2 || !lanes[0]->IsSwimlane() || !lanes[1]->IsSwimlane())
        throw CKestException(kDamaged);
    // A swap is its own inverse.
    CRect repaint;
    model->SwapSwimlanes(lanes[0], lanes[1], repaint);
    toSelect_.push_back(lanes[0]);
    modelToShow_ = model;
}

// ---- flips and rotations ----

namespace {

// A turned drawable and its members, the drawable first, each member after
// the one before it and before its own members.
void InPreorder(Drawable* drawable, std::vector<Drawable*>& out) {
    out.push_back(drawable);
    if (const DrawableList* members = drawable->MemberList()) {
        for (const auto& member : *members)
            InPreorder(member.get(), out);
    }
}

// The shape a turn changes: the vertices of a line, the bounds of the rest.
Cell* ShapeCell(const Drawable* drawable) {
    return HasVertices(drawable) ? PointsCell(VerticesOf(drawable)) : RectCell(drawable->bounds);
}

} // namespace

Cell* UndoJournal::BuildTurnForm(const FormArgs& args) {
    const std::vector<Drawable*> drawables = ChangedDrawables();
    std::vector<ModelObject*> objects(drawables.begin(), drawables.end());
    // Each drawable's shapes before the turn, its members' with it: a turn
    // of a group is not undone by the opposite turn (its boxes were all
    // put on the group's centre), so undo puts the shapes back.
    Cell* shapes = nil;
    for (size_t i = drawables.size(); i-- > 0;) {
        auto* before = i < pending_.previous.size()
                           ? dynamic_cast<Drawable*>(pending_.previous[i].get())
                           : nullptr;
        if (before == nullptr)
            return kest::mklist(args.head, args.id, kest::mkint(pending_.turnCode),
                                IdList("drawable", objects), nullptr);
        std::vector<Drawable*> nodes;
        InPreorder(before, nodes);
        Cell* own = nil;
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
            own = kest::mkcons(ShapeCell(*it), own);
        shapes = kest::mkcons(own, shapes);
    }
    return kest::mklist(args.head, args.id, kest::mkint(pending_.turnCode),
                        IdList("drawable", objects), kest::mkcons(kest::intern("before"), shapes),
                        nullptr);
}

void UndoJournal::ReplayTurn(ChangeKind /*kind*/, Model* model, Cell* fields, bool redo) {
    int32_t code = NextInt(fields);
    if (code < 0 || code > 3)
        throw CKestException(kDamaged);
    std::vector<Drawable*> drawables;
    for (const std::string& id : ReadIdList(Next(fields), "drawable"))
        drawables.push_back(LookupDrawable(Str(id.c_str())));
    // The shapes before the turn, when the record has them (older records
    // end after the drawables): read and checked against the drawables and
    // their members before anything changes.
    struct Shape {
        Drawable* drawable;
        CRect rect;
        std::vector<CPoint> points;
    };
    std::vector<Shape> before;
    // Where each drawable's shapes begin in before.
    std::vector<size_t> starts;
    Cell* shapes = fields != nil ? Next(fields) : nil;
    if (shapes != nil) {
        if (!kest::ispair(shapes) || kest::car(shapes) != kest::intern("before"))
            throw CKestException("before sym expected");
        shapes = kest::cdr(shapes);
        for (Drawable* drawable : drawables) {
            std::vector<Drawable*> nodes;
            InPreorder(drawable, nodes);
            Cell* own = Next(shapes);
            starts.push_back(before.size());
            for (Drawable* node : nodes) {
                Cell* shape = Next(own);
                if (HasVertices(node))
                    before.push_back({node, CRect(), ReadPoints(shape)});
                else
                    before.push_back({node, ReadRect(shape), {}});
            }
            if (own != nil)
                throw CKestException(kDamaged);
        }
        if (shapes != nil)
            throw CKestException(kDamaged);
    }
    if (!redo && !before.empty()) {
        // A group's own frame first, then its members exactly as they were.
        // The drawables go back last turned first: a member turned after its
        // group (both selected) kept the shape the group's turn gave it, so
        // the group's own record of it, from before anything turned, comes
        // last and holds.
        for (size_t end = before.size(), i = starts.size(); i-- > 0;) {
            const size_t start = starts[i];
            for (size_t at = start; at < end; ++at) {
                const Shape& shape = before[at];
                if (HasVertices(shape.drawable))
                    SetVerticesOf(shape.drawable, shape.points);
                else
                    shape.drawable->SetBounds(shape.rect, 0);
            }
            end = start;
        }
        for (auto it = before.rbegin(); it != before.rend(); ++it)
            it->drawable->UpdateRepaintRect();
        model->NoteChanged();
        toSelect_ = drawables;
        modelToShow_ = model;
        return;
    }
    // Undo turns the other way; a flip is its own inverse.
    if (!redo && code >= 2)
        code = code == 2 ? 3 : 2;
    for (Drawable* drawable : drawables) {
        CRect dirty;
        const CRect about = drawable->bounds;
        drawable->FlipOrRotate(code, about, dirty);
    }
    toSelect_ = drawables;
    modelToShow_ = model;
}

// ---- looks ----

Cell* UndoJournal::BuildLooksForm(const FormArgs& args) {
    const std::vector<Drawable*> drawables = ChangedDrawables();
    // Mode 3: each drawable's looks before and after.
    Cell* entries = nil;
    for (auto it = drawables.rbegin(); it != drawables.rend(); ++it) {
        entries = kest::mkcons(Str((*it)->Id().Text()),
                               kest::mkcons((*it)->oldLooks.Persist(nil),
                                            kest::mkcons((*it)->looks.Persist(nil), entries)));
    }
    return kest::mklist(args.head, args.id, kest::mkcons(kest::intern("drawable"), entries),
                        nullptr);
}

void UndoJournal::ReplayLooks(ChangeKind /*kind*/, Model* model, Cell* fields, bool redo) {
    Cell* entries = Next(fields);
    if (!kest::ispair(entries) || kest::car(entries) != kest::intern("drawable"))
        throw CKestException("drawable sym expected");
    entries = kest::cdr(entries);
    std::vector<std::pair<Drawable*, Looks>> read;
    while (entries != nil) {
        Drawable* drawable = LookupDrawable(Next(entries));
        Cell* before = Next(entries);
        Cell* after = Next(entries);
        Cell* value = redo ? after : before;
        if (!kest::ispair(value))
            throw CKestException(kDamaged);
        Looks looks = drawable->looks;
        looks.Persist(value);
        read.emplace_back(drawable, looks);
    }
    for (auto& [drawable, looks] : read) {
        model->SetDrawableLooks(drawable, looks);
        drawable->UpdateRepaintRect();
        toSelect_.push_back(drawable);
    }
    modelToShow_ = model;
}

// ---- geometry ----

Cell* UndoJournal::BuildAutoSizeDrawableForm(const FormArgs& args) {
    const std::vector<Drawable*> drawables = ChangedDrawables();
    // The rectangle auto-size changed, before and after: the label
    // rectangle of a link, floater or junction, the bounds of a place.
    if (drawables.empty() || pending_.previous.empty())
        return nil;
    Drawable* drawable = drawables.front();
    const auto* before = dynamic_cast<const Drawable*>(pending_.previous.front().get());
    if (before == nullptr)
        return nil;
    const bool label = drawable->IsLink() || drawable->IsFloater() || drawable->IsJunction();
    Cell* form =
        kest::mklist(args.head, args.id, RectCell(label ? before->labelRect : before->bounds),
                     RectCell(label ? drawable->labelRect : drawable->bounds),
                     Str(drawable->Id().Text()), nullptr);
    // A place's label rectangle follows, before and after: a new rectangle
    // lays the label out from its tool's name frame, whose design may have
    // changed since, so the replay gives it back rather than lay it out.
    if (!label)
        kest::nconc(form, kest::mklist(RectCell(before->labelRect), RectCell(drawable->labelRect),
                                       nullptr));
    return form;
}

void UndoJournal::ReplayAutoSizeDrawable(ChangeKind /*kind*/, Model* model, Cell* fields,
                                         bool redo) {
    const CRect before = ReadRect(Next(fields));
    const CRect after = ReadRect(Next(fields));
    Drawable* drawable = LookupDrawable(Next(fields));
    // A record of a place may keep its label rectangle too.
    std::optional<CRect> label;
    if (fields != nil) {
        const CRect labelBefore = ReadRect(Next(fields));
        const CRect labelAfter = ReadRect(Next(fields));
        if (fields != nil || drawable->IsLink() || drawable->IsFloater() || drawable->IsJunction())
            throw CKestException(kDamaged);
        label = redo ? labelAfter : labelBefore;
    }
    const CRect& rect = redo ? after : before;
    if (auto* link = dynamic_cast<Link*>(drawable)) {
        link->SetLabelRect(rect);
    } else if (drawable->IsFloater() || drawable->IsJunction()) {
        model->SetLabelRect(drawable, rect);
    } else {
        CRect repaint;
        model->SetDrawableBounds(drawable, rect, repaint);
        if (label.has_value())
            model->SetLabelRect(drawable, *label);
    }
    drawable->UpdateRepaintRect();
    UpdatePivotRepaint(drawable);
    toSelect_.push_back(drawable);
    modelToShow_ = model;
}

Cell* UndoJournal::BuildGeometryForm(const FormArgs& args) {
    const ChangeKind kind = args.kind;
    Model* model = args.model;
    const std::vector<Drawable*> drawables = ChangedDrawables();
    // Mode 2: the geometry before and after; the vertices before come
    // in order from the points the operation handed over.
    size_t taken = 0;
    size_t linksTaken = 0;
    Cell* entries = nil;
    for (Drawable* drawable : drawables) {
        Cell* before;
        Cell* after;
        if (HasVertices(drawable)) {
            const std::vector<CPoint> now = VerticesOf(drawable);
            size_t count = now.size();
            if (auto* link = dynamic_cast<Link*>(drawable))
                count = link->savedVertexCount;
            count = std::min(count, pending_.oldVertices.size() - taken);
            before = PointsCell(
                std::vector<CPoint>(pending_.oldVertices.begin() + std::ptrdiff_t(taken),
                                    pending_.oldVertices.begin() + std::ptrdiff_t(taken + count)));
            taken += count;
            after = PointsCell(now);
        } else {
            before = RectCell(drawable->savedBounds);
            after = RectCell(drawable->bounds);
        }
        Cell* entry = kest::mklist(Str(drawable->Id().Text()), before, after, nullptr);
        // A group that maps its members into its new rectangle keeps each
        // member's geometry before and after.
        if (kind != ChangeKind::LinksLooksChange) {
            if (Cell* members = MembersForm(drawable); members != nil)
                kest::nconc(entry, kest::mklist(members, nullptr));
        }
        // A style change keeps each link's own stepped and curved bits,
        // before and after: a link need not have had the model's style.
        auto* link = dynamic_cast<Link*>(drawable);
        if (kind == ChangeKind::LinksLooksChange && link != nullptr &&
            linksTaken < pending_.savedOptions.size()) {
            constexpr uint32_t kLinkStyle = LoStepped | LoCurved;
            const uint32_t was = pending_.savedOptions[linksTaken++] & kLinkStyle;
            kest::nconc(entry,
                        kest::mklist(kest::mkint(int32_t(was)),
                                     kest::mkint(int32_t(link->options & kLinkStyle)), nullptr));
        }
        entries = kest::mkcons(entry, entries);
    }
    entries = kest::mkcons(kest::intern("drawable"), kest::nreverse(entries));
    if (kind == ChangeKind::AutoSize)
        return kest::mklist(args.head, args.id, entries, nullptr);
    constexpr uint32_t kStyleBits = MfStepLink | MfCurveLink;
    const uint32_t now = model != nullptr ? model->modelFlags : 0;
    return kest::mklist(args.head, args.id, kest::mkint(int32_t(pending_.savedFlags & kStyleBits)),
                        kest::mkint(int32_t(now & kStyleBits)), entries, nullptr);
}

void UndoJournal::ReplayGeometry(ChangeKind kind, Model* model, Cell* fields, bool redo) {
    int32_t style = 0;
    if (kind == ChangeKind::LinksLooksChange) {
        const int32_t before = NextInt(fields);
        const int32_t after = NextInt(fields);
        style = redo ? after : before;
        if ((style & ~int32_t(MfStepLink | MfCurveLink)) != 0)
            throw CKestException(kDamaged);
    }
    Cell* entries = Next(fields);
    if (!kest::ispair(entries) || kest::car(entries) != kest::intern("drawable"))
        throw CKestException("drawable sym expected");
    struct Entry {
        Drawable* drawable;
        CRect rect;
        std::vector<CPoint> points;
        // A link's stepped and curved bits, when the record keeps them.
        std::optional<uint32_t> linkStyle;
        // The members of a group that maps them, when the record keeps them.
        std::vector<std::pair<Drawable*, std::vector<int32_t>>> members;
    };
    std::vector<Entry> read;
    for (Cell* rest = kest::cdr(entries); rest != nil;) {
        Cell* entry = Next(rest);
        Drawable* drawable = LookupDrawable(Next(entry));
        Cell* before = Next(entry);
        Cell* after = Next(entry);
        Cell* value = redo ? after : before;
        Entry e{drawable, CRect(), {}, std::nullopt, {}};
        if (HasVertices(drawable))
            e.points = ReadPoints(value);
        else
            e.rect = ReadRect(value);
        if (kind == ChangeKind::LinksLooksChange && entry != nil) {
            const int32_t was = NextInt(entry);
            const int32_t now = NextInt(entry);
            const int32_t bits = redo ? now : was;
            if ((bits & ~int32_t(LoStepped | LoCurved)) != 0 || !drawable->IsLink())
                throw CKestException(kDamaged);
            e.linkStyle = uint32_t(bits);
        } else {
            ReadMembers(entry, drawable, e.members, redo);
        }
        read.push_back(std::move(e));
    }
    if (kind == ChangeKind::LinksLooksChange) {
        model->modelFlags =
            (model->modelFlags & ~uint32_t(MfStepLink | MfCurveLink)) | uint32_t(style);
    }
    model->MarkAll(0);
    for (Entry& entry : read) {
        Drawable* drawable = entry.drawable;
        if (HasVertices(drawable)) {
            if (auto* link = dynamic_cast<Link*>(drawable);
                link != nullptr && kind == ChangeKind::LinksLooksChange) {
                link->options &= ~(LoStepped | LoCurved);
                if (entry.linkStyle.has_value()) {
                    link->options |= *entry.linkStyle;
                } else {
                    // A record without the links' own bits gives them the model's.
                    if ((style & int32_t(MfStepLink)) != 0)
                        link->options |= LoStepped;
                    if ((style & int32_t(MfCurveLink)) != 0)
                        link->options |= LoCurved;
                }
            }
            if (!entry.points.empty())
                SetVerticesOf(drawable, entry.points);
            // A link's end texts and name follow its path.
            if (auto* link = dynamic_cast<Link*>(drawable)) {
                link->LayoutEndLabels();
                link->LayoutName();
            }
            drawable->UpdateRepaintRect();
        } else {
            // A drawable that only moved moves back, taking its label along;
            // one that changed size gets its rectangle.
            const CRect& now = drawable->bounds;
            if (now.Width() == entry.rect.Width() && now.Height() == entry.rect.Height()) {
                CRect dirty;
                drawable->MoveBy(entry.rect.left - now.left, entry.rect.top - now.top, dirty);
            } else {
                drawable->SetBounds(entry.rect, drawable->IsSwimlane() ? 1 : 0);
            }
            if (!entry.members.empty()) {
                for (auto& [member, words] : entry.members)
                    ApplyMemberWords(member, words);
                drawable->UpdateRepaintRect();
            }
            drawable->Mark(1, 1, 0);
        }
        toSelect_.push_back(drawable);
    }
    if (kind == ChangeKind::AutoSize) {
        CRect repaint;
        model->UpdateLinkGeometry(nullptr, repaint, false);
    }
    model->MarkAll(0);
    modelToShow_ = model;
}

} // namespace qm
