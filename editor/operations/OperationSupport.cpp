// The shared base of the operations and its helpers.
#include "editor/operations/OperationSupport.h"

#include "document/CCASEDoc.h"
#include "document/UndoJournal.h"
#include "drawables/DrawableFactory.h"
#include "drawables/Model.h"
#include "editor/EditorHost.h"
#include "model/GuidMap.h"

namespace qm {

// Returns the journal the context's document holds; the context's document must be set.
UndoJournal& OperationBase::JournalOf(OperationContext& context) {
    return context.document->GetJournal();
}

// Picks the map by the context's model: a tool model gets the template's map, while any other
// model, or no model, gets the project's id map.
GuidMap* OperationBase::DrawableMap(OperationContext& context) {
    if (context.model != nullptr && context.model->IsToolModel())
        return context.document->TemplateMap();
    return &context.document->IdMap();
}

// Returns an empty handle when either the drawable or the document is null, so DrawableMap is only
// reached with a document.
ObjectHandle OperationBase::HandleOf(OperationContext& context, const Drawable* drawable) {
    if (drawable == nullptr || context.document == nullptr)
        return {};
    return ObjectHandle(drawable, DrawableMap(context));
}

// Holding Shift keeps the current tool. Without a host nothing changes.
void OperationBase::ReturnToPointer(OperationContext& context) {
    if (!context.Shift() && context.host != nullptr)
        context.host->SetCurrentTool(TkPointer);
}

// Everything is deselected first, so a null drawable leaves the selection empty. The view is told
// of the change in both cases.
void OperationBase::SelectAlone(OperationContext& context, Drawable* drawable) {
    context.model->DeselectAll(nullptr, false);
    if (drawable != nullptr)
        context.model->Select(drawable, true, nullptr, false);
    context.Callbacks().SelectionChanged();
}

// Empty rectangles are skipped, so no invalidation is sent for them.
void OperationBase::Repaint(OperationContext& context, const CRect& rect) {
    if (!rect.IsRectEmpty())
        context.Callbacks().InvalidateModelRect(rect);
}

Drawable* OperationBase::HitBeneath(OperationContext& context, const PointerEvent& event,
                                    const Drawable* self, int* part) {
    if (part != nullptr)
        *part = event.part;
    // When the event hit something other than self, that hit and the event's part stand. Only a
    // hit on self is tested again at the raw point, with self excluded.
    if (event.hit == nullptr || self == nullptr || event.hit != self)
        return event.hit;
    const int tool = context.host != nullptr ? context.host->CurrentTool() : TkPointer;
    int hitPart = 0;
    int knob = -1;
    Drawable* hit = context.model->HitTest(tool, event.rawPoint.x, event.rawPoint.y, hitPart, knob,
                                           int(context.flags), self);
    if (part != nullptr)
        *part = hitPart;
    return hit;
}

void OperationBase::Discard(OperationContext& context, Drawable* drawable) {
    std::unique_ptr<Drawable> removed = context.model->RemoveDrawable(drawable, false);
    // If the model did not hold the drawable, nothing is discarded.
    if (removed == nullptr)
        return;
    // A tool's design registers its drawables in the template's map: the
    // drawable leaves whichever map holds it.
    GuidScope scope(&context.document->IdMap(), context.document->TemplateMap(),
                    context.model->IsToolModel());
    DiscardDrawable(std::move(removed), &scope);
}

void OperationBase::BeginRepaint(const CRect& rect) {
    accumulating_ = true;
    repaint_ = rect;
}

void OperationBase::AccumulateRepaint(const CRect& rect) {
    CRect united;
    united.UnionRect(repaint_, rect);
    repaint_ = united;
}

void OperationBase::EndRepaint(OperationContext& context, const CRect& rect) {
    accumulating_ = false;
    // If the last point is still the press point, the mouse never moved and nothing is repainted.
    // Otherwise, for example, repaint_ (10,10,50,40) united with (30,20,60,30) gives
    // (10,10,60,40), and inflating it by 5 gives (5,5,65,45).
    if (last_ == press_)
        return;
    AccumulateRepaint(rect);
    CRect area = repaint_;
    area.InflateRect(kOperationRepaintMargin, kOperationRepaintMargin);
    Repaint(context, area);
}

std::vector<Drawable*> SelectionInFirstList(const Model& model) {
    std::vector<Drawable*> out;
    const auto& selection = model.Selection();
    if (selection.empty())
        return out;
    // Every drawable is compared with the first selected one's parent, and selection order is
    // kept.
    const Drawable* list = selection.front()->Parent();
    for (Drawable* drawable : selection) {
        if (drawable->Parent() == list)
            out.push_back(drawable);
    }
    return out;
}

std::vector<Drawable*> MovedWithFloaters(std::vector<Drawable*> drawables, bool floatersOnly) {
    // The vector is taken by value: with floatersOnly false it comes back unchanged, and otherwise
    // only floaters remain.
    if (floatersOnly)
        std::erase_if(drawables, [](const Drawable* drawable) { return !drawable->IsFloater(); });
    return drawables;
}

} // namespace qm
