// The shipped C++ header generator (resources/Scripts/CodeGen/CppHeaders.vxs)
// over a generated project of 20,000 classes (five attributes and five
// methods each), run as the generation runner runs it. Goal: under 3 s for
// 20,000 classes, and 50,000 classes within the script memory of a user's run
// (the settings' default, 2 GB of cells; the run collects what it no longer
// reaches as it runs, and the collections are counted); run it for 5,000,
// 20,000, 50,000 and 100,000 classes to see how time and memory grow.
//
// Where the time goes, each measured on its own in the same run:
//   - the whole generation into an empty folder, then again over the headers
//     it wrote (every header merged with its new text);
//   - property lists: a script that only lists and reads what the generator
//     reads (every link with its tool and ends, every master and its
//     members, by VxList and VxProps);
//   - file writing: a script that writes as many files of the same size with
//     fixed text;
//   - the rest, the generator's own evaluation (building the lines, strconc,
//     princ), is the whole less those two.
//
// The same program built as bench_java_classes measures the shipped Java
// generator (CodeGen/JavaClasses.vxs) the same way, and built as
// bench_html_pages the HTML documentation generator (DocGen/HtmlPages.vxs),
// which writes a page for each class and model and the pages that list them.
//
// Built as bench_html_images it writes the HTML documentation with the
// diagram images a user's run writes: every model drawn and written as PNG
// by the diagram export under the default image limits of the settings
// (QM_BENCH_IMAGE_LIMIT=pixels sets others), as the application's image
// writer does (bench_html_pages installs none,
// so it writes the pages alone).
//
// Each size runs in a child process of its own, so that the peak memory
// shown is that size's alone.
//
// The generated project's masters are of the template's Category tool,
// which the C++ generator writes as namespaces, each class's header holding
// a namespace's variables and functions; QM_BENCH_CLASS_TOOL=1 makes them of
// the Class tool, written as classes, as a user's class diagram is.
//
// usage: bench_cpp_headers [classes...]   (default 5000 20000 50000;
//        the same for bench_java_classes, bench_html_pages; 2000 5000
//        10000 for bench_html_images)
#include "bench/document/ProjectGenerator.h"
#include "document/CCASEDoc.h"
#include "document/Profile.h"
#include "document/TemplateCache.h"
#include "kernel/Cell.h"
#include "kernel/Kernel.h"
#include "model/Guid.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "scripting/References.h"
#include "scripting/ScriptRunners.h"
#include "scripting/VxBuiltins.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef QM_GENERATOR
#define QM_GENERATOR "CodeGen/CppHeaders.vxs"
#endif
#ifndef QM_DOCUMENTS
#define QM_DOCUMENTS 0
#endif
#ifndef QM_IMAGES
#define QM_IMAGES 0
#endif

#if QM_IMAGES
#include <QGuiApplication>
#endif

#if QM_IMAGES
// The application's image writer under settings and the fonts it draws with,
// installed until the holder goes (bench/shell/UsersImageWriter.cpp: the
// writer is the shell's, which a benchmark of the scripts does not include).
std::shared_ptr<void> InstallUsersImageWriter(const qm::Profile& settings);
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Lists and reads what the generator reads, and nothing else.
const char* const kPropsOnly =
    "(def P (lam (pl k) (cadr (assoc k pl))))\n"
    "(def KestMain (lam (scope name target extra a b)\n"
    "  (mapa '(lam (model)\n"
    "     (mapa '(lam (link) (let ((lp (VxProps link)))\n"
    "                          (VxProps (P lp 'model))\n"
    "                          (VxProps (P (VxProps (P lp 'source)) 'master))\n"
    "                          (VxProps (P (VxProps (P lp 'target)) 'master))))\n"
    "           (VxList 'link model)))\n"
    "    (VxList 'model 'all))\n"
    "  (setq n 0)\n"
    "  (mapa '(lam (m)\n"
    "     (let ((mp (VxProps m)))\n"
    "       (mapa '(lam (k) (mapa 'VxProps (VxList k m))) '(type exception attribute method "
    "macro))\n"
    "       (setq n (+ n 1))))\n"
    "    (VxList 'master))\n"
    "  n))\n";

// Writes one file per class of about the size of a generated header.
std::string WriteOnly(int classes, size_t bytes) {
    std::string line(63, 'x');
    const size_t lines = bytes / 64 + 1;
    return "(def KestMain (lam (scope name target extra a b)\n"
           "  (setq i 0)\n"
           "  (do " +
           std::to_string(classes) +
           "\n"
           "    (setq ch (open (strconc target \"/File\" i \".h\") \"w\"))\n"
           "    (do " +
           std::to_string(lines) + " (princ \"" + line +
           "^n\" ch))\n"
           "    (close ch)\n"
           "    (setq i (+ i 1)))\n"
           "  i))\n";
}

qm::RecordingLogSink runLog;

struct Times {
    double wall = 0;        // ms
    double user = 0;        // ms of processor time in the program
    double sys = 0;         // ms of processor time in the system (files)
    size_t heap = 0;        // the most bytes of script memory (the cell heap) the run took
    size_t collections = 0; // the times the run's unreached cells were collected
};

double CpuMs(const timeval& t) {
    return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
}

// The wall and processor time from its making to Elapsed.
class Stopwatch {
  public:
    Stopwatch() { getrusage(RUSAGE_SELF, &before_); }
    Times Elapsed() const {
        Times ms;
        ms.wall = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        ms.user = CpuMs(after.ru_utime) - CpuMs(before_.ru_utime);
        ms.sys = CpuMs(after.ru_stime) - CpuMs(before_.ru_stime);
        return ms;
    }

  private:
    rusage before_{};
    Clock::time_point start_ = Clock::now();
};

// Runs a script as the generation runner does; a script error or a kernel
// failure is shown, since the figures of a failed run mean nothing.
Times Run(const std::string& script, const std::string& folder, qm::CCASEDoc& project) {
    runLog.Clear();
    qm::ScriptOptionList options;
    qm::ReadScriptOptions(script, options);
    const size_t heapBefore = kest::heapbytes();
    const size_t collectionsBefore = kest::collections();
    kest::resetheappeak();
    const Stopwatch watch;
    qm::WriteGeneratedOutput(QM_DOCUMENTS ? qm::TaskDocGen : qm::TaskCodeGen, script, folder, "",
                             options, project, nullptr, true);
    Times ms = watch.Elapsed();
    ms.heap = kest::heappeak() - heapBefore;
    ms.collections = kest::collections() - collectionsBefore;
    qm::References().Reset();
    const std::string text = runLog.Text();
    const size_t error = text.find("ERROR");
    if (error != std::string::npos)
        std::printf("  %s: %s\n", script.c_str(), text.substr(error, 300).c_str());
    return ms;
}

// The anchor: the same files with the same bytes, written by a plain program
// (one open, one write and one close each) into an empty folder. The files
// are read into memory first, outside the time.
Times PlainWrite(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from))
        if (entry.is_regular_file()) {
            std::optional<std::string> text =
                qm::ReadWholeFile(entry.path().string(), uint64_t(1) << 30);
            files.emplace_back(to / std::filesystem::relative(entry.path(), from),
                               text.value_or(std::string()));
        }
    const Stopwatch watch;
    for (const auto& [path, text] : files) {
        std::filesystem::create_directories(path.parent_path());
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr)
            continue;
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    return watch.Elapsed();
}

size_t FolderBytes(const std::string& folder, size_t& files) {
    size_t bytes = 0;
    files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            bytes += entry.file_size();
            ++files;
        }
    return bytes;
}

} // namespace

int RunSize(int classes, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "headers");
    std::filesystem::create_directories(folder / "props");
    std::filesystem::create_directories(folder / "written");

    qm::SetLogSink(&runLog);
    qm::HeadlessPrompts prompts;
    qm::SetPromptService(&prompts);
    qm::InstallVxBuiltins();
    kest::initkernel();
    qm::SetGuidStoreMode(qm::GuidNoStore);
    qm::Profile settings;
#if QM_IMAGES
    settings.SetDefaults();
    // QM_BENCH_IMAGE_LIMIT sets both image limits in pixels (0: none, the
    // full-size pictures of a user who lifted them).
    if (const char* limit = std::getenv("QM_BENCH_IMAGE_LIMIT"); limit != nullptr && *limit != '\0')
        settings.MaxImageWidth = settings.MaxImageHeight = std::atoi(limit);
    static int argc = 1;
    static char name[] = "bench_html_images";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const std::shared_ptr<void> images = InstallUsersImageWriter(settings);
#endif
    // The script memory a user's run has: the settings' default (the runner
    // sets the heap's limit from it), not the kernel's own default.
    {
        qm::Profile defaults;
        defaults.SetDefaults();
        settings.ScriptMemory = defaults.ScriptMemory;
    }
    settings.Language = "C++";
    qm::TemplateCache templates;
    qm::DocumentContext context;
    context.profile = &settings;
    context.templates = &templates;

    qm::bench::ProjectShape shape;
    shape.classes = classes;
    shape.placesPerDiagram = classes / shape.diagrams;
    shape.linksPerDiagram = shape.placesPerDiagram * 3 / 2;
    if (const char* classTool = std::getenv("QM_BENCH_CLASS_TOOL");
        classTool != nullptr && *classTool != '\0' && *classTool != '0')
        shape.masterTool = 10;
    auto project = std::make_unique<qm::CCASEDoc>(context, true);
    project->LoadText(qm::bench::GenerateProject(shape));
    project->SetPathName((folder / "big.pro").string());
    project->Profile().flags = (project->Profile().flags & ~7u) | 4u; // all models

    const std::string generator = QM_SCRIPTS "/" QM_GENERATOR;
    std::printf("the shipped generator %s over %d classes (%d attributes, %d methods each)\n",
                QM_GENERATOR, classes, shape.attributesPerClass, shape.methodsPerClass);
    const Times first = Run(generator, (folder / "headers").string(), *project);
    // QM_BENCH_KEEP names a folder that keeps what the generator wrote, first
    // into the empty folder and then over it, to compare the output of two
    // builds.
    const char* keep = std::getenv("QM_BENCH_KEEP");
    if (keep != nullptr && *keep != '\0') {
        const std::filesystem::path kept =
            std::filesystem::path(keep) / (std::to_string(classes) + "-first");
        std::error_code ec;
        std::filesystem::remove_all(kept, ec);
        std::filesystem::create_directories(kept, ec);
        std::filesystem::copy(folder / "headers", kept, std::filesystem::copy_options::recursive,
                              ec);
    }
    size_t files = 0;
    const size_t bytes = FolderBytes((folder / "headers").string(), files);
    // Paired: the plain writer of the same bytes right after the generation.
    const Times plain = PlainWrite(folder / "headers", folder / "plain");
    const Times again = Run(generator, (folder / "headers").string(), *project);

    const std::string props = (folder / "props.vxs").string();
    qm::WriteFileReplacing(props, kPropsOnly);
    const Times propsMs = Run(props, (folder / "props").string(), *project);
    const std::string writer = (folder / "write.vxs").string();
    qm::WriteFileReplacing(writer, WriteOnly(classes, files == 0 ? 0 : bytes / files));
    const Times writeMs = Run(writer, (folder / "written").string(), *project);

    auto line = [](const char* what, const Times& t) {
        std::printf("  %-44s %9.1f ms wall, %9.1f ms program, %9.1f ms system\n", what, t.wall,
                    t.user, t.sys);
    };
    std::printf("  goal: under 3000 ms for 20,000 classes\n");
    line("generate into an empty folder", first);
    line("plain writer of the same bytes", plain);
    std::printf("  %-44s %9.2fx wall, %.2fx processor (program and system)\n",
                "generation against the plain writer", first.wall / plain.wall,
                (first.user + first.sys) / (plain.user + plain.sys));
    line("generate again, every header merged", again);
    std::printf("  %-44s %9zu files, %zu bytes\n", "files written", files, bytes);
    auto memory = [classes](const char* what, const Times& t) {
        std::printf("  %-44s %9.1f MB, %.1f KB a class (limit %zu MB, a user's run's default), "
                    "%zu collections\n",
                    what, static_cast<double>(t.heap) / 1048576.0,
                    static_cast<double>(t.heap) / 1024.0 / classes, kest::heaplimit() >> 20,
                    t.collections);
    };
    memory("script memory, into an empty folder", first);
    memory("script memory, generate again", again);
    line("property lists alone (VxList, VxProps)", propsMs);
    line("file writing alone (open, princ, close)", writeMs);
    Times rest{first.wall - propsMs.wall - writeMs.wall, first.user - propsMs.user - writeMs.user,
               first.sys - propsMs.sys - writeMs.sys};
    line("the rest: the generator's own evaluation", rest);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  %-44s %9.1f MB (goal: under 1024 MB for 20,000 classes)\n",
                "peak memory of the process", static_cast<double>(usage.ru_maxrss) / 1024.0);
    // One line for the parent's table of growth.
    if (const char* summary = std::getenv("QM_BENCH_SUMMARY"); summary != nullptr) {
        if (std::FILE* out = std::fopen(summary, "a")) {
            std::fprintf(out, "%d %.3f %.3f %.3f %.3f %zu %.1f\n", classes, first.wall,
                         first.user + first.sys, plain.wall, plain.user + plain.sys, bytes,
                         static_cast<double>(usage.ru_maxrss) / 1024.0);
            std::fclose(out);
        }
    }
    std::error_code ec;
    if (keep != nullptr && *keep != '\0') {
        const std::filesystem::path kept = std::filesystem::path(keep) / std::to_string(classes);
        std::filesystem::remove_all(kept, ec);
        std::filesystem::create_directories(kept.parent_path(), ec);
        std::filesystem::rename(folder / "headers", kept, ec);
    }
    // A header or source file for each class; a page for each class and more.
    return (QM_DOCUMENTS ? files > static_cast<size_t>(classes)
                         : files == static_cast<size_t>(classes))
               ? 0
               : 1;
}

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes =
            QM_IMAGES ? std::vector<int>{2000, 5000, 10000} : std::vector<int>{5000, 20000, 50000};
    // Every size writes into a folder of its own, and all are removed only
    // at the end: a file system without a journal (ext4 here) looks past
    // every inode freed in the last minutes when it makes a file, so
    // removing one size's tens of thousands of files just before the next
    // size writes its own would charge the next size for the removal.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("qm-bench-gen-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    const std::string summary = (scratch / "summary.txt").string();
    setenv("QM_BENCH_SUMMARY", summary.c_str(), 1);
    int failed = 0;
    for (size_t run = 0; run < sizes.size(); ++run) {
        const int classes = sizes[run];
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0)
            return 1;
        if (child == 0) {
            const int code =
                RunSize(classes, scratch / (std::to_string(run) + "-" + std::to_string(classes)));
            std::fflush(stdout);
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("  %d classes: the run failed\n", classes);
            failed = 1;
        }
    }
    // The table: each size against the plain writer, and the growth exponent
    // between sizes (log of the time ratio over log of the size ratio: 1 is
    // linear) of the generation's wall and processor time.
    std::printf("\n%8s %11s %11s %11s %11s %8s %8s %8s %8s %9s\n", "classes", "gen ms",
                "gen cpu ms", "plain ms", "plain cpu", "ratio", "cpu ratio", "growth", "cpu grow",
                "peak MB");
    if (std::FILE* in = std::fopen(summary.c_str(), "r")) {
        int classes = 0;
        double wall = 0, cpu = 0, plainWall = 0, plainCpu = 0, peak = 0;
        size_t bytes = 0;
        int lastClasses = 0;
        double lastWall = 0, lastCpu = 0;
        while (std::fscanf(in, "%d %lf %lf %lf %lf %zu %lf", &classes, &wall, &cpu, &plainWall,
                           &plainCpu, &bytes, &peak) == 7) {
            char growth[16] = "-", cpuGrowth[16] = "-";
            if (lastClasses > 0 && classes != lastClasses) {
                const double sizeRatio = std::log(double(classes) / lastClasses);
                std::snprintf(growth, sizeof growth, "%.2f", std::log(wall / lastWall) / sizeRatio);
                std::snprintf(cpuGrowth, sizeof cpuGrowth, "%.2f",
                              std::log(cpu / lastCpu) / sizeRatio);
            }
            std::printf("%8d %11.1f %11.1f %11.1f %11.1f %7.2fx %8.2fx %8s %8s %9.1f\n", classes,
                        wall, cpu, plainWall, plainCpu, wall / plainWall, cpu / plainCpu, growth,
                        cpuGrowth, peak);
            lastClasses = classes;
            lastWall = wall;
            lastCpu = cpu;
        }
        std::fclose(in);
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return failed;
}
