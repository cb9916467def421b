// Java files read each by a parser of its own and taken into the run's
// table in the order of the list end the run as one parser reading them in
// turn does: the same table, entry for entry, and the same log. Files whose
// declarations the run's table already holds otherwise are read again in
// their turn.
#include "FakeProject.h"
#include "ParserTestSupport.h"

#include "reverse/ReverseDriver.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qm {
namespace {

using test::DumpTable;
using test::V;

// A source to write. Empty text writes no file, so its path names a file that does not exist.
struct SourceFile {
    std::string name;
    std::string text;
};

class FilesReadAloneTest : public test::ModelTest {
  protected:
    // What a run leaves behind, compared field by field between the two ways of reading.
    struct Outcome {
        std::string table;
        std::string log;
        size_t errors = 0;
        V readAgain;           // the files the run's parser read itself
        std::string driverLog; // the log a run of the driver writes
    };

    // Paths come back in list order, including paths of files that were not written. Each file
    // sits in the fixture's scratch directory under its own name.
    std::vector<std::string> Write(const std::vector<SourceFile>& files) {
        std::vector<std::string> paths;
        for (const SourceFile& file : files) {
            paths.push_back(scratch.Path() + "/" + file.name);
            if (!file.text.empty()) {
                std::ofstream(paths.back(), std::ios::binary) << file.text;
            }
        }
        return paths;
    }

    // One parser reads every file in turn.
    Outcome InTurn(const std::vector<std::string>& paths) {
        // The sink records only while this method runs, so each Outcome's log holds just its own
        // run's messages.
        RecordingLogSink log;
        ScopedLogSink scope(&log);
        test::FakeDocument document(kRevKeepMethodCode);
        SourceParser run(&document, kLangJava);
        // Builds the log the driver is expected to write: a header, then for each file the
        // messages the parser added while reading it, followed by the path and its line count,
        // then the total.
        std::string driverLog = "Reverse engineering...\r\n";
        long long total = 0;
        for (const std::string& path : paths) {
            // Marks where this file's messages start in the shared log.
            const size_t before = log.Text().size();
            run.ParseSourceFile(path);
            // The logged count is LineCount plus one. For example, LineCount 3 logs "(4 lines)"
            // and adds 4 to the total.
            const int lines = run.LineCount() + 1;
            total += lines;
            driverLog +=
                log.Text().substr(before) + path + " (" + std::to_string(lines) + " lines)\r\n";
        }
        driverLog +=
            "Total of " + std::to_string(total) + " lines.\r\nReverse Engineering Completed.\r\n";
        // readAgain stays empty here, because this run reads every file itself.
        return {DumpTable(run), log.Text(), run.ErrorCount(), {}, driverLog};
    }

    // Each file by the parser of its own, taken in turn.
    Outcome Alone(const std::vector<std::string>& paths) {
        RecordingLogSink log;
        ScopedLogSink scope(&log);
        test::FakeDocument document(kRevKeepMethodCode);
        SourceParser run(&document, kLangJava);
        // The single-file parser is built from the run's parser with the OneFile tag. It is reused
        // for file after file until its keywords are no longer intact, and then a fresh one is
        // made before the next file.
        auto alone = std::make_unique<SourceParser>(run, SourceParser::OneFile{});
        Outcome outcome;
        for (const std::string& path : paths) {
            if (!alone->KeywordsIntact()) {
                alone = std::make_unique<SourceParser>(run, SourceParser::OneFile{});
            }
            SourceParser::FileReading reading = alone->ReadFileAlone(path);
            // After each file the single-file parser's own table must be empty, so everything it
            // read is in the FileReading alone.
            EXPECT_EQ(DumpTable(*alone), "") << "the parser of its own keeps nothing";
            // When the run cannot adopt the reading, it parses the file itself in the same turn,
            // and the file's base name is recorded. For example, ".../T3.java" gives "T3.java".
            if (!run.AdoptFile(reading)) {
                outcome.readAgain.push_back(path.substr(path.rfind('/') + 1));
                run.ParseSourceFile(path);
            }
        }
        outcome.table = DumpTable(run);
        outcome.log = log.Text();
        outcome.errors = run.ErrorCount();
        return outcome;
    }
};

TEST_F(FilesReadAloneTest, TheRunEndsAsOneParserReadingTheFilesInTurnEndsIt) {
    struct Case {
        const char* what;
        std::vector<SourceFile> files;
        V readAgain;
    };
    const std::vector<Case> cases = {
        {"bases named before and after their declarations",
         {{"A.java", "package p;\nimport java.util.List;\n/** A. */\npublic class A extends B "
                     "implements I, java.io.Serializable {\n  int x;\n  void f() { g(); }\n}\n"},
          {"B.java", "package p;\nclass B implements I {}\n"},
          {"I.java", "package p;\npublic interface I extends J {}\n"},
          {"J.java", "package p;\ninterface J {}\nclass C extends B implements J {}\n"}},
         {}},
        {"a base declared in another package: its qualifier is the first entry's",
         {{"X.java", "package a;\nclass X extends Y {}\n"},
          {"Y.java", "package b;\npublic class Y {}\n"},
          {"Z.java", "package c;\nclass Z extends Y implements W {}\n"},
          {"W.java", "package b;\ninterface W {}\n"}},
         {}},
        {"one name declared in two packages, and twice in one",
         {{"T1.java", "package a;\nclass Tripwire { static int t; }\n"},
          {"T2.java", "package b;\nclass Tripwire { static void u() {} }\n"},
          {"T3.java", "package b;\nclass Tripwire { int v; }\n"}},
         {"T3.java"}},
        {"files without a package",
         {{"P.java", "class P extends Q {}\n"},
          {"Q.java", "class Q { int q; }\n"},
          {"R.java", "class R extends P {}\n"}},
         {}},
        {"nested types, their bases and a base named by its path",
         {{"Outer.java", "package p;\npublic class Outer {\n  static class In extends Base {}\n"
                         "  class Inner extends In {}\n  interface Face extends Remote {}\n}\n"},
          {"Base.java", "package p;\nclass Base extends Outer.In implements Outer.Face {}\n"},
          {"Remote.java", "package q;\npublic interface Remote {}\n"}},
         {}},
        {"enumerations, records and generic bases",
         {{"E.java", "package p;\npublic enum E implements I<E> { A, B(2) { }; E() {} E(int i) "
                     "{} }\n"},
          {"R.java", "package p;\npublic record R(int x, String y) implements Comparable<R> "
                     "{\n  public int compareTo(R o) { return 0; }\n}\n"},
          {"I.java", "package p;\npublic interface I<T> { default void d() {} }\n"}},
         {}},
        {"a file with errors and one that does not open, logged in their turn",
         {{"Ok.java", "package p;\nclass Ok extends Broken {}\n"},
          {"Broken.java", "package p;\nclass Broken extends {\n  int x;\n"},
          {"Missing.java", ""},
          {"After.java", "package p;\nclass After extends Broken {}\n"}},
         {}},
        {"a name first met outside any package, then declared twice in one file",
         {{"U.java", "class U extends Y {}\n"},
          {"Y.java", "package b;\nclass Y { int one; }\nclass Y { int two; }\n"},
          {"V.java", "package c;\nclass V extends Y {}\n"}},
         {"Y.java"}},
        {"an enumeration named as a base before its declaration",
         {{"C.java", "package p;\nclass C implements Kind {}\n"},
          {"Kind.java", "package p;\nenum Kind { ONE, TWO }\n"}},
         {}},
        {"two packages in one file",
         {{"M1.java", "package a;\nclass M {}\npackage b;\nclass M extends N {}\n"},
          {"N.java", "package b;\nclass N {}\n"}},
         {}},
    };
    // One name in a hundred and eighty packages and outside any, named as a
    // base and declared again: a chain long enough to be looked up by
    // qualifier, on trial and in the table.
    Case chain{"one name in many packages", {}, {"D.java", "Again.java"}};
    // One hundred packages g0 to g99 each declare Impl extending Base. Then D.java declares Impl
    // outside any package, which is expected to be read again.
    for (int i = 0; i < 100; ++i) {
        chain.files.push_back(
            {"G" + std::to_string(i) + ".java",
             "package g" + std::to_string(i) + ";\nclass Impl extends Base {}\n"});
    }
    chain.files.push_back({"D.java", "class Impl {}\n"});
    // Eighty packages h0 to h79 each declare Impl and a User extending it. Face comes after all of
    // them, Again.java declares Impl again in h7 (which H7.java already declared) and is expected
    // to be read again, and Late names Impl from g3.
    for (int i = 0; i < 80; ++i) {
        chain.files.push_back(
            {"H" + std::to_string(i) + ".java", "package h" + std::to_string(i) +
                                                    ";\nclass Impl implements Face {}\nclass User" +
                                                    std::to_string(i) + " extends Impl {}\n"});
    }
    chain.files.push_back({"Face.java", "package h0;\ninterface Face {}\n"});
    chain.files.push_back({"Again.java", "package h7;\nclass Impl { int again; }\n"});
    chain.files.push_back({"Late.java", "package g3;\nclass Other extends Impl {}\n"});
    std::vector<Case> all = cases;
    all.push_back(std::move(chain));
    // Each case gets fresh files and two fresh runs. Table, log and error count must match, and
    // only the listed files may be read again.
    for (const Case& c : all) {
        const std::vector<std::string> paths = Write(c.files);
        const Outcome inTurn = InTurn(paths);
        const Outcome alone = Alone(paths);
        EXPECT_EQ(alone.table, inTurn.table) << c.what;
        EXPECT_EQ(alone.log, inTurn.log) << c.what;
        EXPECT_EQ(alone.errors, inTurn.errors) << c.what;
        EXPECT_EQ(alone.readAgain, c.readAgain) << c.what;
        // The in-turn table must not be empty, so two empty tables cannot pass as equal.
        EXPECT_NE(inTurn.table, "") << c.what;
    }
}

// A run of the driver, with its helpers (two megabytes of sources): the log
// holds each file's error lines and count of lines in the order of the list.
TEST_F(FilesReadAloneTest, TheDriversLogFollowsTheListWhateverFinishesFirst) {
    std::vector<SourceFile> files;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "F" + std::to_string(i) + ".java";
        // Every fifth file is broken; the longer files come first.
        std::string text = "package p;\nclass F" + std::to_string(i) + " extends F" +
                           std::to_string(i + 1) + " {\n";
        // File i gets (24 - i) * 200 methods: F0 has 4800 and F23 has 200.
        for (int k = 0; k < (24 - i) * 200; ++k) {
            text += "  int f" + std::to_string(k) + "() { return " + std::to_string(k) + "; }\n";
        }
        // Files with i % 5 == 0, that is F0, F5, F10, F15 and F20, end inside an open parameter
        // list, which makes five broken files.
        text += i % 5 == 0 ? "  int broken(\n" : "}\n";
        files.push_back({name, text});
    }
    const std::vector<std::string> paths = Write(files);
    // The in-turn run supplies the log that the driver's run must match exactly.
    const Outcome inTurn = InTurn(paths);

    // The project uses the same flags as the in-turn run's document, so both parse under the same
    // options.
    test::FakeProject project(kRevKeepMethodCode);
    // The call is expected to return 5, the number of broken files.
    EXPECT_EQ(ReverseEngineerFiles(project, "Java", "", &paths, nullptr, nullptr), 5u);
    EXPECT_EQ(log.Text(), inTurn.driverLog);
    // The driver must report every path to the project in list order.
    EXPECT_EQ(project.reversed, paths);
}

} // namespace
} // namespace qm
