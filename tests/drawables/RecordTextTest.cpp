// Link records read straight from their text against the same records read
// through cells: a record the text reader takes must come out as the cell
// reading makes it, field for field; one it refuses is left to the cell
// reading, with nothing registered.
#include "drawables/RecordText.h"
#include "drawables/DrawableFactory.h"
#include "drawables/Link.h"
#include "tests/drawables/DrawableFixture.h"
#include "tests/drawables/FakeTool.h"

#include <exception>

namespace qm::test {
namespace {

class RecordTextTest : public DrawableTest {
  protected:
    RecordTextTest() {
        linkTool.RegisterIn(templ);
        standIn.RegisterIn(templ);
    }

    // The record read through cells, written back; or the failure's message.
    std::string ThroughCells(const std::string& record) {
        GuidMap map;
        GuidScope cells{&map, &templ};
        try {
            std::unique_ptr<Drawable> d = CreateDrawableFromRecord(read(record), &cells);
            if (d == nullptr)
                return "not a drawable";
            std::string written = print(d->Persist(&cells, kest::nil));
            DiscardDrawable(std::move(d), &cells);
            return written;
        } catch (const std::exception& e) {
            return std::string("failed: ") + e.what();
        }
    }

    FakeTool linkTool{0, true};
    FakeTool standIn{9, true};
};

const std::string kPlain =
    "(link \"P0000000000001\" \"P0000000000002\" (10 20 300 400) 3 \"n\" \"s\" \"r%%1\" \"%%\" "
    "\"c\" \"f\" \"t\" 0 1 (0 0 0 0) (1 2 3 4) (-5 -6 7 8) 0 0 \"L0000000000001\" (0 0 10 10) "
    "(-1 -1 11 11) (2 2 8 8) 2 0 (nil 1 -12 0 0 4 15 0) \"\")";

// text with the first occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

std::string Replaced(const std::string& from, const std::string& to) {
    return Replaced(kPlain, from, to);
}

std::string Ints(int count, int from) {
    std::string text = "(";
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? " " : "") + std::to_string(from + i);
    return text + ")";
}

TEST_F(RecordTextTest, ATakenLinkRecordReadsAsItsCellsDoAndOthersAreLeftToThem) {
    struct Case {
        const char* name;
        std::string record;
        bool taken;
    };
    const Case cases[] = {
        {"plain", kPlain, true},
        {"escapes in a string", Replaced("\"n\"", "\"q^\"uote ^^caret ^n^t^r^b^f ^x\""), true},
        {"raw line feed and control characters",
         Replaced("\"s\"", std::string("\"a\nb\x01\x1f\x7f\r\"")), true},
        {"backslashes", Replaced("\"c\"", "\"a\\\\b\\\\\""), true},
        {"UTF-8",
         Replaced("\"r%%1\"", "\"Gr\xc3\xbc\xc3\x9f"
                              "e \xe2\x9c\x93\""),
         true},
        {"empty texts", Replaced("\"n\" \"s\" \"r%%1\" \"%%\" \"c\"", "\"\" \"\" \"\" \"\" \"\""),
         true},
        {"long text", Replaced("\"t\"", "\"" + std::string(1500, 'x') + "\""), true},
        {"negative and extreme numbers",
         Replaced(Replaced("3 \"n\"", "-2147483648 \"n\""), " 0 1 (", " 2147483647 -7 ("), true},
        {"numbers past 32 bits saturate", Replaced(" 0 1 (", " 99999999999 -99999999999 ("), true},
        {"leading zeros and minus zero", Replaced(" 0 1 (", " 007 -0 ("), true},
        {"name segment past a byte", Replaced(" 0 1 (", " 0 300 ("), true},
        {"tool number of no tool", Replaced(" (-5 -6 7 8) 0 0 ", " (-5 -6 7 8) 77 0 "), true},
        {"64 vertices", Replaced("(10 20 300 400)", Ints(128, -64)), true},
        {"without file and type", Replaced(" \"f\" \"t\" ", " "), true},
        {"without type", Replaced(" \"f\" \"t\" ", " \"f\" "), true},
        {"no ends", Replaced("\"P0000000000001\" \"P0000000000002\"", "nil nil"), true},
        {"empty ends", Replaced("\"P0000000000001\" \"P0000000000002\"", "\"\" \"\""), true},
        {"a parent", Replaced("nil 1 -12 0 0 4 15 0) \"\"", "nil 1 -12 0 0 4 15 0) \"G1\""), true},
        {"no parent", Replaced("nil 1 -12 0 0 4 15 0) \"\"", "nil 1 -12 0 0 4 15 0) nil"), true},
        {"no looks", Replaced("(nil 1 -12 0 0 4 15 0)", "nil"), true},
        {"looks with a face and full colours",
         Replaced("(nil 1 -12 0 0 4 15 0)", "(\"Courier\" 2 -10 3 -1 5 2147483647 -2147483648)"),
         true},
        {"blanks and tabs", Replaced(" 0 1 (", "  0\t\t1\r (  "), true},
        {"the base's kind code and id", Replaced(" 0 \"L0000000000001\"", " 12 \"X\""), true},
        // Left to the cells: what they read otherwise or refuse.
        {"a line feed between elements", Replaced(" 0 1 (", " 0\n1 ("), false},
        {"an id by number", Replaced("\"P0000000000001\"", "5"), false},
        {"a real", Replaced(" 0 1 (", " 0.5 1 ("), false},
        {"a symbol for a number", Replaced(" 0 1 (", " zero 1 ("), false},
        {"a string for a number", Replaced("3 \"n\"", "\"3\" \"n\""), false},
        {"a number for a string", Replaced("\"s\"", "12"), false},
        {"a number glued to a string", Replaced(" 0 1 (", " 0\"x\" 1 ("), false},
        {"a short rectangle", Replaced("(1 2 3 4)", "(1 2 3)"), false},
        {"a long rectangle", Replaced("(1 2 3 4)", "(1 2 3 4 5)"), false},
        {"a rectangle out of range", Replaced("(1 2 3 4)", "(1 2 3 2147483647)"), false},
        {"a vertex out of range", Replaced("(10 20 300 400)", "(10 20 300 -2147483648)"), false},
        {"no vertices", Replaced("(10 20 300 400)", "()"), false},
        {"one vertex", Replaced("(10 20 300 400)", "(10 20)"), false},
        {"an odd count", Replaced("(10 20 300 400)", "(10 20 300 400 5)"), false},
        {"65 vertices", Replaced("(10 20 300 400)", Ints(130, 0)), false},
        {"short looks", Replaced("(nil 1 -12 0 0 4 15 0)", "(nil 1 -12)"), false},
        {"looks with a number face", Replaced("(nil 1 -12 0 0 4 15 0)", "(3 1 -12 0 0 4 15 0)"),
         false},
        {"no id", Replaced("\"L0000000000001\"", "nil"), false},
        {"the kind of a place", Replaced("(2 2 8 8) 2 0", "(2 2 8 8) 1 0"), false},
        {"the style of a group", Replaced("(2 2 8 8) 2 0", "(2 2 8 8) 2 1"), false},
        {"an element past the parent", Replaced("15 0) \"\")", "15 0) \"\" 5)"), false},
        {"no parent at all", Replaced("15 0) \"\")", "15 0))"), false},
        {"a NUL in a string", Replaced("\"s\"", std::string("\"a\0b\"", 5)), false},
        {"another head", Replaced("(link ", "(line "), false},
        {"a comment", Replaced(" 0 1 (", " 0 ;x\n 1 ("), false},
        {"a bracket of another kind", Replaced("(1 2 3 4)", "[1 2 3 4]"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cells = ThroughCells(c.record);
        GuidMap map;
        GuidScope direct{&map, &templ};
        size_t used = 0;
        std::unique_ptr<Drawable> d =
            ReadDrawableText(c.record.data() + 1, c.record.size() - 1, &direct, used);
        EXPECT_EQ(d != nullptr, c.taken) << cells;
        if (d == nullptr) {
            // Nothing is left registered.
            ModelObject* found = nullptr;
            map.Lookup("L0000000000001", found, false);
            EXPECT_EQ(found, nullptr);
            continue;
        }
        EXPECT_EQ(used, c.record.size() - 1);
        EXPECT_EQ(print(d->Persist(&direct, kest::nil)), cells);
        ModelObject* found = nullptr;
        map.Lookup(d->guid.Text(), found, false);
        EXPECT_EQ(found, d.get());
        DiscardDrawable(std::move(d), &direct);
    }
}

TEST_F(RecordTextTest, ARecordNotWhollyAtHandIsLeftToTheCells) {
    for (size_t cut = 0; cut + 1 < kPlain.size(); ++cut) {
        GuidMap map;
        GuidScope direct{&map, &templ};
        size_t used = 0;
        EXPECT_EQ(ReadDrawableText(kPlain.data() + 1, cut, &direct, used), nullptr) << cut;
    }
}

TEST_F(RecordTextTest, AnOlderFilesRecordIsLeftToTheCells) {
    GuidMap map;
    GuidScope older{&map, &templ};
    older.fileVersion = 4.0;
    size_t used = 0;
    EXPECT_EQ(ReadDrawableText(kPlain.data() + 1, kPlain.size() - 1, &older, used), nullptr);
}

} // namespace
} // namespace qm::test
