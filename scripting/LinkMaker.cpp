// The link maker: VxMakeLink.
#include "document/CCASEDoc.h"
#include "drawables/CustomModel.h"
#include "drawables/DiagramView.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "drawables/NotationTemplate.h"
#include "drawables/Place.h"
#include "drawables/ToolModel.h"
#include "kernel/Symbol.h"
#include "model/ObjectHandle.h"
#include "scripting/Converters.h"
#include "scripting/MakerClauses.h"
#include "scripting/RunContext.h"
#include "scripting/VxBuiltins.h"
#include "scripting/VxFrame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qm {

using namespace kest;

namespace {

// The node of a source or target clause; it must be a drawable of the
// link's own model, since a deleted node takes only the links of its own
// model with it.
NodeDrawable* EndNode(const MakerForm& form, const Model* model) {
    Cell* cell = nil;
    auto* object = static_cast<ModelObject*>(
        form.EvalRef(form.First(), RefPlace, RefJunction,
                     "source/target requires place or junction reference", &cell));
    auto* node = static_cast<NodeDrawable*>(static_cast<Drawable*>(object));
    if (!ModelHolds(model, node))
        form.Fail("drawable not in the model yet", cell);
    return node;
}

// A cardinality is written as a text or as a plain number: (card 1 n).
std::string CardText(const MakerForm& form, Cell* value) {
    if (value->type == TInteger)
        return std::to_string(value->a.ival);
    return form.TextOf(value);
}

CPoint Centre(const CRect& r) {
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A link made by the run whose end labels wait for the run's end.
struct DeferredLink {
    ObjectHandle model;
    ObjectHandle link;
};

std::vector<DeferredLink>& DeferredEndLabels() {
    static std::vector<DeferredLink> links;
    return links;
}

} // namespace

Cell* VxMakeLink(Symbol* self) {
    MakerForm form(self);
    Model* model = MakerDiagramTarget(form);
    GuidMap* map = MakerProjectMap(model);
    CCASEDoc* project = RunContext().project;
    DraftDrawable<Link> link(std::make_unique<Link>(map), map);
    link->labelRect.SetRectEmpty();
    ToolModel* tool = nullptr;
    NodeDrawable* source = nullptr;
    NodeDrawable* target = nullptr;
    std::vector<CPoint> points;
    while (form.Next()) {
        if (form.Is("name")) {
            link->name = form.Text();
        } else if (form.Is("tool")) {
            NotationTemplate* notation = project != nullptr ? project->Template() : nullptr;
            tool = notation != nullptr ? notation->FindToolByName(form.Text(), false) : nullptr;
            if (tool == nullptr || !tool->IsLinkTool())
                form.Fail("unknown link tool name", form.First());
            link->SetTool(tool);
            link->kindCode = tool->ToolNumber();
            // As a link drawn with the tool: its line, colours and font
            // follow the tool until a looks clause sets them.
            link->looks = LooksFollowingTool(tool);
        } else if (form.Is("access")) {
            link->access = MemberAccessFromSymbol(self, form.First());
        } else if (form.Is("stereotype")) {
            link->stereotype = form.Text();
        } else if (form.Is("role")) {
            Cell* second =
                ispair(form.Values()) && ispair(cdr(form.Values())) ? car(cdr(form.Values())) : nil;
            link->sourceEnd = form.Text() + link->sourceEnd;
            link->targetEnd = form.TextOf(second) + link->targetEnd;
        } else if (form.Is("card")) {
            Cell* second =
                ispair(form.Values()) && ispair(cdr(form.Values())) ? car(cdr(form.Values())) : nil;
            link->sourceEnd += CardText(form, form.First());
            link->targetEnd += CardText(form, second);
        } else if (form.Is("comment")) {
            link->comment = form.Text();
        } else if (form.Is("link")) {
            link->file = form.Text();
        } else if (form.Is("type")) {
            link->type = form.Text();
        } else if (form.Is("flags")) {
            link->options = int32_t(ObjectFlagsFromList(self, RefLink, form.Values()));
        } else if (form.Is("looks")) {
            form.ReadLooks(link->looks, true);
        } else if (form.Is("source")) {
            source = EndNode(form, model);
        } else if (form.Is("target")) {
            target = EndNode(form, model);
        } else if (form.Is("points")) {
            points = form.Points();
        } else if (form.Is("rect")) {
            link->labelRect = form.Rect();
        } else {
            form.BadTag();
        }
    }
    // A link needs both ends and its tool: report what is missing rather
    // than build a link with a null end.
    if (source == nullptr)
        form.Fail("No source specified for link", nil);
    if (target == nullptr)
        form.Fail("No target specified for link", nil);
    if (tool == nullptr)
        form.Fail("No tool specified for link", nil);
    link->SetSource(source);
    link->SetTarget(target);
    if (points.size() < 2)
        points = {Centre(source->bounds), Centre(target->bounds)};
    if (!link->SetVertices(points))
        form.Fail("too many points", nil);
    if (link->labelRect.IsRectEmpty()) {
        CRect frame = tool->LabelFrame();
        link->labelRect = frame;
    }
    link->nameRect = link->labelRect;
    link->Reroute(0x3, true);
    {
        // The end texts given take the room they need, clear of the other
        // links at the two places.
        BorrowedDC borrowed(nullptr);
        link->MeasureEndLabels(borrowed.dc());
    }
    // The end labels go clear of their neighbours once the run has made
    // them all (LayOutDeferredEndLabels): laid out here, each link would ask
    // the whole diagram, and a script that makes the links of a model one
    // by one would take the square of their number.
    Link* made = link.operator->();
    Cell* reference = AdoptIntoModel(model, link.Release(), RefLink, map);
    if (map != nullptr)
        DeferredEndLabels().push_back({ObjectHandle(model, map), ObjectHandle(made, map)});
    else
        LayoutEndLabelsAmong(*made, model->Drawables());
    return reference;
}

void LayOutDeferredEndLabels() {
    std::vector<DeferredLink> deferred = std::move(DeferredEndLabels());
    DeferredEndLabels().clear();
    // The links of one model together, in the order they were made, through
    // one index of the model.
    std::stable_sort(deferred.begin(), deferred.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.model.Id().Text(), b.model.Id().Text()) < 0;
    });
    for (size_t first = 0; first < deferred.size();) {
        size_t last = first;
        while (last < deferred.size() && deferred[last].model == deferred[first].model)
            ++last;
        // A model or link the run deleted since resolves to nothing.
        if (auto* model = deferred[first].model.As<Model>()) {
            EndLabelIndex labels(model->Drawables());
            for (size_t i = first; i < last; ++i)
                if (auto* link = deferred[i].link.As<Link>())
                    LayoutEndLabelsAmong(*link, model->Drawables(), &labels);
        }
        first = last;
    }
}

} // namespace qm
