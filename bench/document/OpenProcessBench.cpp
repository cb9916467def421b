// Opening a project as a whole process: `quillmark <project> -batch -exit`
// (start, read the project, close it, end) for generated projects of 2,000,
// 5,000 and 20,000 classes in 100 diagrams and in one. Beside each, the
// reference: a process that only reads the file's bytes (`dd` to /dev/null),
// and a process of the program that starts and ends without a project. Ten
// runs of each: the wall time (best, median, slowest), the processor time of
// the slowest-by-wall run split into user and system, the largest user and
// system times of any run, and the minor page faults of a run (median and
// most). The load average is printed at the start and the end, since the
// system time of a run grows with what else the machine does. Goal: 20,000
// classes under 0.5 s in every run, the slowest included.
//
// usage: bench_open_process <quillmark> [runs]
#include "bench/document/ProjectGenerator.h"
#include "platform/Files.h"
#include "platform/Process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Runs {
    double bestMs = -1; // wall times, -1 when a run fails
    double medianMs = -1;
    double maxMs = -1;
    double maxUserMs = 0; // the largest user and system times of a run
    double maxSysMs = 0;
    double slowUserMs = 0; // user and system time of the slowest run by wall
    double slowSysMs = 0;
    long medianFaults = 0; // minor page faults of a run
    long maxFaults = 0;
};

struct ChildUsage {
    double userMs = 0;
    double sysMs = 0;
    long minorFaults = 0;
};

// What the children waited for so far have used, in all.
ChildUsage ChildrenSoFar() {
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return {ms(usage.ru_utime), ms(usage.ru_stime), usage.ru_minflt};
}

int runCount = 10;

template <typename T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// runCount runs of argv, one after the other.
Runs TenRuns(const std::vector<std::string>& argv) {
    Runs runs;
    std::vector<double> times;
    std::vector<long> faults;
    for (int run = 0; run < runCount; ++run) {
        const ChildUsage before = ChildrenSoFar();
        const Clock::time_point start = Clock::now();
        if (qm::SpawnProcess(argv, qm::SpawnMode::Wait) != 0)
            return runs;
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const ChildUsage after = ChildrenSoFar();
        const double user = after.userMs - before.userMs;
        const double sys = after.sysMs - before.sysMs;
        if (times.empty() || wall > *std::max_element(times.begin(), times.end())) {
            runs.slowUserMs = user;
            runs.slowSysMs = sys;
        }
        runs.maxUserMs = std::max(runs.maxUserMs, user);
        runs.maxSysMs = std::max(runs.maxSysMs, sys);
        times.push_back(wall);
        faults.push_back(after.minorFaults - before.minorFaults);
    }
    runs.bestMs = *std::min_element(times.begin(), times.end());
    runs.medianMs = Median(times);
    runs.maxMs = *std::max_element(times.begin(), times.end());
    runs.medianFaults = Median(faults);
    runs.maxFaults = *std::max_element(faults.begin(), faults.end());
    return runs;
}

void PrintLoad(const char* when) {
    double load[3] = {};
    if (getloadavg(load, 3) == 3)
        std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <quillmark> [runs]\n", argv[0]);
        return 2;
    }
    if (argc == 3)
        runCount = std::max(1, std::atoi(argv[2]));
    const std::string program = argv[1];
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-bench-open-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "config");
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    PrintLoad("at the start");
    const Runs empty = TenRuns({program, "-batch", "-exit", "-new=<Internal>",
                                "-save=" + (folder / "empty.pro").string()});
    std::printf("start-up and exit only: %.1f ms, %ld minor faults\n", empty.bestMs,
                empty.medianFaults);
    std::printf("%7s %5s %6s %7s | %7s %7s %7s | %6s %6s | %6s %6s | %7s %7s\n", "classes", "diag",
                "MB", "dd ms", "best", "median", "max", "slow u", "slow s", "max u", "max s",
                "faults", "max flt");
    for (int diagrams : {100, 1}) {
        for (int classes : {2000, 5000, 20000}) {
            qm::bench::ProjectShape shape;
            shape.classes = classes;
            shape.diagrams = diagrams;
            shape.placesPerDiagram = classes / diagrams;
            shape.linksPerDiagram = shape.placesPerDiagram * 3 / 2;
            const std::string project =
                (folder / ("p" + std::to_string(classes) + "-" + std::to_string(diagrams) + ".pro"))
                    .string();
            const std::string text = qm::bench::GenerateProject(shape);
            qm::WriteFileReplacing(project, text);
            const Runs read =
                TenRuns({"dd", "if=" + project, "of=/dev/null", "bs=1M", "status=none"});
            const Runs open = TenRuns({program, project, "-batch", "-exit"});
            std::printf(
                "%7d %5d %6.1f %7.1f | %7.1f %7.1f %7.1f | %6.0f %6.0f | %6.0f %6.0f | %7ld %7ld\n",
                classes, diagrams, double(text.size()) / 1e6, read.bestMs, open.bestMs,
                open.medianMs, open.maxMs, open.slowUserMs, open.slowSysMs, open.maxUserMs,
                open.maxSysMs, open.medianFaults, open.maxFaults);
            std::fflush(stdout);
        }
    }
    PrintLoad("at the end");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
