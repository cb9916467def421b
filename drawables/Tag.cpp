// Tags: attaching, the anchor on the attached drawable, the callout drawing,
// hit tests, text search and the tag record.
#include "drawables/Tag.h"
#include "drawables/DrawableIdIndex.h"

#include "drawables/FontFaceTable.h"
#include "drawables/Place.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/TextDrawing.h"
#include "drawables/ZoomScaling.h"
#include "kernel/Kernel.h"
#include "kernel/Predefined.h"
#include "model/ChangeJournal.h"
#include "model/GuidMap.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <array>

namespace qm {

using kest::Cell;
using kest::nil;

namespace {

// The distance within which a click on the pointer hits the tag.
constexpr int kPointerTolerance = 4;

} // namespace

// The kind byte set here is the one ReadTag insists on; a record whose base run carries another
// kind is reported as a format error.
Tag::Tag(GuidMap* map) : Drawable(map) {
    kindCode = TkTag;
    kind = DkTag;
}

void Tag::Attach(int code, const CRect& rect, Drawable* drawable) {
    kindCode = code;
    // The rectangle is clamped to the diagram range first, so the anchor, label and repaint
    // rectangle are all computed from coordinates that fit.
    bounds = ClampRect(rect);
    attached_ = drawable;
    // Clearing the pending reference makes a later ResolveRefs return early, so it keeps the
    // drawable given here instead of binding an id read earlier.
    attachedRef_ = ObjectRef();
    ComputeAnchor();
    LayoutLabel();
    // Last, because the repaint rectangle is stretched out to the anchor just computed.
    UpdateRepaintRect();
}

void Tag::SetAttached(Drawable* drawable) {
    attached_ = drawable;
    // Same reason as in Attach: the explicit drawable must not be replaced when references are
    // resolved.
    attachedRef_ = ObjectRef();
    ComputeAnchor();
    LayoutLabel();
    UpdateRepaintRect();
}

void Tag::ComputeAnchor() {
    const CRect reference =
        attached_ != nullptr && attached_->IsPlace() ? attached_->bounds : labelRect;
    const CPoint from = reference.CenterPoint();
    const CPoint to = bounds.CenterPoint();
    // Starts at the reference centre, so the anchor stays there unless BoundaryPointOfRect writes
    // a crossing.
    CPoint crossing = from;
    // Example: place bounds (0,0,100,50) and tag centre (300,25) give the segment
    // (50,25)→(300,25), which leaves the place at (100,25), the anchor.
    BoundaryPointOfRect(from.x, from.y, to.x, to.y, reference, crossing);
    anchor = crossing;
}

void Tag::LayoutLabel() {
    labelRect = bounds;
    // Example: bounds (10,10,110,60) give the label (13,13,107,57).
    labelRect.DeflateRect(3, 3);
}

bool Tag::Relayout(DeviceContext&, double zoom, CRect& dirty) {
    if (bounds.IsRectEmpty())
        return false;
    // The old repaint rectangle is saved first so the dirty area covers both where the tag was and
    // where it is now.
    dirty = repaintRect;
    SetBounds(bounds);
    dirty.UnionRect(dirty, repaintRect);
    // Repaint rectangles are in model units; the dirty area is scaled to the zoom so the caller
    // can invalidate device pixels.
    ScaleByZoom(dirty, dirty, zoom);
    LayoutLabel();
    UpdateRepaintRect();
    return true;
}

void Tag::SetBounds(const CRect& rect, int flag) {
    Drawable::SetBounds(rect, flag);
    // A floater returns here, keeping the label and arrow that LayoutBesideSegment gave it rather
    // than a label deflated from its bounds.
    if (IsFloater())
        return;
    ComputeAnchor();
    LayoutLabel();
    UpdateRepaintRect();
}

CRect Tag::FittedBounds(DeviceContext& dc, bool growOnly) const {
    if (text.empty())
        return bounds;
    CFont& font = FontFaces().FirstWorkFont();
    // Measured at zoom 1 so the fitted size is in model units whatever the current zoom.
    FontFaces().UpdateFont(font, looks, 1.0);
    const LogFont old = dc.SelectObject(font);
    CRect measured(0, 0, kNoteTextWidth, 0);
    // DT_CALCRECT only measures: the height grows to fit the wrapped lines while the width stays
    // at most kNoteTextWidth.
    dc.DrawText(text, measured, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    dc.SelectFont(old);
    // A tenth and two units to spare, as a fitted label has, and the three
    // units the label keeps inside the bounds on every side.
    const int64_t w = int64_t(measured.Width()) + measured.Width() / 10 + 2 + 6;
    // Example: a measured 180×40 gives w = 180+18+2+6 = 206 and h = 40+4+2+6 = 52; the 64-bit sums
    // are clamped before use.
    const int64_t h = int64_t(measured.Height()) + measured.Height() / 10 + 2 + 6;
    CRect fitted(bounds.left, bounds.top, ClampCoordinate(bounds.left + w),
                 ClampCoordinate(bounds.top + h));
    if (growOnly) {
        fitted.right = std::max(fitted.right, bounds.right);
        fitted.bottom = std::max(fitted.bottom, bounds.bottom);
    }
    return ClampRect(fitted);
}

Drawable* Tag::BindAttached(GuidScope* scope, DrawableModel* model) {
    const ObjectRef pending = attachedRef_;
    // Cleared before binding, so each pending reference is bound at most once, even when the
    // lookup below throws.
    attachedRef_ = ObjectRef();
    if (pending.IsObject())
        return dynamic_cast<Drawable*>(pending.Object());
    if (pending.IsNil())
        return nullptr;
    // A tag may point at a junction, which the model's own search does not see.
    if (model != nullptr && pending.IsText())
        return FindDrawableOrJunctionIn(*model, scope, pending.Text());
    const GuidMap* map = scope != nullptr ? scope->current : nullptr;
    if (map == nullptr)
        throw CKestException("GUID map lookup failed");
    ModelObject* found = nullptr;
    // A paste's renamed ids name what it read (the read map, first).
    if (pending.IsText())
        scope->Lookup(pending.Text(), found, true);
    else
        map->Lookup(pending.Number(), found, true);
    return dynamic_cast<Drawable*>(found);
}

void Tag::ResolveRefs(ModelDocument* document, GuidScope* scope, DrawableModel* model) {
    Drawable::ResolveRefs(document, scope, model);
    if (!attachedRef_.IsText() && !attachedRef_.IsNumber() && !attachedRef_.IsObject())
        return;
    Drawable* found = BindAttached(scope, model);
    // A tag read with its own id would point at itself; that case is left unattached.
    attached_ = found == this ? nullptr : found;
}

void Tag::Draw(DeviceContext& dc, const Looks* imposed, double zoom, const CRect* fromFrame,
               const CRect* toFrame, int) {
    const Looks effective = Effective(imposed);
    // Pen width follows the zoom but is never below 1: at zoom 0.5 the truncation gives 0, so 1 is
    // used.
    const int32_t width = std::max<int32_t>(1, TruncToInt32(zoom));
    // Colour code 17 selects a null pen here and a null brush below, so that part of the callout
    // is not drawn.
    const LogPen oldPen = dc.SelectPen(effective.lineColor == 17 ? PS_NULL : PS_SOLID, width,
                                       ColorFromCode(effective.lineColor));
    const LogBrush oldBrush = effective.fillColor == 17
                                  ? dc.SelectNullBrush()
                                  : dc.SelectSolidBrush(ColorFromCode(effective.fillColor));
    std::array<CPoint, 7> points;
    CalloutPolygon(anchor.x, anchor.y, bounds, points.data());
    CRect label = labelRect;
    if (fromFrame != nullptr && toFrame != nullptr) {
        // The seven callout points and the label go through the same frame mapping, so the text
        // stays inside the mapped callout.
        MapPointsBetweenRects(7, points.data(), points.data(), *fromFrame, *toFrame, false);
        MapRectBetweenRects(labelRect, label, *fromFrame, *toFrame, false);
    }
    ScalePointsByZoom(7, points.data(), points.data(), zoom);
    dc.Polygon(points.data(), 7);
    dc.SelectPen(oldPen);
    // Pen and brush are restored before the text is drawn, so the text does not inherit the
    // callout's selections.
    dc.SelectBrush(oldBrush);
    if (!text.empty())
        DrawLooksText(dc, looks, imposed != nullptr ? *imposed : looks, text, label, zoom);
}

int Tag::GetKnobRects(CRect* rects) const {
    Drawable::GetKnobRects(rects);
    // The anchor knob is a square 4 units wide centred on the pointer tip; rects needs room for
    // five entries.
    rects[4].SetRect(anchor.x - 2, anchor.y - 2, anchor.x + 2, anchor.y + 2);
    return 5;
}

void Tag::UpdateRepaintRect() {
    repaintRect = bounds;
    ExtendRectToPoint(repaintRect, anchor.x, anchor.y);
    // The margin keeps the outline and knobs drawn at the edges inside the area that is repainted.
    repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
}

bool Tag::HitKnobOrLabel(int x, int y, int& part, int& knob) {
    const CPoint point(x, y);
    part = HpNone;
    if (!repaintRect.PtInRect(point))
        return false;
    std::array<CRect, kKnobRoom> knobs;
    const int count = GetKnobRects(knobs.data());
    // Knobs are tested before the label, so a corner knob lying over the label takes the hit.
    for (int i = 0; i < count; ++i) {
        if (knobs[size_t(i)].PtInRect(point)) {
            part = HpKnob;
            knob = i;
            return true;
        }
    }
    if (labelRect.PtInRect(point)) {
        part = HpLabel;
        return true;
    }
    return false;
}

Drawable* Tag::HitTest(int x, int y, int& part, int& knob, int) {
    if (HitKnobOrLabel(x, y, part, knob))
        return this;
    // Tested again because HitKnobOrLabel also returns false for a miss inside the repaint
    // rectangle.
    if (!repaintRect.PtInRect(CPoint(x, y)))
        return nullptr;
    const CPoint point(x, y);
    const CPoint centre = bounds.CenterPoint();
    if (bounds.PtInRect(point) ||
        HitTestSegment(x, y, centre.x, centre.y, anchor.x, anchor.y, kPointerTolerance)) {
        part = HpBody;
        return this;
    }
    return nullptr;
}

void Tag::MoveBy(int dx, int dy, CRect& dirty) {
    Drawable::MoveBy(dx, dy, dirty);
    // Recomputed from the moved bounds and the anchor as they stand after the base move.
    UpdateRepaintRect();
}

std::string* Tag::GetEditableText(CRect& rect) {
    rect = labelRect;
    return &text;
}

std::unique_ptr<ModelObject> Tag::Clone() const {
    return CloneOf(*this);
}

void Tag::Assign(const ModelObject* other) {
    const Tag* o = AssignSource(this, other);
    // Nothing is copied when AssignSource yields null; the attached drawable and anchor are never
    // copied.
    if (o == nullptr)
        return;
    kindCode = o->kindCode;
    text = o->text;
    tagFlags = o->tagFlags;
}

Cell* Tag::Props(GuidScope*, ModelObject* other, Cell* list, bool redo) {
    if (list == nullptr) {
        const auto* that = dynamic_cast<const Tag*>(other);
        if (that == nullptr)
            return nil;
        // Example: texts "a" and "b" with equal flags give (("a" "b") nil).
        Cell* textPair =
            text == that->text
                ? nil
                : kest::mklist(kest::mkstr(text.c_str()), kest::mkstr(that->text.c_str()), nullptr);
        Cell* flagsPair =
            tagFlags == that->tagFlags
                ? nil
                : kest::mklist(kest::mkint(tagFlags), kest::mkint(that->tagFlags), nullptr);
        return kest::mklist(textPair, flagsPair, nullptr);
    }
    // Everything is checked before anything changes.
    static constexpr kest::CellType kTypes[2] = {kest::TString, kest::TInteger};
    RecordReader r(list, "tag properties");
    Cell* chosen[2] = {};
    ChoosePropertyValues(r, "tag properties", kTypes, std::size(kTypes), redo, chosen);
    if (chosen[0] != nullptr)
        text = chosen[0]->a.str;
    // The integer read is truncated to the 8 bits that tagFlags holds.
    if (chosen[1] != nullptr)
        tagFlags = uint8_t(chosen[1]->a.ival);
    return r.Rest();
}

int Tag::FindReplaceText(ModelDocument* document, const std::string& word,
                         const std::string& replacement, int options) {
    // The copy from before carries the id, so the journal's record names the
    // tag and its undo puts the text back through Props.
    std::unique_ptr<Tag> previous;
    // Only a plain tag journals its replacement; a kind code other than TkTag, such as a
    // floater's, skips this copy.
    if ((options & RF_REPLACE) != 0 && kindCode == TkTag) {
        previous = CloneOf(*this);
        previous->guid = guid;
        previous->SetDetached();
    }
    const int count = ReplaceInText(text, word, options, replacement);
    // The copy is journaled only when something was replaced; otherwise it is dropped.
    if (previous != nullptr && count > 0)
        Journal().AddChangedObject(document, this, std::move(previous));
    return count;
}

// ---- the record ----

Cell* Tag::WriteTag(GuidScope*) {
    // A bound drawable's id is written first; an unbound tag writes back the id text it read, else
    // an empty id.
    const char* id = attached_ != nullptr    ? IdOf(attached_)
                     : attachedRef_.IsText() ? attachedRef_.Text()
                                             : "";
    CPoint at = anchor;
    Cell* own = kest::mklist(kest::sym::tag, kest::mkstr(id), pointlist(at, nil),
                             kest::mkstr(text.c_str()), nullptr);
    // The tag's own fields come before the base run; ReadTag reads them in the same order.
    return kest::nconc(own, WriteBase());
}

Cell* Tag::ReadTag(GuidScope* scope, Cell* list, std::initializer_list<int> kindCodes) {
    ExpectHead(list, kest::sym::tag);
    RecordReader r(kest::cdr(list), "tag");
    const GuidMap* map = scope != nullptr ? scope->current : nullptr;
    Cell* idCell = r.Peek();
    // The id cell must be text, an integer or nil before Ref reads it.
    if (idCell == nullptr ||
        (idCell->type != kest::TString && idCell->type != kest::TInteger && idCell != nil))
        r.Fail("attached", "id text");
    const ObjectRef readAttached = r.Ref(map, "attached");
    CPoint readAnchor;
    r.Point(readAnchor, "anchor");
    if (!RectInRange(CRect(readAnchor.x, readAnchor.y, readAnchor.x, readAnchor.y)))
        r.Fail("anchor", "coordinates within the diagram range");
    std::string readText = r.String("text");
    // The base run is read before the checks below because it supplies kindCode, kind and style.
    ReadBase(scope, r);
    const bool known = std::find(kindCodes.begin(), kindCodes.end(), kindCode) != kindCodes.end();
    if (!known)
        RecordFormatError("tag", Format("kind code %d does not suit the record", kindCode));
    if (kind != DkTag)
        RecordFormatError("tag", Format("kind %d expected, got %d", DkTag, kind));
    if ((style & (DsGroup | DsScenarioPlace)) != 0)
        RecordFormatError("tag", Format("style %d does not suit the record", style));
    // Binding is left to ResolveRefs; until then the tag holds only the reference that was read.
    attached_ = nullptr;
    attachedRef_ = readAttached;
    anchor = readAnchor;
    text = std::move(readText);
    return r.Rest();
}

Cell* Tag::Persist(GuidScope* scope, Cell* list) {
    if (list == nil)
        return WriteTag(scope);
    // A plain tag accepts only kind code TkTag.
    return ReadTag(scope, list, {TkTag});
}

} // namespace qm
