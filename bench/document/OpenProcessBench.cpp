// Opening a project as a whole process: `quillmark <project> -batch -exit`
// (start, read the project, close it, end) for generated projects of 2,000,
// 5,000 and 20,000 classes in 100 diagrams and in one. Beside each, the
// reference: a process that only reads the file's bytes (`dd` to /dev/null),
// and a process of the program that starts and ends without a project. Ten
// runs of each: the wall time (best, median, slowest), the processor time of
// the slowest-by-wall run split into user and system, the largest user and
// system times of any run, the minor page faults of a run (median and most)
// and the largest resident size of a run. The runs of 20,000 classes are
// listed one by one besides (wall, user, system, resident size, faults and
// the load average as the run ended), so that a slow run shows whether the
// program or the machine took the time. The load average is printed at the
// start and the end, since the system time of a run grows with what else the
// machine does. Goal: 20,000 classes under 0.5 s in every run, the slowest
// included.
//
// A run right after another takes the memory the one before gave back, which
// the system has ready; memory given back a few seconds ago may have been
// handed to the host machine by then (a virtual machine reporting free
// pages), and then every page costs a fault of the host as well, which is
// most of a slow run's system time. --pause makes each run wait that long
// first, so that every run meets memory as a first open after a while does.
//
// usage: bench_open_process <quillmark> [runs] [--goal] [--pause=SECONDS]
//   --goal: only the 20,000 classes in 100 diagrams (and the start-up alone)
#include "bench/document/ProjectGenerator.h"
#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One run of a process: its wall time, what it used of the processor, its
// minor page faults and its largest resident size; wall is -1 when it failed.
struct Run {
    double wallMs = -1;
    double userMs = 0;
    double sysMs = 0;
    long minorFaults = 0;
    double rssMb = 0;
    double load = 0; // the one-minute load average as the run ended
};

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
    double maxRssMb = 0;
    std::vector<Run> each;
};

double LoadNow() {
    double load[1] = {};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Runs argv (looked up on PATH) to its end. The child's own usage comes from
// wait4, so that each run's resident size is its own, not the largest of
// every child so far.
Run RunOnce(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    Run run;
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    run.userMs = ms(usage.ru_utime);
    run.sysMs = ms(usage.ru_stime);
    run.minorFaults = usage.ru_minflt;
    run.rssMb = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    run.load = LoadNow();
    return run;
}

int runCount = 10;
int pauseSeconds = 0; // before each run of the program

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
    for (int i = 0; i < runCount; ++i) {
        if (pauseSeconds > 0 && argv[0] != "dd")
            std::this_thread::sleep_for(std::chrono::seconds(pauseSeconds));
        const Run run = RunOnce(argv);
        if (run.wallMs < 0)
            return runs;
        if (times.empty() || run.wallMs > *std::max_element(times.begin(), times.end())) {
            runs.slowUserMs = run.userMs;
            runs.slowSysMs = run.sysMs;
        }
        runs.maxUserMs = std::max(runs.maxUserMs, run.userMs);
        runs.maxSysMs = std::max(runs.maxSysMs, run.sysMs);
        runs.maxRssMb = std::max(runs.maxRssMb, run.rssMb);
        times.push_back(run.wallMs);
        faults.push_back(run.minorFaults);
        runs.each.push_back(run);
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
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto goalAt = std::find(args.begin(), args.end(), "--goal");
    const bool goalOnly = goalAt != args.end();
    if (goalOnly)
        args.erase(goalAt);
    const auto pauseAt = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
        return arg.starts_with("--pause=");
    });
    if (pauseAt != args.end()) {
        pauseSeconds = std::max(0, std::atoi(pauseAt->c_str() + 8));
        args.erase(pauseAt);
    }
    if (args.empty() || args.size() > 2) {
        std::fprintf(stderr, "usage: %s <quillmark> [runs] [--goal] [--pause=SECONDS]\n", argv[0]);
        return 2;
    }
    if (args.size() == 2)
        runCount = std::max(1, std::atoi(args[1].c_str()));
    const std::string program = args[0];
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-bench-open-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "config");
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    PrintLoad("at the start");
    if (pauseSeconds > 0)
        std::printf("each run of the program waits %d s first\n", pauseSeconds);
    const Runs empty = TenRuns({program, "-batch", "-exit", "-new=<Internal>",
                                "-save=" + (folder / "empty.pro").string()});
    std::printf("start-up and exit only: %.1f ms, %ld minor faults, %.1f MB resident\n",
                empty.bestMs, empty.medianFaults, empty.maxRssMb);
    std::printf("%7s %5s %6s %7s | %7s %7s %7s | %6s %6s | %6s %6s | %7s %7s | %6s\n", "classes",
                "diag", "MB", "dd ms", "best", "median", "max", "slow u", "slow s", "max u",
                "max s", "faults", "max flt", "RSS MB");
    std::vector<std::string> eachRun;
    for (int diagrams : {100, 1}) {
        for (int classes : {2000, 5000, 20000}) {
            if (goalOnly && (classes != 20000 || diagrams != 100))
                continue;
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
            std::printf("%7d %5d %6.1f %7.1f | %7.1f %7.1f %7.1f | %6.0f %6.0f | %6.0f %6.0f | "
                        "%7ld %7ld | %6.1f\n",
                        classes, diagrams, double(text.size()) / 1e6, read.bestMs, open.bestMs,
                        open.medianMs, open.maxMs, open.slowUserMs, open.slowSysMs, open.maxUserMs,
                        open.maxSysMs, open.medianFaults, open.maxFaults, open.maxRssMb);
            std::fflush(stdout);
            if (classes != 20000)
                continue;
            for (size_t i = 0; i < open.each.size(); ++i) {
                const Run& run = open.each[i];
                char line[160];
                std::snprintf(line, sizeof line,
                              "%7d %5d  run %2zu: %7.1f ms wall %6.0f user %6.0f sys %6.1f MB "
                              "%6ld faults  load %.2f",
                              classes, diagrams, i + 1, run.wallMs, run.userMs, run.sysMs,
                              run.rssMb, run.minorFaults, run.load);
                eachRun.push_back(line);
            }
        }
    }
    std::printf("each run of 20,000 classes:\n");
    for (const std::string& line : eachRun)
        std::printf("%s\n", line.c_str());
    PrintLoad("at the end");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
