// The model built-ins: VxMakeModel, VxSelectModel, VxCalcModel and
// VxLayoutModel.
#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "drawables/CustomModel.h"
#include "drawables/Model.h"
#include "kernel/Init.h"
#include "kernel/Symbol.h"
#include "model/Master.h"
#include "scripting/Converters.h"
#include "scripting/MakerClauses.h"
#include "scripting/RunContext.h"
#include "scripting/VxBuiltins.h"
#include "scripting/VxFrame.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qm {

using namespace kest;

// Makes a custom model in the target project, applies each clause to it, and returns a model
// reference registered in the project's id map.
Cell* VxMakeModel(Symbol* self) {
    MakerForm form(self);
    auto* project = static_cast<CCASEDoc*>(form.Target(RefProject, kProjectReferenceExpected));
    // The model belongs to the project before its clauses are read.
    auto created = std::make_unique<CustomModel>(&project->IdMap(), project);
    Model* model = created.get();
    project->AddModel(std::move(created));
    while (form.Next()) {
        if (form.Is("name")) {
            model->name = form.Text();
        } else if (form.Is("type")) {
            model->kind = ModelKindFromSymbol(form.First());
        } else if (form.Is("access")) {
            // A model keeps its access code in its setting word, where
            // VxProps reads it back.
            model->setting = MemberAccessFromSymbol(self, form.First());
        } else if (form.Is("comment")) {
            model->comment = form.Text();
        } else if (form.Is("flags")) {
            model->modelFlags = ObjectFlagsFromList(self, RefModel, form.Values());
        } else if (form.Is("zoom")) {
            // A zoom of zero or below is ignored and the current zoom kept. A zoom of 2 stores an
            // inverse of 0.5.
            const double zoom = form.Real();
            if (zoom > 0) {
                model->zoom = zoom;
                model->inverseZoom = 1.0 / zoom;
            }
        } else if (form.Is("parentMaster")) {
            // A clause with no value or nil leaves the parent unset, and continue moves on to the
            // next clause.
            if (form.First() == nil)
                continue;
            auto* master = static_cast<Master*>(static_cast<ModelObject*>(
                form.EvalRef(form.First(), RefMaster, -1, kMasterReferenceExpected)));
            if (master != nullptr) {
                // Links both ways: the master's submodel points back at the new model.
                model->parentMaster = master;
                master->submodel = model;
            }
        } else if (form.Is("parentModel")) {
            if (form.First() == nil)
                continue;
            model->parentModel = static_cast<Model*>(static_cast<ModelObject*>(
                form.EvalRef(form.First(), RefModel, -1, kModelReferenceExpected)));
        } else if (form.Is("rect")) {
            model->pageMatrix = form.Rect();
            // The zoomed page starts equal to the page.
            model->zoomedPageMatrix = model->pageMatrix;
        } else {
            form.BadTag();
        }
    }
    if (model->name.empty())
        model->name = project->NewModelName();
    // The reference is registered in the project's id map, the same map the model was made with.
    return MakeObjectRef(model, RefModel, project, &project->IdMap());
}

Cell* VxSelectModel(Symbol* self) {
    VxFrame frame(self, 1, 1);
    auto* model = static_cast<Model*>(
        static_cast<ModelObject*>(frame.RefOfKind(0, RefModel, kModelReferenceExpected)));
    CCASEDoc* project = RunContext().project;
    // Nothing is shown without a frame, or when the model is already current. A model that is not
    // in the project matches no index, so nothing changes.
    if (project != nullptr && project->CurrentModel() != model && project->Frame() != nullptr) {
        for (size_t i = 0; i < project->ModelCount(); ++i)
            if (project->GetModelAt(i) == model)
                project->Frame()->ShowModelAt(int32_t(i));
    }
    // Always answers t, whether or not the shown model changed.
    return KernelSyms.t;
}

Cell* VxCalcModel(Symbol* self) {
    VxFrame frame(self, 1, 1);
    // Only checks that the argument is a live model reference; nothing is computed.
    frame.RefOfKind(0, RefModel, kModelReferenceExpected);
    return KernelSyms.t;
}

Cell* VxLayoutModel(Symbol* self) {
    VxFrame frame(self, 3, 3);
    auto* model = static_cast<Model*>(
        static_cast<ModelObject*>(frame.RefOfKind(0, RefModel, kModelReferenceExpected)));
    // The layout records no journal entry of its own and leaves the
    // modified flag alone.
    LayoutModel(RunContext().project, model, frame.Arg(1) != nil, frame.Arg(2) != nil);
    return KernelSyms.t;
}

} // namespace qm
