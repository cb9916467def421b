// The #define pass of a C++ run: files read on helper threads gather the
// same #define and #include lines, in the same order and with the same
// conditions, as files read one after another, whatever the bounds, the
// links and the duplicates.
#include "platform/Log.h"
#include "reverse/SourceLanguage.h"
#include "reverse/SourceParser.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;

size_t CountLines(const std::string& dump, const std::string& start) {
    size_t count = 0;
    for (size_t at = 0; at < dump.size();) {
        const size_t end = dump.find('\n', at);
        if (dump.compare(at, start.size(), start) == 0) {
            ++count;
        }
        at = end == std::string::npos ? dump.size() : end + 1;
    }
    return count;
}

class GatherDefinesTest : public ::testing::Test {
  protected:
    // Enough for four readers.
    static constexpr int kFiles = 70;

    void SetUp() override {
        // A folder of this test's own, so that concurrent runs of the suite
        // on one machine keep apart.
        dir_ = scratch_.Path();
        fs::create_directories(dir_ / "lib" / "sub");
        // A header outside the list, found from a file below its folder.
        Write("lib/config.h",
              "#define FROM_CONFIG 1\n#if FROM_CONFIG\n#define CONFIGURED\n#endif\n");
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(i);
            std::string text = "// file " + n + "\n#ifndef GUARD_" + n + "\n#define GUARD_" + n +
                               "\n#include \"config.h\"\n#include \"missing.h\"\n";
            text += "#if defined(A_" + n + ") && !B\n#define X_" + n + " long long\n";
            text += "#elif C_" + n + "\n#define X_" + n + "(a, b) ((a) + \\\n  (b))\n";
            text += "#else\n#define X_" + n + " int /* a comment */\n#endif\n";
            text += "/*\n#define IN_COMMENT_" + n + "\n*/\n";
            text += "#define SHARED \"" + std::string(static_cast<size_t>(i % 7), 'x') + "\"\n";
            text += "#if 0\n#else\n#else\n#define AFTER_TWO_ELSES\n#endif\n#endif\n";
            Write("lib/sub/h" + n + ".h", text);
            paths_.push_back((dir_ / ("lib/sub/h" + n + ".h")).string());
        }
        // The same file twice, once through a link, once through "..";
        // a file that cannot be read and a folder.
        fs::create_symlink(dir_ / "lib/sub/h3.h", dir_ / "lib/link.h");
        paths_.insert(paths_.begin() + 5, (dir_ / "lib/link.h").string());
        paths_.insert(paths_.begin() + 9, paths_[2]);
        paths_.push_back((dir_ / "lib/sub/../sub/h7.h").string());
        paths_.insert(paths_.begin() + 12, (dir_ / "lib/none.h").string());
        paths_.insert(paths_.begin() + 20, (dir_ / "lib").string());
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }

    std::string Gathered(const SourceParser::GatherLimits& limits, size_t threads) {
        SourceParser parser(nullptr, kLangCpp);
        parser.SetGatherLimits(limits);
        parser.GatherDefines(paths_, threads);
        return parser.GatheredDump();
    }

    ScratchFolder scratch_;
    fs::path dir_;
    std::vector<std::string> paths_;
    NullLogSink log_;
    ScopedLogSink scope_{&log_};
};

TEST_F(GatherDefinesTest, ThreadsGatherWhatOneReaderGathers) {
    struct Case {
        const char* what;
        SourceParser::GatherLimits limits;
    };
    const SourceParser::GatherLimits none;
    const std::vector<Case> cases = {
        {"no bound met", none},
        {"#define lines bounded", {.defines = 37, .text = none.text, .includes = none.includes}},
        {"no #define kept", {.defines = 0, .text = none.text, .includes = none.includes}},
        {"definitions' bytes bounded",
         {.defines = none.defines, .text = 300, .includes = none.includes}},
        {"#include lines bounded", {.defines = none.defines, .text = none.text, .includes = 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string serial = Gathered(c.limits, 1);
        for (const size_t threads : {size_t(2), size_t(4), size_t(9)}) {
            EXPECT_EQ(Gathered(c.limits, threads), serial) << threads << " threads";
        }
        // Each file is gathered once, the link and the ".."
        // path counting as the file they name.
        EXPECT_EQ(CountLines(serial, "file "), kFiles + 2u); // with the missing file and the folder
        EXPECT_EQ(CountLines(serial, "define "), std::min<size_t>(c.limits.defines, kFiles * 6));
        EXPECT_EQ(CountLines(serial, "include "), std::min<size_t>(c.limits.includes, kFiles));
        EXPECT_EQ(serial.find("IN_COMMENT"), std::string::npos);
    }
}

TEST_F(GatherDefinesTest, ConditionsAndTextBoundAreKeptInFileOrder) {
    const std::string dump = Gathered({.defines = 1 << 20, .text = 60, .includes = 1 << 16}, 4);
    // The first file's lines, in order, with the branches around them.
    const std::string h0 = "define GUARD_0 {} [ifndef GUARD_0]\n"
                           "define X_0 { long long} [ifndef GUARD_0] [if defined(A_0) && !B]\n";
    EXPECT_NE(dump.find(h0), std::string::npos) << dump;
    EXPECT_NE(dump.find("define X_0 {(a, b) ((a) +   (b))} [ifndef GUARD_0] "
                        "[!if defined(A_0) && !B] [elif C_0]\n"),
              std::string::npos)
        << dump;
    // Two #else branches: the second needs the first's (empty) condition
    // false as well, as one reader gathers it.
    EXPECT_NE(dump.find("define AFTER_TWO_ELSES {} [ifndef GUARD_0] [!if 0] [!]\n"),
              std::string::npos)
        << dump;
    // Once the definitions' bytes are spent, later definitions are kept
    // empty and count nothing.
    EXPECT_NE(dump.find("text 60\n"), std::string::npos) << dump;
}

// A file that opens with the UTF-8 byte order mark (as some editors save
// one) is read from after it: a #define on its first line, and the classes
// of the file when it is parsed.
TEST_F(GatherDefinesTest, AByteOrderMarkOpensNothing) {
    Write("bom.h", "\xEF\xBB\xBF#define FIRST 1\nclass Kept { int a; };\n");
    SourceParser parser(nullptr, kLangCpp);
    parser.GatherDefines((dir_ / "bom.h").string());
    EXPECT_NE(parser.GatheredDump().find("define FIRST { 1}"), std::string::npos)
        << parser.GatheredDump();
    ASSERT_TRUE(parser.OpenSourceFile((dir_ / "bom.h").string()));
    parser.ParseCppInput();
    parser.CloseSourceFile();
    EXPECT_NE(parser.Find(kLangCpp, "Kept", std::nullopt), nullptr);
}

TEST_F(GatherDefinesTest, LongLinesAndLinesAcrossReadsAreReadWhole) {
    // Lines longer than any read, a continued #define whose lines meet
    // where one read ends, and a last line with no line feed.
    std::string text = "#define A1 x\n// " + std::string(200000, 'y') + "\n#define A2 y\n";
    while (text.size() < 131072 - 20) {
        text += "int filler;\n";
    }
    text += "#define SPLIT one \\\n  two\n";
    text += "#define LONG " + std::string(70000, 'z') + "\n";
    text += "#if " + std::string(70000, '(') + "\n#define DEEP 1\n#endif\n";
    text += "#define A3 z";
    Write("long.h", text);
    SourceParser parser(nullptr, kLangCpp);
    parser.GatherDefines((dir_ / "long.h").string());
    const std::string dump = parser.GatheredDump();
    const size_t cut = 64 * 1024 - 4; // the line is cut, the rest passed over
    const std::string expected = "define A1 { x}\ndefine A2 { y}\ndefine SPLIT { one   two}\n"
                                 "define LONG cut {}\ndefine DEEP { 1} [if " +
                                 std::string(cut, '(') + "]\ndefine A3 { z}\n";
    EXPECT_NE(dump.find(expected), std::string::npos) << dump.substr(0, 400);
}

TEST(GatherDefinesOfInstalledHeadersTest, ThreadsGatherWhatOneReaderGathers) {
    // A real library's headers: many files, shared conditions, #include
    // lines between them.
    const fs::path root = "/usr/include/x86_64-linux-gnu/qt6";
    std::vector<std::string> paths;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".h") {
            paths.push_back(it->path().string());
        }
    }
    if (paths.size() < 64) {
        GTEST_SKIP() << "the Qt 6 headers are not installed";
    }
    std::sort(paths.begin(), paths.end());
    NullLogSink log;
    ScopedLogSink scope(&log);
    std::string serial;
    for (const size_t threads : {size_t(1), size_t(4)}) {
        SourceParser parser(nullptr, kLangCpp);
        parser.GatherDefines(paths, threads);
        const std::string dump = parser.GatheredDump();
        if (threads == 1) {
            serial = dump;
            EXPECT_GT(CountLines(dump, "define "), 1000u);
        } else {
            EXPECT_TRUE(dump == serial) << "threaded gathering differs";
        }
    }
}

// Two files of an installed library's preprocessing loop: one names the
// other through a computed #include, and the weighing of the run's
// conditions outlived the #include lines it had weighed (a freed text was
// compared again, which the address sanitizer stops at). The run's macros
// are defined from them without a fault.
TEST(GatherDefinesOfInstalledHeadersTest, RunMacrosOfAPreprocessingLoop) {
    const std::vector<std::string> paths = {
        "/usr/include/boost/function_types/detail/pp_arity_loop.hpp",
        "/usr/include/boost/function_types/detail/pp_cc_loop/preprocessed.hpp"};
    for (const std::string& path : paths) {
        if (!fs::exists(path)) {
            GTEST_SKIP() << path << " is not installed";
        }
    }
    NullLogSink log;
    ScopedLogSink scope(&log);
    SourceParser parser(nullptr, kLangCpp);
    parser.GatherRunMacros(paths, 1);
}

} // namespace
} // namespace qm
