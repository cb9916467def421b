// The diagram view's whole-selection commands on one large class diagram,
// each once, for counting instructions: run under
//   valgrind --tool=callgrind --collect-atstart=no bench_editor_counts 20000
// and each command's counts land in a dump of its own, named after it
// (callgrind.out.<pid>.<n>, "Trigger: Client Request: <name>"). The project
// is the one bench_editor_ops builds: the argument counts classes, with 1.5
// links per class (20,000 classes are 50,000 drawables). Outside valgrind
// it prints each command's wall and processor time once. QM_BENCH_REPEAT=n adds n more
// redo and undo pairs after the six, so that a sampling profiler (perf
// record -D, past the project's load) sees mostly those two. Last come the
// same steps on one place (nudge1 with its undo1n and redo1n, delete1 with
// its undo1 and redo1), whose counts should not grow with the diagram.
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

#include <valgrind/callgrind.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

namespace qm {
namespace {

// The processor time of the process so far: on a loaded machine the wall
// time of an action counts the other programs' turns too.
double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

int Run(int classes) {
    Profile settings;
    TemplateCache templates;
    DocumentContext context;
    context.profile = &settings;
    context.templates = &templates;
    FixedUserSettings userSettings{0, 4};
    const UserSettings* replaced = Install(&userSettings);
    auto doc = std::make_unique<CCASEDoc>(context, true);
    bench::ProjectShape shape = bench::OneDiagramShape(classes);
    shape.attributesPerClass = 2;
    shape.methodsPerClass = 2;
    doc->LoadText(bench::GenerateProject(shape));
    Model* model = doc->GetModelAt(0);
    doc->SetCurrentModel(model);
    NullEditorHost host;
    auto view = std::make_unique<TContent>(*doc, host);
    view->resize(1600, 1000);

    auto measure = [](const char* name, const std::function<void()>& action) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        const double cpuStart = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        action();
        const auto end = std::chrono::steady_clock::now();
        const double cpu = CpuMs() - cpuStart;
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
        std::printf("%-10s %8.2f ms %8.2f ms processor\n", name,
                    std::chrono::duration<double, std::milli>(end - start).count(), cpu);
    };
    auto command = [&](int id) { return [&view, id] { view->OnCommand(id); }; };
    auto& journal = doc->GetJournal();
    measure("selectall", command(cmd::EditSelectAll));
    measure("nudge", [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &release);
    });
    measure("delete", command(cmd::EditDelete));
    measure("undo", [&] { journal.Replay(1, false); });
    measure("redo", [&] { journal.Replay(1, true); });
    measure("undo2", [&] { journal.Replay(1, false); });
    const char* repeatText = std::getenv("QM_BENCH_REPEAT");
    const int repeat = repeatText != nullptr ? std::atoi(repeatText) : 0;
    for (int i = 0; i < repeat; ++i) {
        measure("redo", [&] { journal.Replay(1, true); });
        measure("undo", [&] { journal.Replay(1, false); });
    }
    // One place: a step whose work should not grow with the diagram around it.
    model->DeselectAll(nullptr, false);
    Drawable* place = nullptr;
    for (const auto& drawable : model->Drawables())
        if (drawable->IsPlace()) {
            place = drawable.get();
            break;
        }
    if (place != nullptr) {
        model->Select(place, true, nullptr, false);
        measure("nudge1", [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &release);
        });
        measure("undo1n", [&] { journal.Replay(1, false); });
        measure("redo1n", [&] { journal.Replay(1, true); });
        model->DeselectAll(nullptr, false);
        model->Select(place, true, nullptr, false);
        measure("delete1", command(cmd::EditDelete));
        measure("undo1", [&] { journal.Replay(1, false); });
        measure("redo1", [&] { journal.Replay(1, true); });
    }
    std::printf("drawables %zu\n", model->Drawables().size());
    view.reset();
    DeleteFile(journal.FileName());
    doc.reset();
    Install(replaced);
    return 0;
}

} // namespace
} // namespace qm

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir scratch;
    setenv("XDG_CONFIG_HOME", scratch.path().toUtf8().constData(), 1);
    setenv("XDG_RUNTIME_DIR", scratch.path().toUtf8().constData(), 1);
    QApplication app(argc, argv);
    static qm::NullLogSink quiet;
    qm::SetLogSink(&quiet);
    kest::initkernel();
    qm::SetGuidStoreMode(qm::GuidNoStore);
    qm::FontFaceTable table;
    table.Init();
    qm::Install(&table);
    return qm::Run(argc > 1 ? std::atoi(argv[1]) : 20000);
}
