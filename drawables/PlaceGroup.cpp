// Place groups and swimlanes: the embedded member group, the title, drawing
// with the name band and the "(no group members)" note, hit tests with the
// lane edges, fitting to the content, membership changes, the lane chain and
// the placeGroup and swimlane records.
#include "drawables/PlaceGroup.h"
#include "drawables/DrawableIdIndex.h"

#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTool.h"
#include "drawables/Primitives.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/SymbolDrawing.h"
#include "drawables/Tag.h"
#include "drawables/TextDrawing.h"
#include "drawables/ZoomScaling.h"
#include "kernel/Kernel.h"
#include "kernel/Predefined.h"
#include "model/GuidMap.h"
#include "model/Master.h"
#include "model/ModelDocument.h"
#include "platform/Format.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace qm {

using kest::Cell;
using kest::nil;

namespace {

// Nested place groups deeper than this are not searched.
constexpr int kMaxDepth = 64;

// Gives the master's name, or a static empty string when there is no master, so callers can hold a
// reference and test empty() without checking for null first.
const std::string& MasterName(const Master* master) {
    static const std::string none;
    return master != nullptr ? master->name : none;
}

// The highest floater number among the members. It descends into nested place groups' member
// groups down to kMaxDepth levels and gives 0 when there is no floater. Example: a floater
// numbered 3 beside a group holding one numbered 7 gives 7.
int MaxNumberIn(const DrawableList& members, int depth) {
    int best = 0;
    for (const auto& member : members) {
        // A floater counts by its own number and is not searched further. A member that is neither
        // a floater nor a place group adds nothing.
        if (const auto* floater = dynamic_cast<const Floater*>(member.get()))
            best = std::max(best, floater->GetNumber());
        else if (const PlaceGroup* group = AsPlaceGroup(static_cast<const Drawable*>(member.get()));
                 group && depth < kMaxDepth)
            best = std::max(best, MaxNumberIn(group->MemberGroup().Members(), depth + 1));
    }
    return best;
}

} // namespace

// The cheap IsPlaceGroup test runs first, so the dynamic_cast only runs on drawables that say they
// are groups; null in gives null out.
PlaceGroup* AsPlaceGroup(Drawable* drawable) {
    return drawable != nullptr && drawable->IsPlaceGroup() ? dynamic_cast<PlaceGroup*>(drawable)
                                                           : nullptr;
}

const PlaceGroup* AsPlaceGroup(const Drawable* drawable) {
    return drawable != nullptr && drawable->IsPlaceGroup()
               ? dynamic_cast<const PlaceGroup*>(drawable)
               : nullptr;
}

// Starts at the drawable's parent, not the drawable itself, and returns the first ancestor that
// says it is a place group. After 10000 steps it gives up with null, so a parent chain that loops
// cannot hold it forever.
Drawable* EnclosingPlaceGroup(const Drawable* drawable) {
    int steps = 0;
    for (Drawable* p = drawable->Parent(); p != nullptr && steps < 10000;
         p = p->Parent(), ++steps) {
        if (p->IsPlaceGroup())
            return p;
    }
    return nullptr;
}

// The member group shares the map and is parented to this group. A member's enclosing group is
// therefore found as Parent()->Parent(), which FollowTitleOf, LayOutLabelOfHolder, ContainsMember
// and FitTo rely on.
PlaceGroup::PlaceGroup(GuidMap* map) : Place(map), members_(map) {
    kindCode = TkPlaceGroup;
    style = DsGroup;
    // Replaces Place's default flags (PfDetails) entirely: a new group is framed and fits its
    // content, without details.
    placeFlags = PfGroupFrame | PfGroupFits;
    members_.SetParent(this);
}

PlaceGroup::~PlaceGroup() = default;

// ---- the drawable operations ----

void PlaceGroup::Detach(GuidScope* scope) {
    // The members leave the scope first, then the junctions and the group itself through
    // Place::Detach.
    members_.Detach(scope);
    Place::Detach(scope);
}

void PlaceGroup::MarkFiltered(int value, int mask, Drawable* filter) {
    // Only the marking bits 0x2, 0x4 and 0x8 reach the members; a mask without them marks the
    // group alone.
    if ((mask & (0x2 | 0x4 | 0x8)) != 0)
        members_.MarkFiltered(value, mask, filter);
    Place::MarkFiltered(value, mask, filter);
}

// The place's own references bind first, then the members'. The member group's parent is set again
// afterwards, so it points at this group whatever resolving did.
void PlaceGroup::ResolveRefs(ModelDocument* document, GuidScope* scope, DrawableModel* model) {
    Place::ResolveRefs(document, scope, model);
    members_.ResolveRefs(document, scope, model);
    members_.SetParent(this);
}

// Each direct member that is a place counts its master's use (a nested group goes through its own
// override, so the count reaches every depth). The group's own master is counted last.
void PlaceGroup::AddMasterReference() {
    for (const auto& member : *members_.GetMemberList()) {
        if (auto* place = member->IsPlace() ? dynamic_cast<Place*>(member.get()) : nullptr)
            place->AddMasterReference();
    }
    Place::AddMasterReference();
}

std::unique_ptr<Master> PlaceGroup::ReleaseMaster(MasterCollection& masters, bool removeUnused) {
    for (const auto& member : *members_.GetMemberList()) {
        if (auto* place = member->IsPlace() ? dynamic_cast<Place*>(member.get()) : nullptr) {
            // Members release with removeUnused false, so their masters stay in the collection,
            // and whatever comes back is dropped. Only the group's own master can be handed to the
            // caller.
            std::unique_ptr<Master> kept = place->ReleaseMaster(masters, false);
            (void)kept;
        }
    }
    return Place::ReleaseMaster(masters, removeUnused);
}

// Starts from the content rectangle (flag 1) and pushes the two sides named by the corner out to
// the bounds: 0 reaches right and bottom, 1 left and bottom, 2 left and top, 3 right and top. Any
// other corner leaves the content rectangle as it is. The last argument is ignored.
void PlaceGroup::GetAnchorRect(CRect& rect, int corner, bool) const {
    GetContentRect(rect, 1);
    switch (corner) {
    case 0:
        rect.right = bounds.right;
        rect.bottom = bounds.bottom;
        break;
    case 1:
        rect.left = bounds.left;
        rect.bottom = bounds.bottom;
        break;
    case 2:
        rect.left = bounds.left;
        rect.top = bounds.top;
        break;
    case 3:
        rect.right = bounds.right;
        rect.top = bounds.top;
        break;
    default:
        break;
    }
}

void PlaceGroup::Draw(DeviceContext& dc, const Looks* imposed, double zoom, const CRect* fromFrame,
                      const CRect* toFrame, int flag) {
    // When both frames are given, the bounds are mapped from fromFrame into toFrame and area is
    // where they land; otherwise area is the bounds.
    const Looks resolved = Effective(imposed);
    const bool mapped = fromFrame != nullptr && toFrame != nullptr;
    CRect area = bounds;
    if (mapped)
        MapRectBetweenRects(bounds, area, *fromFrame, *toFrame, false);
    // The highlight is filled before anything else, so every later drawing lies over it.
    if (OptionSet(HighlightGroups))
        dc.FillSolidRect(ScaleByZoom(area, zoom), GetSysColor(COLOR_BTNFACE));

    bool drawnByTool = false;
    // With a notation tool, the master's symbol is drawn from the tool's sample frame into area.
    // Its text drawables are skipped because the name is drawn below from the label, and
    // drawnByTool keeps the plain frame from being drawn as well.
    if (NotationTool* tool = ToolOf(master)) {
        const CRect frame = tool->SampleFrame();
        for (const auto& d : tool->Drawing()) {
            if (d->kindCode != TkText)
                d->Draw(dc, &resolved, zoom, &frame, &area, flag);
        }
        drawnByTool = true;
    }

    const DrawableList& members = members_.Members();
    const Looks* nameLooks = nullptr;
    // A text member with flag 0x1 is not drawn here; only its looks are kept, to draw the name
    // with. Every other member draws with its own looks and the same frames.
    for (const auto& member : members) {
        const auto* text = dynamic_cast<const TextPrimitive*>(member.get());
        if (text != nullptr && (text->textFlags & 0x1) != 0) {
            nameLooks = &member->looks;
            continue;
        }
        member->Draw(dc, &member->looks, zoom, fromFrame, toFrame, flag);
    }

    Looks plain = resolved;
    // plain is the resolved looks with fill code 17; it is used for the empty-group note and the
    // plain frame.
    plain.fillColor = 17;
    const bool lane = IsSwimlane();
    // An empty group writes the master's name and the note into area, inset by the zoom's whole
    // part (at least 1; zoom 2.5 insets 2). The name band is then left out.
    if (members.empty()) {
        const int32_t inset = std::max<int32_t>(1, TruncToInt32(zoom));
        CRect box = area;
        box.DeflateRect(inset, inset);
        DrawLooksText(dc, plain, plain, MasterName(master) + "\n(no group members)", box, zoom);
    } else if ((placeFlags & PfGroupNoName) == 0) {
        Looks named = nameLooks != nullptr ? *nameLooks : resolved;
        if (drawnByTool || lane)
            named.fillColor = 17;
        // A lane draws its name band: the label rectangle deflated by 3, outlined in the line
        // colour with a pen of the zoom's whole part (1 below zoom 1) and filled with the button
        // face colour. The old pen and brush are put back.
        if (lane) {
            CRect band = labelRect;
            band.DeflateRect(3, 3);
            const int32_t width = zoom >= 1.0 ? TruncToInt32(zoom) : 1;
            const LogPen oldPen = dc.SelectPen(PS_SOLID, width, ColorFromCode(resolved.lineColor));
            const LogBrush oldBrush = dc.SelectSolidBrush(GetSysColor(COLOR_BTNFACE));
            dc.Rectangle(ScaleByZoom(band, zoom));
            dc.SelectPen(oldPen);
            dc.SelectBrush(oldBrush);
        }
        // With a tool, the name goes through the symbol's name drawing; with a master but no tool,
        // it is plain text in the label rectangle; without a master, nothing is written.
        if (master != nullptr && ToolOf(master) != nullptr)
            DrawName(*master, dc, *this, labelRect, named, zoom);
        else if (master != nullptr)
            DrawLooksText(dc, named, named, master->name, labelRect, zoom);
    }
    // The base drawing takes its looks from the looks field, since no looks are imposed. The field
    // is therefore swapped to plain for the call and restored after it.
    if ((placeFlags & PfGroupFrame) != 0 && !drawnByTool) {
        const Looks own = looks;
        looks = plain;
        Drawable::Draw(dc, nullptr, zoom, fromFrame, toFrame, flag);
        looks = own;
    }
    // Junctions and the submodel marker go on top of everything. The marker is told whether the
    // master has a submodel.
    DrawJunctions(dc, &resolved, zoom);
    CRect marker;
    GetSubmodelMarkerRect(marker);
    DrawSubmodelMarker(dc, marker, master != nullptr && master->submodel != nullptr, zoom);
}

// Every member is prepared. Then, for a named group with members whose master has a tool, nameRect
// takes the label rectangle.
void PlaceGroup::PrepareDrawing() {
    const DrawableList& members = members_.Members();
    for (const auto& member : members)
        member->PrepareDrawing();
    if (!members.empty() && (placeFlags & PfGroupNoName) == 0 && master != nullptr &&
        ToolOf(master) != nullptr)
        nameRect = labelRect;
}

// Selection reaches the members first; the value returned is the place's.
int PlaceGroup::SetSelected(bool on) {
    members_.SetSelected(on);
    return Place::SetSelected(on);
}

// A lane shows selection as its name band grown by 2 on each side and inverted, in place of
// Place's knobs.
void PlaceGroup::InvertKnobs(DeviceContext& dc, double zoom) {
    if (!IsSwimlane()) {
        Place::InvertKnobs(dc, zoom);
        return;
    }
    CRect band = labelRect;
    band.InflateRect(2, 2);
    dc.InvertRect(ScaleByZoom(band, zoom));
}

// The members are updated first, then the place. A lane bound to a model then takes its top and
// bottom from the model's page and is kept at least kMinLaneWidth wide.
void PlaceGroup::UpdateRepaintRect() {
    members_.UpdateRepaintRect();
    Place::UpdateRepaintRect();
    const auto* lane = dynamic_cast<const Swimlane*>(this);
    if (lane == nullptr || lane->LaneModel() == nullptr)
        return;
    const CRect& page = lane->LaneModel()->pageMatrix;
    bounds.top = page.top;
    bounds.bottom = page.bottom;
    // A narrow lane moves left by half the shortfall, and its right edge is set from that new
    // left. The width becomes exactly the minimum even when the shortfall is odd. Example, for a
    // minimum of 100: left 100 and right 140 become 70 and 170.
    if (bounds.Width() < kMinLaneWidth) {
        const int32_t grow = (kMinLaneWidth - bounds.Width()) / 2;
        bounds.left = ClampCoordinate(int64_t(bounds.left) - grow);
        bounds.right = ClampCoordinate(int64_t(bounds.left) + kMinLaneWidth);
    }
    // The member group of a lane is the lane: its repaint area follows the
    // bounds set here, not the ones it held before (a lane narrowed step by
    // step would otherwise keep the widest area it ever had).
    members_.bounds = bounds;
    members_.repaintRect = bounds;
    members_.repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
    // The base update runs again, so the group's repaint rectangle covers the bounds the page
    // gave.
    Drawable::UpdateRepaintRect();
}

void PlaceGroup::UpdateJunctionRepaint() {
    // A lane's area follows the page, whatever its junctions.
    if (IsSwimlane())
        UpdateRepaintRect();
    else
        Place::UpdateRepaintRect();
}

Drawable* PlaceGroup::HitTest(int x, int y, int& part, int& knob, int hitFlags) {
    // The group of the members answers for the place group's label while
    // it is asked, and keeps the label rectangle it stores.
    Drawable* hit = nullptr;
    {
        const CRect stored = members_.labelRect;
        members_.labelRect = labelRect;
        hit = members_.HitTest(x, y, part, knob, hitFlags);
        members_.labelRect = stored;
    }
    // A lane's vertical edges are hit anywhere between its top and bottom, within 2 units (the
    // difference must be below 3): knob 0 for the left edge, 1 for the right. This wins over the
    // member hit. Example: left 100 is hit at x 102 but not at 103. The subtraction is done in 64
    // bits.
    if (IsSwimlane() && y >= bounds.top && y <= bounds.bottom) {
        if (std::llabs(int64_t(x) - bounds.left) < 3) {
            part = HpSwimlaneEdge;
            knob = 0;
            return this;
        }
        if (std::llabs(int64_t(x) - bounds.right) < 3) {
            part = HpSwimlaneEdge;
            knob = 1;
            return this;
        }
    }
    // A hit on the member group itself, not on one of its members, is reported as this group. With
    // hyperlinks shown, a label hit becomes the attachment part when flags 0xC are clear and an
    // attachment exists. Otherwise a body or label hit inside the marker of a master with a
    // submodel becomes the marker part.
    if (hit == &members_) {
        const CPoint point(x, y);
        CRect marker;
        GetSubmodelMarkerRect(marker);
        if (OptionSet(ShowHyperLinks) && (part == HpBody || part == HpLabel)) {
            if (part == HpLabel && (hitFlags & 0xC) == 0 && HasAttachment())
                part = HpAttachment;
            else if (master != nullptr && master->submodel != nullptr && marker.PtInRect(point))
                part = HpSubmodelMarker;
        }
        return this;
    }
    // Junctions are tried in order before any member hit is returned, so a junction wins over a
    // member. The first junction that answers gives its own part and knob.
    for (const auto& junction : junctions_) {
        int junctionPart = HpNone, junctionKnob = 0;
        if (Drawable* j = junction->HitTest(x, y, junctionPart, junctionKnob, hitFlags)) {
            part = junctionPart;
            knob = junctionKnob;
            return j;
        }
    }
    return hit;
}

void PlaceGroup::MoveBy(int dx, int dy, CRect& dirty) {
    members_.MoveBy(dx, dy, dirty);
    Place::MoveBy(dx, dy, dirty);
    // The title moved with the members (and took the label along), then the
    // place moved the label once more: laid out again from where both lie.
    if (!IsSwimlane())
        LayoutLabel();
}

// The place takes the rectangle first. The member group is then given the resulting bounds, not
// the rectangle as passed, with MoOutlineOnly forced on for that call. The repaint rectangle and
// the label follow the new bounds.
void PlaceGroup::SetBounds(const CRect& rect, int flag) {
    Place::SetBounds(rect, flag);
    // Only the MoOutlineOnly bit is saved and put back; any other member-group flag changed during
    // SetBounds stays as changed.
    const uint32_t had = members_.flags & MoOutlineOnly;
    members_.flags |= MoOutlineOnly;
    members_.SetBounds(bounds, flag);
    members_.flags = (members_.flags & ~MoOutlineOnly) | had;
    UpdateRepaintRect();
    LayoutLabel();
}

// Only the members flip or rotate; no Place step runs on the group. dirty grows by the repaint
// rectangle recomputed afterwards, and the members' result is returned.
int PlaceGroup::FlipOrRotate(int mode, const CRect& about, CRect& dirty) {
    const int changed = members_.FlipOrRotate(mode, about, dirty);
    UpdateRepaintRect();
    dirty.UnionRect(dirty, repaintRect);
    return changed;
}

void PlaceGroup::SaveBounds() {
    members_.SaveBounds();
    Place::SaveBounds();
}

// The text is Place's; the rectangle given back is replaced by the group's label rectangle as it
// stands.
std::string* PlaceGroup::GetEditableText(CRect& rect) {
    std::string* text = Place::GetEditableText(rect);
    rect = labelRect;
    return text;
}

// Only links that are direct members are asked. Nested groups, member places and Place's own
// collecting are not.
void PlaceGroup::CollectIfConnected(Master* shown, DrawableRefList* inheritances,
                                    DrawableRefList* realizations, DrawableRefList* compositions,
                                    DrawableRefList* others) {
    for (const auto& member : members_.Members()) {
        if (member->IsLink())
            member->CollectIfConnected(shown, inheritances, realizations, compositions, others);
    }
}

void PlaceGroup::CollectMarkedMembers(DrawableRefList& found) {
    members_.CollectMarkedMembers(found);
}

void PlaceGroup::TakeMarkedMembers(DrawableList& taken) {
    members_.TakeMarkedMembers(taken);
}

// The count is the place's replacements plus the members'.
int PlaceGroup::FindReplaceText(ModelDocument* document, const std::string& word,
                                const std::string& replacement, int options) {
    return Place::FindReplaceText(document, word, replacement, options) +
           members_.FindReplaceText(document, word, replacement, options);
}

// The title is the first direct member that is a text of kind TkText with flag 0x1 set and 0x4
// clear. A lane never has one.
const Drawable* PlaceGroup::Title() const {
    if (IsSwimlane())
        return nullptr;
    for (const auto& member : members_.Members()) {
        const auto* text = dynamic_cast<const TextPrimitive*>(member.get());
        if (text != nullptr && text->kindCode == TkText && (text->textFlags & 0x1) != 0 &&
            (text->textFlags & 0x4) == 0)
            return text;
    }
    return nullptr;
}

// With a title, the label rectangle takes the title's bounds. false leaves labelRect untouched,
// for the caller to lay out.
bool PlaceGroup::FollowTitle() {
    const Drawable* title = Title();
    if (title == nullptr)
        return false;
    labelRect = title->bounds;
    return true;
}

// Without a title, the label is the top band kGroupTitleHeight tall (its bottom clamped), deflated
// by 3. Example: top 100 and a band of 20 give a label from 103 to 117, inset 3 from the left and
// right edges.
void PlaceGroup::LayoutLabel() {
    if (FollowTitle())
        return;
    labelRect.SetRect(bounds.left, bounds.top, bounds.right,
                      ClampCoordinate(int64_t(bounds.top) + kGroupTitleHeight));
    labelRect.DeflateRect(3, 3);
}

namespace {

// LayoutGroupLabels over list and the members of its containers, depth
// deep. A plain place or link, most of a large diagram, is told by its type
// alone and holds no members: it costs one look.
void LayoutGroupLabelsIn(DrawableList& list, int depth) {
    // The test matches the exact types only, so a class derived from Place or Link is still
    // examined.
    for (const auto& owned : list) {
        Drawable* drawable = owned.get();
        const std::type_info& type = typeid(*drawable);
        if (type == typeid(Place) || type == typeid(Link))
            continue;
        PlaceGroup* group = AsPlaceGroup(drawable);
        if (group != nullptr && !group->IsSwimlane())
            group->LayoutLabel();
        // Every drawable with a member list is descended into, down to 1000 levels. A group's
        // label is laid out before its members' labels.
        if (DrawableList* members = drawable->GetMemberList(); members != nullptr && depth < 1000)
            LayoutGroupLabelsIn(*members, depth + 1);
    }
}

} // namespace

// Lays out the label of every place group in the model that is not a lane, nested ones included.
void LayoutGroupLabels(Model& model) {
    LayoutGroupLabelsIn(const_cast<DrawableList&>(model.Drawables()), 0);
}

// Acts only when the drawable's parent is a place group's member group, so the drawable may be
// that group's title. The group's label then follows the title again. A group without a title
// keeps its label, since FollowTitle's result is dropped.
void FollowTitleOf(Drawable& drawable) {
    Drawable* holder = drawable.Parent();
    PlaceGroup* group = holder != nullptr ? AsPlaceGroup(holder->Parent()) : nullptr;
    if (group != nullptr && holder == &group->MemberGroup())
        group->FollowTitle();
}

// The same holder test as FollowTitleOf, but the label is laid out fully (title or top band), and
// never for a lane.
void LayOutLabelOfHolder(Drawable& drawable) {
    Drawable* holder = drawable.Parent();
    PlaceGroup* group = holder != nullptr ? AsPlaceGroup(holder->Parent()) : nullptr;
    if (group != nullptr && holder == &group->MemberGroup() && !group->IsSwimlane())
        group->LayoutLabel();
}

// A group's auto size is its current bounds: no text is measured.
void PlaceGroup::ComputeAutoSize(DeviceContext*, CRect& rect, const MeasuredCompartments*) {
    rect = bounds;
}

// ---- the operations PlaceGroup adds ----

void PlaceGroup::Fill(DrawableList& list, Master* shown, const CRect* laneRect) {
    // The list's drawables join the member group, whose bounds size the place through Setup. A
    // lane then takes laneRect, clamped; a plain group grows by 4 around its members. The member
    // group takes the final bounds before the repaint rectangle and the label are laid out, since
    // both read the bounds.
    members_.AddMembers(list);
    Setup(TkPlaceGroup, members_.bounds, shown, true);
    placeFlags |= PfGroupFrame;
    if (laneRect != nullptr) {
        placeFlags |= PfSwimlane;
        bounds = ClampRect(*laneRect);
    } else {
        bounds.InflateRect(4, 4);
        bounds = ClampRect(bounds);
    }
    members_.bounds = bounds;
    members_.SetParent(this);
    UpdateRepaintRect();
    LayoutLabel();
}

// Nothing is drawn while dropState is 0; 1 draws blue, any other value red. The pen is 4 times the
// zoom's whole part, or 4 below zoom 1 (zoom 2.7 gives 8).
void PlaceGroup::DrawDropHighlight(DeviceContext& dc, double zoom) {
    if (dropState == 0)
        return;
    const int32_t width = zoom >= 1.0 ? TruncToInt32(4 * TruncToInt32(zoom)) : 4;
    const COLORREF color = dropState == 1 ? RGB(0, 0, 255) : RGB(255, 0, 0);
    // Under the NOTXOR raster op, a white brush leaves the inside as it was, and drawing the same
    // rectangle again takes the outline off. The raster op, pen and brush are restored.
    const int oldRop = dc.SetROP2(R2_NOTXORPEN);
    const LogPen oldPen = dc.SelectPen(PS_SOLID, width, color);
    const LogBrush oldBrush = dc.SelectSolidBrush(RGB(255, 255, 255));
    dc.Rectangle(ScaleByZoom(bounds, zoom));
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SetROP2(oldRop);
}

// An empty group's content is a 20 by 20 square about the centre. Otherwise it is the members'
// bounds (flag bit 1 passed on), raised by the label height when the master has a name and
// HasTitle is false. Either way it grows by 4 and is clamped. Example: members 50,60 to 150,160
// with label height 14 give 46,42 to 154,164.
void PlaceGroup::GetContentRect(CRect& rect, int flag) const {
    if (members_.Members().empty()) {
        const CPoint c = bounds.CenterPoint();
        rect.SetRect(c.x - 10, c.y - 10, c.x + 10, c.y + 10);
    } else {
        members_.MembersBounds(rect, (flag & 1) != 0);
        if (!MasterName(master).empty() && !HasTitle())
            rect.top = ClampCoordinate(int64_t(rect.top) - labelRect.Height());
    }
    rect.InflateRect(4, 4);
    rect = ClampRect(rect);
}

// Outside the bounds gives null. Inside, nested groups are asked first, so the deepest group
// holding the point wins; a hit on any member makes this group the answer; otherwise the group's
// own hit test decides. excluded is skipped at every level.
PlaceGroup* PlaceGroup::GroupAt(int x, int y, const Drawable* excluded) {
    if (!bounds.PtInRect(CPoint(x, y)))
        return nullptr;
    for (const auto& member : members_.Members()) {
        if (member.get() == excluded)
            continue;
        if (PlaceGroup* nested = AsPlaceGroup(member.get())) {
            if (PlaceGroup* inner = nested->GroupAt(x, y, excluded))
                return inner;
        }
        int part = 0, knob = 0;
        if (member->HitTest(x, y, part, knob, 0) != nullptr)
            return this;
    }
    int part = 0, knob = 0;
    return HitTest(x, y, part, knob, 0) != nullptr ? this : nullptr;
}

// Direct membership is tested first; with recurse, nested groups are searched at every depth.
bool PlaceGroup::ContainsMember(const Drawable* drawable, bool recurse, bool viaContainer,
                                PlaceGroup** container) const {
    if (members_.HasMember(drawable))
        return true;
    if (recurse) {
        for (const auto& member : members_.Members()) {
            const PlaceGroup* nested = AsPlaceGroup(member.get());
            if (nested != nullptr && nested->ContainsMember(drawable, true, false, nullptr))
                return true;
        }
    }
    // With viaContainer, only the enclosing group (parent's parent) is tried, and only for direct
    // membership. container is written only when the drawable is found there.
    if (!viaContainer || Parent() == nullptr)
        return false;
    PlaceGroup* outer = AsPlaceGroup(Parent()->Parent());
    if (outer != nullptr && outer->ContainsMember(drawable, false, false, nullptr)) {
        if (container != nullptr)
            *container = outer;
        return true;
    }
    return false;
}

// Only a fitting group that is not a lane refits. dirty starts as rect joined with the old bounds.
// The new bounds are the content rectangle, cut to the enclosing group's bounds less 4 when
// nested, and dirty then takes in the new repaint rectangle.
void PlaceGroup::FitTo(const CRect& rect, CRect& dirty) {
    if ((placeFlags & PfGroupFits) == 0 || IsSwimlane())
        return;
    dirty.UnionRect(rect, bounds);
    CRect fitted;
    GetContentRect(fitted, 0);
    if (Parent() != nullptr) {
        if (PlaceGroup* outer = AsPlaceGroup(Parent()->Parent())) {
            CRect limit = outer->bounds;
            limit.DeflateRect(4, 4);
            fitted.IntersectRect(fitted, limit);
        }
    }
    SetBounds(fitted);
    dirty.UnionRect(dirty, repaintRect);
}

// The drawable moves from model into the members, but never the group into itself and nothing
// without a model. The group then refits, and rect is set to the new content rectangle.
void PlaceGroup::AddMember(DrawableModel* model, Drawable* drawable, CRect& rect, CRect& dirty) {
    if (model != nullptr && drawable != this)
        members_.AdoptFromModel(model, drawable);
    // FitTo reads rect as the old area for dirty before the line below overwrites it, so the two
    // calls must stay in this order.
    FitTo(rect, dirty);
    GetContentRect(rect, 0);
}

void PlaceGroup::ReleaseMember(DrawableModel* model, Drawable* drawable, CRect& rect,
                               CRect& dirty) {
    // A drawable that is not a member gives null and nothing moves; a taken one goes back to the
    // model's top level.
    std::unique_ptr<Drawable> taken = members_.RemoveMember(drawable);
    if (taken != nullptr) {
        if (model != nullptr)
            model->AddDrawable(std::move(taken));
        else
            members_.AddMember(std::move(taken)); // nowhere else to keep it
    }
    FitTo(rect, dirty);
    GetContentRect(rect, 0);
}

// Only the dragged drawable's top-left corner is tested. Outside the bounds gives null; otherwise
// the innermost nested group holding the corner wins (never the drawable itself), else this group.
PlaceGroup* PlaceGroup::FindDropTarget(const Drawable* drawable) {
    if (drawable == nullptr || !bounds.PtInRect(drawable->bounds.TopLeft()))
        return nullptr;
    for (const auto& member : members_.Members()) {
        PlaceGroup* nested = AsPlaceGroup(member.get());
        if (nested != nullptr && nested != drawable) {
            if (PlaceGroup* inner = nested->FindDropTarget(drawable))
                return inner;
        }
    }
    return this;
}

// The member group becomes a copy of symbol, and its bounds size the place. The style is set after
// Setup, so it ends as DsGroup whatever Setup left, and the members are parented here before the
// label is laid out from their title.
void PlaceGroup::CopySymbol(const PrimitiveGroup& symbol, Master* shown) {
    members_.AssignFrom(nullptr, symbol);
    Setup(TkPlaceGroup, members_.bounds, shown, true);
    style = DsGroup;
    members_.SetParent(this);
    LayoutLabel();
}

// Snaps to the nearer vertical side of the normalized bounds, with y clamped between top and
// bottom. Example: bounds 0,0 to 100,50 and point 70,80 give 100,50.
CPoint PlaceGroup::AnchorPoint(int x, int y) const {
    CRect frame = bounds;
    frame.NormalizeRect();
    const int32_t side = x < frame.CenterPoint().x ? frame.left : frame.right;
    return CPoint(side, std::clamp<int32_t>(y, frame.top, frame.bottom));
}

// Searches nested groups as well, down to kMaxDepth; 0 when the group holds no floater.
int PlaceGroup::MaxFloaterNumber() const {
    return MaxNumberIn(members_.Members(), 0);
}

// Links are collected at every depth of nested groups, in member order; places and other members
// are skipped.
void PlaceGroup::CollectLinks(DrawableRefList& links) const {
    for (const auto& member : members_.Members()) {
        if (member->IsLink())
            links.push_back(member.get());
        else if (const PlaceGroup* nested = AsPlaceGroup(member.get()))
            nested->CollectLinks(links);
    }
}

// Master names of member places at every nesting depth, in member order. Places without a master
// or with an empty name are skipped, and duplicates are kept.
void PlaceGroup::CollectMasterNames(std::vector<std::string>& names) const {
    for (const auto& member : members_.Members()) {
        if (const PlaceGroup* nested = AsPlaceGroup(member.get())) {
            nested->CollectMasterNames(names);
        } else if (member->IsPlace()) {
            auto* node = dynamic_cast<NodeDrawable*>(member.get());
            const Master* shown = node != nullptr ? node->GetMaster() : nullptr;
            if (shown != nullptr && !shown->name.empty())
                names.push_back(shown->name);
        }
    }
}

// ---- the record ----

void PlaceGroup::CheckPlaceKind() const {
    // A placeGroup record must carry the place kind, the TkPlaceGroup kind code and DsGroup, with
    // DsScenarioPlace clear. Each mismatch goes to RecordFormatError.
    if (kind != DkPlace)
        RecordFormatError("placeGroup", Format("kind %d expected, got %d", DkPlace, kind));
    if (kindCode != TkPlaceGroup)
        RecordFormatError("placeGroup", Format("kind code %d does not suit the record", kindCode));
    if ((style & (DsGroup | DsScenarioPlace)) != DsGroup)
        RecordFormatError("placeGroup", Format("style %d does not suit the record", style));
}

// The record is placeGroup and the member group's record, with the place record's elements joined
// on after them by nconc.
Cell* PlaceGroup::WriteGroup(GuidScope* scope) {
    Cell* own = kest::mklist(kest::sym::placeGroup, members_.Persist(scope, nil), nullptr);
    return kest::nconc(own, WritePlace(scope));
}

// Reads in the order written: the member group record, then the rest as a place record. Returns
// what follows the place record.
Cell* PlaceGroup::ReadGroup(GuidScope* scope, Cell* list) {
    ExpectHead(list, kest::sym::placeGroup);
    RecordReader r(kest::cdr(list), "placeGroup");
    Cell* groupRecord = r.Take("member group");
    if (!kest::ispair(groupRecord))
        r.Fail("member group", "a group record");
    Cell* after = nil;
    try {
        // A group that already has members is refused, so a second read cannot merge two member
        // lists.
        if (!members_.Members().empty())
            RecordFormatError("placeGroup", "the group is read once");
        members_.Persist(scope, groupRecord);
        Cell* rest = r.Rest();
        if (rest == nil || !kest::ispair(rest))
            r.Fail("place", "a place record");
        after = ReadPlace(scope, rest);
    } catch (...) {
        // The member group and what it read leave the map with it.
        members_.Detach(scope);
        throw;
    }
    // The members are parented to this group only once both the member group and the place have
    // been read.
    members_.SetParent(this);
    // The label of a group is laid out from its title, or its top band,
    // whatever the record holds (an older file may hold another): a later
    // change that lays it out again would otherwise move it unrecorded. A
    // lane keeps the label it holds.
    if (!IsSwimlane() || labelRect.IsRectEmpty())
        LayoutLabel();
    return after;
}

// A nil list writes and any other list reads. A plain placeGroup record never makes a lane,
// whatever flags it held; Swimlane::Persist sets the bit itself after its ReadGroup call.
Cell* PlaceGroup::Persist(GuidScope* scope, Cell* list) {
    if (list == nil)
        return WriteGroup(scope);
    Cell* after = ReadGroup(scope, list);
    // Only a swimlane record makes a lane.
    placeFlags &= ~uint32_t(PfSwimlane);
    return after;
}

// ======================= swimlanes =======================

Swimlane::Swimlane(GuidMap* map) : PlaceGroup(map) {
    // The lane bit is added to the group's default flags.
    placeFlags |= PfSwimlane;
}

// Unhooks the lane both ways. Its own links drop it from their neighbours' namedBy_ lists, and
// every lane still naming it loses that pointer, so no lane keeps pointing at a destroyed one.
Swimlane::~Swimlane() {
    SetPreviousLane(nullptr);
    SetNextLane(nullptr);
    for (Swimlane* lane : namedBy_) {
        if (lane->previous_ == this)
            lane->previous_ = nullptr;
        if (lane->next_ == this)
            lane->next_ = nullptr;
    }
}

// namedBy_ lists the lanes whose previous or next link points here. An entry goes only when
// neither link names this lane any more: a lane that is both previous and next of this one stays
// listed after one link changes.
void Swimlane::Forget(Swimlane* lane) {
    // Still named through the other link: keep the entry.
    if (lane->previous_ == this || lane->next_ == this)
        return;
    namedBy_.erase(std::remove(namedBy_.begin(), namedBy_.end(), lane), namedBy_.end());
}

// A lane given as its own previous becomes null. The old previous forgets this lane unless it is
// also the new one, and the new one lists this lane in its namedBy_ once. The other lane's next
// link is not changed.
void Swimlane::SetPreviousLane(Swimlane* lane) {
    if (lane == this)
        lane = nullptr;
    Swimlane* old = previous_;
    previous_ = lane;
    if (old != nullptr && old != lane)
        old->Forget(this);
    if (lane != nullptr &&
        std::find(lane->namedBy_.begin(), lane->namedBy_.end(), this) == lane->namedBy_.end())
        lane->namedBy_.push_back(this);
}

// The mirror of SetPreviousLane for the next link; the other lane's previous link is not changed.
void Swimlane::SetNextLane(Swimlane* lane) {
    if (lane == this)
        lane = nullptr;
    Swimlane* old = next_;
    next_ = lane;
    if (old != nullptr && old != lane)
        old->Forget(this);
    if (lane != nullptr &&
        std::find(lane->namedBy_.begin(), lane->namedBy_.end(), this) == lane->namedBy_.end())
        lane->namedBy_.push_back(this);
}

// Joins the neighbours around this lane: A-B-C unlinked at B gives A-C. With clear false, B keeps
// its own links, so Relink can put it back between the same two lanes.
void Swimlane::Unlink(bool clear) {
    if (previous_ != nullptr)
        previous_->SetNextLane(next_);
    if (next_ != nullptr)
        next_->SetPreviousLane(previous_);
    if (clear) {
        SetPreviousLane(nullptr);
        SetNextLane(nullptr);
    }
}

// Points both remembered neighbours back at this lane, which undoes Unlink(false).
void Swimlane::Relink() {
    if (previous_ != nullptr)
        previous_->SetNextLane(this);
    if (next_ != nullptr)
        next_->SetPreviousLane(this);
}

// The rectangle starts empty. Its left is the previous lane's content right edge and its right is
// the next lane's content left edge. A side without a neighbour stays 0.
void Swimlane::GetDragLimits(CRect& rect) const {
    rect.SetRectEmpty();
    CRect content;
    if (previous_ != nullptr) {
        previous_->GetContentRect(content, 1);
        rect.left = content.right;
    }
    if (next_ != nullptr) {
        next_->GetContentRect(content, 1);
        rect.right = content.left;
    }
}

// An 8 by 8 square in the top-right corner of the bounds.
void Swimlane::GetSubmodelMarkerRect(CRect& rect) const {
    rect.SetRect(bounds.right - 8, bounds.top, bounds.right, bounds.top + 8);
}

// With a bound model, the group's anchor rectangle is cut to the page's top and bottom; without
// one it is the group's as is.
void Swimlane::GetAnchorRect(CRect& rect, int corner, bool centred) const {
    PlaceGroup::GetAnchorRect(rect, corner, centred);
    if (model_ == nullptr)
        return;
    rect.top = std::max(rect.top, model_->pageMatrix.top);
    rect.bottom = std::min(rect.bottom, model_->pageMatrix.bottom);
}

// After the group resolves, the previous and next references become lane pointers and the model
// reference becomes the page model. Each reference is emptied as it is used, so a second call
// finds nothing pending.
void Swimlane::ResolveRefs(ModelDocument* document, GuidScope* scope, DrawableModel* model) {
    PlaceGroup::ResolveRefs(document, scope, model);
    // A reference resolves as an object already held, as nil (no lane), as an id text looked up in
    // model when there is one, or else through the scope. An object that is not a lane gives null.
    auto lane = [&](ObjectRef& ref) -> Swimlane* {
        const ObjectRef pending = ref;
        ref = ObjectRef();
        if (pending.IsObject())
            return dynamic_cast<Swimlane*>(pending.Object());
        if (pending.IsNil())
            return nullptr;
        if (model != nullptr && pending.IsText())
            return dynamic_cast<Swimlane*>(FindObjectIn(*model, scope, pending.Text()));
        return dynamic_cast<Swimlane*>(pending.ResolveIn(scope));
    };
    if (!previousRef_.IsNil() || previousRef_.IsObject())
        SetPreviousLane(lane(previousRef_));
    if (!nextRef_.IsNil() || nextRef_.IsObject())
        SetNextLane(lane(nextRef_));
    if (modelRef_.IsNil() && !modelRef_.IsObject())
        return;
    const ObjectRef pending = modelRef_;
    modelRef_ = ObjectRef();
    ModelObject* found = nullptr;
    // The model is the object held; otherwise the model being resolved when its guid equals the
    // id; otherwise the document's top-level model of that id; otherwise whatever the scope
    // resolves.
    if (pending.IsObject()) {
        found = pending.Object();
    } else {
        auto* own = dynamic_cast<Model*>(model);
        if (own != nullptr && pending.IsText() && own->guid == pending.Text())
            found = own;
        else if (document != nullptr && pending.IsText())
            found = document->FindTopLevelModel(pending.Text());
        if (found == nullptr)
            found = pending.ResolveIn(scope);
    }
    // A lane whose model is not found keeps its own top and bottom.
    model_ = dynamic_cast<Model*>(found);
}

Cell* Swimlane::Persist(GuidScope* scope, Cell* list) {
    if (list == nil) {
        // Each id is the bound lane's own, else a still unresolved id text, else an empty string.
        // The written record is the swimlane head and three ids, followed by the placeGroup
        // record.
        auto id = [](const Swimlane* lane, const ObjectRef& ref) -> const char* {
            if (lane != nullptr)
                return IdOf(lane);
            return ref.IsText() ? ref.Text() : "";
        };
        const char* modelId = model_ != nullptr    ? IdOf(model_)
                              : modelRef_.IsText() ? modelRef_.Text()
                                                   : "";
        Cell* own = kest::mklist(kest::sym::swimlane, kest::mkstr(id(previous_, previousRef_)),
                                 kest::mkstr(id(next_, nextRef_)), kest::mkstr(modelId), nullptr);
        return kest::nconc(own, WriteGroup(scope));
    }
    // Three ids are read in turn, each a string or nil; anything else fails, naming the field.
    ExpectHead(list, kest::sym::swimlane);
    RecordReader r(kest::cdr(list), "swimlane");
    const GuidMap* map = scope != nullptr ? scope->current : nullptr;
    ObjectRef refs[3];
    static const char* const kFields[3] = {"previous lane", "next lane", "model"};
    for (int i = 0; i < 3; ++i) {
        Cell* cell = r.Peek();
        if (cell == nullptr || (cell->type != kest::TString && cell != nil))
            r.Fail(kFields[i], "id text");
        refs[i] = r.Ref(map, kFields[i]);
    }
    Cell* rest = r.Rest();
    if (rest == nil || !kest::ispair(rest))
        r.Fail("placeGroup", "a place group record");
    // The lane bit is set whatever flags the record held.
    Cell* after = ReadGroup(scope, rest);
    placeFlags |= PfSwimlane;
    // The group of a lane's members is the lane's own frame, as the lane
    // lays it out; a record holds the two apart and may give the group
    // another.
    if (members_.bounds != bounds) {
        members_.bounds = bounds;
        members_.repaintRect = bounds;
        members_.repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
    }
    // Links and model from any earlier state are dropped and the read ids are kept pending for
    // ResolveRefs. Lanes read in any order can therefore name each other.
    SetPreviousLane(nullptr);
    SetNextLane(nullptr);
    model_ = nullptr;
    previousRef_ = refs[0];
    nextRef_ = refs[1];
    modelRef_ = refs[2];
    return after;
}

} // namespace qm
