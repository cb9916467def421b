// The drawable base: construction, the default virtual operations, the kind
// tests, the kind-code table with its script names and the base run of every
// drawable's record.
#include "drawables/Drawable.h"
#include "drawables/DrawableIdIndex.h"

#include "drawables/LooksList.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/ZoomScaling.h"
#include "kernel/FlatWriter.h"
#include "kernel/Kernel.h"
#include "model/GuidMap.h"
#include "model/Master.h"
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace qm {

using kest::Cell;
using kest::nil;

namespace {

// The script names of the fixed kinds; the link and place tools are numbered.
struct KindName {
    // The kind code that a script name stands for; kinds absent from this table have no fixed
    // name.
    int kind;
    const char* name;
};
// Searched in order by both name lookups; each kind and each name appears once, so the first match
// is the only one.
constexpr KindName kKindNames[] = {
    {TkTag, "tag"},
    {TkLine, "line"},
    {TkPolyline, "polyline"},
    {TkText, "textBox"},
    {TkRectangle, "rectangle"},
    {TkRoundRectangle, "roundRectangle"},
    {TkEllipse, "ellipse"},
    {TkPolygon, "polygon"},
    {TkPrimitiveGroup, "primitiveGroup"},
    {TkPlaceGroup, "placeGroup"},
    {TkMessage, "message"},
    {TkSwimlane, "swimlane"},
    {TkJunction, "junction"},
    {TkIcon, "icon"},
};

// Parent chains are short; a longer walk means a cycle that a bad record made.
constexpr int kMaxNesting = 10000;

// A number of the form "link%d" or "place%d" within its range, or -1.
int NumberedKind(std::string_view name, std::string_view prefix, int first, int count) {
    // Rejects a name that is only the prefix or starts differently; since the name is longer than
    // the prefix, digits below is never empty and reading digits[0] is in bounds.
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return -1;
    std::string_view digits = name.substr(prefix.size());
    // One or two digits without a leading zero: "link05" and "link100" give -1, so each number has
    // exactly one spelling.
    if (digits.size() > 2 || digits[0] == '0')
        return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    // A number outside 1..count gives -1; otherwise the n-th kind counted from first, e.g.
    // "place3" with first TkFirstPlace gives TkFirstPlace + 2.
    return n >= 1 && n <= count ? first + n - 1 : -1;
}

} // namespace

// Link and place kinds are spelt with a number (a link kind k gives "link" followed by k + 1, a
// place kind k gives "place" followed by k - 9); other kinds come from the table; a kind with no
// name gives an empty result.
std::string ToolKindScriptName(int kind) {
    if (kind >= TkFirstLink && kind <= TkLastLink)
        return Format("link%d", kind + 1);
    if (kind >= TkFirstPlace && kind <= TkLastPlace)
        return Format("place%d", kind - 9);
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return {};
}

// Numbered link names take 1 to 10 and place names 1 to 14; any other name must match a table
// entry exactly, case included, or -1 is returned.
int ToolKindFromScriptName(std::string_view name) {
    if (int k = NumberedKind(name, "link", TkFirstLink, 10); k >= 0)
        return k;
    if (int k = NumberedKind(name, "place", TkFirstPlace, 14); k >= 0)
        return k;
    for (const KindName& entry : kKindNames) {
        if (name == entry.name)
            return entry.kind;
    }
    return -1;
}

// Tool id ranges are inclusive at both ends.
bool IsIconToolId(int id) {
    return id >= 500 && id <= 523;
}

bool IsJunctionToolId(int id) {
    return id >= 400 && id <= 405;
}

bool IsLibraryToolId(int id) {
    return id >= 11010 && id <= 12000;
}

// A null pointer and a zero-length text both count as nil.
bool IsNil(const char* text) {
    return text == nullptr || text[0] == '\0';
}

// Taking a 64-bit value lets callers add offsets before clamping, so a sum past the 32-bit range
// ends at the limit instead of wrapping.
int32_t ClampCoordinate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, -kMaxCoordinate, kMaxCoordinate));
}

CRect ClampRect(const CRect& r) {
    return CRect(ClampCoordinate(r.left), ClampCoordinate(r.top), ClampCoordinate(r.right),
                 ClampCoordinate(r.bottom));
}

// True only when all four edges lie within plus or minus kMaxCoordinate; ReadBase refuses a record
// whose rectangles fail this.
bool RectInRange(const CRect& r) {
    auto ok = [](int32_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; };
    return ok(r.left) && ok(r.top) && ok(r.right) && ok(r.bottom);
}

// Edges are offset in 64 bits and clamped one by one, so a rectangle pushed past the range
// flattens against the limit rather than wrapping.
void OffsetRectClamped(CRect& r, int64_t dx, int64_t dy) {
    r.SetRect(ClampCoordinate(r.left + dx), ClampCoordinate(r.top + dy),
              ClampCoordinate(r.right + dx), ClampCoordinate(r.bottom + dy));
}

// Declared with the shape helpers (ShapeGeometry.h), beside the offset it
// guards.
void OffsetSetRectClamped(CRect& r, int64_t dx, int64_t dy) {
    // A rectangle with all four edges 0 is left as it is, so an unset rectangle such as an empty
    // label keeps that state through a move.
    if (r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0)
        OffsetRectClamped(r, dx, dy);
}

// ---- construction ----

Drawable::Drawable(GuidMap* map) : Drawable(IdFromRecord{}) {
    // A drawable built in code gets a fresh id at once and, when a map is given, is entered in it;
    // records instead use the IdFromRecord constructor and get their id in StoreBase.
    guid.Generate();
    if (map != nullptr)
        map->AddNew(this);
}

Drawable::Drawable(IdFromRecord) : ModelObject(Guid::FromText{""}) {
    // The drawable flag lets code holding a ModelObject tell drawables apart; looks get the
    // defaults below until a record or tool replaces them.
    flags |= MoDrawable;
    savedBounds.left = 0;
    savedBounds.top = 0;
    labelRect.SetRectEmpty();
    SetLooks(0, kLineKindSolid1, 15, 0, 1, 1, -12, 0);
}

Drawable::~Drawable() = default;

void Drawable::SetLooks(uint32_t lineColor, int lineKind, uint32_t fillColor, uint32_t textColor,
                        int /*face*/, int alignment, int height, int styleBits) {
    // The face argument is ignored and face is always 1; the other values are narrowed to their
    // field widths, keeping only the low bits of anything larger.
    looks.lineColor = lineColor;
    looks.lineKind = static_cast<uint8_t>(lineKind);
    looks.fillColor = fillColor;
    looks.textColor = textColor;
    looks.face = 1;
    looks.alignment = static_cast<uint8_t>(alignment);
    looks.height = static_cast<int16_t>(height);
    looks.style = static_cast<uint8_t>(styleBits);
}

// ---- parent, selection and kind tests ----

void Drawable::SetParent(Drawable* group) {
    parent = group;
    // Dropping the pending reference makes a later ResolveRefs find nothing to do, so a parent
    // bound here is not overwritten from the record.
    parentRef = ObjectRef();
}

bool Drawable::IsSelected(bool inherited) const {
    // With inherited, a drawable also counts as selected when any group above it is; the walk
    // stops after kMaxNesting steps so a parent cycle cannot hang it.
    if ((flags & MoSelected) != 0)
        return true;
    if (!inherited)
        return false;
    int steps = 0;
    for (const Drawable* p = parent; p != nullptr && steps < kMaxNesting; p = p->parent, ++steps) {
        if ((p->flags & MoSelected) != 0)
            return true;
    }
    return false;
}

bool Drawable::IsCurrentJunction() const {
    // Only a junction that is the current junction of its selected place counts; a junction with
    // no place never does.
    if (!IsJunction())
        return false;
    auto* node = const_cast<NodeDrawable*>(dynamic_cast<const NodeDrawable*>(this));
    if (node == nullptr)
        return false;
    Drawable* place = node->GetPlace();
    return place != nullptr && place->IsSelected() && place->GetCurrentJunction() == this;
}

int Drawable::SetSelected(bool on) {
    // Returns 1 when the flag changed and 0 when it already had that value, so callers can sum the
    // returns to count changes.
    if (((flags & MoSelected) != 0) == on)
        return 0;
    flags ^= MoSelected;
    return 1;
}

// ---- references and marks ----

void Drawable::ResolveRefs(ModelDocument* document, GuidScope* scope, bool /*byDocument*/) {
    // The byDocument flag is not used; with no model, a text reference is resolved through the
    // scope rather than searched in a model.
    ResolveRefs(document, scope, static_cast<DrawableModel*>(nullptr));
}

void Drawable::ResolveRefs(ModelDocument*, GuidScope* scope, DrawableModel* model) {
    // Nothing pending: a parent bound directly (by a group, or in code) stays.
    if (!parentRef.IsText() && !parentRef.IsNumber() && !parentRef.IsObject())
        return;
    // A text reference with a model is looked up in that model; numbers and object references
    // resolve through the scope.
    Drawable* found = nullptr;
    if (parentRef.IsNil()) {
        found = nullptr;
    } else if (model != nullptr && parentRef.IsText()) {
        found = FindObjectIn(*model, scope, parentRef.Text());
    } else {
        found = dynamic_cast<Drawable*>(parentRef.ResolveIn(scope));
    }
    // A parent that is the drawable itself or one of its members would make
    // the containment a cycle: such a record gets no parent.
    int steps = 0;
    // Walks up from the candidate parent: reaching this drawable, or more than kMaxNesting steps,
    // means the record would nest the drawable inside itself, so it gets no parent.
    for (Drawable* p = found; p != nullptr; p = p->parent) {
        if (p == this || ++steps > kMaxNesting) {
            found = nullptr;
            break;
        }
    }
    SetParent(found);
}

void Drawable::Detach(GuidScope* scope) {
    // The map's number slot is cleared only while it still holds this drawable, so a slot already
    // reused by another drawable survives.
    GuidMap* map = scope != nullptr ? scope->current : nullptr;
    ModelObject* held = nullptr;
    if (map != nullptr && readNumber_ >= 0 && map->Numbers().Lookup(readNumber_, held) &&
        held == this)
        map->Numbers().ClearValue(readNumber_);
    // The old id remembered from a paste is forgotten too, so the scope keeps no pointer to a
    // detached drawable.
    if (!readAs_.empty() && scope != nullptr)
        scope->ForgetReadAs(readAs_.c_str(), this);
    ModelObject::Detach(scope);
}

void Drawable::Mark(int value, int mask, int /*extra*/) {
    // The extra argument is dropped; Mark and MarkFiltered both end in the model object's own
    // marking, and the base ignores the filter drawable.
    MarkFiltered(value, mask, nullptr);
}

void Drawable::MarkFiltered(int value, int mask, Drawable*) {
    ModelObject::Mark(value, mask, 0);
}

// ---- copying and comparing ----

std::unique_ptr<Drawable> Drawable::MergeCopy(ModelDocument*) {
    // The base kind has no merge copy; subclasses that take part in merging override it.
    return nullptr;
}

void Drawable::AssignFrom(ModelDocument*, const Drawable& other) {
    // Copies geometry, kind and looks only; id, flags, parent, saved bounds and map entries stay
    // those of this drawable.
    kindCode = other.kindCode;
    bounds = other.bounds;
    repaintRect = other.repaintRect;
    labelRect = other.labelRect;
    kind = other.kind;
    style = other.style;
    looks = other.looks;
}

// The base kind never merges, so both merge forms report no change.
bool Drawable::MergeTwo(ModelDocument*, Drawable*) {
    return false;
}

bool Drawable::MergeThree(ModelDocument*, Drawable*, Drawable*) {
    return false;
}

// ---- geometry ----

void Drawable::GetAnchorRect(CRect& rect, int corner, bool centred) const {
    // Links, tags and junctions anchor on their label, text boxes use a 2-unit square and others a
    // 10-unit one; with bounds (0,0,100,50) corner 0 gives (90,40,100,50) and centred gives
    // (45,20,55,30).
    const bool labelled = kind == DkLink || kind == DkTag || kind == DkJunction;
    const CRect& source = labelled ? labelRect : bounds;
    int32_t size = labelled ? 8 : kindCode == TkText ? 2 : 10;
    if (centred) {
        CPoint c = source.CenterPoint();
        rect.SetRect(c.x - size / 2, c.y - size / 2, c.x + size / 2, c.y + size / 2);
        return;
    }
    // Corners run 0 bottom-right, 1 bottom-left, 2 top-left, 3 top-right; any other value gives
    // the whole source rectangle.
    switch (corner) {
    case 0:
        rect.SetRect(source.right - size, source.bottom - size, source.right, source.bottom);
        return;
    case 1:
        rect.SetRect(source.left, source.bottom - size, source.left + size, source.bottom);
        return;
    case 2:
        rect.SetRect(source.left, source.top, source.left + size, source.top + size);
        return;
    case 3:
        rect.SetRect(source.right - size, source.top, source.right, source.top + size);
        return;
    default:
        rect = source;
        return;
    }
}

int Drawable::GetKnobRects(CRect* rects) const {
    // Four 5-unit squares just outside the corners, in order top-left, top-right, bottom-right,
    // bottom-left; the knob number HitTest reports is this index, and callers must give room for
    // kKnobRoom rectangles.
    rects[0].SetRect(bounds.left - 5, bounds.top - 5, bounds.left, bounds.top);
    rects[1].SetRect(bounds.right, bounds.top - 5, bounds.right + 5, bounds.top);
    rects[2].SetRect(bounds.right, bounds.bottom, bounds.right + 5, bounds.bottom + 5);
    rects[3].SetRect(bounds.left - 5, bounds.bottom, bounds.left, bounds.bottom + 5);
    return 4;
}

void Drawable::UpdateRepaintRect() {
    // The repaint rectangle always reaches kRepaintMargin beyond the bounds on each side, leaving
    // room for the knobs drawn outside.
    repaintRect = bounds;
    repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
}

Drawable* Drawable::HitTest(int x, int y, int& part, int& knob, int) {
    const CPoint point(x, y);
    part = HpNone;
    // Points outside the repaint rectangle miss at once; between repaint rectangle and bounds only
    // the knobs can be hit, and inside the bounds the label wins over the body.
    if (!repaintRect.PtInRect(point))
        return nullptr;
    if (!bounds.PtInRect(point)) {
        std::array<CRect, kKnobRoom> knobs;
        const int count = GetKnobRects(knobs.data());
        for (int i = 0; i < count; ++i) {
            if (knobs[i].PtInRect(point)) {
                part = HpKnob;
                knob = i;
                return this;
            }
        }
        return nullptr;
    }
    part = labelRect.PtInRect(point) ? HpLabel : HpBody;
    return this;
}

void Drawable::PrepareDrawing() {}

void Drawable::GetBounds(CRect& rect) const {
    rect = bounds;
}

void Drawable::MoveBy(int dx, int dy, CRect& dirty) {
    // Dirty takes the repaint rectangle both before and after the move, so the old and new places
    // are both redrawn.
    dirty.UnionRect(dirty, repaintRect);
    OffsetRectClamped(bounds, dx, dy);
    OffsetRectClamped(repaintRect, dx, dy);
    OffsetSetRectClamped(labelRect, dx, dy);
    dirty.UnionRect(dirty, repaintRect);
}

void Drawable::SetBounds(const CRect& rect, int) {
    // The rectangle is clamped into the diagram range before use; the int argument is ignored by
    // the base.
    bounds = ClampRect(rect);
    repaintRect = bounds;
    repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
    UpdateRepaintRect();
}

int Drawable::FlipOrRotate(int, const CRect&, CRect& dirty) {
    // The base kind cannot be flipped or rotated: nothing changes, dirty comes back empty and 0 is
    // returned.
    dirty.SetRectEmpty();
    return 0;
}

void Drawable::SaveBounds() {
    savedBounds = bounds;
}

std::string* Drawable::GetEditableText(CRect&) {
    return nullptr;
}

void Drawable::GetVertices(std::vector<CPoint>& points) const {
    points.clear();
}

// ---- drawing ----

Looks Drawable::Effective(const Looks* imposed) const {
    // Without imposed looks the drawable's own are used; otherwise the imposed ones are resolved
    // against its own into a new set.
    if (imposed == nullptr)
        return looks;
    Looks result;
    looks.Resolve(result, *imposed);
    return result;
}

Drawable::SavedTools Drawable::SelectTools(DeviceContext& dc, const Looks& effective, int penStyle,
                                           int32_t width, bool penFromLineColor) {
    // Returns the tools that were selected before, for RestoreTools; with penFromLineColor false
    // no outline is drawn.
    SavedTools saved;
    const COLORREF color = ColorFromCode(effective.lineColor);
    saved.pen = dc.SelectPen(penFromLineColor ? penStyle : PS_NULL, width, color);
    // A fill colour code of 17 draws no fill.
    if (effective.fillColor == 17)
        saved.brush = dc.SelectNullBrush();
    else
        saved.brush = dc.SelectSolidBrush(ColorFromCode(effective.fillColor));
    return saved;
}

void Drawable::RestoreTools(DeviceContext& dc, const SavedTools& saved) {
    dc.SelectPen(saved.pen);
    dc.SelectBrush(saved.brush);
}

void Drawable::Draw(DeviceContext& dc, const Looks* imposed, double zoom, const CRect* fromFrame,
                    const CRect* toFrame, int) {
    const Looks effective = Effective(imposed);
    // The pen width is the line kind's width times the zoom, truncated, but never below 1: width 2
    // at zoom 0.4 gives 1, at zoom 1.5 gives 3.
    const double product = LineKindPenWidth(effective.lineKind) * zoom;
    const int32_t width = product >= 1.0 ? TruncToInt32(product) : 1;
    SavedTools saved = SelectTools(
        dc, effective, static_cast<int>(LineKindPenStyle(effective.lineKind)), width, true);
    CRect rect = bounds;
    // With both frames given, the bounds are first mapped from one frame onto the other, then
    // scaled by the zoom.
    if (fromFrame != nullptr && toFrame != nullptr)
        MapRectBetweenRects(bounds, rect, *fromFrame, *toFrame, false);
    ScaleByZoom(rect, rect, zoom);
    dc.Rectangle(rect);
    RestoreTools(dc, saved);
}

void Drawable::DrawOnSegment(DeviceContext&, int, const CRect*, const CRect*, int, int, int, int,
                             const Looks*, double, int) {}

bool Drawable::HasAttachment() const {
    return false;
}

void Drawable::OpenAttachment() {}

bool Drawable::MayReach(const CRect& clip, double zoom) const {
    CRect extent = repaintRect;
    extent.NormalizeRect();
    // At zoom 1 scaling gives every coordinate back as it was (an int32 times
    // 1.0 is exact), and the margin is one pixel wider than the repaint
    // margin. Every paint asks this of each drawable of the diagram, and of
    // each selected one again for its knobs.
    int32_t margin = kRepaintMargin + 1;
    if (zoom != 1.0) {
        extent = ScaleByZoom(extent, zoom);
        // Above zoom 1 the margin grows with the zoom's whole part; below it the margin stays
        // kRepaintMargin + 1.
        margin = kRepaintMargin + std::max(1, TruncToInt32(zoom));
    }
    // Widened in 64 bits: scaled by a large zoom, a drawable far out reaches
    // the ends of the 32-bit range, where adding the margin would wrap round
    // and lose it from the paint.
    auto widen = [](int32_t v, int32_t by) {
        return int32_t(std::clamp<int64_t>(int64_t(v) + by, INT32_MIN, INT32_MAX));
    };
    extent = CRect(widen(extent.left, -margin), widen(extent.top, -margin),
                   widen(extent.right, margin), widen(extent.bottom, margin));
    CRect meet;
    return meet.IntersectRect(extent, clip);
}

void Drawable::InvertKnobs(DeviceContext& dc, double zoom) {
    std::array<CRect, kKnobRoom> knobs;
    const int count = GetKnobRects(knobs.data());
    // Knobs are kept in diagram units and scaled here to the device; the label is inverted as well
    // for links, floaters and junctions with a non-empty label.
    ScaleRectsByZoom(count, knobs.data(), knobs.data(), zoom);
    for (int i = 0; i < count; ++i)
        dc.InvertRect(knobs[i]);
    const bool labelled = IsLink() || IsFloater() || IsJunction();
    if (labelled && !labelRect.IsRectEmpty())
        dc.InvertRect(ScaleByZoom(labelRect, zoom));
}

// ---- lists ----

void Drawable::CollectIfConnected(Master*, DrawableRefList*, DrawableRefList*, DrawableRefList*,
                                  DrawableRefList*) {}

void Drawable::CollectMarkedMembers(DrawableRefList&) {}

void Drawable::TakeMarkedMembers(DrawableList&) {}

DrawableList* Drawable::GetOwningList(DrawableList* modelList) {
    // A drawable inside a group belongs to the group's member list; a top-level drawable, or one
    // whose parent keeps no list, belongs to modelList.
    if (parent != nullptr) {
        if (DrawableList* members = parent->GetMemberList())
            return members;
    }
    return modelList;
}

DrawableList* Drawable::GetMemberList() {
    return nullptr;
}

const DrawableList* Drawable::MemberList() const {
    return nullptr;
}

DrawableList Drawable::SetMembersAside() {
    // Moves the members out into the returned list, leaving the group's list empty until
    // RestoreMembers; a drawable without members gives an empty list.
    DrawableList aside;
    if (DrawableList* members = GetMemberList())
        aside.splice(aside.begin(), *members);
    return aside;
}

void Drawable::RestoreMembers(DrawableList& aside) {
    // The aside members go back ahead of any members added in the meantime.
    if (DrawableList* members = GetMemberList())
        members->splice(members->begin(), aside);
}

uint32_t Drawable::GetPlaceFlags() const {
    return 0;
}

bool Drawable::GetLinkEnds(NodeDrawable*& source, NodeDrawable*& target) const {
    // Only link kinds have ends; the base clears both outputs and reports false.
    source = nullptr;
    target = nullptr;
    return false;
}

Drawable* Drawable::GetCurrentJunction() const {
    return nullptr;
}

// The base kind holds no searchable text, so no replacement is made and 0 is returned.
int Drawable::FindReplaceText(ModelDocument*, const std::string&, const std::string&, int) {
    return 0;
}

// ---- the base run ----

Cell* Drawable::WriteBase() {
    // The parent is written as the bound parent's id, else as the pending reference read from the
    // record, else as an empty text for no parent.
    Cell* parentCell = nullptr;
    if (parent != nullptr)
        parentCell = kest::mkstr(IdOf(parent));
    else if (parentRef.IsNumber())
        parentCell = kest::mkint(parentRef.Number());
    else if (parentRef.IsText())
        parentCell = kest::mkstr(parentRef.Text());
    else
        parentCell = kest::mkstr("");
    // The saved repaint rectangle is written in place of the live one; the field order matches
    // what ReadBase takes.
    CRect saved = SavedRepaintRect();
    return kest::mklist(kest::mkint(kindCode), kest::mkstr(guid.Text()), rectlist(bounds, nil),
                        rectlist(saved, nil), rectlist(labelRect, nil), kest::mkint(kind),
                        kest::mkint(style), looks.Persist(nil), parentCell, nullptr);
}

void Drawable::WriteBase(kest::FlatWriter& out) {
    // Writes the same nine fields in the same order as the list form above.
    out.Integer(kindCode);
    out.String(guid.Text());
    rectlist(bounds, out);
    rectlist(SavedRepaintRect(), out);
    rectlist(labelRect, out);
    out.Integer(kind);
    out.Integer(style);
    lookslist(looks, out);
    reflist(parent, parentRef, out);
}

// The base run: kind code, id, bounds, repaint and label rectangles, kind
// byte, style byte, looks (nil keeps them) and parent id. Everything is read
// and checked before anything is stored, so a refused record leaves the
// drawable as it was and unregistered.
void Drawable::ReadBase(GuidScope* scope, RecordReader& r) {
    GuidMap* map = scope != nullptr ? scope->current : nullptr;
    // The id may be text or a number; anything else refuses the record before a field is stored.
    const int32_t code = r.Int("kind code");
    Cell* idCell = r.Peek();
    if (idCell == nullptr || (idCell->type != kest::TString && idCell->type != kest::TInteger))
        r.Fail("id", "id text");
    bool isText = false;
    ObjectRef id = ResolveObjectRef(map, r.Take("id"), nullptr, &isText, r.Record());
    CRect b, rp, lb;
    r.Rect(b, "bounds");
    r.Rect(rp, "repaint rectangle");
    r.Rect(lb, "label rectangle");
    // All three rectangles must lie within the diagram range, or the record is refused.
    if (!RectInRange(b) || !RectInRange(rp) || !RectInRange(lb))
        r.Fail("rectangles", "coordinates within the diagram range");
    const int32_t kindValue = r.Int("kind");
    const int32_t styleValue = r.Int("style");
    // A nil looks cell keeps the drawable's current looks; any other cell must be a list.
    Looks read = looks;
    Cell* looksCell = r.Take("looks");
    if (looksCell != nil) {
        if (!kest::ispair(looksCell))
            r.Fail("looks", "looks list");
        read.Persist(looksCell);
    }
    // Older files had no inherited line colour: "none" on anything but a
    // text meant "as the group draws it".
    if (scope != nullptr && scope->fileVersion < 5.0 && read.lineColor == 17 && code != TkText &&
        scope->current == scope->project)
        read.lineColor = 18;
    Cell* parentCell = r.Peek();
    // The parent may be id text, a number or nil for none.
    if (parentCell == nullptr || (parentCell->type != kest::TString &&
                                  parentCell->type != kest::TInteger && parentCell != nil))
        r.Fail("parent", "id text");
    ObjectRef parentId = ResolveObjectRef(map, r.Take("parent"), nullptr, nullptr, r.Record());
    // Only now is the drawable changed, so every refusal above leaves it as it was.
    StoreBase(scope, BaseRun{code, id, b, rp, lb, kindValue, styleValue, read, parentId});
}

void Drawable::StoreBase(GuidScope* scope, const BaseRun& run) {
    GuidMap* map = scope != nullptr ? scope->current : nullptr;
    const ObjectRef& id = run.id;
    // Kind and style keep only their low byte; the parent is cleared and the reference stored for
    // ResolveRefs to bind.
    kindCode = run.code;
    bounds = run.bounds;
    repaintRect = run.repaint;
    labelRect = run.label;
    kind = static_cast<uint8_t>(run.kind & 0xFF);
    style = static_cast<uint8_t>(run.style & 0xFF);
    looks = run.looks;
    parent = nullptr;
    parentRef = run.parent;
    // A drawable made without an id (IdFromRecord) is given one here unless
    // it takes the record's id text below.
    const bool takesText = map != nullptr && !id.IsNil() && !id.IsNumber();
    // Without a map, or with a nil or numbered id, a drawable that has no id yet gets a new one
    // here.
    if (!takesText && guid.IsEmpty())
        guid.Generate();
    if (map == nullptr)
        return;
    // A nil id enters the drawable in the map as new.
    if (id.IsNil()) {
        map->AddNew(this);
        return;
    }
    if (id.IsNumber()) {
        // A numbered id is entered as read and kept, so Detach can clear the map's number slot
        // later.
        map->RegisterRead(id.Number(), nullptr, false, this, guid);
        readNumber_ = id.Number();
        return;
    }
    guid.SetText(id.Text());
    // While a paste is read, a taken id gives the drawable a new one and the
    // read map remembers the old. At other times the read map is not used:
    // it would keep pointers to drawables long gone when the next paste
    // consults it. A taken id still gets a new one.
    if (scope->readMap != nullptr) {
        // The read map keeps the id the record gave; when the map assigned a different one, the
        // old text is kept so Detach can make the scope forget it.
        map->RegisterRead(0, id.Text(), true, this, guid, scope->readMap);
        if (!(guid == id.Text()))
            readAs_ = id.Text();
        return;
    }
    // One search of the map: an id that holds no object (one read for the
    // first time, or a removed drawable's that an undo brings back) takes
    // this one in its own node; a taken id gives this drawable a new one.
    GuidTree::Node* node = map->Texts().FindNode(guid.Text(), true);
    if (node != nullptr && node->value == nullptr) {
        node->value = this;
        return;
    }
    // The record's id already belongs to another object, so this one gets a fresh id and is
    // entered under it.
    guid.Generate();
    map->Register(0, guid.Text(), true, this);
}

void Drawable::CheckReadKind(const char* record, std::initializer_list<int> kindCodes) const {
    // The kind code must be one of those listed for the record, the kind byte must be DkPrimitive,
    // the group style bit must be set exactly for TkPrimitiveGroup and the scenario-place bit
    // never.
    bool known = false;
    for (int code : kindCodes)
        known = known || code == kindCode;
    if (!known)
        RecordFormatError(record, Format("kind code %d does not suit the record", kindCode));
    if (kind != DkPrimitive)
        RecordFormatError(record, Format("kind %d expected, got %d", DkPrimitive, kind));
    const bool group = kindCode == TkPrimitiveGroup;
    if (((style & DsGroup) != 0) != group || (style & DsScenarioPlace) != 0)
        RecordFormatError(record, Format("style %d does not suit the record", style));
}

Cell* Drawable::Persist(GuidScope* scope, Cell* list) {
    // A nil list asks for the record to be written; otherwise the base run is read from the list
    // and the unread remainder returned for the subclass's own fields.
    if (list == nil)
        return WriteBase();
    RecordReader r(list, "drawable");
    ReadBase(scope, r);
    return r.Rest();
}

// ---- drawable lists ----

DrawableList::iterator FindIn(DrawableList& list, const Drawable* drawable) {
    // A linear search by pointer identity; end() when the drawable is not in the list.
    return std::find_if(list.begin(), list.end(), [drawable](const std::unique_ptr<Drawable>& d) {
        return d.get() == drawable;
    });
}

DrawableList::const_iterator FindIn(const DrawableList& list, const Drawable* drawable) {
    return std::find_if(list.begin(), list.end(), [drawable](const std::unique_ptr<Drawable>& d) {
        return d.get() == drawable;
    });
}

std::unique_ptr<Drawable> TakeFrom(DrawableList& list, const Drawable* drawable) {
    // Hands ownership of the drawable to the caller and shortens the list; null when the drawable
    // is not there, leaving the list unchanged.
    auto at = FindIn(list, drawable);
    if (at == list.end())
        return nullptr;
    std::unique_ptr<Drawable> taken = std::move(*at);
    list.erase(at);
    return taken;
}

// ---- nodes ----

bool NodeDrawable::BoundaryPoint(int x1, int y1, int x2, int y2, CPoint& point) {
    // The base node takes the boundary point on its bounds rectangle along the line between the
    // two given points.
    return BoundaryPointOfRect(x1, y1, x2, y2, bounds, point);
}

} // namespace qm
