// A script that builds a project: 2,000, 5,000 and 10,000 classes with five
// attributes each, placed a tenth to a model in ten models, each place linked
// to the one before it in its model. Goal: under 2 s for the whole script of
// 10,000 classes (reading it included). Beside it, in the same run, the same project read from its
// saved text by the project reader: what building that model costs without
// the script and the makers. Each script run starts from a new project and
// ends as a run does: the heap restored to its mark, the reference table
// reset.
#include "bench/scripting/ScriptBench.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace qm {
namespace {

constexpr int kModels = 10;
constexpr int kAttributes = 5;

std::string BuildScript(int classes, const std::string& linkTool) {
    std::string text;
    const int perModel = classes / kModels;
    for (int k = 0; k < kModels; ++k)
        text += "(setq m" + std::to_string(k) + " (VxMakeModel p (name \"Model " +
                std::to_string(k) + "\") (type class)))\n";
    for (int i = 0; i < classes; ++i) {
        const std::string n = std::to_string(i);
        const std::string model = "m" + std::to_string(i / perModel);
        text += "(setq c (VxMakeMaster p (name Class" + n + ") (tool class)))\n";
        for (int a = 0; a < kAttributes; ++a)
            text += "(VxMakeAttribute c (name attr" + std::to_string(a) +
                    ") (type int) (access private))\n";
        const int x = (i % 40) * 150, y = (i % perModel) / 40 * 100;
        text += "(setq cur (VxMakePlace " + model + " (master c) (rect " + std::to_string(x) + " " +
                std::to_string(y) + " " + std::to_string(x + 100) + " " + std::to_string(y + 60) +
                ")))\n";
        if (i % perModel != 0)
            text += "(VxMakeLink " + model + " (tool \"" + linkTool +
                    "\") (source prev) (target cur))\n";
        text += "(setq prev cur)\n";
    }
    return text + "t\n";
}

struct Environment : bench::ScriptEnvironment {
    const std::string& Script(int classes) {
        std::string& script = scripts[classes];
        if (script.empty())
            script = BuildScript(classes, linkTool);
        return script;
    }
    std::string linkTool = LinkTool();
    std::map<int, std::string> scripts;
};

Environment& Env() {
    static Environment env;
    return env;
}

// Runs the build script of classes on project; false when it failed.
bool RunBuild(CCASEDoc& project, int classes) {
    return bench::RunScript(project, Env().Script(classes));
}

void BM_ScriptBuild(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CCASEDoc> project = Env().NewProject();
        state.ResumeTiming();
        if (!RunBuild(*project, classes) || project->Masters().Count() != size_t(classes)) {
            state.SkipWithError("the build script failed");
            break;
        }
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.counters["classes"] = classes;
}

void BM_ReadSameProject(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    std::unique_ptr<CCASEDoc> built = Env().NewProject();
    if (!RunBuild(*built, classes)) {
        state.SkipWithError("the build script failed");
        return;
    }
    const std::string text = built->StoreText();
    built.reset();
    for (auto _ : state) {
        auto project = std::make_unique<CCASEDoc>(Env().context, true);
        project->LoadText(text);
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.counters["classes"] = classes;
}

#define BUILD_SIZES ->Arg(2000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3)
BENCHMARK(BM_ScriptBuild) BUILD_SIZES;
BENCHMARK(BM_ReadSameProject) BUILD_SIZES;

} // namespace
} // namespace qm

BENCHMARK_MAIN();
