// How reverse engineering grows with the number of classes: generated C++
// headers of 1,000 to 20,000 classes (each in a namespace, with a base, an
// attribute typed with another class and two methods, 50 classes a file, and
// for each class a function and an alias of one namespace that all the files
// add to, a constant of one class that holds them all, a class nested in
// another that holds them all and a class "Impl" in a namespace of its own) are
// read by the whole driver into a real project document, as a batch run
// does: parsing, the masters, their places and links, and the layout.
// Then Java sources: a file per class, each in a package of its own
// declaring a class "Impl" and a class derived from it, read side by side as
// a batch run reads them ("cpp" or "java" first measures one language only;
// the sizes follow, by default 1,000, 5,000 and 20,000 classes). "nested"
// first measures Java sources whose bases are named through the type that
// declares them (Impl.Inner, and lib7.Impl.Inner from another package),
// where every package declares a type of the same name.
// Beside it, Universal Ctags over the same files (when it is installed).
// Prints the seconds per size, the growth exponent between sizes (log of
// the time ratio over log of the size ratio: 1 is linear) and the ratio to
// the tag scan; then the same in processor seconds (the program's, all its
// threads, and the tag scan's), which a loaded machine shakes less: the
// growth exponent and the ratio of those. QM_BENCH_KEEP names a folder that
// keeps each run's saved project (C++-1000.pro, Java-5000.pro, ...), saved
// after the timing, so that two builds' projects can be compared byte for
// byte.
#include "document/CCASEDoc.h"
#include "document/DocumentContext.h"
#include "document/Profile.h"
#include "document/TemplateCache.h"
#include "drawables/FontFaceTable.h"
#include "drawables/Model.h"
#include "kernel/Kernel.h"
#include "model/Guid.h"
#include "platform/Log.h"
#include "reverse/DocumentReverseProject.h"
#include "reverse/ReverseDriver.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

using namespace qm;

constexpr int kClassesPerFile = 50;

// Writes the headers of count classes into folder; returns their paths.
std::vector<std::string> WriteHeaders(const std::filesystem::path& folder, int count) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int first = 0; first < count; first += kClassesPerFile) {
        const std::filesystem::path path = folder / ("h" + std::to_string(first) + ".h");
        std::ofstream out(path);
        out << "namespace lib" << (first / 1000) << " {\n";
        for (int i = first; i < first + kClassesPerFile && i < count; ++i) {
            const int base = i > 0 ? (i * 7) % i : -1;
            out << "class C" << i;
            if (base >= 0) {
                out << " : public Base" << (i % 97);
            }
            out << " {\npublic:\n    C" << i << "();\n    int Size() const;\n"
                << "private:\n    int count_;\n    Other" << (i % 13) << "* peer_;\n};\n";
        }
        out << "}\n";
        out << "namespace api {\n";
        for (int i = first; i < first + kClassesPerFile && i < count; ++i) {
            out << "int Use" << i << "(lib" << (first / 1000) << "::C" << i << "* c);\n";
            out << "typedef lib" << (first / 1000) << "::C" << i << " Handle" << i << ";\n";
        }
        out << "}\n";
        // A class of one name in a namespace of its own per class.
        for (int i = first; i < first + kClassesPerFile && i < count; ++i) {
            out << "namespace detail" << i << " {\nclass Impl {\npublic:\n    int value;\n};\n}\n";
        }
        paths.push_back(path.string());
    }
    // A table of generated constants: one class with a member per class;
    // and a registry with a nested class per class.
    const std::filesystem::path table = folder / "constants.h";
    std::ofstream out(table);
    out << "namespace api {\nstruct Constants {\n";
    for (int i = 0; i < count; ++i) {
        out << "    static const int K" << i << " = " << i << ";\n";
    }
    out << "};\nclass Registry {\npublic:\n";
    for (int i = 0; i < count; ++i) {
        out << "    class Entry" << i << " {\n    public:\n        int value;\n    };\n";
    }
    out << "};\n}\n";
    paths.push_back(table.string());
    return paths;
}

// Writes count Java files C<i>.java into folder, the text of each made by
// text(i); returns their paths.
template <typename Text>
std::vector<std::string> WriteJavaFiles(const std::filesystem::path& folder, int count, Text text) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path path = folder / ("C" + std::to_string(i) + ".java");
        std::ofstream(path) << text(i);
        paths.push_back(path.string());
    }
    return paths;
}

// The Java sources of count classes, each in a package of its own that
// also declares "Impl", its base.
std::vector<std::string> WriteJavaSources(const std::filesystem::path& folder, int count) {
    return WriteJavaFiles(folder, count, [](int i) {
        const std::string n = std::to_string(i);
        return "package lib" + n + ";\n\nclass Impl {\n    int value;\n}\n\npublic class C" + n +
               " extends Impl {\n    public int size() { return value; }\n}\n";
    });
}

// Java sources of count classes whose bases are nested types named through
// their outer type: a file per package, each declaring "Impl" with a nested
// "Inner", a class deriving from "Impl.Inner" and one deriving from the
// previous package's, written with that package ("lib6.Impl.Inner").
std::vector<std::string> WriteNestedJavaSources(const std::filesystem::path& folder, int count) {
    return WriteJavaFiles(folder, count, [](int i) {
        const std::string n = std::to_string(i);
        return "package lib" + n +
               ";\n\nclass Impl {\n    static class Inner {\n        int value;\n" +
               "    }\n}\n\npublic class C" + n + " extends Impl.Inner {\n" +
               "    public int size() { return value; }\n}\n\nclass D" + n + " extends lib" +
               std::to_string(i > 0 ? i - 1 : 0) + ".Impl.Inner {\n}\n";
    });
}

// The processor seconds of this process so far, all its threads, or of its
// children that ended.
double CpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run of the driver over the files into a new project; seconds. With a
// path, the project is saved there after the timing.
double ReverseSeconds(const std::vector<std::string>& files, const char* language, size_t& masters,
                      double& cpu, const std::string& keep) {
    Profile settings;
    TemplateCache templates;
    DocumentContext context;
    context.profile = &settings;
    context.templates = &templates;
    context.newProjectArmed = true;
    context.commandLineTemplate = "<Internal>";
    auto document = std::make_unique<CCASEDoc>(context, true);
    document->OnNewDocument();
    Model* main = document->NewModel(MkClass, nullptr);
    main->name = "Main";
    document->SetCurrentModel(main);
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        DocumentReverseProject project(*document);
        ReverseEngineerFiles(project, language, "", &files, nullptr, nullptr);
    }
    const double seconds = Seconds(start);
    cpu = CpuSeconds() - cpuStart;
    masters = document->Masters().Masters().size();
    if (!keep.empty() && !document->OnSaveDocument(keep)) {
        std::fprintf(stderr, "could not save %s\n", keep.c_str());
    }
    return seconds;
}

// The tag scan's seconds; cpu takes its processor seconds.
double CtagsSeconds(const std::vector<std::string>& files, const char* language,
                    const std::filesystem::path& folder, double& cpu) {
    if (std::system("ctags --version >/dev/null 2>&1") != 0) {
        return -1;
    }
    const std::filesystem::path list = folder / "files.txt";
    {
        std::ofstream out(list);
        for (const std::string& file : files) {
            out << file << '\n';
        }
    }
    const std::string command = std::string("ctags --language-force=") + language + " -f " +
                                (folder / "tags").string() + " -L " + list.string() +
                                " >/dev/null 2>&1";
    const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
        return -1;
    }
    cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuStart;
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    FontFaceTable faces;
    faces.Init();
    Install(&faces);
    SetGuidStoreMode(GuidNoStore);
    // A fresh scratch folder per run, so that two runs at once do not write
    // over each other's sources.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qm-reverse-growth-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path scratch = pattern;
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    kest::initkernel();
    NullLogSink log;
    ScopedLogSink scope(&log);

    // "java", "cpp" or "nested" first reads those sources only; else C++
    // and Java, one after the other.
    enum class Sources { Cpp, Java, NestedJava };
    int first = 1;
    std::vector<Sources> languages = {Sources::Cpp, Sources::Java};
    if (argc > 1) {
        const std::string chosen = argv[1];
        if (chosen == "cpp" || chosen == "java" || chosen == "nested") {
            languages = {chosen == "cpp"    ? Sources::Cpp
                         : chosen == "java" ? Sources::Java
                                            : Sources::NestedJava};
            ++first;
        }
    }
    std::vector<int> sizes;
    for (int i = first; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {1000, 5000, 20000};
    }
    for (const Sources sources : languages) {
        const bool java = sources != Sources::Cpp;
        const char* language = java ? "Java" : "C++";
        const char* title = sources == Sources::NestedJava ? " (nested bases)" : "";
        std::printf("%s%s\n%10s %10s %12s %10s %12s %8s %10s %10s %10s %8s\n", language, title,
                    "classes", "masters", "reverse s", "exponent", "ctags s", "ratio", "cpu s",
                    "exponent", "ctags cpu", "ratio");
        double previousSeconds = 0;
        double previousCpu = 0;
        int previousSize = 0;
        for (const int size : sizes) {
            const std::filesystem::path folder = scratch / ("n" + std::to_string(size));
            const std::vector<std::string> files = sources == Sources::NestedJava
                                                       ? WriteNestedJavaSources(folder, size)
                                                   : java ? WriteJavaSources(folder, size)
                                                          : WriteHeaders(folder, size);
            size_t masters = 0;
            const char* keepFolder = std::getenv("QM_BENCH_KEEP");
            const std::string keep =
                keepFolder != nullptr && *keepFolder != '\0'
                    ? (std::filesystem::path(keepFolder) /
                       (std::string(language) + (*title != '\0' ? "-nested-" : "-") +
                        std::to_string(size) + ".pro"))
                          .string()
                    : std::string();
            double cpu = 0;
            const double seconds = ReverseSeconds(files, language, masters, cpu, keep);
            double ctagsCpu = 0;
            const double ctags = CtagsSeconds(files, language, folder, ctagsCpu);
            auto growth = [&](double now, double before) {
                std::array<char, 32> text{"-"};
                if (previousSize > 0 && before > 0 && now > 0) {
                    std::snprintf(text.data(), text.size(), "%.2f",
                                  std::log(now / before) /
                                      std::log(static_cast<double>(size) / previousSize));
                }
                return text;
            };
            auto ratio = [](double ours, double theirs) {
                std::array<char, 32> text{"-"};
                if (theirs > 0) {
                    std::snprintf(text.data(), text.size(), "%.2fx", ours / theirs);
                }
                return text;
            };
            std::printf("%10d %10zu %12.3f %10s %12.3f %8s %10.3f %10s %10.3f %8s\n", size, masters,
                        seconds, growth(seconds, previousSeconds).data(), ctags,
                        ratio(seconds, ctags).data(), cpu, growth(cpu, previousCpu).data(),
                        ctagsCpu, ratio(cpu, ctagsCpu).data());
            std::fflush(stdout);
            previousSeconds = seconds;
            previousCpu = cpu;
            previousSize = size;
            std::filesystem::remove_all(folder);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
