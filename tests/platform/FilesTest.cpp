// Files, the private temporary folder and process spawning.
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/TempFolder.h"
#include "tests/support/ScratchFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qm {
namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    return ReadWholeFile(path, 1 << 20).value_or("?");
}

// The copy without overwriting must fail with EEXIST and leave b holding its old text; only the
// overwriting copy brings in a's new contents.
TEST(Files, CopyMoveDeleteSize) {
    ScratchFolder dir;
    const std::string a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt";
    WriteText(a, "hello");
    EXPECT_EQ(FileSize(a), 5u);
    EXPECT_FALSE(FileSize(dir / "missing"));
    // FileSize gives no value for a missing path or a folder, so only regular files report a size.
    EXPECT_FALSE(FileSize(dir.Path())); // a folder has no file size

    ASSERT_TRUE(CopyFile(a, b));
    EXPECT_EQ(ReadText(b), "hello");
    WriteText(a, "changed");
    // Passing false forbids replacing an existing target: the copy fails, errno is EEXIST, and b
    // keeps "hello".
    EXPECT_FALSE(CopyFile(a, b, false));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ReadText(b), "hello");
    EXPECT_TRUE(CopyFile(a, b, true));
    EXPECT_EQ(ReadText(b), "changed");
    EXPECT_FALSE(CopyFile(dir / "missing", c));
    EXPECT_EQ(errno, ENOENT);

    ASSERT_TRUE(MoveFile(b, c));
    EXPECT_FALSE(FileExists(b));
    EXPECT_EQ(ReadText(c), "changed");

    EXPECT_TRUE(DeleteFile(c));
    EXPECT_FALSE(FileExists(c));
    // A second delete finds nothing and reports ENOENT through errno, and deleting a folder fails
    // as well.
    EXPECT_FALSE(DeleteFile(c));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(DeleteFile(dir.Path()));
}

TEST(Files, ListFilesMatchesPatternInTheFoldersOrder) {
    ScratchFolder dir;
    std::vector<std::string> made;
    // Since 17 and 40 share no factor, (i * 17) % 40 yields each of 0..39 exactly once in a
    // scrambled order (0, 17, 34, 11, ...), so the creation order is not already sorted.
    for (int i = 0; i < 40; ++i)
        made.push_back(std::to_string((i * 17) % 40) + ".vxs");
    for (const std::string& name : made)
        WriteText(dir / name, "");
    // ".hidden.vxs" matches the pattern by its ending but starts with a dot, and c.txt does not
    // match; both must stay out of the listing.
    for (const char* name : {"c.txt", ".hidden.vxs"})
        WriteText(dir / name, "");
    // A folder whose name matches *.vxs must not be listed as a file.
    ASSERT_TRUE(MakeDirectories(dir / "sub.vxs"));
    // The order the folder itself gives, as a directory read lists it.
    std::vector<std::string> listed;
    DIR* folder = ::opendir(dir.Path().c_str());
    ASSERT_NE(folder, nullptr);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // This filter mirrors what ListFiles is expected to skip: dot names, other endings and the
        // subfolder.
        if (name.size() > 4 && name.front() != '.' && name.ends_with(".vxs") && name != "sub.vxs")
            listed.push_back(name);
    }
    ::closedir(folder);
    ASSERT_EQ(listed.size(), made.size());
    // ListFiles must return the names in the folder's own read order, not sorted.
    EXPECT_EQ(ListFiles(dir.Path(), "*.vxs"), listed);
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(ListFiles(dir / "missing", "*").empty());
}

TEST(Files, ReadOnlyAndBackup) {
    ScratchFolder dir;
    const std::string file = dir / "Bank.pro";
    EXPECT_FALSE(IsReadOnlyFile(file));
    WriteText(file, "v1");
    EXPECT_FALSE(IsReadOnlyFile(file));
    ::chmod(file.c_str(), 0444);
    EXPECT_TRUE(IsReadOnlyFile(file));
    ::chmod(file.c_str(), 0644);

    // A backup of a missing file fails without leaving a .bak behind.
    EXPECT_FALSE(MakeBackupCopy(dir / "missing.pro"));
    EXPECT_FALSE(FileExists(dir / "missing.pro.bak"));
    ASSERT_TRUE(MakeBackupCopy(file));
    WriteText(file, "v2");
    // The backup is the file's name plus ".bak", and a second backup overwrites the first.
    ASSERT_TRUE(MakeBackupCopy(file)); // replaces the older backup
    EXPECT_EQ(ReadText(file + ".bak"), "v2");

    // Long paths are fine here: there is no fixed-size buffer.
    std::string deep = dir.Path();
    // Each 25-byte segment is one more nested folder, added until the path reaches at least 300
    // bytes; MakeDirectories must create every level.
    while (deep.size() < 300)
        deep += "/a-rather-long-folder-name";
    ASSERT_TRUE(MakeDirectories(deep));
    WriteText(deep + "/Bank.pro", "deep");
    EXPECT_TRUE(MakeBackupCopy(deep + "/Bank.pro"));
    EXPECT_EQ(ReadText(deep + "/Bank.pro.bak"), "deep");
}

TEST(Files, WriteReplacingKeepsModeAndLeavesNoTemporaries) {
    ScratchFolder dir;
    const std::string file = dir / "settings.ini";
    ASSERT_TRUE(WriteFileReplacing(file, "one", 0600));
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(WriteFileReplacing(file, "two"));
    EXPECT_EQ(ReadText(file), "two");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the target remains: no temporary from either write is left in the folder.
    EXPECT_EQ(ListFiles(dir.Path(), "*"), std::vector<std::string>{"settings.ini"});
    EXPECT_FALSE(WriteFileReplacing(dir / "no/such/folder/x", "x"));

    EXPECT_FALSE(ReadWholeFile(file, 2)); // larger than allowed
}

// Files whose names are as long as the file system allows are written and
// copied like any other: the temporary name beside them is cut to fit (never
// inside a character), stays in their folder, and none is left behind.
TEST(Files, TemporaryNamesFitBesideTheLongestNames) {
    ScratchFolder dir;
    const std::string accented = "\xC3\xA9"; // two bytes, one character
    struct Case {
        std::string name;
    };
    std::vector<Case> cases;
    for (size_t length = 248; length <= 255; ++length)
        cases.push_back({std::string(length - 4, 'n') + ".pro"});
    // 245 a's, four two-byte characters and ".p" make 255 bytes, so a cut near the end can land
    // inside a character.
    cases.push_back({std::string(245, 'a') + accented + accented + accented + accented + ".p"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        ASSERT_LE(c.name.size(), 255u);
        const std::string path = dir / c.name;
        for (const char* tag : {".", ".part"}) {
            // The pattern is folder, "/", a lead taken from the name, the tag, then six X's.
            const std::string pattern = TemporaryPatternBeside(path, tag);
            EXPECT_EQ(pattern.substr(0, dir.Path().size() + 1), dir.Path() + "/");
            const std::string name = pattern.substr(dir.Path().size() + 1);
            EXPECT_LE(name.size(), 255u);
            EXPECT_TRUE(name.ends_with(std::string(tag) + "XXXXXX")) << name;
            // The cut leaves whole characters: no lone continuation byte
            // before the tag.
            const std::string lead = name.substr(0, name.size() - 6 - std::strlen(tag));
            EXPECT_TRUE(c.name.starts_with(lead));
            EXPECT_TRUE(lead.size() == c.name.size() ||
                        (static_cast<unsigned char>(c.name[lead.size()]) & 0xC0) != 0x80);
        }
        ASSERT_TRUE(WriteFileReplacing(path, "first")) << std::strerror(errno);
        ASSERT_TRUE(WriteFileReplacing(path, "second")) << std::strerror(errno);
        EXPECT_EQ(ReadText(path), "second");
        // The copy's name has the same length, so its own temporary needs the same cut.
        const std::string copy = dir / ("c" + c.name.substr(1));
        ASSERT_TRUE(CopyFile(path, copy)) << std::strerror(errno);
        EXPECT_EQ(ReadText(copy), "second");
        EXPECT_EQ(ListFiles(dir.Path(), "*").size(), 2u);
        DeleteFile(path);
        DeleteFile(copy);
    }
}

// Only temporaries that no live writer holds and nothing touched for a
// while are removed, and only those of the file asked about.
TEST(Files, StaleTemporariesAreThoseNoWriterHolds) {
    ScratchFolder dir;
    const std::string path = dir / "p.pro";
    std::string held;
    // The descriptor stays open, standing for a writer still at work on the temporary named in
    // held.
    const int fd = CreateTemporaryBeside(path, ".", held);
    ASSERT_GE(fd, 0);
    const std::string dead = dir / "p.pro.aB3dE9";
    const std::string other = dir / "q.pro.aB3dE9";
    // The '-' keeps this name from matching the temporary pattern, so it must survive.
    const std::string notOurs = dir / "p.pro.a-3dE9";
    for (const std::string& name : {dead, other, notOurs})
        WriteText(name, "x");
    EXPECT_EQ(RemoveStaleTemporaries(path, ".", 3600), 0); // all too young
    // With a zero age limit only dead goes: held is spared while its descriptor is open, and other
    // belongs to a different file.
    EXPECT_EQ(RemoveStaleTemporaries(path, ".", 0), 1);
    EXPECT_FALSE(FileExists(dead));
    EXPECT_TRUE(FileExists(held));
    EXPECT_TRUE(FileExists(other));
    EXPECT_TRUE(FileExists(notOurs));
    ::close(fd);
    // Once the descriptor is closed, held counts as stale too.
    EXPECT_EQ(RemoveStaleTemporaries(path, ".", 0), 1);
    EXPECT_FALSE(FileExists(held));
}

TEST(TempFolder, PrefersRuntimeFolderAndIsPrivate) {
    ScratchFolder dir;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
    std::string folder = PrivateTempFolder();
    EXPECT_EQ(folder, dir / "quillmark");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The folder is created with owner-only access, 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder left wider than private is narrowed again.
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(PrivateTempFolder(), folder);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TempFolder, FallsBackToTmpdirAndRefusesLinks) {
    ScratchFolder dir;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnvironment tmpdir("TMPDIR", dir.Path().c_str());
    // Without a runtime folder, the name under TMPDIR carries the user id.
    const std::string expected = dir / ("quillmark-" + std::to_string(::getuid()));
    EXPECT_EQ(PrivateTempFolder(), expected);

    // A link planted under the expected name is never used.
    ScratchFolder other;
    // The real folder is removed and a link put in its place; an empty result means the folder was
    // refused.
    ASSERT_EQ(::rmdir(expected.c_str()), 0);
    ASSERT_EQ(::symlink(other.Path().c_str(), expected.c_str()), 0);
    EXPECT_EQ(PrivateTempFolder(), "");

    // A relative XDG_RUNTIME_DIR is ignored.
    ASSERT_EQ(::unlink(expected.c_str()), 0);
    ScopedEnvironment relative("XDG_RUNTIME_DIR", "relative/dir");
    // The relative runtime value is passed over, and the TMPDIR folder is made again once the link
    // is gone.
    EXPECT_EQ(PrivateTempFolder(), expected);
}

TEST(Process, SpawnWaitsAndReportsExitCode) {
    EXPECT_EQ(SpawnProcess({"true"}, SpawnMode::Wait), 0);
    // In Wait mode the result is the child's exit status.
    EXPECT_EQ(SpawnProcess({"sh", "-c", "exit 7"}, SpawnMode::Wait), 7);
    // Arguments reach the program unchanged, never through a shell's word splitting.
    ScratchFolder dir;
    // Spaces, a semicolon, a command substitution and quotes would each change the meaning if a
    // shell parsed this name.
    const std::string odd = dir / "name with spaces; $(echo x) \"q\"";
    EXPECT_EQ(SpawnProcess({"touch", odd}, SpawnMode::Wait), 0);
    EXPECT_TRUE(FileExists(odd));

    EXPECT_EQ(SpawnProcess({"no-such-program-quillmark"}, SpawnMode::Wait), -1);
    // A program that cannot be found and an empty argument list both give -1.
    EXPECT_EQ(SpawnProcess({}, SpawnMode::Wait), -1);

    // In NoWait mode the result is the child's process id, not its status.
    int pid = SpawnProcess({"true"}, SpawnMode::NoWait);
    EXPECT_GT(pid, 0);
}

TEST(Process, ShellOpenCommandIsTheDesktopOpener) {
    EXPECT_EQ(FindShellOpenCommand("txt").program, "xdg-open");
    EXPECT_EQ(FindShellOpenCommand(".html").program, "xdg-open");
    // An extension with or without a leading dot maps to xdg-open; an empty one gives no program.
    EXPECT_EQ(FindShellOpenCommand("").program, "");
}

} // namespace
} // namespace qm
