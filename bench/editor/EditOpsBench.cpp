// The diagram view's whole-selection commands on one large class diagram, as
// a person gives them: Select All, an arrow key that nudges every drawable
// (pressed and released: the release is when the view looks again at what
// lies under the mouse), Delete, the Undo and Redo of that delete, and a
// zoom in, at 2,000, 20,000 and 50,000 classes in the diagram with 1.5 links
// per class (20,000 classes are 50,000 drawables). Goal: each under 100 ms
// at 20,000 classes. These time the program's own work in one process.
// Beside them, the reference measured in the same run: one plain pass over
// the diagram's drawables that sets and clears a flag on each, the floor of
// any command that touches every drawable.
#include "bench/DrawingBenchMain.h"
#include "bench/document/ProjectGenerator.h"
#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "document/Profile.h"
#include "document/TemplateCache.h"
#include "document/UndoJournal.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Model.h"
#include "editor/EditorHost.h"
#include "editor/TContent.h"
#include "kernel/Kernel.h"
#include "model/CommandIds.h"
#include "model/Guid.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/UserSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace qm {
namespace {

struct Fixture {
    Profile settings;
    TemplateCache templates;
    DocumentContext context;
    std::unique_ptr<CCASEDoc> doc;
    NullEditorHost host;
    std::unique_ptr<TContent> view;
    Model* model = nullptr;
    // A grid step to nudge by, as the program's defaults give it: with none
    // an arrow key moves nothing and records nothing.
    FixedUserSettings userSettings{0, 4};
    const UserSettings* replaced = Install(&userSettings);

    explicit Fixture(int classes) {
        context.profile = &settings;
        context.templates = &templates;
        doc = std::make_unique<CCASEDoc>(context, true);
        bench::ProjectShape shape = bench::OneDiagramShape(classes);
        shape.attributesPerClass = 2;
        shape.methodsPerClass = 2;
        doc->LoadText(bench::GenerateProject(shape));
        model = doc->GetModelAt(0);
        doc->SetCurrentModel(model);
        view = std::make_unique<TContent>(*doc, host);
        view->resize(1600, 1000);
    }
    ~Fixture() {
        view.reset();
        Install(replaced);
        DeleteFile(doc->GetJournal().FileName());
    }
    void Command(int id) { view->OnCommand(id); }
    void Nudge() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &release);
    }
    void Deselect() { model->DeselectAll(nullptr, false); }
    // The first place of the diagram, alone selected.
    Drawable* SelectFirstPlace() {
        Deselect();
        for (const auto& drawable : model->Drawables())
            if (drawable->IsPlace()) {
                model->Select(drawable.get(), true, nullptr, false);
                return drawable.get();
            }
        return nullptr;
    }
};

Fixture& Shared(int classes) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[classes];
    if (!slot) {
        fixtures.clear(); // one large diagram in memory at a time
        auto& fresh = fixtures[classes];
        fresh = std::make_unique<Fixture>(classes);
        return *fresh;
    }
    return *slot;
}

void BM_SelectAll(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        f.Deselect();
        state.ResumeTiming();
        f.Command(cmd::EditSelectAll);
    }
    state.counters["selected"] = double(f.model->Selection().size());
}

void BM_NudgeAll(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    f.Command(cmd::EditSelectAll);
    for (auto _ : state)
        f.Nudge();
    f.Deselect();
}

// One place of the diagram nudged: the work of a step that changes one
// drawable, which should not grow with the diagram around it.
void BM_NudgeOne(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    f.SelectFirstPlace();
    for (auto _ : state)
        f.Nudge();
    f.Deselect();
}

void BM_DeleteOne(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    Drawable* place = f.SelectFirstPlace();
    for (auto _ : state) {
        state.PauseTiming();
        f.Deselect();
        f.model->Select(place, true, nullptr, false);
        state.ResumeTiming();
        f.Command(cmd::EditDelete);
        state.PauseTiming();
        f.doc->GetJournal().Replay(1, false);
        state.ResumeTiming();
    }
    f.Deselect();
}

// The undo and the redo of a change of one place of the diagram (a nudge, a
// delete), timed together: the replay of a record that names one drawable,
// which should not grow with the diagram around it.
void UndoRedoOne(benchmark::State& state, int command) {
    Fixture& f = Shared(int(state.range(0)));
    f.SelectFirstPlace();
    if (command == cmd::EditDelete)
        f.Command(cmd::EditDelete);
    else
        f.Nudge();
    for (auto _ : state) {
        f.doc->GetJournal().Replay(1, false);
        f.doc->GetJournal().Replay(1, true);
    }
    f.doc->GetJournal().Replay(1, false);
    f.Deselect();
}

void BM_UndoRedoNudgeOne(benchmark::State& state) {
    UndoRedoOne(state, 0);
}

void BM_UndoRedoDeleteOne(benchmark::State& state) {
    UndoRedoOne(state, cmd::EditDelete);
}

void BM_DeleteAll(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        f.Command(cmd::EditSelectAll);
        state.ResumeTiming();
        f.Command(cmd::EditDelete);
        state.PauseTiming();
        f.doc->GetJournal().Replay(1, false);
        f.Deselect();
        state.ResumeTiming();
    }
    state.counters["left"] = double(f.model->Drawables().size());
}

void BM_UndoDelete(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        f.Command(cmd::EditSelectAll);
        f.Command(cmd::EditDelete);
        state.ResumeTiming();
        f.doc->GetJournal().Replay(1, false);
        state.PauseTiming();
        f.Deselect();
        state.ResumeTiming();
    }
    state.counters["restored"] = double(f.model->Drawables().size());
}

void BM_RedoDelete(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    f.Command(cmd::EditSelectAll);
    f.Command(cmd::EditDelete);
    f.doc->GetJournal().Replay(1, false);
    for (auto _ : state) {
        f.doc->GetJournal().Replay(1, true);
        state.PauseTiming();
        f.doc->GetJournal().Replay(1, false);
        state.ResumeTiming();
    }
    f.Deselect();
}

void BM_ZoomIn(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    for (auto _ : state) {
        f.Command(cmd::ZoomIn);
        state.PauseTiming();
        f.Command(cmd::ZoomOut);
        state.ResumeTiming();
    }
}

// The reference: one pass over the drawables touching a flag of each.
void BM_ReferenceFlagPass(benchmark::State& state) {
    Fixture& f = Shared(int(state.range(0)));
    for (auto _ : state) {
        for (const auto& drawable : f.model->Drawables())
            drawable->flags ^= 0x40000000u;
        benchmark::ClobberMemory();
    }
}

#define EDIT_SIZES ->Arg(2000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReferenceFlagPass) EDIT_SIZES;
BENCHMARK(BM_SelectAll) EDIT_SIZES;
BENCHMARK(BM_NudgeAll) EDIT_SIZES;
BENCHMARK(BM_NudgeOne) EDIT_SIZES;
BENCHMARK(BM_DeleteOne) EDIT_SIZES->Iterations(5);
BENCHMARK(BM_UndoRedoNudgeOne) EDIT_SIZES;
BENCHMARK(BM_UndoRedoDeleteOne) EDIT_SIZES;
BENCHMARK(BM_DeleteAll) EDIT_SIZES->Iterations(3);
BENCHMARK(BM_UndoDelete) EDIT_SIZES->Iterations(3);
BENCHMARK(BM_RedoDelete) EDIT_SIZES->Iterations(3);
BENCHMARK(BM_ZoomIn) EDIT_SIZES;

} // namespace
} // namespace qm

int main(int argc, char** argv) {
    return qm::bench::RunDrawingBenchmarks<QApplication>(argc, argv);
}
