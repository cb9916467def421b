// The view's journaled edits outside its mouse operations.
#include "editor/operations/ViewEdits.h"

#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "drawables/CustomModel.h"
#include "drawables/DiagramView.h"
#include "drawables/DrawableKinds.h"
#include "drawables/Junction.h"
#include "drawables/LabelText.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/Place.h"
#include "drawables/PlaceGroup.h"
#include "drawables/ScenarioPlace.h"
#include "drawables/Tag.h"
#include "drawables/ToolModel.h"
#include "drawables/ZoomScaling.h"
#include "editor/EditorHost.h"
#include "editor/operations/OperationSupport.h"
#include "model/Master.h"
#include "model/Members.h"
#include "platform/TextHelpers.h"
#include "platform/UserSettings.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

namespace {

// The rectangles automatic sizing changes, kept for the journal's undo.
std::unique_ptr<Drawable> SavedRects(const Drawable& drawable) {
    auto saved = std::make_unique<Drawable>();
    saved->bounds = drawable.bounds;
    saved->labelRect = drawable.labelRect;
    saved->SetDetached();
    return saved;
}

// Records drawable's new rectangle, saved holding the one before; followers,
// when given, are the model's followers before the change (see
// UndoJournal::CaptureFollowers).
void RecordAutoSize(UndoJournal& journal, Model& model, Drawable& drawable,
                    std::unique_ptr<Drawable> saved, const char* name,
                    std::optional<FollowerShapes> followers = std::nullopt) {
    JournalChange change(journal, ChangeKind::AutoSizeDrawable);
    journal.AddChangedObject(&drawable, std::move(saved));
    if (followers.has_value())
        journal.SetFollowersBefore(std::move(*followers));
    change.Record(name, &model, &drawable);
}

// Gives place the rectangle natural, recorded as "Auto-size Place" when its
// bounds or its label changed; repaint gains the model area changed. The links
// and the junctions the new rectangle moves are recorded too, so that undo and
// redo put back exactly their geometry rather than map it again. previous and
// followers, when given, are the place's rectangles and the model's followers
// as they were before an earlier step of the same edit (a relayout of the
// label) changed them; without them, the place as it stands now.
void ResizePlaceRecorded(const OperationContext& context, Place& place, const CRect& natural,
                         CRect& repaint, std::unique_ptr<Drawable> previous = nullptr,
                         std::optional<FollowerShapes> followers = std::nullopt) {
    if (previous == nullptr)
        previous = SavedRects(place);
    // Only what the place reaches, with the labels that give way to it.
    if (!followers.has_value()) {
        Drawable* const resized[] = {&place};
        followers = UndoJournal::CaptureFollowers(*context.model, resized);
    }
    CRect area;
    {
        const FollowersGivingWay givingWay(*followers);
        if (natural != place.bounds && context.model->SetDrawableBounds(&place, natural, area)) {
            place.Relayout();
            place.UpdateRepaintRect();
            repaint.UnionRect(repaint, area);
            repaint.UnionRect(repaint, place.repaintRect);
        }
    }
    if (place.bounds == previous->bounds && place.labelRect == previous->labelRect)
        return;
    RecordAutoSize(context.document->GetJournal(), *context.model, place, std::move(previous),
                   "Auto-size Place", std::move(followers));
}

} // namespace

JournalCalls& ScopeJournal(CCASEDoc& document) {
    return document.GetJournal();
}

namespace {

// A step of d along one axis that keeps [low, high] inside [min, max] as far
// as it lies inside already: shortened at the edge, never reversed.
int StepInside(int d, int low, int high, int min, int max) {
    if (d > 0)
        return std::min(d, std::max(0, max - high));
    if (d < 0)
        return std::max(d, std::min(0, min - low));
    return 0;
}

} // namespace

CRect NudgeSelection(const OperationContext& context, int dx, int dy) {
    Model& model = *context.model;
    Drawable* first = model.Selection().front();
    // The members of a group of primitives keep inside the group's frame, as
    // a drag keeps them: the frame is what the group moves, scales and turns
    // about, and a member nudged past it would leave a frame the group grows
    // on its next change (a turn undone and redone about another centre).
    // A place group whose members move one by one fits itself to them.
    if (const Drawable* group = first->Parent()) {
        const Drawable* placeGroup = group->Parent();
        if (placeGroup == nullptr || !placeGroup->IsPlaceGroup() ||
            (placeGroup->GetPlaceFlags() & 0x20) != 0) {
            CRect moving;
            moving.SetRectEmpty();
            for (const Drawable* drawable : SelectionMovedTogether(model, first->IsFloater()))
                moving.UnionRect(moving, drawable->bounds);
            const CRect& frame = group->bounds;
            if (!moving.IsRectEmpty()) {
                dx = StepInside(dx, moving.left, moving.right, frame.left, frame.right);
                dy = StepInside(dy, moving.top, moving.bottom, frame.top, frame.bottom);
            }
        }
    }
    // The links and floaters the move reshapes, so that undo and redo put
    // back exactly this geometry rather than recompute it: those the
    // drawables it moves can reach, and the labels that give way to them.
    FollowerShapes followers =
        UndoJournal::CaptureFollowers(model, SelectionMovedTogether(model, first->IsFloater()));
    CRect moved;
    {
        const FollowersGivingWay givingWay(followers);
        moved = model.MoveDrawables(first->Parent(), dx, dy, first->IsFloater());
    }
    if (dx == 0 && dy == 0)
        return moved;
    UndoJournal& journal = context.document->GetJournal();
    JournalChange change(journal, ChangeKind::MoveDrawables);
    journal.SetFollowersBefore(std::move(followers));
    journal.SetOffset(CPoint(dx, dy));
    for (Drawable* drawable : SelectionMovedTogether(model, first->IsFloater()))
        journal.AddChangedObject(drawable, nullptr);
    change.Record("Nudge Drawables", &model, nullptr);
    return moved;
}

CRect SwapLane(const OperationContext& context, Swimlane& lane, bool left) {
    Model& model = *context.model;
    Swimlane* other = left ? lane.PreviousLane() : lane.NextLane();
    if (other == nullptr)
        return {};
    OperationView& view = context.Callbacks();
    model.DeselectAll(nullptr, false);
    view.SelectionChanged();
    // The links and tags the exchange moves keep their exact geometry
    // through undo and redo, as a move's do.
    FollowerShapes followers = UndoJournal::CaptureFollowers(model);
    UndoJournal& journal = context.document->GetJournal();
    JournalChange change(journal, ChangeKind::SwapSwimlanes);
    journal.SetFollowersBefore(std::move(followers));
    CRect repaint;
    model.SwapSwimlanes(&lane, other, repaint);
    view.InvalidateModelRect(lane.repaintRect);
    view.InvalidateModelRect(other->repaintRect);
    model.Select(&lane, true, nullptr, false);
    view.SelectionChanged();
    journal.SetOffset(CPoint(left ? -context.snapSize : context.snapSize, 0));
    journal.AddChangedObject(&lane, nullptr);
    journal.AddChangedObject(other, nullptr);
    change.Record("Swap Swimlanes", &model, nullptr);
    return repaint;
}

void AutoSizeLabel(const OperationContext& context, Drawable& drawable, const char* name,
                   CRect& repaint) {
    if (!OptionSet(AutoResizeToText))
        return;
    Model& model = *context.model;
    std::unique_ptr<Drawable> saved = SavedRects(drawable);
    if (Tag* note = AsNote(&drawable)) {
        // A note grows to hold its text and never shrinks behind the user's
        // back; the Auto Size command fits it exactly.
        CRect grown;
        {
            BorrowedDC borrowed(context.document);
            grown = note->FittedBounds(borrowed.dc(), true);
        }
        CRect area;
        if (grown == note->bounds || !model.SetDrawableBounds(note, grown, area))
            return;
        repaint.UnionRect(repaint, area);
        RecordAutoSize(context.document->GetJournal(), model, drawable, std::move(saved), name);
        return;
    }
    CRect fitted;
    {
        BorrowedDC borrowed(context.document);
        if (auto* link = AsLink(&drawable))
            link->FitName(borrowed.dc(), fitted);
        else if (auto* junction = AsJunction(&drawable))
            junction->FitLabel(borrowed.dc(), fitted);
        else if (auto* floater = AsFloater(&drawable))
            FitTextRect(borrowed.dc(), floater->text, nullptr, &floater->looks, floater->labelRect,
                        fitted);
        else
            return;
    }
    // The fit widens the label it starts from by up to a unit on each side,
    // so fitting a fitted label again would creep: a label within that of
    // the size its text needs is left as it is.
    if (std::abs(fitted.Width() - drawable.labelRect.Width()) <= 2 &&
        std::abs(fitted.Height() - drawable.labelRect.Height()) <= 2)
        return;
    CRect area;
    if (model.ReshapeDrawable(&drawable, fitted, area)) {
        area.InflateRect(area.Width() / 2, area.Height() / 2);
        repaint.UnionRect(repaint, area);
    }
    if (drawable.IsJunction())
        if (Drawable* owner = drawable.Parent()) {
            owner->UpdateRepaintRect();
            repaint.UnionRect(repaint, ScaleByZoom(owner->repaintRect, model.zoom));
        }
    if (drawable.labelRect != saved->labelRect)
        RecordAutoSize(context.document->GetJournal(), model, drawable, std::move(saved), name);
}

void MeasureLinkLabelsRecorded(CCASEDoc& document, Model& model, Link& link, bool labels) {
    UndoJournal& journal = document.GetJournal();
    const bool open = journal.HasChangedObjects();
    std::unique_ptr<Drawable> saved = SavedRects(link);
    FollowerShapes followers = UndoJournal::CaptureFollowers(model);
    {
        BorrowedDC borrowed(&document);
        if (labels)
            link.MeasureLabels(borrowed.dc());
        else
            link.MeasureEndLabels(borrowed.dc());
    }
    LayoutEndLabelsAmong(link, model.Drawables());
    if (open || UndoJournal::CaptureFollowers(model) == followers)
        return;
    RecordAutoSize(journal, model, link, std::move(saved), "Auto-size Link", std::move(followers));
}

CRect KeepCreatedObjectRecorded(CCASEDoc& document, Model& model, Link& link) {
    CRect area;
    auto* sequence = dynamic_cast<SequenceModel*>(&model);
    if (sequence == nullptr)
        return area;
    std::unique_ptr<Drawable> saved = SavedRects(link);
    FollowerShapes followers = UndoJournal::CaptureFollowers(model);
    ScenarioPlace* head = link.CreatedObject();
    const int32_t dy = sequence->StandCreatedObject(link, area);
    UndoJournal& journal = document.GetJournal();
    if (dy != 0) {
        JournalChange change(journal, ChangeKind::MoveDrawables);
        journal.SetFollowersBefore(std::move(followers));
        journal.SetOffset(CPoint(0, dy));
        journal.AddChangedObject(head, nullptr);
        change.Record("Drag Drawables", &model, nullptr);
        return area;
    }
    if (head == nullptr)
        sequence->LowerOntoLifeline(link, area);
    if (UndoJournal::CaptureFollowers(model) != followers)
        RecordAutoSize(journal, model, link, std::move(saved), "Auto-size Link",
                       std::move(followers));
    return area;
}

namespace {

void CollectPlacesOf(Model& model, Drawable* drawable, const Master& master,
                     std::vector<PlaceInModel>& found) {
    if (drawable == nullptr)
        return;
    if (dynamic_cast<PlaceGroup*>(drawable) != nullptr) {
        if (const DrawableList* members = drawable->MemberList()) {
            for (const auto& member : *members)
                CollectPlacesOf(model, member.get(), master, found);
        }
        return;
    }
    if (auto* place = AsPlace(drawable); place != nullptr && place->master == &master)
        found.push_back({&model, place});
}

// The rectangle that holds the text of a place whose box is already large
// enough in one direction: the larger of the two in each.
CRect NeverSmaller(const CRect& natural, const CRect& bounds) {
    CRect grown = natural;
    if (natural.Width() < bounds.Width()) {
        grown.left = bounds.left;
        grown.right = bounds.right;
    }
    if (natural.Height() < bounds.Height()) {
        grown.top = bounds.top;
        grown.bottom = bounds.bottom;
    }
    return grown;
}

} // namespace

std::vector<PlaceInModel> PlacesOfMaster(CCASEDoc& document, const Master& master) {
    std::vector<PlaceInModel> found;
    for (size_t i = 0; i < document.ModelCount(); ++i) {
        Model* model = document.GetModelAt(i);
        if (model == nullptr || model->IsToolModel())
            continue;
        for (const auto& drawable : model->Drawables())
            CollectPlacesOf(*model, drawable.get(), master, found);
    }
    return found;
}

void GrowPlacesToText(CCASEDoc& document, const std::vector<PlaceInModel>& places,
                      const Model* shown, CRect& repaint) {
    for (const PlaceInModel& at : places) {
        CRect grown;
        {
            BorrowedDC borrowed(&document);
            at.place->ComputeGrownToText(&borrowed.dc(), grown);
        }
        OperationContext context;
        context.document = &document;
        context.model = at.model;
        CRect area;
        ResizePlaceRecorded(context, *at.place, grown, at.model == shown ? repaint : area);
    }
}

void RelayoutPlaces(const OperationContext& context, Master& master, CRect& repaint,
                    bool suppress) {
    CCASEDoc& document = *context.document;
    const bool sized = !suppress && OptionSet(AutoResizeToText) && master.tool != nullptr &&
                       (master.tool->ToolFlagWord() & 0x2) != 0;
    for (const PlaceInModel& at : PlacesOfMaster(document, master)) {
        Place* place = at.place;
        const bool shown = at.model == context.model;
        // The place as the edit found it: the relayout below may already
        // change its label (laid out from its tool's design, which may have
        // changed since), and the sizing's record must give that back too.
        std::unique_ptr<Drawable> previous = SavedRects(*place);
        std::optional<FollowerShapes> followers;
        if (sized)
            followers = UndoJournal::CaptureFollowers(*at.model);
        if (shown)
            repaint.UnionRect(repaint, place->repaintRect);
        place->Relayout();
        place->UpdateRepaintRect();
        if (shown)
            repaint.UnionRect(repaint, place->repaintRect);
        if (!sized) {
            // Without sizing, a label the relayout moved is recorded alone.
            if (!suppress && place->labelRect != previous->labelRect)
                RecordAutoSize(document.GetJournal(), *at.model, *place, std::move(previous),
                               "Auto-size Place");
            continue;
        }
        CRect natural;
        {
            BorrowedDC borrowed(&document);
            place->ComputeAutoSize(&borrowed.dc(), natural);
        }
        OperationContext inModel = context;
        inModel.model = at.model;
        CRect area;
        ResizePlaceRecorded(inModel, *place, NeverSmaller(natural, place->bounds),
                            shown ? repaint : area, std::move(previous), std::move(followers));
    }
}

CRect GrowEditedPlace(const OperationContext& context, Drawable& edited) {
    auto* place = AsPlace(&edited);
    if (place == nullptr || place->master == nullptr)
        return {};
    CRect grown;
    {
        BorrowedDC borrowed(context.document);
        place->ComputeGrownToText(&borrowed.dc(), grown);
    }
    CRect repaint;
    ResizePlaceRecorded(context, *place, grown, repaint);
    return repaint;
}

void AddMethod(const OperationContext& context, Master& target, const std::string& name) {
    std::unique_ptr<ModelObject> previous = target.Clone();
    previous->SetDetached();
    UndoJournal& journal = context.document->GetJournal();
    JournalChange change(journal, ChangeKind::PropertyChanges);
    auto method = std::make_unique<MasterMethod>();
    method->name = name;
    method->access = 3;
    method->owner = &target;
    target.methods.push_back(std::move(method));
    journal.AddChangedObject(&target, std::move(previous));
    change.Record("Property Changes", context.model, &target);
}

bool IsCallLink(const Link* link) {
    const auto* tool = link != nullptr ? dynamic_cast<const ToolModel*>(link->Tool()) : nullptr;
    return tool != nullptr && tool->GetSemanticsName() == "Control-Flow";
}

bool OfferMissingMethod(const OperationContext& context, Link* link, const std::string& text,
                        Master* master) {
    if ((link != nullptr && !IsCallLink(link)) || !OptionSet(ProfileOption::OfferAddMethod) ||
        master == nullptr || context.host == nullptr)
        return false;
    const std::string name = NameBeforeParenthesis(text);
    if (name.empty() || name == "?")
        return false;
    CCASEDoc& document = *context.document;
    std::vector<Master*> classes = document.CollectNestedMasters(master);
    if (std::find(classes.begin(), classes.end(), master) == classes.end())
        classes.insert(classes.begin(), master);
    std::vector<ObjectHandle> candidates;
    for (Master* candidate : classes) {
        for (const auto& method : candidate->methods)
            if (method->name == name)
                return false;
        candidates.push_back(ObjectHandle(candidate, &document.IdMap()));
    }
    const ObjectHandle chosen = context.host->OfferToAddMethod(document, candidates, name);
    auto* target = chosen.As<Master>();
    if (target != nullptr && std::find(classes.begin(), classes.end(), target) != classes.end())
        AddMethod(context, *target, name);
    return true;
}

CRect ChangeSelectionLooks(const OperationContext& context, const Looks& mask, const Looks& looks,
                           bool placesAndLinksOnly) {
    Model& model = *context.model;
    UndoJournal& journal = context.document->GetJournal();
    // New looks lay the drawables out again, and a place group's layout
    // fits the group of its members around them: the followers keep that.
    FollowerShapes followers = UndoJournal::CaptureFollowers(model);
    JournalChange change(journal, ChangeKind::LooksChange);
    journal.SetFollowersBefore(std::move(followers));
    CRect repaint;
    model.ChangeSelectionLooks(mask, looks, repaint, nullptr, placesAndLinksOnly);
    const std::vector<Drawable*> selection(model.Selection().begin(), model.Selection().end());
    for (Drawable* drawable : selection) {
        journal.AddChangedObject(drawable, nullptr);
        context.Callbacks().InvalidateModelRect(drawable->repaintRect);
    }
    change.Record("Looks Change", &model, nullptr);
    return repaint;
}

void RecordTextEdit(CCASEDoc& document, Model& model, Drawable& drawable, std::string& text,
                    const std::string& newText) {
    UndoJournal& journal = document.GetJournal();
    // A link's name is laid out again for the new text: the followers keep
    // the rectangle it had, which a layout for the old text need not give
    // back (a file's, one laid out for another design).
    FollowerShapes followers = UndoJournal::CaptureFollowers(model);
    JournalChange change(journal, ChangeKind::TextEdit);
    journal.SetFollowersBefore(std::move(followers));
    std::unique_ptr<ModelObject> before = drawable.Clone();
    before->SetDetached();
    journal.AddChangedObject(&drawable, std::move(before));
    text = newText;
    if (auto* link = AsLink(&drawable))
        link->LayoutName();
    drawable.UpdateRepaintRect();
    change.Record("Text Edit", &model, &drawable);
}

ModelObject* EndTextEdit(CCASEDoc& document, Model& model, Drawable& drawable, std::string& text,
                         const std::string& newText) {
    UndoJournal& journal = document.GetJournal();
    if (auto* place = AsPlace(&drawable)) {
        Master* old = place->master;
        const std::string oldText = text;
        // The place is laid out again, and a place group's layout fits the
        // group of its members around them: the followers keep that.
        FollowerShapes followers = UndoJournal::CaptureFollowers(model);
        JournalChange change(journal, ChangeKind::PlaceMasterSwitch);
        journal.SetFollowersBefore(std::move(followers));
        Master* master = document.RenamePlaceMaster(place, newText, old->nameSpace, false);
        if (master == nullptr)
            return nullptr;
        place->master = master;
        place->Relayout();
        place->UpdateRepaintRect();
        journal.SetTexts(oldText, newText);
        journal.AddChangedObject(old, nullptr);
        if (master != old)
            journal.AddChangedObject(master, nullptr);
        document.RemoveLeftPlaceholder(old);
        change.Record("Place Master Switch", &model, place);
        return master;
    }
    RecordTextEdit(document, model, drawable, text, newText);
    return &drawable;
}

} // namespace qm
