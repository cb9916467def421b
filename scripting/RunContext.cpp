// The run context of the script built-ins.
#include "scripting/RunContext.h"

#include "document/CCASEDoc.h"
#include "scripting/DiagramImageSeam.h"
#include "scripting/References.h"

#include <vector>

namespace qm {

// The context is a function-local static that exists from its first use; ScopedRunContext copies
// whole contexts into and out of it.
ScriptRunContext& RunContext() {
    static ScriptRunContext context;
    return context;
}

// Returns the explorer it replaces, so that a scoped installer can put it back when its scope
// ends.
ScriptExplorer* Install(ScriptExplorer* explorer) {
    ScriptExplorer* previous = RunContext().explorer;
    RunContext().explorer = explorer;
    return previous;
}

namespace {

// Owns every project a run made, so each stays alive until ReleaseMadeProjects closes it.
std::vector<std::unique_ptr<CCASEDoc>>& MadeProjects() {
    static std::vector<std::unique_ptr<CCASEDoc>> projects;
    return projects;
}

ScriptProgress*& Progress() {
    static ScriptProgress* progress = nullptr;
    return progress;
}

DiagramImageWriter*& ImageWriter() {
    static DiagramImageWriter* writer = nullptr;
    return writer;
}

} // namespace

CCASEDoc* AdoptMadeProject(std::unique_ptr<CCASEDoc> project) {
    MadeProjects().push_back(std::move(project));
    return MadeProjects().back().get();
}

void ReleaseMadeProjects() {
    // Taken out first: closing a project must not see the list it is in.
    std::vector<std::unique_ptr<CCASEDoc>> projects = std::move(MadeProjects());
    // A moved-from vector has no promised contents; clearing it leaves the list surely empty
    // before any project is closed.
    MadeProjects().clear();
    for (const auto& project : projects) {
        // Forgotten before it is closed, so that references to the project, and to objects entered
        // with it as their project, already resolve to nothing while it is torn down.
        References().Forget(project.get());
        project->OnCloseDocument();
    }
}

ScriptProgress* InstalledScriptProgress() {
    return Progress();
}

ScriptProgress* Install(ScriptProgress* progress) {
    ScriptProgress* previous = Progress();
    Progress() = progress;
    return previous;
}

DiagramImageWriter* InstalledDiagramImageWriter() {
    return ImageWriter();
}

DiagramImageWriter* Install(DiagramImageWriter* writer) {
    DiagramImageWriter* previous = ImageWriter();
    ImageWriter() = writer;
    return previous;
}

namespace {
uint64_t& Serial() {
    static uint64_t serial = 0;
    return serial;
}
} // namespace

uint64_t RunSerial() {
    return Serial();
}

// previous_ takes a copy of the current context before it is overwritten; the serial changes so
// that what a built-in kept for the last run is not reused.
ScopedRunContext::ScopedRunContext(const ScriptRunContext& context) : previous_(RunContext()) {
    RunContext() = context;
    ++Serial();
}

ScopedRunContext::~ScopedRunContext() {
    // The end labels are laid out while the projects made under this context still exist, since
    // ReleaseMadeProjects closes them next; only then is the old context restored.
    LayOutDeferredEndLabels();
    ReleaseMadeProjects();
    RunContext() = previous_;
    ++Serial();
}

} // namespace qm
