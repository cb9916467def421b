// Junctions: snapping onto the pivot's outline, the six glyphs on four
// sides, the label beside the glyph, the crossing of a link with the glyph,
// hit parts and the junction record.
#include "drawables/Junction.h"

#include "drawables/LabelText.h"
#include "drawables/Place.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/TextDrawing.h"
#include "drawables/ZoomScaling.h"
#include "kernel/FlatWriter.h"
#include "kernel/Kernel.h"
#include "model/ChangeJournal.h"
#include "model/GuidMap.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/TextHelpers.h"

#include <cmath>

namespace qm {

using kest::Cell;
using kest::nil;

// A new junction is of kind JkBox and has no pivot; Attach or SetPivot gives it one, and until
// then SnapToPivot and LayoutLabel leave it where it stands.
Junction::Junction(GuidMap* map) : NodeDrawable(map) {
    kind = DkJunction;
    kindCode = JkBox;
}

// The reference read from a record is dropped with every new pointer, so ResolveRefs, which works
// only on a junction without a pivot whose reference is text or a number, does not later replace
// the pivot set here.
void Junction::SetPivot(Place* pivot) {
    pivot_ = pivot;
    pivotRef_ = ObjectRef();
}

// The kind is set before the snap so the glyph is laid out for the new kind, and the label is
// emptied so LayoutLabel gives it the default 15 by 20 size beside the new glyph rather than
// keeping an old one.
void Junction::Attach(int junctionKind, Place* pivot, int x, int y) {
    kindCode = junctionKind;
    SetPivot(pivot);
    labelRect.SetRectEmpty();
    SnapToPivot(x, y, 0);
}

// NearestOutlinePoint moves point onto the pivot's outline and answers the side, and a nonzero
// mode is passed on as true. DrawJunction without a device context then stores the glyph's bounds
// and lays out the label. The second LayoutLabel matters when GlyphBounds knows no glyph for the
// kind and DrawJunction returns early. The repaint rectangle comes last, once bounds and label are
// final.
void Junction::SnapToPivot(int x, int y, int mode) {
    if (pivot_ == nullptr)
        return;
    side = NearestOutlinePoint(x, y, point, pivot_->bounds, 0, mode != 0);
    DrawJunction(nullptr, 1.0);
    LayoutLabel();
    UpdateRepaintRect();
}

// Two junctions count as the same when they share pivot, kind and text; point, side and rectangles
// are not compared.
bool Junction::IsSame(const Junction& a, const Junction& b) {
    return a.pivot_ == b.pivot_ && a.kindCode == b.kindCode && a.text == b.text;
}

// ---- glyph geometry ----

bool Junction::GlyphBounds(int junctionKind, int glyphSide, CPoint p, CRect& r) {
    // Left and right sides lay the glyph out across, top and bottom along. For example a
    // JkLollipop on JsLeft at (100, 50) reaches 32 outwards, giving (68, 42, 100, 58), and a
    // JkSocket gives (76, 42, 100, 58).
    const bool across = glyphSide == JsLeft || glyphSide == JsRight;
    const bool first = glyphSide == JsLeft || glyphSide == JsTop; // left or top: outwards is minus
    const int32_t px = p.x, py = p.y;
    switch (junctionKind) {
    case JkBox:
    case JkCircle:
    case JkCrossedCircle:
        // These three kinds are a 16 by 16 square centred on the point, whatever the side.
        r.SetRect(px - 8, py - 8, px + 8, py + 8);
        return true;
    case JkLollipop:
    case JkSocket: {
        const int32_t reach = junctionKind == JkLollipop ? 32 : 24;
        if (across)
            r = first ? CRect(px - reach, py - 8, px, py + 8)
                      : CRect(px, py - 8, px + reach, py + 8);
        else
            r = first ? CRect(px - 8, py - reach, px + 8, py)
                      : CRect(px - 8, py, px + 8, py + reach);
        return true;
    }
    // The barred box is 12 deep and 36 long, its long edge lying along the pivot's side.
    case JkBarredBox:
        r = across ? CRect(px - 6, py - 18, px + 6, py + 18)
                   : CRect(px - 18, py - 6, px + 18, py + 6);
        return true;
    // Unknown kinds have no glyph; r is left as it was and callers keep their bounds.
    default:
        return false;
    }
}

// Unlike DrawJunction without a device context, only the bounds change here; the label stays where
// it was. An unknown kind keeps its old bounds.
void Junction::LayOutGlyph() {
    const CPoint p(ClampCoordinate(point.x), ClampCoordinate(point.y));
    CRect glyph;
    if (GlyphBounds(kindCode, side, p, glyph))
        bounds = glyph;
}

// One routine both lays out and draws: with a null dc it stores the glyph as bounds and lays out
// the label, otherwise it paints the glyph scaled by zoom and leaves the layout alone.
void Junction::DrawJunction(DeviceContext* dc, double zoom) {
    const CPoint p(ClampCoordinate(point.x), ClampCoordinate(point.y));
    // The glyph is drawn where its kind, side and point put it; only the
    // layout (no device context) stores that as the bounds.
    CRect glyph;
    if (!GlyphBounds(kindCode, side, p, glyph))
        return;
    if (dc == nullptr) {
        bounds = glyph;
        LayoutLabel();
        return;
    }
    // Below zoom 1 the pen is one unit wide, otherwise the zoom truncated: zoom 2.7 gives 2.
    const int32_t penWidth = zoom < 1.0 ? 1 : TruncToInt32(zoom);
    const LogPen oldPen = dc->SelectPen(PS_SOLID, penWidth, RGB(0, 0, 0));
    const LogBrush oldBrush = dc->SelectSolidBrush(RGB(250, 252, 200));
    const CRect z = ScaleByZoom(glyph, zoom);
    const int32_t l = z.left, t = z.top, r = z.right, b = z.bottom;
    // s is half the 16-unit glyph, and u the 6-unit bar spacing, both at this zoom.
    const int32_t s = ScaleLengthByZoom(8, zoom);
    const int32_t u = ScaleLengthByZoom(6, zoom);
    // d is s divided by the square root of 2, truncated, the offset of the 45-degree points on a
    // circle of radius s; the square is halved in integers first, so s = 8 gives sqrt(32), which
    // truncates to 5.
    const int32_t d = TruncToInt32(std::sqrt(double((int64_t(s) * s) / 2)));
    auto line = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    switch (kindCode) {
    case JkBox:
        dc->Rectangle(z);
        break;
    // A stem 2s long runs out from the edge at the point, and a circle 2s across sits at the outer
    // end. On JsLeft the stem runs from r to r - 2s - 1 and the circle fills l to l + 2s.
    case JkLollipop:
        switch (side) {
        case JsLeft:
            line(r, t + s, r - 2 * s - 1, t + s);
            dc->Ellipse(CRect(l, t, l + 2 * s, b));
            break;
        case JsRight:
            line(l - 1, t + s, l + 2 * s, t + s);
            dc->Ellipse(CRect(r - 2 * s, t, r, b));
            break;
        case JsTop:
            line(l + s, t + 2 * s, l + s, b);
            dc->Ellipse(CRect(l, t, r, t + 2 * s));
            break;
        default:
            line(l + s, t, l + s, t + 2 * s);
            dc->Ellipse(CRect(l, b - 2 * s, r, b));
            break;
        }
        break;
    // A stem 2s long, then a cup drawn as a five-point polyline through the glyph's outer corners,
    // the two 45-degree points and the middle, opening away from the pivot.
    case JkSocket: {
        CPoint arc[5];
        switch (side) {
        case JsLeft:
            line(r, t + s, r - 2 * s, t + s);
            arc[0] = {l, t}, arc[1] = {l + d, t + s - d}, arc[2] = {l + s, t + s},
            arc[3] = {l + d, t + s + d}, arc[4] = {l, b};
            break;
        case JsRight:
            line(l - 1, t + s, l + 2 * s, t + s);
            arc[0] = {r, t}, arc[1] = {r - d, t + s - d}, arc[2] = {r - s, t + s},
            arc[3] = {r - d, t + s + d}, arc[4] = {r, b};
            break;
        case JsTop:
            line(l + s, t + s, l + s, b);
            arc[0] = {l, t}, arc[1] = {l + s - d, t + d}, arc[2] = {l + s, t + s},
            arc[3] = {r - s + d, t + d}, arc[4] = {r, t};
            break;
        default:
            line(l + s, t, l + s, t + 2 * s);
            arc[0] = {l, b}, arc[1] = {l + s - d, b - d}, arc[2] = {l + s, b - s},
            arc[3] = {l + s + d, b - d}, arc[4] = {r, b};
            break;
        }
        dc->Polyline(arc, 5);
        break;
    }
    // The two bars are 2u and 4u from the glyph's start, which cuts its 36-unit length into thirds
    // at zoom 1; the r - 1 and b - 1 ends keep them inside the rectangle's border.
    case JkBarredBox:
        dc->Rectangle(z);
        if (side == JsLeft || side == JsRight) {
            line(l, t + 2 * u, r - 1, t + 2 * u);
            line(l, t + 4 * u, r - 1, t + 4 * u);
        } else {
            line(l + 2 * u, t, l + 2 * u, b - 1);
            line(l + 4 * u, t, l + 4 * u, b - 1);
        }
        break;
    case JkCircle:
        dc->Ellipse(z);
        break;
    // GlyphBounds knows only six kinds, so only JkCrossedCircle reaches here: a circle with two
    // diagonals between its 45-degree points.
    default:
        dc->Ellipse(z);
        line(l + s - d, t + s - d, r - s + d, b - s + d);
        line(r - s + d, t + s - d, l + s - d, b - s + d);
        break;
    }
    if (!labelRect.IsRectEmpty()) {
        // The frame is drawn only when this bit of flags is set, in the system button shadow
        // colour.
        if ((flags & 0x4) != 0) {
            const LogBrush frame{BS_SOLID, GetSysColor(COLOR_BTNSHADOW)};
            dc->FrameRect(ScaleByZoom(labelRect, zoom), frame);
        }
        if (!text.empty()) {
            // The text takes the pivot's looks made plain, or the junction's own looks without a
            // pivot, and is drawn inside the label deflated by one unit so it clears the frame.
            Looks plain = pivot_ != nullptr ? pivot_->looks : looks;
            plain.MakePlain();
            CRect box = labelRect;
            box.DeflateRect(1, 1);
            DrawLooksText(*dc, plain, plain, text, box, zoom);
        }
    }
    // The pen and brush that were selected before are restored in both drawing paths.
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
}

void Junction::LayoutLabel() {
    // An empty label is given the default 15 by 20 size; a set label keeps its size and only
    // moves.
    if (labelRect.IsRectEmpty())
        labelRect.SetRect(0, 0, 15, 20);
    if (pivot_ == nullptr)
        return;
    // The label stands 4 units outside the pivot's border and 2 to 4 units past the glyph. For
    // example on JsRight with the pivot's right edge at 200 and the glyph's bottom at 58, a 15 by
    // 20 label goes to (204, 60, 219, 80).
    const int32_t w = labelRect.Width(), h = labelRect.Height();
    const CRect& p = pivot_->bounds;
    CPoint at;
    switch (side) {
    case JsLeft:
        at = CPoint(p.left - w - 4, bounds.bottom + 2);
        break;
    case JsRight:
        at = CPoint(p.right + 4, bounds.bottom + 2);
        break;
    case JsTop:
        at = CPoint(bounds.right + 4, p.top - h - 4);
        break;
    case JsBottom:
        at = CPoint(bounds.right + 4, p.bottom + 4);
        break;
    // With no side (JsNone) the label stays where it is, unclamped.
    default:
        return;
    }
    labelRect = ClampRect(CRect(at, CSize(w, h)));
}

// Unlike LayoutLabel, the caller's rectangle is taken as it is, only clamped, and the repaint
// rectangle follows it.
void Junction::SetLabelRect(const CRect& rect) {
    labelRect = ClampRect(rect);
    UpdateRepaintRect();
}

// The fitted rectangle is handed back in rect; labelRect itself is not changed here, so the caller
// decides whether to take it.
void Junction::FitLabel(DeviceContext& dc, CRect& rect) {
    Looks plain = pivot_ != nullptr ? pivot_->looks : looks;
    plain.MakePlain();
    FitTextRect(dc, text, nullptr, &plain, labelRect, rect);
    // The fit grows about the label's centre, which would take the label
    // over its place's border: the edges the layout sets from the place
    // (the one facing the place, and the one beside the junction) stay.
    switch (side) {
    case JsLeft:
        rect.OffsetRect(labelRect.right - rect.right, labelRect.top - rect.top);
        break;
    case JsRight:
    case JsBottom:
        rect.OffsetRect(labelRect.left - rect.left, labelRect.top - rect.top);
        break;
    case JsTop:
        rect.OffsetRect(labelRect.left - rect.left, labelRect.bottom - rect.bottom);
        break;
    default:
        break;
    }
    rect = ClampRect(rect);
    UpdateRepaintRect();
}

// Only the movement along the junction's side counts: on JsLeft with point.y 50, a pointer at y 70
// gives (0, 20), and x is ignored.
void Junction::SideOffset(CPoint& offset, int x, int y) const {
    if (side == JsLeft || side == JsRight)
        offset = CPoint(0, y - point.y);
    else
        offset = CPoint(x - point.x, 0);
}

// For a lollipop or socket the crossing is taken with the square at the outer end of the glyph
// (the circle or the cup), not with the stem. The other four kinds use the whole glyph. An unknown
// kind answers false and leaves result alone.
bool Junction::BoundaryPoint(int x1, int y1, int x2, int y2, CPoint& result) {
    CRect r = bounds;
    switch (kindCode) {
    case JkBox:
    case JkBarredBox:
    case JkCircle:
    case JkCrossedCircle:
        break;
    case JkLollipop:
    case JkSocket: {
        const int32_t w = bounds.Width(), h = bounds.Height();
        switch (side) {
        case JsLeft:
            r.SetRect(bounds.left, bounds.top, bounds.left + 1 + h, bounds.bottom);
            break;
        case JsRight:
            r.SetRect(bounds.right - h, bounds.top, bounds.right, bounds.bottom);
            break;
        case JsTop:
            r.SetRect(bounds.left, bounds.top, bounds.right, bounds.top + 1 + w);
            break;
        default:
            r.SetRect(bounds.left, bounds.bottom - w, bounds.right, bounds.bottom);
            break;
        }
        break;
    }
    default:
        return false;
    }
    return BoundaryPointOfRect(x1, y1, x2, y2, r, result);
}

// ---- the drawable operations ----

void Junction::MoveJunction(int dx, int dy) {
    // The sums are taken in 64 bits before clamping, so a large move cannot overflow the point.
    point = CPoint(ClampCoordinate(int64_t(point.x) + dx), ClampCoordinate(int64_t(point.y) + dy));
    OffsetSetRectClamped(labelRect, dx, dy);
    OffsetRectClamped(bounds, dx, dy);
    OffsetRectClamped(repaintRect, dx, dy);
}

// dirty gains both the old and the new repaint areas, so the view repaints where the junction left
// as well as where it went.
void Junction::MoveBy(int dx, int dy, CRect& dirty) {
    dirty.UnionRect(dirty, repaintRect);
    MoveJunction(dx, dy);
    dirty.UnionRect(dirty, repaintRect);
}

// A junction is current only while its pivot is selected and points at it as its current junction.
bool Junction::IsCurrent(bool inherited) const {
    return pivot_ != nullptr && pivot_->IsSelected(inherited) && pivot_->currentJunction == this;
}

// Selection goes through the pivot. Deselecting any of its junctions clears the pivot's current
// junction, even if another junction was current.
int Junction::SetSelected(bool on) {
    if (pivot_ == nullptr)
        return Drawable::SetSelected(on);
    pivot_->currentJunction = on ? this : nullptr;
    return pivot_->SetSelected(on);
}

// The single knob is a 5 by 5 square just beyond the label's bottom right corner; rects must hold
// at least one rectangle.
int Junction::GetKnobRects(CRect* rects) const {
    rects[0].SetRect(labelRect.right, labelRect.bottom, labelRect.right + 5, labelRect.bottom + 5);
    return 1;
}

// Null drawables, drawables that are not junctions and junctions without a pivot are ignored.
void UpdatePivotRepaint(Drawable* drawable) {
    auto* junction =
        drawable != nullptr && drawable->IsJunction() ? dynamic_cast<Junction*>(drawable) : nullptr;
    if (junction != nullptr && junction->Pivot() != nullptr)
        junction->Pivot()->UpdateJunctionRepaint();
}

void Junction::UpdateRepaintRect() {
    repaintRect.UnionRect(bounds, labelRect);
    repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
}

// The repaint rectangle rejects most points at once. The label is tried before the knob and the
// knob before the glyph, so where they overlap the earlier part wins.
Drawable* Junction::HitTest(int x, int y, int& part, int& knob, int) {
    const CPoint p(x, y);
    part = HpNone;
    if (!repaintRect.PtInRect(p))
        return nullptr;
    if (labelRect.PtInRect(p)) {
        part = HpLabel;
        return this;
    }
    CRect knobRect;
    GetKnobRects(&knobRect);
    if (knobRect.PtInRect(p)) {
        part = HpKnob;
        knob = 0;
        return this;
    }
    if (bounds.PtInRect(p)) {
        part = HpJunctionGlyph;
        return this;
    }
    return nullptr;
}

// The pointer is to the junction's own text, so an edit through it changes the junction directly.
std::string* Junction::GetEditableText(CRect& rect) {
    rect = labelRect;
    return &text;
}

Drawable* Junction::GetPlace() {
    return pivot_;
}

Master* Junction::GetMaster() {
    return pivot_ != nullptr ? pivot_->GetMaster() : nullptr;
}

// ---- copies and property exchange ----

std::unique_ptr<ModelObject> Junction::Clone() const {
    return CloneOf(*this);
}

// Only kind, side and text are copied; point, pivot and label stay. The glyph is laid out again
// only when kind or side changed. Nothing changes when AssignSource answers null.
void Junction::Assign(const ModelObject* other) {
    const Junction* j = AssignSource(this, other);
    if (j == nullptr)
        return;
    const bool reshaped = kindCode != j->kindCode || side != j->side;
    kindCode = j->kindCode;
    side = j->side;
    text = j->text;
    if (reshaped)
        LayOutGlyph();
}

Cell* Junction::Props(GuidScope*, ModelObject* other, Cell* list, bool redo) {
    // Without a list this builds a difference against other: three entries in the order kind, side
    // and text, each nil when equal, else a pair of this junction's value and other's. A
    // non-junction other gives nil.
    if (list == nullptr || list == nil) {
        const auto* o = dynamic_cast<const Junction*>(other);
        if (o == nullptr)
            return nil;
        auto pair = [](Cell* a, Cell* b) { return kest::mklist(a, b, nullptr); };
        Cell* kindCell =
            kindCode == o->kindCode ? nil : pair(kest::mkint(kindCode), kest::mkint(o->kindCode));
        Cell* sideCell = side == o->side ? nil : pair(kest::mkint(side), kest::mkint(o->side));
        Cell* textCell =
            text == o->text ? nil : pair(kest::mkstr(text.c_str()), kest::mkstr(o->text.c_str()));
        return kest::mklist(kindCell, sideCell, textCell, nullptr);
    }
    RecordReader r(list, "junction properties");
    // Each pair holds the value before and the value after. Undo takes the first and redo the
    // second, and a missing entry answers null.
    auto chosen = [&](const char* field) -> Cell* {
        Cell* entry = r.Take(field);
        if (entry == nil)
            return nullptr;
        RecordReader pair(entry, "junction properties");
        Cell* first = pair.Take(field);
        Cell* second = pair.Take(field);
        return redo ? second : first;
    };
    const int32_t kindBefore = kindCode, sideBefore = side;
    // A value of the wrong type is skipped and the field stays as it was.
    if (Cell* c = chosen("kind"); c != nullptr && c->type == kest::TInteger)
        kindCode = c->a.ival;
    if (Cell* c = chosen("side"); c != nullptr && c->type == kest::TInteger)
        side = c->a.ival;
    if (Cell* c = chosen("text"); c != nullptr && c->type == kest::TString)
        text = c->a.str;
    // Another kind or side has another glyph: laid out now, not when drawn.
    if (kindCode != kindBefore || side != sideBefore)
        LayOutGlyph();
    return r.Rest();
}

// The count is answered whether or not replacing. The clone is taken before the text changes, so
// the journal receives the old text under the junction's own guid.
int Junction::FindReplaceText(ModelDocument* document, const std::string& word,
                              const std::string& replacement, int options) {
    std::string changed = text;
    const int count = ReplaceInText(changed, word, options, replacement);
    if ((options & RF_REPLACE) == 0 || changed == text)
        return count;
    std::unique_ptr<Junction> previous = CloneOf(*this);
    previous->guid = guid;
    previous->SetDetached();
    text = std::move(changed);
    Journal().AddChangedObject(document, this, std::move(previous));
    return count;
}

void Junction::ResolveRefs(ModelDocument*, GuidScope* scope, DrawableModel*) {
    // The reference is resolved only once the pivot is still unset and it is held as text or as a
    // number.
    if (pivot_ != nullptr || !(pivotRef_.IsText() || pivotRef_.IsNumber()))
        return;
    if (pivotRef_.IsNil()) {
        SetPivot(nullptr);
        return;
    }
    ModelObject* found = nullptr;
    const GuidMap* map = scope != nullptr ? scope->current : nullptr;
    // Resolving without a current map is an error rather than a junction without a pivot.
    if (map == nullptr)
        throw CKestException("GUID map lookup failed");
    // A paste's renamed ids name what it read (the read map, first).
    if (pivotRef_.IsText())
        scope->Lookup(pivotRef_.Text(), found, true);
    else
        map->Lookup(pivotRef_.Number(), found, true);
    SetPivot(dynamic_cast<Place*>(found));
}

// ---- the record ----

void Junction::WriteRecord(kest::FlatWriter& out) {
    // The fields are written in the order Persist reads them back: kind, id, pivot, point, side,
    // bounds, repaint rectangle, label rectangle, text.
    out.Open();
    out.Integer(kindCode);
    out.String(guid.Text());
    reflist(pivot_, pivotRef_, out);
    pointlist(point, out);
    out.Integer(side);
    rectlist(bounds, out);
    rectlist(repaintRect, out);
    rectlist(labelRect, out);
    out.String(text.c_str());
    out.Close();
}

Cell* Junction::Persist(GuidScope* scope, Cell* list) {
    if (list == nil) {
        // The pivot is written as its id when resolved, else as the reference still held as text
        // or number, else as an empty string.
        Cell* pivotCell = pivot_ != nullptr      ? kest::mkstr(IdOf(pivot_))
                          : pivotRef_.IsText()   ? kest::mkstr(pivotRef_.Text())
                          : pivotRef_.IsNumber() ? kest::mkint(pivotRef_.Number())
                                                 : kest::mkstr("");
        return kest::mklist(kest::mkint(kindCode), kest::mkstr(guid.Text()), pivotCell,
                            pointlist(point, nil), kest::mkint(side), rectlist(bounds, nil),
                            rectlist(repaintRect, nil), rectlist(labelRect, nil),
                            kest::mkstr(text.c_str()), nullptr);
    }
    // Every field is read and checked before the first one is assigned to the junction.
    GuidMap* map = scope != nullptr ? scope->current : nullptr;
    RecordReader r(list, "junction");
    const int32_t readKind = r.Int("kind code");
    if (!r.NextIsString())
        r.Fail("id", "id text");
    Guid readId{Guid::FromText{""}};
    const ObjectRef id = r.Ref(map, "id", &readId);
    Cell* pivotCell = r.Peek();
    if (pivotCell == nullptr ||
        (pivotCell->type != kest::TString && pivotCell->type != kest::TInteger))
        r.Fail("pivot", "id text");
    const ObjectRef pivotId = r.Ref(map, "pivot");
    CPoint readPoint;
    r.Point(readPoint, "point");
    const int32_t readSide = r.Int("side");
    if (readSide < JsNone || readSide > JsBottom)
        r.Fail("side", "a side from 0 to 4");
    CRect b, rp, lb;
    r.Rect(b, "bounds");
    r.Rect(rp, "repaint rectangle");
    r.Rect(lb, "label rectangle");
    std::string readText = r.String("text");
    const CRect pointRect(readPoint.x, readPoint.y, readPoint.x, readPoint.y);
    if (!RectInRange(b) || !RectInRange(rp) || !RectInRange(lb) || !RectInRange(pointRect))
        r.Fail("rectangles", "coordinates within the diagram range");
    // Outside a paste an id is the junction's own: links name it, so one
    // that another object holds is a broken file, not a clash to mend.
    if (map != nullptr && !id.IsNil() && scope->readMap == nullptr) {
        ModelObject* holder = map->Lookup(id.Text());
        if (holder != nullptr && holder != this)
            r.Fail("id", "an id no other object holds");
    }

    kindCode = readKind;
    // The pivot is held only as a reference here; ResolveRefs turns it into a pointer once every
    // object has been read.
    pivot_ = nullptr;
    pivotRef_ = pivotId;
    point = readPoint;
    side = readSide;
    bounds = b;
    repaintRect = rp;
    labelRect = lb;
    text = std::move(readText);
    // Outside a paste the id is registered as it was read; a record without an id gets a new one
    // from the map.
    if (map != nullptr && !id.IsNil()) {
        guid.SetText(id.Text());
        // A paste into the project the junction came from finds its id
        // taken: it gets a new one, and the read map finds it under the old.
        if (scope->readMap != nullptr) {
            map->RegisterRead(0, id.Text(), true, this, guid, scope->readMap);
            if (!(guid == id.Text()))
                readAs_ = id.Text();
        } else {
            map->Register(0, guid.Text(), true, this);
        }
    } else if (map != nullptr) {
        map->AddNew(this);
    }
    return r.Rest();
}

} // namespace qm
