// Places: set-up, junction ownership and operations, hit tests, resizing,
// marking, the binding to the master with its use count, annotation and the
// place record with its older forms.
#include "drawables/Place.h"

#include "drawables/Junction.h"
#include "drawables/NotationTool.h"
#include "drawables/ShapeGeometry.h"
#include "drawables/SymbolDrawing.h"
#include "drawables/ZoomScaling.h"
#include "kernel/FlatWriter.h"
#include "kernel/Kernel.h"
#include "model/ChangeJournal.h"
#include "model/GuidMap.h"
#include "model/Master.h"
#include "model/MasterCollection.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Process.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <array>
#include <limits>
#include <typeinfo>

namespace qm {

// The master flag that opens its attached file as a page.
constexpr int32_t kAttachmentIsWebPage = 0x10;

using kest::Cell;
using kest::nil;

// The kind is set to DkPlace here; CheckPlaceKind later rejects a place whose kind is anything
// else.
Place::Place(GuidMap* map) : NodeDrawable(map) {
    kind = DkPlace;
}

// The record constructor sets the same kind. CheckPlaceKind runs after ReadBase and still requires
// DkPlace.
Place::Place(IdFromRecord from) : NodeDrawable(from) {
    kind = DkPlace;
}

Place::~Place() = default;

// ---- the drawable operations ----

void Place::Detach(GuidScope* scope) {
    // The current junction is cleared before any junction is detached, so the place never points
    // at a detached junction. The base drawable is detached last, after all owned junctions.
    currentJunction = nullptr;
    for (auto& junction : junctions_)
        junction->Detach(scope);
    Drawable::Detach(scope);
}

// The properties shown for a place are its master's. targetKind may be null, and then only the
// master is returned. That master is null while the place is unbound.
ModelObject* Place::GetPropertyTarget(int* targetKind) {
    if (targetKind != nullptr)
        *targetKind = PtMaster;
    return master;
}

// The mask becomes MarkPlace's flag word, and the third argument is ignored.
void Place::MarkFiltered(int value, int mask, Drawable*) {
    MarkPlace(value, mask);
}

// Bit 0x8 marks the master and, unless bit 0x10 is set, each place in its unmarked drawable
// submodel and then the submodel itself. Bit 0x1 marks this place. For example, flags 0x9 mark the
// master, its submodel's places and this place, while 0x18 marks only the master.
void Place::MarkPlace(int value, int markFlags) {
    if ((markFlags & 0x8) != 0 && master != nullptr) {
        master->Mark(value, 1, 0);
        auto* submodel = dynamic_cast<DrawableModel*>(master->submodel);
        // The submodel is marked after its places, so a later call for another place with the same
        // master sees it marked and skips the loop.
        if ((markFlags & 0x10) == 0 && submodel != nullptr && !master->submodel->IsMarked()) {
            for (const auto& d : submodel->Drawables()) {
                // Only places in the submodel are marked. The qualified call marks each one as a
                // model object without going through a derived Mark.
                if (d->IsPlace())
                    d->ModelObject::Mark(value, 1, 0);
            }
            master->submodel->Mark(value, 1, 0);
        }
    }
    if ((markFlags & 0x1) != 0)
        ModelObject::Mark(value, 1, 0);
}

// The base is resolved first, then the master by id with its use counted, then every junction
// against the same model.
void Place::ResolveRefs(ModelDocument* document, GuidScope* scope, DrawableModel* model) {
    Drawable::ResolveRefs(document, scope, model);
    ResolveMaster(document, scope, false);
    for (auto& junction : junctions_)
        junction->ResolveRefs(document, scope, model);
}

// This overload passes no model to the base or the junctions. byText binds the master by id text
// without counting it.
void Place::ResolveRefs(ModelDocument* document, GuidScope* scope, bool byText) {
    Drawable::ResolveRefs(document, scope, static_cast<DrawableModel*>(nullptr));
    ResolveMaster(document, scope, byText);
    for (auto& junction : junctions_)
        junction->ResolveRefs(document, scope, static_cast<DrawableModel*>(nullptr));
}

// Nothing is done unless a text, number or object reference is pending, so an already bound master
// stays as it is. The reference is cleared before binding, so a second call counts nothing twice.
// If a lookup then throws, the place is left with neither reference nor master.
void Place::ResolveMaster(ModelDocument*, GuidScope* scope, bool byText) {
    if (!masterRef_.IsText() && !masterRef_.IsNumber() && !masterRef_.IsObject())
        return;
    const ObjectRef pending = masterRef_;
    masterRef_.Clear();
    master = nullptr;
    if (pending.IsNil())
        return;
    // An object reference is taken as it is, without counting. Anything that is not a Master
    // leaves master null.
    if (pending.IsObject()) {
        master = dynamic_cast<Master*>(pending.Object());
        return;
    }
    // A null scope gives a null map. The text path below still tries it; the id paths throw.
    const GuidMap* map = scope != nullptr ? scope->current : nullptr;
    if (byText) {
        // Copies between documents bind by id text and leave the count alone.
        master = dynamic_cast<Master*>(pending.Resolve(map));
        return;
    }
    if (map == nullptr)
        throw CKestException("GUID map lookup failed");
    ModelObject* found = nullptr;
    if (pending.IsText()) {
        // While a paste is read, a pasted master's id may name the project's
        // master of the same name: the paste's read map holds that alias.
        if (scope->readMap != nullptr)
            scope->readMap->Lookup(pending.TextId(), found);
        if (found == nullptr)
            map->Lookup(pending.TextId(), found, true);
    } else {
        map->Lookup(pending.Number(), found, true);
    }
    // Nearly every id names a master, told by one comparison of its type.
    master = found != nullptr && typeid(*found) == typeid(Master) ? static_cast<Master*>(found)
                                                                  : dynamic_cast<Master*>(found);
    if (master == nullptr)
        throw CKestException(Format("bad place record: %s names no master",
                                    pending.IsText() ? pending.Text() : "the id"));
    // Only this place's own use: a group's members count theirs as they resolve.
    Place::AddMasterReference();
}

// Without a master nothing is drawn, not even the junctions.
void Place::Draw(DeviceContext& dc, const Looks* imposed, double zoom, const CRect* fromFrame,
                 const CRect* toFrame, int flag) {
    const Looks effective = Effective(imposed);
    if (master == nullptr)
        return;
    DrawSymbol(*master, dc, *this, effective, zoom, fromFrame, toFrame, flag);
    // Junctions are drawn after the symbol, so they lie over it.
    DrawJunctions(dc, &effective, zoom);
}

void Place::PrepareDrawing() {
    if (master == nullptr)
        return;
    PrepareSymbol(*master, *this);
}

// A place's attachment is its master's Link To text: the text the name is
// drawn as a hyperlink for and the status line shows. The master's file name
// is where generated code goes; a class with one is no hyperlink, and a click
// on its name selects it.
bool Place::HasAttachment() const {
    // An empty Link To text means no attachment, even when the master has a file name.
    return master != nullptr && !master->link.empty();
}

// Master flag 0x10 makes the attachment open as a web page rather than as a file.
void Place::OpenAttachment() {
    if (HasAttachment())
        OpenAttachedFile(master->link, (master->masterFlags & kAttachmentIsWebPage) != 0);
}

// The current junction's knobs are inverted along with the place's own, so both show while it is
// selected.
void Place::InvertKnobs(DeviceContext& dc, double zoom) {
    Drawable::InvertKnobs(dc, zoom);
    if (currentJunction != nullptr)
        currentJunction->InvertKnobs(dc, zoom);
}

// The repaint area covers the parameter box with a margin and each junction's own repaint
// rectangle. The junction rectangles must therefore be current before this runs.
void Place::UpdateRepaintRect() {
    Drawable::UpdateRepaintRect();
    if (!parameterBox.IsRectEmpty()) {
        CRect box = parameterBox;
        box.InflateRect(kRepaintMargin, kRepaintMargin);
        repaintRect.UnionRect(repaintRect, box);
    }
    for (auto& junction : junctions_)
        repaintRect.UnionRect(repaintRect, junction->repaintRect);
}

// With hyperlinks shown, a label hit outside nameRect counts as body. A label hit becomes
// HpAttachment when hitFlags has neither bit 0x4 nor 0x8 and a link exists. Otherwise a hit inside
// the bottom-right marker of a place with a submodel becomes HpSubmodelMarker. When no other
// branch applies, a miss that falls in the parameter box counts as a body hit on this place.
Drawable* Place::HitTest(int x, int y, int& part, int& knob, int hitFlags) {
    const CPoint p(x, y);
    Drawable* hit = Drawable::HitTest(x, y, part, knob, hitFlags);
    const bool options = (Settings().OptionWord() & ShowHyperLinks) != 0;
    if (options && (part == HpBody || part == HpLabel)) {
        if (part == HpLabel && !nameRect.PtInRect(p))
            part = HpBody;
        CRect marker;
        GetSubmodelMarkerRect(marker);
        if (part == HpLabel && (hitFlags & 0xC) == 0 && HasAttachment())
            part = HpAttachment;
        else if (master != nullptr && master->submodel != nullptr && marker.PtInRect(p))
            part = HpSubmodelMarker;
    } else if (part == HpNone && parameterBox.PtInRect(p)) {
        part = HpBody;
        hit = this;
    }
    // Junctions are tested last but win over any hit on the place. The first one in list order
    // that answers takes over part and knob.
    for (auto& junction : junctions_) {
        int junctionPart = HpNone, junctionKnob = 0;
        if (Drawable* j = junction->HitTest(x, y, junctionPart, junctionKnob, hitFlags)) {
            part = junctionPart;
            knob = junctionKnob;
            return j;
        }
    }
    return hit;
}

// The base moves the bounds; the name rectangle, parameter box and junctions follow by the same
// delta.
void Place::MoveBy(int dx, int dy, CRect& dirty) {
    Drawable::MoveBy(dx, dy, dirty);
    // The name rectangle and the parameter box go along, so that hit tests
    // find them where the place now is.
    if (!nameRect.IsRectEmpty())
        OffsetRectClamped(nameRect, dx, dy);
    if (!parameterBox.IsRectEmpty())
        OffsetRectClamped(parameterBox, dx, dy);
    MoveJunctionsBy(dx, dy, dirty);
}

void Place::MoveJunctionsBy(int dx, int dy, CRect& dirty) {
    for (auto& junction : junctions_)
        junction->MoveBy(dx, dy, dirty);
}

// Each junction point is mapped from the old rectangle onto the current bounds. SnapToPivot then
// puts it back on this place.
void Place::FitJunctionsTo(const CRect& old) {
    for (auto& junction : junctions_) {
        CPoint mapped;
        MapPointsBetweenRects(1, &junction->point, &mapped, old, bounds, false);
        junction->SnapToPivot(mapped.x, mapped.y, 0);
    }
}

// The old bounds are kept because FitJunctionsTo maps from them. The second argument is unused.
// The label is laid out last, against the new bounds.
void Place::SetBounds(const CRect& rect, int) {
    const CRect old = bounds;
    bounds = ClampRect(rect);
    FitJunctionsTo(old);
    Drawable::UpdateRepaintRect();
    UpdateRepaintRect();
    LayoutLabel();
}

// Junction anchors are saved with the bounds, so RestoreJunctionAnchors can return the junctions
// to where they were.
void Place::SaveBounds() {
    SaveJunctionAnchors();
    Drawable::SaveBounds();
}

// rect is set even when no master is bound. With an instance label "a" and master "Order", the
// text is "a:Order". The returned pointer is the member editable_, which the next call overwrites.
std::string* Place::GetEditableText(CRect& rect) {
    rect = labelRect;
    if (master == nullptr)
        return nullptr;
    editable_ = (placeFlags & PfInstanceLabel) != 0 ? label + ":" + master->name : master->name;
    return &editable_;
}

// Replacements in the master and in every junction are added up; without a master, only the
// junctions count.
int Place::FindReplaceText(ModelDocument* document, const std::string& word,
                           const std::string& replacement, int options) {
    int count = master != nullptr ? master->ReplaceText(document, word, replacement, options) : 0;
    for (auto& junction : junctions_)
        count += junction->FindReplaceText(document, word, replacement, options);
    return count;
}

Drawable* Place::GetCurrentJunction() const {
    return currentJunction;
}

// ---- the place's own operations ----

void Place::Setup(int code, const CRect& rect, Master* shown, bool showCompartments) {
    // The master is taken without AddMasterReference, so its use count is unchanged here. Any
    // pending reference is dropped. The flags are reset to details plus, if asked, compartments,
    // which clears an instance label flag.
    kindCode = code;
    bounds = ClampRect(rect);
    repaintRect = bounds;
    repaintRect.InflateRect(kRepaintMargin, kRepaintMargin);
    master = shown;
    masterRef_ = ObjectRef();
    placeFlags = PfDetails | (showCompartments ? uint32_t(PfCompartments) : 0u);
    LayoutLabel();
}

// The looks argument is unused; each junction draws itself at the given zoom.
void Place::DrawJunctions(DeviceContext& dc, const Looks*, double zoom) {
    for (auto& junction : junctions_)
        junction->DrawJunction(&dc, zoom);
}

// With a master, the label stays empty unless the master's notation tool maps a name frame into
// it.
void Place::LayoutLabel() {
    if (master != nullptr) {
        labelRect.SetRectEmpty();
        if (NotationTool* tool = ToolOf(master))
            tool->MapNameFrame(bounds, labelRect);
        return;
    }
    // Without a master the label is the inside of the bounds: deflating the
    // label itself would shrink it on every layout.
    labelRect = bounds;
    labelRect.DeflateRect(3, 3);
}

// The marker is the 8-unit square in the bottom-right corner. Bounds with right 100 and bottom 60
// give (92, 52, 100, 60).
void Place::GetSubmodelMarkerRect(CRect& rect) const {
    rect.SetRect(bounds.right - 8, bounds.bottom - 8, bounds.right, bounds.bottom);
}

// A point counts when it is within tolerance of a vertical edge and inside the vertical span, or
// of a horizontal edge and inside the horizontal span. Differences are taken in 64 bits. With
// bounds (0,0,100,50) and tolerance 3, (102,20) is near, but (102,52) is not, since it lies
// outside both spans.
bool Place::IsNearBorder(int x, int y, int tolerance) const {
    auto near = [tolerance](int64_t a, int64_t b) { return std::llabs(a - b) <= tolerance; };
    const bool inY = y >= bounds.top && y <= bounds.bottom;
    const bool inX = x >= bounds.left && x <= bounds.right;
    return (inY && (near(x, bounds.left) || near(x, bounds.right))) ||
           (inX && (near(y, bounds.top) || near(y, bounds.bottom)));
}

// A null junction is never owned. Ownership is tested by identity, not by guid.
bool Place::HasJunction(const Junction* junction) const {
    if (junction == nullptr)
        return false;
    return std::any_of(junctions_.begin(), junctions_.end(),
                       [junction](const auto& j) { return j.get() == junction; });
}

// Only junction tool ids are accepted. The junction kind is the tool id minus kFirstJunctionTool.
// The place keeps ownership and returns a plain pointer to the appended junction.
Junction* Place::AddJunction(GuidMap* map, int x, int y, int toolId) {
    if (!IsJunctionToolId(toolId))
        return nullptr;
    auto junction = std::make_unique<Junction>(map);
    junction->Attach(toolId - kFirstJunctionTool, this, x, y);
    Junction* added = junction.get();
    junctions_.push_back(std::move(junction));
    UpdateJunctionRepaint();
    return added;
}

// The junction is pivoted, drawn with no device context and given a current repaint rectangle
// before it is inserted. An index past the end appends.
void Place::AttachJunction(std::unique_ptr<Junction> junction, size_t index) {
    if (junction == nullptr)
        return;
    junction->SetPivot(this);
    junction->DrawJunction(nullptr, 1.0);
    junction->UpdateRepaintRect();
    junctions_.insert(junctions_.begin() + std::ptrdiff_t(std::min(index, junctions_.size())),
                      std::move(junction));
    UpdateJunctionRepaint();
}

// The match is by guid, so a copy finds its counterpart. Only the first match is detached and
// destroyed, and a missing one is ignored.
void Place::RemoveJunctionLike(GuidScope* scope, const Junction& other) {
    auto it = std::find_if(junctions_.begin(), junctions_.end(),
                           [&other](const auto& j) { return j->guid == other.guid; });
    if (it == junctions_.end())
        return;
    if (currentJunction == it->get())
        currentJunction = nullptr;
    (*it)->Detach(scope);
    junctions_.erase(it);
}

// The junction is matched by identity and handed to the caller without Detach, unlike
// RemoveJunctionLike. The result is null if this place does not own it.
std::unique_ptr<Junction> Place::DetachJunction(Junction* junction) {
    auto it = std::find_if(junctions_.begin(), junctions_.end(),
                           [junction](const auto& j) { return j.get() == junction; });
    if (it == junctions_.end())
        return nullptr;
    if (currentJunction == junction)
        currentJunction = nullptr;
    std::unique_ptr<Junction> taken = std::move(*it);
    junctions_.erase(it);
    return taken;
}

// The first junction in list order whose label rectangle or bounds (chosen by useLabel) holds the
// point is returned.
Junction* Place::JunctionAt(int x, int y, bool useLabel) const {
    const CPoint p(x, y);
    for (const auto& junction : junctions_) {
        if ((useLabel ? junction->labelRect : junction->bounds).PtInRect(p))
            return junction.get();
    }
    return nullptr;
}

void Place::RestoreJunctionAnchors() {
    for (auto& junction : junctions_)
        junction->SnapToPivot(junction->savedPoint.x, junction->savedPoint.y, 0);
}

void Place::SaveJunctionAnchors() {
    for (auto& junction : junctions_)
        junction->savedPoint = junction->point;
}

// dirty becomes the junction's old repaint rectangle joined with its new one, so both positions
// repaint. Without a current junction, dirty is left untouched.
void Place::MoveCurrentJunction(int dx, int dy, CRect& dirty) {
    if (currentJunction == nullptr)
        return;
    dirty = currentJunction->repaintRect;
    currentJunction->MoveJunction(dx, dy);
    dirty.UnionRect(dirty, currentJunction->repaintRect);
}

// The use count stops at 32767 instead of wrapping past the int16 range.
void Place::AddMasterReference() {
    if (master != nullptr && master->refCount < std::numeric_limits<int16_t>::max())
        ++master->refCount;
}

// The place loses its master in every case. With removeUnused, the collection's Remove decides and
// its result goes to the caller, without a decrement. Otherwise the count drops by one but not
// below zero.
std::unique_ptr<Master> Place::ReleaseMaster(MasterCollection& masters, bool removeUnused) {
    Master* released = master;
    master = nullptr;
    if (released == nullptr)
        return nullptr;
    if (removeUnused)
        return masters.Remove(released, true);
    if (released->refCount > 0)
        --released->refCount;
    return nullptr;
}

void Place::Relayout() {
    LayoutLabel();
}

// Filter bits 0x2 or 0x8 turn compartments on. Bits 0x1 or 0x2 toggle ModeAnnotate on each hidden
// attribute, and 0x4 or 0x8 on each hidden method. The master is then marked, so other places
// showing it skip it. Filter 0x4 toggles methods only. The change is recorded only if something
// changed.
bool Place::Annotate(ModelDocument* document, int filter) {
    JournalChange change(document, ChangeKind::Annotation);
    bool changed = false;
    if ((filter & 0xA) != 0 && (placeFlags & PfCompartments) == 0) {
        placeFlags |= PfCompartments;
        Journal().AddChangedObject(document, nullptr, nullptr);
        changed = true;
    }
    if (master != nullptr && !master->IsMarked()) {
        if ((filter & 0x3) != 0) {
            for (auto& attribute : master->attributes) {
                if (!attribute->IsShown(filter)) {
                    attribute->mode ^= ModeAnnotate;
                    Journal().AddChangedObject(document, attribute.get(), nullptr);
                    changed = true;
                }
            }
        }
        if ((filter & 0xC) != 0) {
            for (auto& method : master->methods) {
                if (!method->IsShown(filter)) {
                    method->mode ^= ModeAnnotate;
                    Journal().AddChangedObject(document, method.get(), nullptr);
                    changed = true;
                }
            }
        }
        master->Mark(1, 1, 0);
    }
    if (changed)
        change.Record(ChangeKindDescription(ChangeKind::Annotation), nullptr, this);
    return changed;
}

// ---- the record ----

Cell* Place::PersistJunctions(GuidScope* scope, Cell* list) {
    // Writing walks the junctions backwards and conses each one onto the front, so the list keeps
    // their order: (junctions r1 r2 …). Reading skips elements that are not lists and requires
    // each junction to use up its record exactly. It returns nil.
    if (list == nil) {
        Cell* records = nil;
        for (auto it = junctions_.rbegin(); it != junctions_.rend(); ++it)
            records = kest::mkcons((*it)->Persist(scope, nil), records);
        return kest::mkcons(kest::sym::junctions, records);
    }
    ExpectHead(list, kest::sym::junctions);
    Cell* records = kest::cdr(list);
    CheckedLength(records, "place", "junctions");
    // Read every junction before any replaces the current ones, so that a
    // bad record leaves the place as it was.
    std::vector<std::unique_ptr<Junction>> read;
    try {
        for (Cell* at = records; at != nil; at = kest::cdr(at)) {
            Cell* element = kest::car(at);
            if (!kest::ispair(element))
                continue;
            // The junction goes into read before its record is parsed, so a throw inside Persist
            // still detaches it.
            auto junction = std::make_unique<Junction>();
            read.push_back(std::move(junction));
            Cell* rest = read.back()->Persist(scope, element);
            if (rest != nil)
                RecordFormatError("junction", "nine elements expected");
            read.back()->SetPivot(this);
        }
    } catch (...) {
        for (auto& junction : read)
            junction->Detach(scope);
        throw;
    }
    for (auto& junction : junctions_)
        junction->Detach(scope);
    currentJunction = nullptr;
    junctions_ = std::move(read);
    return nil;
}

Cell* Place::WritePlace(GuidScope* scope) {
    // The bound master's id is written first. Failing that, the pending text or number is written,
    // and otherwise an empty string.
    Cell* masterCell = master != nullptr       ? kest::mkstr(IdOf(master))
                       : masterRef_.IsText()   ? kest::mkstr(masterRef_.Text())
                       : masterRef_.IsNumber() ? kest::mkint(masterRef_.Number())
                                               : kest::mkstr("");
    // An empty label under the instance flag is written as "?". ReadPlace sets the flag for a
    // non-empty label and then clears "?", so the pair survives a round trip.
    const char* labelText =
        label.empty() ? ((placeFlags & PfInstanceLabel) != 0 ? "?" : "") : label.c_str();
    Cell* own = kest::mklist(kest::sym::place, masterCell,
                             kest::mklist(kest::mkint(int32_t(placeFlags)), nullptr),
                             kest::mkstr(labelText), PersistJunctions(scope, nil), nullptr);
    return kest::nconc(own, WriteBase());
}

// The flat writer writes the same order as WritePlace: head, master, flag list, label, junction
// list, base.
void Place::WriteRecord(kest::FlatWriter& out) {
    out.Open();
    out.Value(kest::sym::place);
    reflist(master, masterRef_, out);
    out.Open();
    out.Integer(int32_t(placeFlags));
    out.Close();
    out.String(label.empty() ? ((placeFlags & PfInstanceLabel) != 0 ? "?" : "") : label.c_str());
    out.Open();
    out.Value(kest::sym::junctions);
    for (const auto& junction : junctions_)
        junction->WriteRecord(out);
    out.Close();
    WriteBase(out);
    out.Close();
}

// Group and scenario-place styles belong to other records, so a place record carrying them fails.
void Place::CheckPlaceKind() const {
    if (kind != DkPlace)
        RecordFormatError("place", Format("kind %d expected, got %d", DkPlace, kind));
    if ((style & (DsGroup | DsScenarioPlace)) != 0)
        RecordFormatError("place", Format("style %d does not suit the record", style));
}

// The master cell must be text, an integer or nil. Flags come as a one-integer list, as the older
// symbols, or not at all, which gives 0. The label and junctions are optional. The master,
// reference, flags and label are assigned only at the end, and the master is left unbound for
// ResolveMaster to bind and count.
Cell* Place::ReadPlace(GuidScope* scope, Cell* list) {
    ExpectHead(list, kest::sym::place);
    RecordReader r(kest::cdr(list), "place");
    const GuidMap* map = scope != nullptr ? scope->current : nullptr;
    Cell* masterCell = r.Peek();
    if (masterCell == nullptr || (masterCell->type != kest::TString &&
                                  masterCell->type != kest::TInteger && masterCell != nil))
        r.Fail("master", "id text");
    const ObjectRef readMaster = r.Ref(map, "master");

    uint32_t readFlags = 0;
    Cell* next = r.Peek();
    if (next != nullptr && kest::ispair(next)) {
        Cell* flagList = r.List("place flags");
        Cell* word = kest::car(flagList);
        if (word->type != kest::TInteger)
            r.Fail("place flags", "a list of one integer");
        readFlags = uint32_t(word->a.ival);
    } else if (next != nullptr && kest::issymbol(next)) {
        // The older form: two symbols, t for compartments and for details.
        if (r.Take("compartments") == kest::KernelSyms.t)
            readFlags |= PfCompartments;
        // The details symbol is taken only when a second symbol follows the compartments one.
        if (Cell* second = r.Peek(); second != nullptr && kest::issymbol(second)) {
            if (r.Take("details") == kest::KernelSyms.t)
                readFlags |= PfDetails;
        }
    }
    std::string readLabel;
    if (r.NextIsString()) {
        readLabel = r.String("label");
        if (!readLabel.empty())
            readFlags |= PfInstanceLabel;
        if (readLabel == "?")
            readLabel.clear();
    }
    Cell* junctionList = nullptr;
    // Junctions are taken only from a list headed by the junctions symbol. Anything else is left
    // for ReadBase.
    if (Cell* j = r.Peek(); j != nullptr && kest::ispair(j) && kest::car(j) == kest::sym::junctions)
        junctionList = r.Take("junctions");

    // The base run is read and checked before the junctions are made, so a
    // bad record leaves nothing registered under the junctions' ids.
    ReadBase(scope, r);
    CheckPlaceKind();
    if (junctionList != nullptr)
        PersistJunctions(scope, junctionList);
    // What the place draws takes its junctions and their labels: a record's
    // rectangle that leaves them out would clip them from copies, images and
    // repaints.
    const CRect asRead = repaintRect;
    for (const auto& junction : junctions_)
        repaintRect.UnionRect(repaintRect, junction->repaintRect);
    // Both the rectangle as read and the one widened by the junctions go to readRepaint_, which
    // SavedRepaintRect consults.
    readRepaint_.Keep(asRead, repaintRect);
    master = nullptr;
    masterRef_ = readMaster;
    placeFlags = readFlags;
    label = std::move(readLabel);
    return r.Rest();
}

// A run's values are moved in, leaving run.label moved-from. The repaint rectangle is kept as both
// the read and current one.
void Place::StorePlace(PlaceRun& run) {
    readRepaint_.Keep(repaintRect, repaintRect);
    master = nullptr;
    masterRef_ = run.master;
    placeFlags = run.flags;
    label = std::move(run.label);
}

CRect Place::SavedRepaintRect() const {
    return readRepaint_.Saved(repaintRect);
}

// A nil list means write. Otherwise the list is read and whatever follows the place's elements is
// returned.
Cell* Place::Persist(GuidScope* scope, Cell* list) {
    if (list == nil)
        return WritePlace(scope);
    return ReadPlace(scope, list);
}

// ---- look-up by id ----

namespace {

// The search is depth first, through each place's junctions and each member list, and stops at the
// first guid that matches.
Drawable* FindJunctionById(const DrawableList& list, const char* id) {
    for (const auto& d : list) {
        if (auto* place = dynamic_cast<Place*>(d.get())) {
            for (const auto& junction : place->Junctions()) {
                if (junction->guid == id)
                    return junction.get();
            }
        }
        if (DrawableList* members = d->GetMemberList()) {
            if (Drawable* found = FindJunctionById(*members, id))
                return found;
        }
    }
    return nullptr;
}

} // namespace

// A null id finds nothing. The model's own lookup is tried first, and only on a miss are the
// junctions searched.
Drawable* FindDrawableOrJunction(DrawableModel& model, const char* id) {
    if (id == nullptr)
        return nullptr;
    if (Drawable* found = model.FindObjectById(id))
        return found;
    return FindJunctionById(model.Drawables(), id);
}

} // namespace qm
