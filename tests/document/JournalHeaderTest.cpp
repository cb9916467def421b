// The header of a record of objects read straight from the journal's text
// against the same header read from its cells, the table of a list's
// positions against a walk of the list, and the journal file's bytes read a
// block at a time against the same text in memory.
#include "document/UndoJournalRecords.h"
#include "drawables/Place.h"
#include "platform/Files.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace qm {
namespace {

using journal::ObjectsHeaderText;

class JournalHeaderTest : public test::ModelTest {
  protected:
    // The header of record read from its cells, or the failure's message.
    std::string ReadCells(const std::string& record, ObjectsHeaderText& out) {
        return failure([&] {
            kest::Cell* form = read(record);
            if (!kest::ispair(form) || !kest::ispair(kest::car(form)))
                throw CKestException(journal::kDamaged);
            journal::ReadHeaderLists(journal::ReadHeaderTarget(kest::car(form), out), out);
        });
    }
    // What the cells read behind the header: the rest of the record.
    std::string RestByCells(const std::string& record) { return print(kest::cdr(read(record))); }
    // A file holding text, opened for reading (closed with the fixture).
    int FileOf(const std::string& text) {
        const std::string path = scratch / ("f" + std::to_string(files_.size()));
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(out, 0);
        EXPECT_EQ(::write(out, text.data(), text.size()), ssize_t(text.size()));
        ::close(out);
        files_.push_back(std::make_unique<FileDescriptor>(::open(path.c_str(), O_RDONLY)));
        return files_.back()->get();
    }

  private:
    std::vector<std::unique_ptr<FileDescriptor>> files_;
};

void ExpectSame(const ObjectsHeaderText& straight, const ObjectsHeaderText& cells) {
    EXPECT_EQ(straight.head, cells.head);
    EXPECT_EQ(straight.id, cells.id);
    EXPECT_EQ(straight.models, cells.models);
    EXPECT_EQ(straight.masters, cells.masters);
    EXPECT_EQ(straight.drawables, cells.drawables);
    EXPECT_EQ(straight.positioned, cells.positioned);
    EXPECT_EQ(straight.modelPositions, cells.modelPositions);
    EXPECT_EQ(straight.masterPositions, cells.masterPositions);
    EXPECT_EQ(straight.drawablePositions, cells.drawablePositions);
}

TEST_F(JournalHeaderTest, AHeaderTakenStraightReadsAsItsCellsDoAndOthersAreLeftToThem) {
    const std::string ascii = " !#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_`"
                              "abcdefghijklmnopqrstuvwxyz{|}~";
    struct Case {
        const char* what;
        std::string header; // the record's first element
        bool taken;
    };
    const Case cases[] = {
        // As the journal writes them.
        {"a delete",
         R"((model "d-1" (model) (master) (drawable "a" "b") (positions nil nil (0 1))))", true},
        {"a tool's design",
         R"((toolModel "t-1" (model) (master) (drawable) (positions nil nil nil)))", true},
        {"models and masters, no model",
         R"((model "" (model "m1" "m2") (master "x") (drawable) (positions (3 -1) (0) nil)))",
         true},
        {"an older record without positions", R"((model "d-1" (model) (master) (drawable "a")))",
         true},
        {"empty lists in brackets",
         R"((model "d" (model) (master) (drawable) (positions () () ())))", true},
        {"extreme numbers",
         R"((model "d" (model) (master) (drawable "a" "b" "c" "e") (positions nil nil (999999999 -999999999 0 -7))))",
         true},
        {"every plain character in an id",
         "(model \"d\" (model) (master) (drawable \"" + ascii + "\") (positions nil nil (0)))",
         true},
        {"line ends and runs of blanks between elements",
         "(model  \"d\"\n(model)\n(master)   (drawable \"a\"\n\"b\")\n(positions\nnil nil (4\n5)))",
         true},
        {"an id of 4,000 characters",
         "(model \"d\" (model) (master) (drawable \"" + std::string(4000, 'x') + "\"))", true},
        // Read by the cells.
        {"a caret escape", R"((model "d" (model) (master) (drawable "a^"b")))", false},
        {"a backslash", R"((model "d" (model) (master) (drawable "a\\b")))", false},
        {"UTF-8", "(model \"d\" (model) (master) (drawable \"\xC3\xA9\"))", false},
        {"a tab in an id", "(model \"d\" (model) (master) (drawable \"a\tb\"))", false},
        {"an id of 5,000 characters",
         "(model \"d\" (model) (master) (drawable \"" + std::string(5000, 'x') + "\"))", false},
        {"a leading zero",
         R"((model "d" (model) (master) (drawable "a") (positions nil nil (07))))", false},
        {"minus zero", R"((model "d" (model) (master) (drawable "a") (positions nil nil (-0))))",
         false},
        {"a plus sign", R"((model "d" (model) (master) (drawable "a") (positions nil nil (+1))))",
         false},
        {"ten digits",
         R"((model "d" (model) (master) (drawable "a") (positions nil nil (1234567890))))", false},
        {"a real", R"((model "d" (model) (master) (drawable "a") (positions nil nil (1.5))))",
         false},
        {"a number running into a letter",
         R"((model "d" (model) (master) (drawable "a") (positions nil nil (1e3))))", false},
        {"a string for a number",
         R"((model "d" (model) (master) (drawable "a") (positions nil nil ("1"))))", false},
        {"nil running on", R"((model "d" (model) (master) (drawable) (positions nilx nil nil)))",
         false},
        {"another head", R"((Model "d" (model) (master) (drawable)))", false},
        {"an unknown head", R"((foo "" (model) (master) (drawable)))", false},
        {"a longer head", R"((models "d" (model) (master) (drawable)))", false},
        {"no id", R"((model (model) (master) (drawable)))", false},
        {"a symbol for the id", R"((model d (model) (master) (drawable)))", false},
        {"a number for the id", R"((model 5 (model) (master) (drawable)))", false},
        {"lists out of order", R"((model "d" (master) (model) (drawable)))", false},
        {"a list's head running on", R"((model "d" (modelx) (master) (drawable)))", false},
        {"ids not apart", R"((model "d" (model) (master) (drawable "a""b")))", false},
        {"an element between", R"((model "d" (model) (master) (drawable) (other)))", false},
        {"two lists of positions", R"((model "d" (model) (master) (drawable) (positions nil nil)))",
         false},
        {"four lists of positions",
         R"((model "d" (model) (master) (drawable) (positions nil nil nil nil)))", false},
        {"positions misnamed", R"((model "d" (model) (master) (drawable) (position nil nil nil)))",
         false},
        {"an element behind the positions",
         R"((model "d" (model) (master) (drawable) (positions nil nil nil) 5))", false},
        {"a comment inside", "(model \"d\" ; note\n(model) (master) (drawable))", false},
        {"a tab between elements", "(model \"d\"\t(model) (master) (drawable))", false},
        {"a carriage return between elements", "(model \"d\"\r\n(model) (master) (drawable))",
         false},
        {"a blank before the closing bracket", R"((model "d" (model) (master) (drawable "a" )))",
         false},
        {"square brackets", R"([model "d" (model) (master) (drawable)])", false},
        {"a dotted pair", R"((model "d" (model) (master) (drawable . "a")))", false},
    };
    const std::string rest = "\n((master \"m\" 0)) nil (7 \"8\"))";
    const struct {
        const char* what;
        std::string start;
        bool taken;
    } starts[] = {
        {"the comment the journal writes", ";; Delete Drawables:\n(", true},
        {"no comment", "(", true},
        {"a comment of any text", ";; \xC3\xA9 ^\"\\ (:\n(", true},
        {"a blank before the record", " (", false},
        {"a tab in the comment", ";; a\tb:\n(", false},
        {"a carriage return in the comment", ";; a\rb:\n(", false},
        {"a comment without its line end", ";; Delete Drawables:", false},
    };
    for (const auto& start : starts) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(start.what) + ": " + c.what);
            const std::string record = start.start + c.header + rest;
            ObjectsHeaderText straight;
            const size_t end = journal::ReadHeaderText(record, straight);
            EXPECT_EQ(end != 0, c.taken && start.taken);
            if (end == 0)
                continue;
            ObjectsHeaderText cells;
            ASSERT_EQ(ReadCells(record, cells), "");
            ExpectSame(straight, cells);
            // The reader goes on behind the header as it would have.
            EXPECT_EQ(end, start.start.size() + c.header.size());
            EXPECT_EQ(print(read("(" + record.substr(end))), RestByCells(record));
        }
    }
}

// Ids are scanned eight characters at a time: every byte at every place of
// an id, within a word and across words, is taken as the cells take it when
// it is plain (printable ASCII but for a quote, a backslash and a caret),
// and leaves the header to the cells otherwise.
TEST_F(JournalHeaderTest, AnIdIsTakenStraightOnlyWhenEveryCharacterOfItIsPlain) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        const bool plain = byte >= ' ' && byte <= '~' && c != '"' && c != '\\' && c != '^';
        for (size_t at = 0; at < 18; ++at) {
            std::string id(18, 'x');
            id[at] = c;
            SCOPED_TRACE(std::to_string(byte) + " at " + std::to_string(at));
            const std::string record = "(" +
                                       std::string("(model \"d\" (model) (master) (drawable \"") +
                                       id + "\" \"y\"))\n((master \"m\" 0)) nil (7 \"8\"))";
            ObjectsHeaderText straight;
            const size_t end = journal::ReadHeaderText(record, straight);
            EXPECT_EQ(end != 0, plain);
            if (end == 0)
                continue;
            ObjectsHeaderText cells;
            ASSERT_EQ(ReadCells(record, cells), "");
            ExpectSame(straight, cells);
        }
    }
}

TEST_F(JournalHeaderTest, AHeaderNotWhollyAtHandIsLeftToTheCells) {
    const std::string header =
        R"((model "d-1" (model "m") (master "x") (drawable "a" "bc") (positions (0) nil (12 -3))))";
    const std::string record = ";; Delete Drawables:\n(" + header + "\n()))";
    const size_t whole = record.size() - 5;
    for (size_t length = 0; length <= record.size(); ++length) {
        SCOPED_TRACE(length);
        ObjectsHeaderText straight;
        EXPECT_EQ(journal::ReadHeaderText(std::string_view(record).substr(0, length), straight),
                  length >= whole ? whole : 0u);
    }
}

TEST_F(JournalHeaderTest, ListPositionsFindWhatAWalkOfTheListFinds) {
    for (const int size : {0, 1, 2, 7, 8, 9, 1000}) {
        SCOPED_TRACE(size);
        DrawableList list;
        for (int i = 0; i < size; ++i)
            list.push_back(std::make_unique<Place>());
        Place outside;
        journal::ListPositions positions(&list);
        for (const auto& drawable : list)
            EXPECT_EQ(positions.IndexOf(drawable.get()), journal::IndexIn(list, drawable.get()));
        EXPECT_EQ(positions.IndexOf(&outside), -1);
        EXPECT_FALSE(positions.Holds(&outside));
        EXPECT_EQ(positions.IndexOf(nullptr), -1);
    }
    journal::ListPositions none(nullptr);
    Place any;
    EXPECT_EQ(none.IndexOf(&any), -1);
}

// A list longer than several of the blocks a stretch of the file is read by,
// between other bytes of the file: read through a channel from the stretch,
// with and without its first byte replaced, it is the list the same text
// reads as from memory.
TEST_F(JournalHeaderTest, AStretchOfTheFileReadsAsItsTextDoesFromMemory) {
    std::string list = "(";
    for (int i = 0; list.size() < 900000; ++i)
        list += "(place \"p-" + std::to_string(i) + "\" (1 2 " + std::to_string(i) + " 4))\n";
    list += ")";
    const std::string expected = print(read(list));
    const std::string before = ";; Delete Drawables:\n";
    const std::string after = "\n\n(trailing)";
    struct Case {
        const char* what;
        std::string file; // the list stands at before.size()
        int first;
    };
    const Case cases[] = {
        {"the list as it stands", before + list + after, -1},
        {"its first byte read as the opening bracket", before + ")" + list.substr(1) + after, '('},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = FileOf(c.file);
        journal::FileStretch stretch(fd, before.size(), before.size() + list.size(), c.first);
        kest::LocalChannel in(stretch, kest::ChanRead);
        kest::Cell* value = nullptr;
        EXPECT_EQ(failure([&] { value = kest::readexpr(in.get()); }), "");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(print(value), expected);
    }
    const int fd = FileOf(before + list + after);
    // Read whole: the bytes of the stretch, nothing around them.
    EXPECT_EQ(journal::ReadFileStretch(fd, before.size(), before.size() + list.size()), list);
}

// The first lines of a stretch end at the last line end asked for; with
// fewer lines in it, the stretch is read to its end. A line longer than a
// read's step is read whole.
TEST_F(JournalHeaderTest, TheFirstLinesOfAStretchEndAtTheirLastLineEnd) {
    const std::string longLine(200000, 'x');
    const std::string text = ";; Move:\n(" + longLine + "\n(rest)\n";
    const int fd = FileOf(text);
    struct Case {
        int lines;
        uint64_t to;
        std::string expected;
    };
    const Case cases[] = {
        {1, text.size(), ";; Move:\n"}, {2, text.size(), ";; Move:\n(" + longLine + "\n"},
        {3, text.size(), text},         {4, text.size(), text},
        {2, 20, text.substr(0, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines to " << c.to);
        EXPECT_EQ(journal::ReadFileLines(fd, 0, c.to, c.lines), c.expected);
    }
}

// A stretch that reaches past the file's end (the file was cut shorter)
// fails as a damaged record, whether read whole, by its lines or through a
// channel: it never reads as a shorter record.
TEST_F(JournalHeaderTest, AStretchPastTheFilesEndFailsAsDamaged) {
    const std::string text = ";; Delete:\n((model \"d-1\")\n(place \"p-1\"";
    const int fd = FileOf(text);
    const uint64_t past = text.size() + 300000;
    EXPECT_EQ(failure([&] { journal::ReadFileStretch(fd, 0, past); }), journal::kDamaged);
    EXPECT_EQ(failure([&] { journal::ReadFileLines(fd, 0, past, 5); }), journal::kDamaged);
    EXPECT_EQ(failure([&] {
                  journal::FileStretch stretch(fd, 0, past);
                  char buffer[kest::ChannelBufferSize];
                  while (stretch.Read(buffer, kest::ChannelTextSize) != 0) {
                  }
              }),
              journal::kDamaged);
}

} // namespace
} // namespace qm
