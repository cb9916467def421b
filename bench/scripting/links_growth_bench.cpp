// How a script that draws one diagram grows with it: n classes placed in a
// grid of one class model, each linked to the one before it and to one a
// tenth of the way back, with role and cardinality texts at both ends, for n
// of 1,000, 5,000 and 20,000 (or the sizes given). Beside it, the reference:
// the same project read back from its saved text. Prints the seconds of
// both per size and the growth exponent between sizes (log of the time
// ratio over log of the size ratio: 1 is linear), so that a step that asks
// the whole diagram for each link shows as an exponent near 2.
#include "bench/scripting/ScriptBench.h"
#include "drawables/FontFaceTable.h"

#include <QGuiApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

std::string Script(int classes, const std::string& linkTool) {
    std::string text = "(setq m (VxMakeModel p (name \"Classes\") (type class)))\n";
    for (int i = 0; i < classes; ++i) {
        const std::string n = std::to_string(i);
        const int x = (i % 100) * 160, y = (i / 100) * 110;
        text += "(setq c (VxMakeMaster p (name Class" + n + ") (tool class)))\n";
        text += "(setq at" + n + " (VxMakePlace m (master c) (rect " + std::to_string(x) + " " +
                std::to_string(y) + " " + std::to_string(x + 100) + " " + std::to_string(y + 60) +
                ")))\n";
        if (i > 0)
            text += "(VxMakeLink m (tool \"" + linkTool + "\") (source at" + std::to_string(i - 1) +
                    ") (target at" + n + ") (role owner items) (card 1 \"0..*\"))\n";
        if (i >= 10)
            text += "(VxMakeLink m (tool \"" + linkTool + "\") (source at" +
                    std::to_string(i - i / 10) + ") (target at" + n +
                    ") (role parent child) (card 1 1))\n";
    }
    return text + "t\n";
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs script on project as a run does (its end lays out what waits for
// it); the seconds, negative when the script failed.
double RunScript(CCASEDoc& project, const std::string& script) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = bench::RunScript(project, script);
    const double seconds = Seconds(start);
    return ok ? seconds : -1;
}

std::string Exponent(double seconds, double previous, int size, int previousSize) {
    if (previousSize <= 0 || previous <= 0 || seconds <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f",
                  std::log(seconds / previous) / std::log(double(size) / previousSize));
    return text;
}

} // namespace
} // namespace qm

int main(int argc, char** argv) {
    using namespace qm;
    // The end labels are measured in the font faces: a headless application.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    FontFaceTable faces;
    faces.Init();
    Install(&faces);
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / "qm-links-growth-bench";
    std::filesystem::create_directories(scratch);
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    bench::ScriptEnvironment env;
    const std::string linkTool = env.LinkTool();
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 5000, 20000};
    std::printf("%10s %12s %10s %12s %10s\n", "classes", "script s", "exponent", "read s",
                "exponent");
    double previousScript = 0, previousRead = 0;
    int previousSize = 0;
    for (const int size : sizes) {
        std::unique_ptr<CCASEDoc> project = env.NewProject();
        const double script = RunScript(*project, Script(size, linkTool));
        if (script < 0) {
            std::fprintf(stderr, "the script failed at %d classes\n", size);
            return 1;
        }
        const std::string text = project->StoreText();
        project.reset();
        const auto start = std::chrono::steady_clock::now();
        {
            auto read = std::make_unique<CCASEDoc>(env.context, true);
            read->LoadText(text);
        }
        const double reading = Seconds(start);
        std::printf("%10d %12.3f %10s %12.3f %10s\n", size, script,
                    Exponent(script, previousScript, size, previousSize).c_str(), reading,
                    Exponent(reading, previousRead, size, previousSize).c_str());
        std::fflush(stdout);
        previousScript = script;
        previousRead = reading;
        previousSize = size;
    }
    return 0;
}
