// A generation script's walk over a project of 2,000, 5,000 and 20,000 classes (five
// attributes and five methods each): every master listed with VxList, its
// property list built with VxProps, its attributes listed with VxList and
// their count summed. Goal: under 1 s at 20,000 classes. Beside it, in the
// same run, the same walk done in C++ over the masters collection (no script,
// no references, no property lists): what the model itself costs. Each run
// ends as a script run does: the heap restored to its mark and the
// reference table reset.
#include "bench/document/ProjectGenerator.h"
#include "bench/scripting/ScriptBench.h"
#include "model/Master.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace qm {
namespace {

const char* const kWalk = "(setq total 0)"
                          "(def visit (lam (m) (VxProps m)"
                          "  (setq total (+ total (length (VxList 'attribute m))))))"
                          "(mapcar 'visit (VxList 'master))"
                          "total";

struct Environment : bench::ScriptEnvironment {
    CCASEDoc& Project(int classes) {
        std::unique_ptr<CCASEDoc>& doc = projects[classes];
        if (!doc) {
            bench::ProjectShape shape;
            shape.classes = classes;
            doc = std::make_unique<CCASEDoc>(context, true);
            doc->LoadText(bench::GenerateProject(shape));
        }
        return *doc;
    }
    std::map<int, std::unique_ptr<CCASEDoc>> projects;
};

Environment& Env() {
    static Environment env;
    return env;
}

void BM_ScriptWalk(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    CCASEDoc& project = Env().Project(classes);
    int32_t total = 0;
    for (auto _ : state) {
        if (!bench::RunScript(project, kWalk, &total)) {
            state.SkipWithError("the walk failed");
            break;
        }
    }
    if (total != classes * bench::ProjectShape{}.attributesPerClass)
        state.SkipWithError("wrong attribute count");
    state.counters["masters"] = classes;
}

void BM_NativeWalk(benchmark::State& state) {
    const int classes = static_cast<int>(state.range(0));
    CCASEDoc& project = Env().Project(classes);
    for (auto _ : state) {
        size_t total = 0;
        for (size_t i = 0; i < project.Masters().Count(); ++i)
            total += project.Masters().At(i)->attributes.size();
        benchmark::DoNotOptimize(total);
    }
}

#define WALK_SIZES ->Arg(2000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ScriptWalk) WALK_SIZES;
BENCHMARK(BM_NativeWalk) WALK_SIZES;

} // namespace
} // namespace qm

BENCHMARK_MAIN();
