// What the script benchmarks share: a quiet kernel with the Vx built-ins
// (the log discarded, prompts answered headless, ids not stored), the
// settings and template cache that projects are made with, the link tool of
// the internal notation, and a script run on a project as the program's
// runners make one.
#pragma once

#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "document/Profile.h"
#include "document/TemplateCache.h"
#include "drawables/NotationTemplate.h"
#include "drawables/ToolModel.h"
#include "kernel/EvalText.h"
#include "kernel/Kernel.h"
#include "model/Guid.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "scripting/References.h"
#include "scripting/RunContext.h"
#include "scripting/VxBuiltins.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace qm::bench {

struct ScriptEnvironment {
    ScriptEnvironment() {
        SetLogSink(&quiet);
        SetPromptService(&prompts);
        InstallVxBuiltins();
        kest::initkernel();
        SetGuidStoreMode(GuidNoStore);
        settings.Language = "C++";
        context.profile = &settings;
        context.templates = &templates;
    }
    // A new empty project of the internal notation.
    std::unique_ptr<CCASEDoc> NewProject() {
        context.newProjectArmed = true;
        context.commandLineTemplate = "<Internal>";
        auto project = std::make_unique<CCASEDoc>(context, true);
        if (!project->OnNewDocument())
            std::abort();
        return project;
    }
    // The name of the internal notation's link tool for a plain association.
    std::string LinkTool() {
        NotationTemplate* notation = templates.AcquireTemplate("<Internal>");
        for (const char* name : {"association", "Association", "link", "dependency"}) {
            ToolModel* tool = notation->FindToolByName(name, false);
            if (tool != nullptr && tool->IsLinkTool())
                return tool->name;
        }
        return "association";
    }

    NullLogSink quiet;
    HeadlessPrompts prompts;
    Profile settings;
    TemplateCache templates;
    DocumentContext context;
};

// Runs script on project as a run does: the project bound to p, its cells
// taken back and its references reset at the end, and what waits for the
// run's end (the layout of the links it made) done. False when the script
// failed; else its last value, when an integer, in *last (when given).
inline bool RunScript(CCASEDoc& project, const std::string& script, int32_t* last = nullptr) {
    ScriptRunContext run;
    run.project = &project;
    ScopedRunContext scoped(run);
    kest::savemark();
    kest::Symbol* p = kest::intern("p");
    p->kind() = kest::KVariable;
    p->value() = References().MakeRef(&project, RefProject);
    kest::Cell* result = kest::capevaltext(script);
    const bool ok = result != kest::nil;
    if (ok && last != nullptr && kest::car(result)->type == kest::TInteger)
        *last = kest::car(result)->a.ival;
    kest::closeallchans();
    kest::purgesymbols();
    kest::restoremark();
    References().Reset();
    return ok;
}

} // namespace qm::bench
