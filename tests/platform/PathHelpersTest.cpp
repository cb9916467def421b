// The path helpers against tables of cases, both separators included.
#include "platform/PathHelpers.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The parts get exactly one separator between them, whichever side brings it; one is added only
// when neither side has it, and the added one is '/', so C:\dir plus f gives C:\dir/f. An empty
// side yields the other unchanged.
TEST(PathHelpers, JoinPath) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"a/", "/b", "a/b"},
        {"C:\\dir\\", "\\f", "C:\\dir\\f"},
        {"C:\\dir", "f", "C:\\dir/f"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

// The last separator of either kind splits the path, so mixed\dir/a.pro splits at '/'. A separator
// at index 0 leaves an empty directory, not the root, and a trailing separator leaves an empty
// file name.
TEST(PathHelpers, FileAndDirectoryOfPath) {
    struct Case {
        const char* path;
        const char* file;
        const char* directory;
    } cases[] = {
        {"/home/u/a.pro", "a.pro", "/home/u"},
        {"C:\\Models\\a.pro", "a.pro", "C:\\Models"},
        {"mixed\\dir/a.pro", "a.pro", "mixed\\dir"},
        {"a.pro", "a.pro", ""},
        {"/a.pro", "a.pro", ""}, // the only separator is the first character
        {"\\a.pro", "a.pro", ""},
        {"dir/", "", "dir"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameOfPath(c.path), c.file) << c.path;
        EXPECT_EQ(DirectoryOfPath(c.path), c.directory) << c.path;
    }
    EXPECT_TRUE(HasPathSeparator("a\\b"));
    EXPECT_TRUE(HasPathSeparator("a/b"));
    EXPECT_FALSE(HasPathSeparator("ab"));
}

// The extension comes back lowercased and only when its dot follows the last separator of either
// kind. A closing quote is dropped along with the extension, so the quoted path loses its trailing
// quote.
TEST(PathHelpers, Extensions) {
    struct Case {
        const char* path;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"Model.PRO", "pro", "Model"},
        {"archive.tar.GZ", "gz", "archive.tar"},
        {"README", "", "README"},
        {".profile", "profile", ".profile"}, // a dot at position 0 is no extension
        {"my.dir/Makefile", "", "my.dir/Makefile"},
        {"my.dir\\Makefile", "", "my.dir\\Makefile"},
        {"name.with space", "with space", "name.with space"},
        {"\"C:\\x\\file.TXT\"", "txt", "\"C:\\x\\file"},
        {"dir/a.cpp", "cpp", "dir/a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionOfPath(c.path), c.extension) << c.path;
        EXPECT_EQ(RemoveExtension(c.path), c.withoutExtension) << c.path;
    }
}

// The last extension is lowercased and earlier repeats of it, compared without case, are removed:
// UML2.1.not.not.not keeps UML2.1 and one .not.
TEST(PathHelpers, TrimRepeatedExtension) {
    struct Case {
        const char* name;
        const char* trimmed;
    } cases[] = {
        {"UML.NOT.NOT", "UML.not"},
        {"UML2.1.not.not.not", "UML2.1.not"},
        {"UML.Not", "UML.not"},
        {"a.no", "a.no"},         // shorter than 5
        {"abc.notx", "abc.notx"}, // fourth-last is not a dot
        {".not.not", ".not.not"}, // not longer than 8
        {"x.not.not", "x.not"},
        {"/Data/My.Templates/UML.NOT.NOT", "/Data/My.Templates/UML.not"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimRepeatedExtension(c.name), c.trimmed) << c.name;
    // 252 characters plus .NOT make 256, and a name that long comes back unchanged, not even
    // lowercased.
    std::string tooLong(252, 'a');
    tooLong += ".NOT";
    EXPECT_EQ(TrimRepeatedExtension(tooLong), tooLong);
    // A deep folder does not count: the file name alone is measured.
    const std::string deep = "/" + std::string(300, 'f') + "/Project.PRO.pro";
    // Only the 15 characters of Project.PRO.pro are measured, so the 300-character folder does not
    // stop the trim.
    EXPECT_EQ(TrimRepeatedExtension(deep), "/" + std::string(300, 'f') + "/Project.pro");
}

// The folder keeps its trailing separator, and lastFolderName is the component just before the
// file. All three stay empty unless the path is longer than three characters and has a separator
// after its first character; /a/bc, at five characters, splits at index 2.
TEST(PathHelpers, SplitPath) {
    struct Case {
        const char* path;
        const char* lastFolder;
        const char* file;
        const char* folder;
    } cases[] = {
        {"C:\\Models\\Bank\\a.pro", "Bank", "a.pro", "C:\\Models\\Bank\\"},
        {"/home/u/a.pro", "u", "a.pro", "/home/u/"},
        {"top/a.pro", "top", "a.pro", "top/"},
        {"x/a.pro", "x", "a.pro", "x/"},
        {"/a/bc", "a", "bc", "/a/"},
        // Only a separator after the first character splits the path.
        {"/abcd", "", "", ""},
        {"/a.pro", "", "", ""},
        {"a.pro", "", "", ""},
        {"a/b", "", "", ""}, // three characters or fewer
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SplitPathResult parts = SplitPath(c.path);
        EXPECT_EQ(parts.lastFolderName, c.lastFolder) << c.path;
        EXPECT_EQ(parts.fileName, c.file) << c.path;
        EXPECT_EQ(parts.folder, c.folder) << c.path;
    }
}

} // namespace
} // namespace qm
