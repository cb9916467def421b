// The program at rest: started as a whole process (offscreen) on a generated
// project of one class diagram, it is left alone for a while once it has
// settled, and the processor time it used and the times its user-interface
// thread woke up in that while are reported, per size. Goal: nothing (no
// thread polls while there is nothing to do). Beside it, the reference: a
// process that sleeps for the same while.
//
// usage: bench_idle <quillmark> [seconds] [classes...]
//        (default 20 seconds, 200 and 20,000 classes)
#include "bench/ChildProcess.h"
#include "bench/document/ProjectGenerator.h"
#include "platform/Files.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

using bench::CpuMs;
using bench::Spawn;
using bench::Stop;

// How many times the main thread has given up the processor of its own
// accord: each wait that ended (a timer, an event) counts one.
long Wakeups(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atol(line.c_str() + std::strlen("voluntary_ctxt_switches:"));
    return 0;
}

void Measure(const char* name, pid_t pid, int seconds) {
    const double cpu = CpuMs(pid);
    const long woke = Wakeups(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::printf("%-28s %9.0f %12ld\n", name, CpuMs(pid) - cpu, Wakeups(pid) - woke);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <quillmark> [seconds] [classes...]\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const int seconds = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 20;
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {200, 20000};

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-bench-idle-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "run");
    std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::printf("idle for %d s: %-14s %9s %12s\n", seconds, "", "cpu ms", "wakeups");
    const pid_t sleeper = Spawn({"sleep", std::to_string(seconds + 5)});
    Measure("reference (sleep)", sleeper, seconds);
    Stop(sleeper);
    for (const int classes : sizes) {
        const std::string project = (folder / ("p" + std::to_string(classes) + ".pro")).string();
        qm::WriteFileReplacing(project,
                               qm::bench::GenerateProject(qm::bench::OneDiagramShape(classes)));
        const pid_t app = Spawn({program, project});
        // Settled: the processor time has stayed the same for two seconds
        // (or a minute has gone by).
        double last = -1;
        for (int i = 0; i < 30; ++i) {
            std::this_thread::sleep_for(2s);
            const double now = CpuMs(app);
            if (now == last)
                break;
            last = now;
        }
        Measure((std::to_string(classes) + " classes").c_str(), app, seconds);
        Stop(app);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
