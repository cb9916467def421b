// Custom and sequence models: creation of places, links and floaters by
// tool, re-binding to a template, marking a node's drawables, message
// numbering with its renumbering mode, lifelines and call boxes, and the
// customModel record.
#include "drawables/CustomModel.h"

#include "drawables/DrawableKinds.h"
#include "drawables/DrawingTables.h"
#include "drawables/Link.h"
#include "drawables/ModelEditing.h"
#include "drawables/NotationTemplate.h"
#include "drawables/NotationTool.h"
#include "drawables/PlaceGroup.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/Tag.h"
#include "drawables/ZoomScaling.h"
#include "kernel/Kernel.h"
#include "kernel/Predefined.h"
#include "model/ChangeJournal.h"
#include "model/GuidMap.h"
#include "model/Master.h"
#include "model/ModelDocument.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

namespace qm {

using kest::Cell;
using kest::nil;

namespace {

// The semantics of a control-flow link tool.
constexpr int kControlFlow = 7;
// A self-message loop keeps more than 23 units right of its source lifeline.
constexpr int kNarrowestLoop = 24;
// The rectangle a new place starts from.
const CRect kNewPlaceRect(30, 30, 100, 80);

// A null document gives a null map, so the places, links and floaters made without a document are
// constructed with no map.
GuidMap* MapOf(ModelDocument* document) {
    return document != nullptr ? document->ProjectMap() : nullptr;
}

// The place of a link end that is a NodeDrawable; any other end, null included (dynamic_cast of
// null is null), gives null, which every caller below treats as "not on a lifeline".
Drawable* PlaceOfEnd(Drawable* end) {
    auto* node = dynamic_cast<NodeDrawable*>(end);
    return node != nullptr ? node->GetPlace() : nullptr;
}

} // namespace

// ======================= custom models =======================

CustomModel::CustomModel(GuidMap* map, ModelDocument* document, CSize pageSize)
    : Model(map), document_(document) {
    // SequenceModel's constructor overwrites this kind after this body runs.
    kind = MkDefault;
    // The page matrix is chosen only for a page with both sides positive; a zero or negative size
    // leaves it as Model's constructor set it.
    if (pageSize.cx > 0 && pageSize.cy > 0)
        BestPageMatrix(pageSize.cx, pageSize.cy);
}

// The place CreatePlace fills in; SequenceModel's version makes a ScenarioPlace instead.
std::unique_ptr<Place> CustomModel::NewPlace() {
    return std::make_unique<Place>(MapOf(document_));
}

// A non-null document replaces the one kept, a null one keeps it. The tool code is the master's
// tool number when there is a master with one of 0 or more, else TkFirstPlace. An empty rectangle
// starts the place at kNewPlaceRect, 70 x 50 units at (30, 30). The model takes ownership through
// AddDrawable, and its result is returned.
Drawable* CustomModel::CreatePlace(ModelDocument* document, Master* master, const CRect& rect) {
    if (document != nullptr)
        document_ = document;
    std::unique_ptr<Place> place = NewPlace();
    // The place's looks follow its master's tool until someone sets them.
    place->looks = LooksFollowingTool(ToolOf(master));
    const int code =
        master != nullptr && master->ToolNumber() >= 0 ? master->ToolNumber() : int(TkFirstPlace);
    place->Setup(code, rect.IsRectEmpty() ? kNewPlaceRect : rect, master, true);
    // The new place counts its own use of its master; CreatePlaceOfTool takes back the extra use
    // the document counted.
    place->AddMasterReference();
    return AddDrawable(std::move(place));
}

// Null without a document or when the document hands out no master; with annotate false the place
// is made without the PfCompartments flag.
Drawable* CustomModel::CreatePlaceOfTool(ModelDocument* document, int toolId,
                                         const std::string& placeName, const std::string& nameSpace,
                                         const CRect& rect, bool annotate) {
    if (document == nullptr)
        return nullptr;
    Master* master = document->NewMaster(toolId, placeName, nameSpace);
    if (master == nullptr)
        return nullptr;
    Drawable* made = CreatePlace(document, master, rect);
    if (auto* place = dynamic_cast<Place*>(made); place != nullptr && !annotate)
        place->placeFlags &= ~uint32_t(PfCompartments);
    // The document counted a use when it handed the master out and the new
    // place counted its own: one place is one use, as a reread file counts.
    if (made != nullptr && master->refCount > 1)
        --master->refCount;
    return made;
}

// Null when either end is missing. The tool comes from the document's template map and is dropped
// unless it is a link tool; a link left without one is bound by its tool id instead. The line
// style follows the model's flags.
Link* CustomModel::CreateLink(ModelDocument* document, int toolId, const std::string& text,
                              NodeDrawable* source, Drawable* target) {
    if (source == nullptr || target == nullptr)
        return nullptr;
    GuidMap* templateMap = document != nullptr ? document->TemplateMap() : nullptr;
    auto* tool = dynamic_cast<NotationTool*>(TemplateTool(templateMap, toolId));
    if (tool != nullptr && !tool->IsLinkTool())
        tool = nullptr;
    auto link = std::make_unique<Link>(MapOf(document));
    link->Connect(toolId, tool, source, target, LinkStyleFromModelFlags(modelFlags));
    if (tool == nullptr)
        link->BindTool(templateMap, toolId);
    // As a link drawn by hand: its line, colours and font follow its tool
    // (a realization's dashed line) until someone sets them.
    link->looks = LooksFollowingTool(tool);
    link->name = text;
    link->LayoutName();
    link->UpdateRepaintRect();
    return static_cast<Link*>(AddDrawable(std::move(link)));
}

// Null without a link. The floater is attached as a TkMessage to the link's segment nearest the
// point, with a 15 x 20 rectangle whose top-left is the point, then moved beside that segment.
Floater* CustomModel::CreateFloater(const std::string& text, Link* link, const CPoint& point) {
    if (link == nullptr)
        return nullptr;
    auto floater = std::make_unique<Floater>(MapOf(document_));
    const int index = link->NearestSegment(point.x, point.y);
    floater->AttachToSegment(TkMessage, CRect(point.x, point.y, point.x + 15, point.y + 20), link,
                             index);
    floater->text = text;
    floater->MoveNearSegment(point.x, point.y, false);
    return static_cast<Floater*>(AddDrawable(std::move(floater)));
}

void CustomModel::RebindTools(NotationTemplate* notation) {
    // A place's tool is its master's, which the document's masters re-bind
    // to the template before the models do; a place keeps its layout. A link
    // takes the template's tool of its kind when that is another tool, so a
    // project that is loaded and saved again is written as it was read.
    GuidMap* map = notation != nullptr ? &notation->guidMap : nullptr;
    // Only top-level links are visited; every one is bound again by its kind code, and its tool is
    // replaced only when the template gives a different one.
    for (const auto& drawable : Drawables()) {
        if (!drawable->IsLink())
            continue;
        auto* link = static_cast<Link*>(drawable.get());
        auto* tool = dynamic_cast<NotationTool*>(TemplateTool(map, link->kindCode));
        if (tool != nullptr && !tool->IsLinkTool())
            tool = nullptr;
        if (tool != link->Tool())
            link->SetTool(tool);
        link->BindTool(map, link->kindCode);
    }
}

// With a null or nil list the model is written: (customModel followed by Model's fields).
// Otherwise the list is read: its head must be customModel, and the fields after it go to
// Model::Persist.
Cell* CustomModel::Persist(ModelDocument* document, GuidScope* scope, Cell* list) {
    if (list == nullptr || list == nil)
        return kest::mkcons(kest::sym::customModel, Model::Persist(document, scope, nil));
    ExpectHead(list, kest::sym::customModel);
    if (document != nullptr)
        document_ = document;
    return Model::Persist(document, scope, kest::cdr(list));
}

// Takes over a non-null document before the elements are read, as Persist does.
void CustomModel::ReadElements(ModelDocument* document, GuidScope* scope,
                               RecordElements& elements) {
    if (document != nullptr)
        document_ = document;
    Model::ReadElements(document, scope, elements);
}

// ---- marking and upkeep ----

void CustomModel::MarkNodeDrawables(Drawable* node, DrawableRefList& list) {
    // Clears every top-level drawable's mark, so IsMarked below tells only what this pass marked.
    for (const auto& drawable : Drawables())
        drawable->Mark(0, 0x1, 0);
    // One pass in list order: a link is marked when the node is one of its ends (none with a null
    // node); a tag is marked only when what it is attached to was marked earlier in this pass, so
    // a tag listed before its link stays unmarked; groups mark their own members.
    for (const auto& owned : Drawables()) {
        Drawable* drawable = owned.get();
        if (drawable->IsLink() && !drawable->IsMarked()) {
            NodeDrawable* source = nullptr;
            NodeDrawable* target = nullptr;
            drawable->GetLinkEnds(source, target);
            if (node != nullptr && (source == node || target == node))
                drawable->Mark(1, 0x1, 0);
        } else if (drawable->IsTag()) {
            const Drawable* attached = static_cast<Tag*>(drawable)->Attached();
            if (attached != nullptr && attached->IsMarked())
                drawable->Mark(1, 0x1, 0);
        } else if (drawable->IsGroup()) {
            drawable->MarkFiltered(1, 0x4, node);
        }
    }
    // A marked top-level drawable goes into the list whole; from an unmarked one only its marked
    // members are collected. The list is appended to, not cleared.
    for (const auto& drawable : Drawables()) {
        if (drawable->IsMarked())
            list.push_back(drawable.get());
        else
            drawable->CollectMarkedMembers(list);
    }
}

// Only top-level places are laid out again; places inside groups are not visited here.
void CustomModel::UpdatePlaces() {
    for (const auto& drawable : Drawables()) {
        if (auto* place = dynamic_cast<Place*>(drawable.get()))
            place->Relayout();
    }
}

// The search matches a top-level place's master by tool number and name only; nameSpace is used
// only when a place has to be made. A new master gets flag 0x1, a found one keeps its flags. The
// result is the master's submodel as a Model: null when no place could be made, or when there is
// no submodel and no document to make one.
Model* CustomModel::FindOrCreateClassPlace(ModelDocument* document, int toolId,
                                           const std::string& placeName,
                                           const std::string& nameSpace) {
    Master* found = nullptr;
    for (const auto& drawable : Drawables()) {
        auto* place = dynamic_cast<Place*>(drawable.get());
        if (place != nullptr && place->master != nullptr && place->master->ToolNumber() == toolId &&
            place->master->name == placeName) {
            found = place->master;
            break;
        }
    }
    if (found == nullptr) {
        auto* place =
            dynamic_cast<Place*>(CreatePlaceOfTool(document, toolId, placeName, nameSpace, {}));
        if (place == nullptr || place->master == nullptr)
            return nullptr;
        found = place->master;
        found->masterFlags |= 0x1;
    }
    if (found->submodel == nullptr && document != nullptr) {
        // A class without a diagram of its own gets a class diagram under
        // this model, with this model's flags (its link style among them).
        if (auto* made = dynamic_cast<Model*>(document->NewSubmodel(MkClass, found, this)))
            made->modelFlags = modelFlags;
    }
    return dynamic_cast<Model*>(found->submodel);
}

// The selection, or every top-level drawable when nothing is selected. The change entry names
// every chosen drawable, places or not; rect grows by the zoom-scaled repaint rectangle of each
// place Annotate reports changed.
void CustomModel::AnnotateSelection(ModelDocument* document, int filter, CRect& rect) {
    DrawableRefList chosen(Selection().begin(), Selection().end());
    if (chosen.empty()) {
        for (const auto& drawable : Drawables())
            chosen.push_back(drawable.get());
    }
    // One group: the entry naming the drawables, then one "Annotation" per
    // place that changed, each holding the toggles that undo reverses.
    JournalGroup group(document);
    {
        JournalChange change(document, ChangeKind::AnnotationMultiple);
        for (Drawable* drawable : chosen)
            Journal().AddChangedObject(document, drawable, nullptr);
        change.Record(ChangeKindDescription(ChangeKind::AnnotationMultiple), this, nullptr);
    }
    // A master shared by several places has its members toggled once; the
    // marks say which masters this pass has already done.
    const auto clearMarks = [&chosen] {
        for (Drawable* drawable : chosen)
            if (auto* place = dynamic_cast<Place*>(drawable); place != nullptr && place->master)
                place->master->Mark(0, 1, 0);
    };
    // Cleared before the pass, so no master counts as done from an earlier mark, and again after
    // it, so none of this pass's marks stay behind.
    clearMarks();
    for (Drawable* drawable : chosen) {
        auto* place = dynamic_cast<Place*>(drawable);
        if (place != nullptr && place->Annotate(document, filter))
            rect.UnionRect(rect, ScaleByZoom(place->repaintRect, zoom));
    }
    clearMarks();
}

// ---- message numbers ----

int CustomModel::GetMaxMessageNumber() const {
    // 0 when there are no floaters; top-level floaters are read directly, those inside groups
    // through MaxFloaterNumber.
    int best = 0;
    for (const auto& drawable : Drawables()) {
        if (const auto* floater = dynamic_cast<const Floater*>(drawable.get()))
            best = std::max(best, floater->GetNumber());
        else if (const auto* group = dynamic_cast<const PlaceGroup*>(drawable.get()))
            best = std::max(best, group->MaxFloaterNumber());
    }
    return best;
}

// Forgetting the current message makes the next picked message number 1. Turning renumbering on
// opens a journal change; turning it off records that change only when PickMessage added objects
// meanwhile, so one undo step takes back the whole session.
void CustomModel::ToggleRenumberMessages() {
    modelFlags ^= MfRenumber;
    currentMessage_ = nullptr;
    if (IsRenumbering()) {
        Journal().BeginChange(document_, ChangeKind::RenumberMessages);
        return;
    }
    if (Journal().HasChangedObjects(document_))
        Journal().RecordChange(document_, ChangeKind::RenumberMessages,
                               ChangeKindDescription(ChangeKind::RenumberMessages), this, nullptr);
}

// rect is emptied first, so it holds only this call's repaint. A null floater leaves the current
// message as it was. Otherwise the floater is numbered one past the current message (4 after a
// current 3, 1 with none) unless keepNumber; either way it becomes current, so the next pick
// follows on from its number.
void CustomModel::SetCurrentMessage(Floater* floater, bool keepNumber, CRect& rect) {
    rect.SetRectEmpty();
    if (floater == nullptr)
        return;
    if (!keepNumber) {
        const int wanted = (currentMessage_ != nullptr ? currentMessage_->GetNumber() : 0) + 1;
        if (floater->GetNumber() != wanted)
            RenumberMessage(floater, wanted, rect);
    }
    currentMessage_ = floater;
}

// A snapshot with the floater's guid is taken before the change and handed to the journal only
// when the floater's text changed; a message that already had its number returns false and the
// snapshot is dropped.
bool CustomModel::PickMessage(Floater* floater, bool keepNumber, CRect& rect) {
    if (floater == nullptr)
        return false;
    std::unique_ptr<ModelObject> previous = floater->Clone();
    previous->guid = floater->guid;
    previous->SetDetached();
    const std::string before = floater->text;
    SetCurrentMessage(floater, keepNumber, rect);
    if (floater->text == before)
        return false;
    Journal().AddChangedObject(document_, floater, std::move(previous));
    return true;
}

// rect is widened, not reset, so it also keeps whatever the caller gathered before.
void CustomModel::RenumberMessage(Floater* floater, int number, CRect& rect) {
    if (floater == nullptr)
        return;
    // The label is measured anew, so that a number with more digits widens
    // it; the area it covered before is repainted too.
    rect.UnionRect(rect, ScaleByZoom(floater->repaintRect, zoom));
    floater->SetNumber(number);
    floater->MeasureLabel(document_, zoom);
    rect.UnionRect(rect, ScaleByZoom(floater->repaintRect, zoom));
}

// ======================= sequence models =======================

SequenceModel::SequenceModel(GuidMap* map, ModelDocument* document, CSize pageSize)
    : CustomModel(map, document, pageSize) {
    kind = MkSequence;
}

std::unique_ptr<Place> SequenceModel::NewPlace() {
    // Sequence models hold ScenarioPlace places, which keep the lifeline point and call boxes used
    // below.
    return std::make_unique<ScenarioPlace>(MapOf(Document()));
}

// The base creation, then the repaint rectangle worked out again for the scenario place.
Drawable* SequenceModel::CreatePlace(ModelDocument* document, Master* master, const CRect& rect) {
    Drawable* place = CustomModel::CreatePlace(document, master, rect);
    if (place != nullptr)
        place->UpdateRepaintRect();
    return place;
}

Link* SequenceModel::CreateLink(ModelDocument* document, int toolId, const std::string& text,
                                NodeDrawable* source, Drawable* target) {
    Link* link = CustomModel::CreateLink(document, toolId, text, source, target);
    if (link != nullptr) {
        // The journal keeps the end places' call boxes before and after the
        // message fits into them, so that undoing the message takes back the
        // boxes it added.
        Journal().SaveLinkEnds(document, link, 0x3, false);
        CRect dirty;
        FitCallBoxes(*link, 0x3, dirty);
        Journal().SaveLinkEnds(document, link, 0x3, true);
    }
    return link;
}

// rect starts as the old repaint rectangle and is joined with the new one. The lifeline's end
// stays between 8 units below the place's top and the page bottom, or exactly at that lower bound
// when the page ends above it. Worked out in 64 bits: top 100, end 300, dy -250 gives 50, clamped
// to 108.
void SequenceModel::ExtendLifeline(ScenarioPlace& place, int dy, CRect& rect) {
    rect = place.repaintRect;
    const int64_t top = int64_t(place.bounds.top) + 8;
    const int64_t bottom = std::max<int64_t>(top, pageMatrix.bottom);
    place.lifeLinePoint.y =
        ClampCoordinate(std::clamp<int64_t>(int64_t(place.lifeLinePoint.y) + dy, top, bottom));
    place.UpdateRepaintRect();
    rect.UnionRect(rect, place.repaintRect);
}

// As ExtendLifeline, but the end also stays at or below the bottom of the last call box in the
// list. The offset actually moved is returned: end 300, last box bottom 280, offset -50 gives 250,
// clamped to 280, returning (0, -20).
CSize SequenceModel::DragLifeline(ScenarioPlace& place, CSize offset, CRect& rect) {
    rect = place.repaintRect;
    int64_t top = int64_t(place.bounds.top) + 8;
    if (place.callBoxes.Count() > 0)
        top = std::max<int64_t>(top, place.callBoxes.boxes.back().bottom);
    const int64_t bottom = std::max<int64_t>(top, pageMatrix.bottom);
    const int32_t before = place.lifeLinePoint.y;
    place.lifeLinePoint.y =
        ClampCoordinate(std::clamp<int64_t>(int64_t(before) + offset.cy, top, bottom));
    place.UpdateRepaintRect();
    rect.UnionRect(rect, place.repaintRect);
    NoteChanged();
    return CSize(0, int32_t(int64_t(place.lifeLinePoint.y) - before));
}

// rect starts as the page; its top and bottom are narrowed to the heights allowed on each chosen
// end's lifeline (0x1 source, 0x2 target). When the ends' ranges do not overlap, the first end's
// range is used alone. Mode 0 stops there; any other mode also keeps a self-message loop to the
// right.
void SequenceModel::MessageLimits(const Link& link, int ends, CRect& rect, int mode) const {
    rect = pageMatrix;
    // The heights a message end can take on each chosen lifeline.
    std::optional<std::pair<int32_t, int32_t>> first;
    int64_t top = rect.top;
    int64_t bottom = rect.bottom;
    const ScenarioPlace* created = link.CreatedObject();
    auto cut = [&](Drawable* end) {
        auto* place = dynamic_cast<ScenarioPlace*>(PlaceOfEnd(end));
        if (place == nullptr)
            return;
        CPoint high;
        CPoint low;
        if (place == created && end == link.GetTarget()) {
            // The object a «create» message makes follows it: its head's
            // middle is where the message ends, and the head stays on the
            // page.
            const int64_t middle = (int64_t(place->bounds.top) + place->bounds.bottom) / 2;
            // A head 200..240 on a page 0..1000 has its middle at 220: the message may end from 20
            // to 980.
            high.y = ClampCoordinate(pageMatrix.top + (middle - place->bounds.top));
            low.y = ClampCoordinate(pageMatrix.bottom - (place->bounds.bottom - middle));
        } else {
            // The highest and the lowest points the lifeline allows.
            place->ClampToLifeLine(high, 0, std::numeric_limits<int>::min());
            place->ClampToLifeLine(low, 0, std::numeric_limits<int>::max());
        }
        // The rectangle's bottom lies just below the lowest height allowed.
        const int64_t below = int64_t(low.y) + 1;
        if (!first.has_value())
            first.emplace(high.y, ClampCoordinate(below));
        top = std::max<int64_t>(top, high.y);
        bottom = std::min<int64_t>(bottom, below);
    };
    if ((ends & 0x1) != 0)
        cut(link.GetSource());
    if ((ends & 0x2) != 0)
        cut(link.GetTarget());
    if (top >= bottom && first.has_value()) {
        top = first->first;
        bottom = first->second;
    }
    rect.top = ClampCoordinate(top);
    // The bottom is never above the top, so the rectangle is empty rather than inverted.
    rect.bottom = ClampCoordinate(std::max(top, bottom));
    if (mode == 0)
        return;
    // A self-message loop stays clear of its source lifeline.
    if (auto* source = dynamic_cast<ScenarioPlace*>(PlaceOfEnd(link.GetSource()))) {
        const int64_t left = int64_t(source->lifeLinePoint.x) + kNarrowestLoop;
        rect.left = ClampCoordinate(std::max<int64_t>(rect.left, left));
        // The right edge follows when the raised left edge passes it.
        rect.right = std::max(rect.left, rect.right);
    }
}

// end is 1 for the source and 2 for the target, the same bits FitCallBoxes takes. Nothing happens
// with fewer than two vertices or another end. That end's vertex is moved onto the lifeline; a
// straight two-vertex message gets the same height at its other end, so it stays level.
void SequenceModel::AttachMessageEnd(Link& link, int end, CRect& rect) {
    if (link.VertexCount() < 2 || (end != 1 && end != 2))
        return;
    auto* place = dynamic_cast<ScenarioPlace*>(
        PlaceOfEnd(end == 1 ? link.GetSource() : static_cast<Drawable*>(link.GetTarget())));
    if (place == nullptr)
        return;
    rect.UnionRect(rect, link.repaintRect);
    std::vector<CPoint> vertices = link.Vertices();
    const size_t at = end == 1 ? 0 : vertices.size() - 1;
    CPoint onLine;
    place->ClampToLifeLine(onLine, vertices[at].x, vertices[at].y);
    vertices[at] = onLine;
    if (vertices.size() == 2)
        vertices[1 - at].y = onLine.y;
    // Read before SetVertices and written back after, so the name keeps its segment whatever
    // SetVertices does to it.
    const uint8_t nameSegment = link.nameSegment;
    link.SetVertices(vertices);
    link.nameSegment = nameSegment;
    link.Reroute(end, false);
    link.UpdateRepaintRect();
    FitCallBoxes(link, end, rect);
    rect.UnionRect(rect, link.repaintRect);
    NoteChanged();
}

// Only links whose tool's semantics are control flow (7) and with at least two vertices get boxes.
// At each chosen end on a lifeline, a box is added at the end's height unless one already holds
// that point; the target of a create message gets none. rect takes each place's repaint before and
// after.
void SequenceModel::FitCallBoxes(Link& link, int ends, CRect& rect) {
    if (link.Tool() == nullptr || link.Tool()->Semantics() != kControlFlow ||
        link.VertexCount() < 2)
        return;
    const std::vector<CPoint>& points = link.Vertices();
    auto fit = [&](Drawable* end, const CPoint& at) {
        auto* place = dynamic_cast<ScenarioPlace*>(PlaceOfEnd(end));
        if (place == nullptr)
            return;
        rect.UnionRect(rect, place->repaintRect);
        const int x = place->lifeLinePoint.x;
        if (place->FindCallBoxAt(x, at.y) < 0) {
            CPoint onLine;
            place->ClampToLifeLine(onLine, x, at.y);
            place->AddCallBoxAt(onLine.x, onLine.y);
        }
        rect.UnionRect(rect, place->repaintRect);
    };
    if ((ends & 0x1) != 0)
        fit(link.GetSource(), points.front());
    if ((ends & 0x2) != 0 && link.CreatedObject() == nullptr)
        fit(link.GetTarget(), points.back());
}

// Only a straight two-vertex message with LoMessageEnds and without LoStepped, making no object,
// whose target is on a lifeline. It is moved down when its end lies above the highest height both
// lifelines allow: an end at 90 under a limit of 120 moves 30. False when nothing moved.
bool SequenceModel::LowerOntoLifeline(Link& message, CRect& rect) {
    if ((message.options & (LoMessageEnds | LoStepped)) != LoMessageEnds ||
        message.VertexCount() != 2 || message.CreatedObject() != nullptr ||
        dynamic_cast<ScenarioPlace*>(PlaceOfEnd(message.GetTarget())) == nullptr)
        return false;
    CRect limits;
    MessageLimits(message, 0x3, limits, 0);
    const int32_t y = message.Vertices().back().y;
    if (y >= limits.top)
        return false;
    NoteChanged();
    rect.UnionRect(rect, message.repaintRect);
    // No repaint rectangle is passed: rect gathers the message's repaint here; any floaters
    // attached to it move along.
    MoveMessages({&message}, limits.top - y, nullptr);
    message.Reroute(0x3, false);
    LayoutEndLabelsAmong(message, Drawables());
    message.UpdateRepaintRect();
    rect.UnionRect(rect, message.repaintRect);
    return true;
}

// Moves a create message's new object so that its head's middle is at the message's end, then
// reroutes the message; returns the offset, 0 when the message makes no object. On a page 0..1000,
// a head 200..240 and an end at 50 give dy -170, inside the clamp range -200..760.
int32_t SequenceModel::StandCreatedObject(Link& message, CRect& rect) {
    ScenarioPlace* head = message.CreatedObject();
    if (head == nullptr)
        return 0;
    NoteChanged();
    const int64_t middle = (int64_t(head->bounds.top) + head->bounds.bottom) / 2;
    // The whole head stays on the page.
    const int64_t up = int64_t(pageMatrix.top) - head->bounds.top;
    const int64_t down = int64_t(pageMatrix.bottom) - head->bounds.bottom;
    int64_t dy = int64_t(message.Vertices().back().y) - middle;
    // A head taller than the page (up above down) is not clamped.
    if (up <= down)
        dy = std::clamp(dy, up, std::max(up, down));
    const auto offset = int32_t(dy);
    rect.UnionRect(rect, message.repaintRect);
    if (offset != 0) {
        // As a move of the head alone: its links with one end on it follow,
        // a link from it to itself moves with it.
        MarkAll(0);
        head->MoveBy(0, offset, rect);
        head->Mark(1, 3, 0);
        const DrawableList* members =
            head->Parent() != nullptr ? head->Parent()->GetMemberList() : nullptr;
        for (const auto& drawable : members != nullptr ? *members : Drawables()) {
            Link* link = AsLink(drawable.get());
            if (link != nullptr && link->GetSourcePlace() == head && link->GetTargetPlace() == head)
                link->MoveBy(0, offset, rect);
        }
        UpdateLinkGeometry(head->Parent(), rect, true);
        MarkAll(0);
    }
    // The message itself, wherever it is kept.
    message.Reroute(0x3, false);
    LayoutEndLabelsAmong(message, Drawables());
    message.UpdateRepaintRect();
    rect.UnionRect(rect, message.repaintRect);
    return offset;
}

// The sign of source x minus target x, in 64 bits: -1 when the source lifeline lies left of the
// target's, 0 when they share an x or either end is not on a lifeline.
int SequenceModel::CompareLifelines(const Link& link) const {
    auto* source = dynamic_cast<ScenarioPlace*>(PlaceOfEnd(link.GetSource()));
    auto* target = dynamic_cast<ScenarioPlace*>(PlaceOfEnd(link.GetTarget()));
    if (source == nullptr || target == nullptr)
        return 0;
    const int64_t d = int64_t(source->lifeLinePoint.x) - target->lifeLinePoint.x;
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

void SequenceModel::MarkLinksAtPlace(const Drawable& place) {
    // Marks are only set here, never cleared, and only top-level links with two or more vertices
    // are looked at.
    for (const auto& drawable : Drawables()) {
        auto* link = dynamic_cast<Link*>(drawable.get());
        if (link == nullptr || link->VertexCount() < 2)
            continue;
        // A link's end lies on the place's outline, which may be just past
        // its right or bottom edge.
        CRect area = place.bounds;
        area.InflateRect(1, 1);
        if (area.PtInRect(link->Vertices().front()) || area.PtInRect(link->Vertices().back()))
            link->Mark(1, 0x1, 0);
    }
}

void SequenceModel::ShiftAll(int dy, CRect& rect) {
    for (const auto& drawable : Drawables())
        drawable->MoveBy(0, dy, rect);
}

// The rectangle is widened by 2 units each side, clamped to the coordinate range. A link counts
// when its source is the place and its first vertex lies in the area, or its target is the place
// and its last vertex does; a link from the place to itself is added once. out is appended to.
void SequenceModel::CollectCallBoxMessages(const ScenarioPlace& place, const CRect& rect,
                                           DrawableRefList& out) const {
    CRect area = rect;
    area.left = ClampCoordinate(int64_t(area.left) - 2);
    area.right = ClampCoordinate(int64_t(area.right) + 2);
    for (const auto& drawable : Drawables()) {
        auto* link = dynamic_cast<Link*>(drawable.get());
        if (link == nullptr || link->VertexCount() < 1)
            continue;
        if ((link->GetSourcePlace() == &place && area.PtInRect(link->Vertices().front())) ||
            (link->GetTargetPlace() == &place && area.PtInRect(link->Vertices().back())))
            out.push_back(link);
    }
}

// Floaters of top-level drawables are moved when attached to any of the messages. The area moved
// over is scaled by the zoom and added to repaint only when one is given.
void SequenceModel::MoveMessages(const DrawableRefList& messages, int dy, CRect* repaint) {
    const std::unordered_set<const Drawable*> moved(messages.begin(), messages.end());
    CRect area;
    area.SetRectEmpty();
    auto move = [&](Drawable* drawable) {
        area.UnionRect(area, drawable->repaintRect);
        CRect dirty;
        drawable->MoveBy(0, dy, dirty);
        drawable->UpdateRepaintRect();
        area.UnionRect(area, drawable->repaintRect);
    };
    for (Drawable* message : messages)
        move(message);
    // The floaters after their messages: a moved floater remembers the
    // segment it sits on, which must be where the message now lies.
    for (const auto& drawable : Drawables()) {
        if (drawable->IsFloater() && moved.count(AttachedTo(drawable.get())) != 0)
            move(drawable.get());
    }
    if (repaint != nullptr)
        repaint->UnionRect(*repaint, ScaledRepaint(area, zoom));
}

// Moves the pasted messages and call boxes below the lowest call box of the places not pasted,
// keeping a 12-unit gap: lowest bottom 400 and highest pasted top 150 give dy 262. Returns 0,
// moving nothing, when either side has no boxes or the pasted boxes already lie low enough; dy is
// capped at kMaxCoordinate.
int SequenceModel::AppendCallBoxes(const std::vector<Drawable*>& pasted, CRect& rect) {
    const std::unordered_set<const Drawable*> isPasted(pasted.begin(), pasted.end());
    std::optional<int32_t> lastBottom;
    for (const auto& drawable : Drawables()) {
        auto* place = dynamic_cast<const ScenarioPlace*>(drawable.get());
        if (place == nullptr || isPasted.count(place) != 0)
            continue;
        for (const CRect& box : place->callBoxes.boxes)
            lastBottom = std::max(lastBottom.value_or(box.bottom), box.bottom);
    }
    std::optional<int32_t> firstTop;
    for (const Drawable* drawable : pasted) {
        if (auto* place = dynamic_cast<const ScenarioPlace*>(drawable))
            for (const CRect& box : place->callBoxes.boxes)
                firstTop = std::min(firstTop.value_or(box.top), box.top);
    }
    if (!lastBottom || !firstTop)
        return 0;
    // The gap a new box keeps below its neighbour.
    const int64_t wanted = int64_t(*lastBottom) + 12 - *firstTop;
    if (wanted <= 0)
        return 0;
    const int dy = int(std::min<int64_t>(wanted, kMaxCoordinate));
    // An object a pasted «create» message makes moves down whole with it,
    // its head at the message's height.
    std::unordered_set<const Drawable*> created;
    for (Drawable* drawable : pasted) {
        const Link* link = AsLink(drawable);
        if (const ScenarioPlace* head = link != nullptr ? link->CreatedObject() : nullptr;
            head != nullptr && isPasted.count(head) != 0)
            created.insert(head);
    }
    for (Drawable* drawable : pasted) {
        if (auto* place = dynamic_cast<ScenarioPlace*>(drawable)) {
            // A created head moves whole with MoveBy; other pasted places move only their call
            // boxes.
            if (created.count(place) != 0) {
                place->MoveBy(0, dy, rect);
                continue;
            }
            if (place->callBoxes.Count() == 0)
                continue;
            rect.UnionRect(rect, place->repaintRect);
            place->callBoxes.OffsetAll(0, dy);
            // The lifeline's end grows to reach the lowest moved box but is never shortened.
            int32_t end = place->lifeLinePoint.y;
            for (const CRect& box : place->callBoxes.boxes)
                end = std::max(end, box.bottom);
            place->lifeLinePoint.y = end;
            place->UpdateRepaintRect();
            rect.UnionRect(rect, place->repaintRect);
        } else if (drawable->IsLink()) {
            drawable->MoveBy(0, dy, rect);
        }
    }
    // Floaters after the messages: a moved floater remembers the segment it
    // sits on, which must be where the message now lies.
    for (Drawable* drawable : pasted) {
        if (drawable->IsFloater())
            drawable->MoveBy(0, dy, rect);
    }
    return dy;
}

} // namespace qm
