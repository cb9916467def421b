// The folder-list records, the check-in stamp operations on files that are
// not open, whole-file replacement and the journal file name.
#include "document/ProjectFile.h"
#include "document/FolderLists.h"
#include "kernel/Kernel.h"
#include "platform/Files.h"
#include "platform/TempFolder.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qm {
namespace {

using test::ModelTest;

struct ProjectFileTest : ModelTest {
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = scratch / name;
        EXPECT_TRUE(WriteFileReplacing(path, text));
        return path;
    }
    static std::string Text(const std::string& path) {
        return ReadWholeFile(path, 1 << 20).value_or("<missing>");
    }
};

const char* const kStamped = "(Quillmark \"8.0\" project)\n"
                             "(repository \"1.4\" 1)\n"
                             "(notation \"UML.not\")\n"
                             "(genProfile 1 \"C++\" nil \"\" 0 nil nil)\n"
                             "(codeFiles)\n"
                             "(docFiles \"a/b.html\")\n"
                             "(masters)\n";

const char* const kUnstamped = "(Quillmark \"7.5\" project)\n"
                               "(notation \"UML.not\")\n"
                               "(masters)\n";

TEST_F(ProjectFileTest, FolderRecordsWriteAndRead) {
    struct Case {
        int folder;
        std::vector<std::string> items;
        const char* text;
    } cases[] = {
        {FolderCode, {}, "(codeFiles)"},
        {FolderDocs, {"d/x.html", "c:\\y.rtf"}, "(docFiles \"d/x.html\" \"c:\\y.rtf\")"},
        {FolderOther, {"o"}, "(otherFiles \"o\")"},
        {FolderReversed, {"a.h", "b.h"}, "(revFiles \"Java\" \"a.h\" \"b.h\")"},
    };
    for (Case& c : cases) {
        std::string text = print(FolderItemsScriptor(&c.items, c.folder, nullptr, "Java"));
        EXPECT_EQ(text, c.text);
        std::vector<std::string> back;
        FolderItemsScriptor(&back, c.folder, read(text), "C++");
        EXPECT_EQ(back, c.items) << c.text;
    }
    // Without items the record holds its head (and language) alone.
    EXPECT_EQ(print(FolderItemsScriptor(nullptr, FolderReversed, nullptr, "PHP")),
              "(revFiles \"PHP\")");
    EXPECT_EQ(print(FolderItemsScriptor(nullptr, FolderCode, nullptr, "PHP")), "(codeFiles)");
    EXPECT_EQ(FolderSymbol(3), kest::nil);
    EXPECT_EQ(FolderSymbol(FolderOther), kest::sym::otherFiles);
}

TEST_F(ProjectFileTest, FolderRecordsCheckTheirHeadAndElements) {
    std::vector<std::string> items{"kept"};
    // The failure names what was expected.
    EXPECT_EQ(failure([&] {
                  FolderItemsScriptor(&items, FolderDocs, read("(codeFiles)"), "");
              }).substr(0, 40),
              "Operation failed: docFiles sym expected.");
    EXPECT_NE(failure([&] { FolderItemsScriptor(&items, FolderDocs, read("(docFiles 1)"), ""); }),
              "");
    EXPECT_NE(
        failure([&] { FolderItemsScriptor(&items, FolderDocs, read("(docFiles . \"x\")"), ""); }),
        "");
    EXPECT_EQ(items, std::vector<std::string>{"kept"});
    // A revFiles record without its language reads as empty.
    FolderItemsScriptor(&items, FolderReversed, read("(revFiles)"), "");
    EXPECT_EQ(items, std::vector<std::string>{"kept"});
}

// Add keeps each path once in its folder's list however the list was
// changed before: by Add, directly (a project read, reverse engineering
// refilling its list), emptied, copied or moved.
TEST(FolderListsTest, AddKeepsEachPathOnceWhateverChangedTheList) {
    FolderLists lists;
    for (int i = 0; i < 3000; ++i)
        lists.Add(FolderCode, "gen/File" + std::to_string(i % 2000) + ".h");
    ASSERT_EQ(lists.codeFiles.size(), 2000u);
    EXPECT_EQ(lists.codeFiles[1999], "gen/File1999.h");
    EXPECT_TRUE(lists.docFiles.empty());

    const auto addAll = [&lists](int folder, const std::vector<std::string>& paths) {
        for (const std::string& path : paths)
            lists.Add(folder, path);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> added;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"appended directly",
         [&] {
             lists.revFiles = {"a.h"};
             lists.revFiles.push_back("b.h");
         },
         {"b.h", "c.h", "a.h"},
         {"a.h", "b.h", "c.h"}},
        {"refilled directly to the same length",
         [&] {
             lists.revFiles.clear();
             for (const char* path : {"x.h", "y.h", "z.h"})
                 lists.revFiles.push_back(path);
         },
         {"z.h", "x.h", "a.h", "y.h"},
         {"x.h", "y.h", "z.h", "a.h"}},
        {"assigned shorter", [&] { lists.revFiles = {"y.h"}; }, {"x.h", "y.h"}, {"y.h", "x.h"}},
        {"cleared", [&] { lists.Clear(FolderReversed); }, {"y.h", "y.h"}, {"y.h"}},
        {"copied", [&] { lists = FolderLists(lists); }, {"y.h", "w.h"}, {"y.h", "w.h"}},
        {"moved",
         [&] {
             FolderLists moved = lists;
             lists = std::move(moved);
         },
         {"w.h", "v.h"},
         {"y.h", "w.h", "v.h"}},
    };
    for (const Case& c : cases) {
        c.change();
        addAll(FolderReversed, c.added);
        EXPECT_EQ(lists.revFiles, c.expected) << c.what;
    }
    // A folder that holds no files takes none.
    lists.Add(3, "m.h");
    EXPECT_EQ(lists.codeFiles.size(), 2000u);
}

TEST_F(ProjectFileTest, StampIsReadFromTheRecordAfterTheHeader) {
    std::string version = "x";
    int32_t changed = 5;
    ReadProjectRepositoryStamp(Write("a.pro", kStamped), version, changed);
    EXPECT_EQ(version, "1.4");
    EXPECT_EQ(changed, 1);
    ReadProjectRepositoryStamp(Write("b.pro", kUnstamped), version, changed);
    EXPECT_EQ(version, "");
    EXPECT_EQ(changed, 0);
    EXPECT_DOUBLE_EQ(ReadProjectFileVersion(scratch / "a.pro"), 8.0);
    EXPECT_DOUBLE_EQ(ReadProjectFileVersion(scratch / "b.pro"), 7.5);

    EXPECT_EQ(failure([&] { ReadProjectFileVersion(scratch / "missing.pro"); }),
              "Can't open project file");
    EXPECT_EQ(
        failure([&] { ReadProjectRepositoryStamp(scratch / "missing.pro", version, changed); }),
        "Can't open project file");
    Write("t.not", "(Quillmark \"8.0\" notation)\n");
    EXPECT_EQ(failure([&] { ReadProjectFileVersion(scratch / "t.not"); }).substr(0, 33),
              "Operation failed: bad file header");
    // A message about what the file holds names the file.
    const std::string newer = Write("new.pro", "(Quillmark \"9.0\" project)\n");
    EXPECT_EQ(failure([&] { ReadProjectFileVersion(newer); }),
              "Operation failed: can't open a version 9.0 file using version 8.0 software: " +
                  newer + ".");
}

TEST_F(ProjectFileTest, UpdateReplacesOnlyTheStamp) {
    std::string path = Write("a.pro", kStamped);
    UpdateCheckedInProjectFile(path, "2.0", 0);
    std::string expected = kStamped;
    expected.replace(expected.find("(repository \"1.4\" 1)"), 20, "(repository \"2.0\" 0)");
    EXPECT_EQ(Text(path), expected);

    // A file without a stamp keeps its notation record and gains the stamp.
    path = Write("b.pro", kUnstamped);
    UpdateCheckedInProjectFile(path, "1.1", 1);
    EXPECT_EQ(Text(path), "(Quillmark \"7.5\" project)\n"
                          "(repository \"1.1\" 1)\n"
                          "(notation \"UML.not\")\n"
                          "(masters)\n");
}

TEST_F(ProjectFileTest, StampedFilesNeverRunWhatTheyHold) {
    kest::readtimeevaluation = true;
    // Made before the read, so the read's own symbols going at the end of
    // its heap mark cannot hide a value set while reading.
    kest::Symbol* marker = kest::intern("hacked");
    std::string path = Write("h.pro", "(Quillmark \"8.0\" project)\n"
                                      "(repository \"1\" 0)\n"
                                      "(notation #(setq hacked 1))\n");
    UpdateCheckedInProjectFile(path, "2", 0);
    EXPECT_TRUE(kest::readtimeevaluation);
    EXPECT_EQ(marker->kind(), kest::KPlain);
}

TEST_F(ProjectFileTest, FailedUpdateLeavesTheFile) {
    std::string path = Write("a.pro", kStamped);
    ASSERT_EQ(::chmod(scratch.Path().c_str(), 0500), 0);
    std::string error = failure([&] { UpdateCheckedInProjectFile(path, "3", 1); });
    ::chmod(scratch.Path().c_str(), 0700);
    if (::geteuid() != 0) {
        EXPECT_EQ(error, "Can't update checked-in file version");
        EXPECT_EQ(Text(path), kStamped);
    }
    EXPECT_EQ(failure([&] { UpdateCheckedInProjectFile(scratch / "none.pro", "3", 1); }),
              "Can't open project file");
}

// A replacing file's pieces arrive whole and in order, and a write the
// system refuses fails the save with the system's text while the old file
// stays.
TEST_F(ProjectFileTest, ReplacingFileKeepsOrderAndReportsWriteFailures) {
    std::string expected;
    std::string path = Write("big.pro", "old");
    {
        ReplacingFile file(path, "Can't write project file");
        // Pieces of many sizes, the large ones longer than a block.
        for (int i = 0; i < 400; ++i) {
            std::string piece(static_cast<size_t>(i * 997 % 70000),
                              static_cast<char>('a' + i % 26));
            piece += std::to_string(i) + "\n";
            expected += piece;
            file.Write(piece);
        }
        file.Commit();
    }
    EXPECT_EQ(ReadWholeFile(path, 1 << 26).value_or("<missing>"), expected);
    // A save that fails after megabytes were handed over (its writer ends
    // without a commit) leaves the old file and no temporary one.
    {
        ReplacingFile file(path, "Can't write project file");
        for (int i = 0; i < 64; ++i)
            file.Write(std::string(1 << 16, 'y'));
    }
    EXPECT_EQ(ReadWholeFile(path, 1 << 26).value_or("<missing>"), expected);
    EXPECT_EQ(RemoveStaleTemporaries(path), 0);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
        files += entry.path().filename().string().starts_with("big.pro.") ? 1 : 0;
    EXPECT_EQ(files, 0u);

    // A file size limit makes the writes past it fail with EFBIG (the signal
    // it would raise is ignored meanwhile).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = 1 << 20;
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string target = Write("w.pro", "old");
    const std::string block(1 << 16, 'x');
    std::string error = failure([&] {
        ReplacingFile file(target, "Can't write project file");
        for (int i = 0; i < 17; ++i)
            file.Write(block);
        file.Commit();
    });
    EXPECT_EQ(error, "Can't write project file: " + target + ": " + std::strerror(EFBIG));
    EXPECT_EQ(Text(target), "old");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
}

// Project files with names as long as the file system allows are saved;
// one name longer than that is refused with the system's reason.
TEST_F(ProjectFileTest, TheLongestNamesAreSavedAndALongerOneGivesItsReason) {
    for (size_t length = 249; length <= 255; ++length) {
        SCOPED_TRACE(length);
        const std::string path = scratch / (std::string(length - 4, 'p') + ".pro");
        for (const char* text : {"first", "second"}) {
            ReplacingFile file(path, "Can't write project file");
            file.Write(text);
            file.Commit();
        }
        EXPECT_EQ(Text(path), "second");
        EXPECT_EQ(ListFiles(scratch.Path(), "p*").size(), 1u);
        DeleteFile(path);
    }
    // The one that cannot be saved leaves nothing behind either.
    const std::string tooLong = scratch / (std::string(252, 'p') + ".pro");
    EXPECT_EQ(failure([&] {
                  ReplacingFile file(tooLong, "Can't write project file");
                  file.Write("text");
                  file.Commit();
              }),
              "Can't write project file: " + tooLong + ": " + std::strerror(ENAMETOOLONG));
    EXPECT_TRUE(ListFiles(scratch.Path(), "p*").empty());
}

TEST_F(ProjectFileTest, JournalNameFollowsTheLargestNumberAndIsClaimedAtOnce) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.Path().c_str());
    std::string folder = PrivateTempFolder();
    ASSERT_EQ(folder, scratch / "quillmark");
    EXPECT_EQ(NextJournalFileName(), folder + "/1_Quillmark.jnl");
    // The name is taken as it is handed out: the next one differs.
    EXPECT_TRUE(FileExists(folder + "/1_Quillmark.jnl"));
    EXPECT_EQ(NextJournalFileName(), folder + "/2_Quillmark.jnl");
    for (const char* name : {"3_Quillmark.jnl", "12_Quillmark.jnl", "x_Quillmark.jnl", "99.txt"})
        ASSERT_TRUE(WriteFileReplacing(folder + "/" + name, ""));
    EXPECT_EQ(NextJournalFileName(), folder + "/13_Quillmark.jnl");
}

// When every number tried is taken (here by folders of those names, which
// the scan for the largest number does not count, as it does not count the
// journals other documents make while it looks), no name is handed out:
// the name of a journal in use would have its file emptied by the new one.
// The files that hold the names are left as they were.
TEST_F(ProjectFileTest, NoJournalNameIsHandedOutWhenEveryNumberTriedIsTaken) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.Path().c_str());
    const std::string folder = PrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    for (const char* name : {"1_Quillmark.jnl", "2_Quillmark.jnl", "3_Quillmark.jnl"})
        ASSERT_TRUE(std::filesystem::create_directory(folder + "/" + name));
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        int lock = 7;
        EXPECT_EQ(NextJournalFileName(locked ? &lock : nullptr, 3), "");
        if (locked) {
            EXPECT_EQ(lock, -1);
        }
    }
    // One more number to try finds a free one.
    int lock = -1;
    EXPECT_EQ(NextJournalFileName(&lock, 4), folder + "/4_Quillmark.jnl");
    EXPECT_GE(lock, 0);
    RemoveOwnJournal(folder + "/4_Quillmark.jnl", lock);
    ::close(lock);
    for (const char* name : {"1_Quillmark.jnl", "2_Quillmark.jnl", "3_Quillmark.jnl"})
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + name));
}

// The journals that ended processes left are removed at start; a live
// process's journal (its owner holds it locked) stays, and so does anything
// that is no journal or was made a moment ago.
TEST_F(ProjectFileTest, DeadJournalsAreRemovedAndLiveOnesKept) {
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.Path().c_str());
    const std::string folder = PrivateTempFolder();
    int lock = -1;
    const std::string live = NextJournalFileName(&lock);
    ASSERT_GE(lock, 0);
    const std::string dead = folder + "/7_Quillmark.jnl";
    const std::string young = folder + "/8_Quillmark.jnl";
    const std::string other = folder + "/notes.jnl";
    for (const std::string& path : {dead, young, other})
        ASSERT_TRUE(WriteFileReplacing(path, "(x)"));
    const time_t old = ::time(nullptr) - 3600;
    for (const std::string& path : {live, dead, other}) {
        const struct timespec times[2] = {{old, 0}, {old, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    EXPECT_EQ(RemoveDeadJournals(), 1);
    EXPECT_FALSE(FileExists(dead));
    EXPECT_TRUE(FileExists(live));
    EXPECT_TRUE(FileExists(young));
    EXPECT_TRUE(FileExists(other));
    // Once its owner has gone, the live one is dead too.
    ::close(lock);
    EXPECT_EQ(RemoveDeadJournals(), 1);
    EXPECT_FALSE(FileExists(live));
}

} // namespace
} // namespace qm
