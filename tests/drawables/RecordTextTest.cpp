// Link and place records read straight from their text against the same
// records read through cells: a record the text reader takes must come out as
// the cell reading makes it, field for field; one it refuses is left to the
// cell reading, with nothing registered.
#include "drawables/RecordText.h"
#include "drawables/DrawableFactory.h"
#include "drawables/Link.h"
#include "drawables/Model.h"
#include "kernel/Reader.h"
#include "tests/drawables/DrawableFixture.h"
#include "tests/drawables/FakeTool.h"

#include <exception>
#include <optional>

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

    // The record read straight from its text against the same record read
    // through cells: taken or refused as expected, and when taken, written
    // back as the cells' reading writes it; when refused, nothing is left
    // registered under id.
    // Without taken, either is right, so long as a taken record reads as
    // the cells read it.
    void Compare(const char* name, const std::string& record, std::optional<bool> taken,
                 const char* id) {
        SCOPED_TRACE(name);
        const std::string cells = ThroughCells(record);
        GuidMap map;
        GuidScope direct{&map, &templ};
        size_t used = 0;
        std::unique_ptr<Drawable> d =
            ReadDrawableText(record.data() + 1, record.size() - 1, &direct, used);
        if (taken.has_value()) {
            EXPECT_EQ(d != nullptr, *taken) << cells;
        }
        if (d == nullptr) {
            ModelObject* found = nullptr;
            map.Lookup(id, found, false);
            EXPECT_EQ(found, nullptr);
            return;
        }
        EXPECT_EQ(used, record.size() - 1);
        EXPECT_EQ(print(d->Persist(&direct, kest::nil)), cells);
        ModelObject* found = nullptr;
        map.Lookup(d->guid.Text(), found, false);
        EXPECT_EQ(found, d.get());
        DiscardDrawable(std::move(d), &direct);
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
        {"numbers past 32 bits", Replaced(" 0 1 (", " 99999999999 -99999999999 ("), false},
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
        {"one-digit numbers before runs of blanks", Replaced(" 0 1 (", " 0  1 \t ("), true},
        {"a one-digit number before a blank and a tab", Replaced("3 \"n\"", "3 \t\"n\""), true},
        {"the base's kind code and id", Replaced(" 0 \"L0000000000001\"", " 12 \"X\""), true},
        // Left to the cells: what they read otherwise or refuse.
        {"a line feed between elements", Replaced(" 0 1 (", " 0\n1 ("), false},
        {"an id by number", Replaced("\"P0000000000001\"", "5"), false},
        {"a real", Replaced(" 0 1 (", " 0.5 1 ("), false},
        {"a symbol for a number", Replaced(" 0 1 (", " zero 1 ("), false},
        {"a string for a number", Replaced("3 \"n\"", "\"3\" \"n\""), false},
        {"a number for a string", Replaced("\"s\"", "12"), false},
        {"a number glued to a string", Replaced(" 0 1 (", " 0\"x\" 1 ("), false},
        {"a number glued to the string after it", Replaced("3 \"n\"", "3\"n\""), false},
        {"coordinates glued by a minus", Replaced("(1 2 3 4)", "(1 2-3 4)"), false},
        {"a long number glued to a minus", Replaced("(1 2 3 4)", "(1 2 3456789-4)"), false},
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
    for (const Case& c : cases)
        Compare(c.name, c.record, c.taken, "L0000000000001");
}

// Numbers are read a word of 8 characters at a time where that many are at
// hand, else one character at a time: every length, sign and ending of a
// number, in a field that takes any value and in a rectangle, which takes
// only coordinates of the diagram's range, must read as the cells read it.
TEST_F(RecordTextTest, NumbersOfEveryLengthSignAndEndingReadAsTheCellsReadThem) {
    struct Number {
        const char* text;
        bool coordinate; // within the diagram's range
        bool number;     // read as an integer at all
    };
    const Number numbers[] = {
        {"0", true, true},
        {"-0", true, true},
        {"7", true, true},
        {"-7", true, true},
        {"0007", true, true},
        {"42", true, true},
        {"999", true, true},
        {"4096", true, true},
        {"-65536", true, true},
        {"123456", true, true},
        {"9999999", true, true},
        {"-9999999", true, true},
        {"0000000", true, true},
        {"00000000", true, true},
        {"10000000", true, true},
        {"-12345678", true, true},
        {"123456789", true, true},
        {"000000000012", true, true},
        {"1073741823", true, true},
        {"-1073741823", true, true},
        {"1073741824", false, true},
        {"-1073741824", false, true},
        {"2147483647", false, true},
        {"-2147483648", false, true},
        {"2147483648", false, false},
        {"-2147483649", false, false},
        {"99999999999999999999", false, false},
        {"-99999999999999999999", false, false},
        {"+5", false, false},
        {"-", false, false},
        {"--1", false, false},
        {"-x", false, false},
        {"12x", false, false},
        {"1234567x", false, false},
        {"12345678x", false, false},
        {"12.5", false, false},
        {"1e3", false, false},
        {"12/", false, false},
        {"12:", false, false},
        {"12\xfa", false, false},
        {"12\xff"
         "3",
         false, false},
    };
    for (const Number& n : numbers) {
        const std::string text = n.text;
        // A field of any value: the options, then the name segment (ended
        // by blanks, by a tab, and glued to the bracket after it).
        Compare((std::string("options ") + n.text).c_str(), Replaced(" 0 1 (", " " + text + " 1 ("),
                n.number, "L0000000000001");
        Compare((std::string("segment before a tab ") + n.text).c_str(),
                Replaced(" 0 1 (", " 0 " + text + "\t("), n.number, "L0000000000001");
        Compare((std::string("segment glued to a bracket ") + n.text).c_str(),
                Replaced(" 0 1 (", " 0 " + text + "("), n.number, "L0000000000001");
        // A coordinate first in a rectangle, and last, before its bracket.
        Compare((std::string("first coordinate ") + n.text).c_str(),
                Replaced("(1 2 3 4)", "(" + text + " 2 3 4)"), n.coordinate, "L0000000000001");
        Compare((std::string("last coordinate ") + n.text).c_str(),
                Replaced("(1 2 3 4)", "(1 2 3 " + text + ")"), n.coordinate, "L0000000000001");
        // A number near the end of the record, where fewer than 8
        // characters follow it.
        Compare((std::string("last looks value ") + n.text).c_str(),
                Replaced("4 15 0) \"\")", "4 15 " + text + ") \"\")"), n.number, "L0000000000001");
    }
}

// Lists of numbers as the program writes them are read at once, others
// number by number: every written form and its near misses, in every list
// of a link record (the vertices, the name and end label rectangles and the
// base's three rectangles), must read as the cells read them; the written
// forms are taken.
TEST_F(RecordTextTest, ListsOfNumbersInEveryFormReadAsTheCellsReadThem) {
    struct List {
        std::string text;
        bool written; // the program's form, of four coordinates
    };
    const List lists[] = {
        {"(1 2 3 4)", true},
        {"(0 0 0 0)", true},
        {"(0 0 0 07)", true},
        {"(0 0 0 0 0)", false},
        {"(0 0 0 0]", false},
        {"(0 0 0 0-1)", false},
        {"(-1 -2 -3 -4)", true},
        {"(0 -0 00 -00)", true},
        {"(9 10 -99 100)", true},
        {"(1234567 -1234567 7654321 -7654321)", true},
        {"(9999999 -9999999 0000000 -0000009)", true},
        {"(12 345 6789 12345)", true},
        {"(12345678 1 2 3)", true},
        {"(1 2 3 -12345678)", true},
        {"(1073741823 -1073741823 1 2)", true},
        {"(1073741824 1 2 3)", false},
        {"(1 2 3 -2147483649)", false},
        {"(1  2 3 4)", true},
        {"( 1 2 3 4)", true},
        {"(1 2 3 4 )", true},
        {"(1\t2 3 4)", true},
        {"(1 2 3\r4)", true},
        {"(1 2 3\n4)", false},
        {"(1 2 3)", false},
        {"(1 2 3 4 5)", false},
        {"(1 2 3 4 5 6)", false},
        {"()", false},
        {"(1 2 3 4]", false},
        {"[1 2 3 4)", false},
        {"(1 2 - 4)", false},
        {"(1 2 -- 4)", false},
        {"(1 2 -)", false},
        {"(1 2 3x 4)", false},
        {"(1 2 3 4x)", false},
        {"(1 2 3 1234567x)", false},
        {"(1 2 3 +4)", false},
        {"(1 2 3 4.5)", false},
        {"(1 2 3 \"4\")", false},
        {"(1 2 3 nil)", false},
        {"(1 2 3 (4))", false},
        {"(1 2 3 4(", false},
        {"(1 2-3 4)", false},
        {"(1 2 3-4)", false},
        {"(1 2 3 4)5", false},
        {"(1 2 3 4)\"x\"", false},
        {"(1 2 3 4\xfa)", false},
        {"(1 2\xff 3 4)", false},
        {std::string("(1 2 3 4\0)", 10), false},
        {std::string("(1 2\0 3 4)", 10), false},
    };
    const char* places[] = {"(10 20 300 400)", "(0 0 0 0)",     "(1 2 3 4)", "(-5 -6 7 8)",
                            "(0 0 10 10)",     "(-1 -1 11 11)", "(2 2 8 8)"};
    for (const List& list : lists) {
        for (const char* place : places) {
            const std::string name = list.text + " for " + place;
            Compare(name.c_str(), Replaced(place, list.text),
                    list.written ? std::optional<bool>(true) : std::nullopt, "L0000000000001");
        }
    }
}

// A looks list that repeats the characters of the one before is taken as
// read already: every looks list read after every other, those that differ
// in one character included, must read as the cells read it.
TEST_F(RecordTextTest, LooksListsReadOneAfterAnotherReadAsTheCellsReadThem) {
    const std::string looks[] = {
        "(nil 1 -12 0 0 4 15 0)",
        "(nil 1 -12 0 0 4 15 1)",
        "(nil 1 -12 0 0 4 15 00)",
        "(nil 1 -12 0 0 4 15 0 )",
        "(nil 1 -12 0 0 4 15)",
        "(nil 1 -12 0 0 4 15 0 7)",
        "(nil 2 -12 0 0 4 15 0)",
        "(nil 1 12 0 0 4 15 0)",
        "(nil 1 -12 0 0 4 16777215 0)",
        "(nil  1 -12 0 0 4 15 0)",
        "( nil 1 -12 0 0 4 15 0)",
        "(nil\t1 -12 0 0 4 15 0)",
        "(\"Courier\" 1 -12 0 0 4 15 0)",
        "(\"Courier\" 2 -10 3 -1 5 2147483647 -2147483648)",
        "(nil 0000000001 -0000000012 0000000000 0000000000 0000000004 0000000015 0000000000)",
        "(nil 0000000001 -0000000012 0000000000 0000000000 0000000004 0000000015 0000000001)",
        "nil",
    };
    for (const std::string& first : looks) {
        for (const std::string& second : looks) {
            const std::string name = first + " then " + second;
            Compare(name.c_str(), Replaced("(nil 1 -12 0 0 4 15 0)", first), std::nullopt,
                    "L0000000000001");
            Compare(name.c_str(), Replaced("(nil 1 -12 0 0 4 15 0)", second), std::nullopt,
                    "L0000000000001");
        }
    }
}

const std::string kPlace =
    "(place \"M0000000000001\" (2) \"\" (junctions) 12 \"P0000000000001\" (0 0 100 50) "
    "(-1 -1 101 51) (3 3 97 47) 1 0 (nil 1 -12 0 0 4 15 0) \"\")";

std::string InPlace(const std::string& from, const std::string& to) {
    return Replaced(kPlace, from, to);
}

TEST_F(RecordTextTest, ATakenPlaceRecordReadsAsItsCellsDoAndOthersAreLeftToThem) {
    struct Case {
        const char* name;
        std::string record;
        bool taken;
    };
    const std::string looks = "(nil 1 -12 0 0 4 15 0)";
    const Case cases[] = {
        {"plain", kPlace, true},
        {"an instance label", InPlace("(2) \"\"", "(2) \"obj\""), true},
        {"the unnamed instance's label", InPlace("(2) \"\"", "(2) \"?\""), true},
        {"a label of a question mark and more", InPlace("(2) \"\"", "(2) \"??\""), true},
        {"escapes in the label", InPlace("(2) \"\"", "(2) \"q^\"uote ^^caret ^n^t^r^b^f ^x\""),
         true},
        {"raw line feed and control characters in the label",
         InPlace("(2) \"\"", std::string("(2) \"a\nb\x01\x1f\x7f\r\"")), true},
        {"backslashes in the label", InPlace("(2) \"\"", "(2) \"a\\\\b\\\\\""), true},
        {"UTF-8 in the label",
         InPlace("(2) \"\"", "(2) \"Gr\xc3\xbc\xc3\x9f"
                             "e \xe2\x9c\x93\""),
         true},
        {"a long label", InPlace("(2) \"\"", "(2) \"" + std::string(3000, 'y') + "\""), true},
        {"flags of every bit", InPlace("(2)", "(-1)"), true},
        {"extreme flags", InPlace("(2)", "(2147483647)"), true},
        {"the lowest flags", InPlace("(2)", "(-2147483648)"), true},
        {"flags past 32 bits", InPlace("(2)", "(99999999999)"), false},
        {"no flags set", InPlace("(2)", "(0)"), true},
        {"no master", InPlace("\"M0000000000001\"", "nil"), true},
        {"an empty master", InPlace("\"M0000000000001\"", "\"\""), true},
        {"a master's id past 15 characters",
         InPlace("\"M0000000000001\"", "\"M00000000000012345\""), true},
        {"a master's id with escapes", InPlace("\"M0000000000001\"", "\"M^\"0^^1\""), true},
        {"no looks", InPlace(looks, "nil"), true},
        {"looks with a face and full colours",
         InPlace(looks, "(\"Courier\" 2 -10 3 -1 5 2147483647 -2147483648)"), true},
        {"a parent", InPlace(" 1 0 " + looks + " \"\"", " 1 0 " + looks + " \"G1\""), true},
        {"no parent", InPlace(" 1 0 " + looks + " \"\"", " 1 0 " + looks + " nil"), true},
        {"blanks and tabs", InPlace(" (2) \"\" (junctions) ", "\t( 2\t)\r\"\"  ( junctions )\t"),
         true},
        {"negative and extreme kind codes", InPlace("(junctions) 12 ", "(junctions) -2147483648 "),
         true},
        {"rectangles at the diagram's edge",
         InPlace("(0 0 100 50)", "(-1073741823 -1073741823 1073741823 1073741823)"), true},
        {"kind and style past a byte", InPlace(" 1 0 (nil", " 257 256 (nil"), true},
        {"another style bit", InPlace(" 1 0 (nil", " 1 2 (nil"), true},
        // Left to the cells: what they read otherwise or refuse.
        {"a master by number", InPlace("\"M0000000000001\"", "7"), false},
        {"a master of a symbol", InPlace("\"M0000000000001\"", "m"), false},
        {"flags as a number", InPlace("(2)", "2"), false},
        {"flags of the older symbols", InPlace("(2)", "t t"), false},
        {"empty flags", InPlace("(2)", "()"), false},
        {"two flags", InPlace("(2)", "(2 3)"), false},
        {"flags of a string", InPlace("(2)", "(\"2\")"), false},
        {"flags of a real", InPlace("(2)", "(2.5)"), false},
        {"no label", InPlace("(2) \"\" ", "(2) "), false},
        {"a label of a number", InPlace("(2) \"\"", "(2) 5"), false},
        {"no junction list", InPlace("(junctions) ", ""), false},
        {"a junction", InPlace("(junctions)", "(junctions (junction 1 2))"), false},
        {"a junction list of another head", InPlace("(junctions)", "(junction)"), false},
        {"a line feed between elements", InPlace("(2) \"\"", "(2)\n\"\""), false},
        {"a comment", InPlace("(2) \"\"", "(2) ;x\n \"\""), false},
        {"a NUL in the label", InPlace("(2) \"\"", std::string("(2) \"a\0b\"", 9)), false},
        {"the kind of a link", InPlace(" 1 0 (nil", " 2 0 (nil"), false},
        {"the style of a group", InPlace(" 1 0 (nil", " 1 1 (nil"), false},
        {"the style of a scenario place", InPlace(" 1 0 (nil", " 1 4 (nil"), false},
        {"a short rectangle", InPlace("(0 0 100 50)", "(0 0 100)"), false},
        {"a rectangle out of range", InPlace("(0 0 100 50)", "(0 0 100 1073741824)"), false},
        {"short looks", InPlace(looks, "(nil 1 -12)"), false},
        {"no id", InPlace("\"P0000000000001\"", "nil"), false},
        {"an id by number", InPlace("\"P0000000000001\"", "9"), false},
        {"an element past the parent", InPlace("15 0) \"\")", "15 0) \"\" 5)"), false},
        {"no parent at all", InPlace("15 0) \"\")", "15 0))"), false},
        {"another head", InPlace("(place ", "(placeGroup "), false},
        {"a head glued to its master", InPlace("(place \"", "(place\""), false},
    };
    for (const Case& c : cases)
        Compare(c.name, c.record, c.taken, "P0000000000001");
}

// Every character of a record changed, one at a time, into each character
// that means something to a reader: what the text reader still takes must
// read as the cells read it.
TEST_F(RecordTextTest, ARecordChangedAnywhereReadsAsItsCellsDoWhereTaken) {
    const std::string changes(" \t\r\n07-+\"^()x.\0\xff", 16);
    for (const std::string& record : {kPlain, kPlace}) {
        for (size_t at = 1; at < record.size(); ++at) {
            for (char c : changes) {
                if (record[at] == c)
                    continue;
                std::string changed = record;
                changed[at] = c;
                const std::string name = std::to_string(at) + " to " + std::to_string(int(c));
                Compare(name.c_str(), changed, std::nullopt,
                        record == kPlain ? "L0000000000001" : "P0000000000001");
            }
        }
    }
}

TEST_F(RecordTextTest, ARecordNotWhollyAtHandIsLeftToTheCells) {
    for (const std::string& record : {kPlain, kPlace}) {
        for (size_t cut = 0; cut + 1 < record.size(); ++cut) {
            GuidMap map;
            GuidScope direct{&map, &templ};
            size_t used = 0;
            EXPECT_EQ(ReadDrawableText(record.data() + 1, cut, &direct, used), nullptr) << cut;
        }
    }
}

TEST_F(RecordTextTest, AnOlderFilesRecordIsLeftToTheCells) {
    for (const std::string& record : {kPlain, kPlace}) {
        GuidMap map;
        GuidScope older{&map, &templ};
        older.fileVersion = 4.0;
        size_t used = 0;
        EXPECT_EQ(ReadDrawableText(record.data() + 1, record.size() - 1, &older, used), nullptr);
    }
}

// The records of a list read from a channel over its text, each one the
// channel offers whole taken straight from the text (the undo journal's
// reading), the channel keeping ahead as many characters as told.
class ChannelRecords : public RecordElements {
  public:
    ChannelRecords(const std::string& text, size_t ahead)
        : ch_(text, kest::ChanRead), ahead_(ahead) {
        open_ = kest::readlistopen(ch_.get());
    }
    kest::Cell* Next() override { return kest::readlistelement(ch_.get(), open_); }
    const char* PeekText(size_t& available) override {
        return kest::peeklisttext(ch_.get(), available, ahead_);
    }
    void TakeText(size_t used) override { kest::readlisttext(ch_.get(), used); }

  private:
    kest::LocalChannel ch_;
    size_t ahead_;
    int open_ = 0;
};

// Records of every kind the direct reader takes or leaves, and damaged ones,
// each placed across the channel buffer's end at every offset: read with the
// channel keeping half its buffer ahead, the list comes out as its cells
// read it, record for record, or fails with the same message.
TEST_F(RecordTextTest, RecordsAcrossTheChannelBufferEndReadAsTheirCellsDo) {
    const std::string first = InPlace("\"M0000000000001\"", "nil");
    const std::string second = Replaced(first, "\"P0000000000001\"", "\"P0000000000002\"");
    const std::string behind = Replaced("\"L0000000000001\"", "\"L0000000000002\"");
    struct Case {
        const char* name;
        std::string record;
    };
    const Case cases[] = {
        {"link", kPlain},
        {"place", Replaced(first, "\"P0000000000001\"", "\"P0000000000003\"")},
        {"link with escapes and a long text",
         Replaced(Replaced("\"n\"", "\"q^\"uote ^^caret ^n\""), "\"t\"",
                  "\"" + std::string(900, 'x') + "\"")},
        {"place with a raw line feed in its label",
         Replaced(Replaced(first, "\"P0000000000001\"", "\"P0000000000003\""), "(2) \"\"",
                  "(2) \"a\nb\"")},
        {"place left to the cells (flags of the older symbols)",
         Replaced(Replaced(first, "\"P0000000000001\"", "\"P0000000000003\""), "(2)", "t t")},
        {"link left to the cells (a line feed between elements)",
         Replaced("\"n\" \"s\"", "\"n\"\n\"s\"")},
        {"damaged link (a short rectangle)", Replaced("(1 2 3 4)", "(1 2 3)")},
        {"damaged place (no id)", Replaced(first, "\"P0000000000001\"", "nil")},
        {"link whose end names nothing", Replaced("\"P0000000000002\"", "\"P0000000000009\"")},
    };
    auto readAll = [&](RecordElements& records) {
        GuidMap map;
        GuidScope read{&map, &templ};
        DrawableList list;
        std::string out;
        try {
            ReadDrawables(nullptr, list, &read, nullptr, records, nullptr, nullptr, false);
            for (const auto& d : list)
                out += print(d->Persist(&read, kest::nil)) + "\n";
        } catch (const std::exception& e) {
            out += std::string("failed: ") + e.what();
        }
        for (auto& d : list)
            DiscardDrawable(std::move(d), &read);
        return out;
    };
    for (const Case& c : cases) {
        const size_t length = c.record.size();
        const size_t size = kest::ChannelTextSize;
        for (size_t start = size - length - 2; start <= size + 2; ++start) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(start));
            // Its ends before it; blanks to bring it to its offset; a record behind it.
            std::string text = "(" + first + " " + second + " ";
            text += std::string(start - text.size(), ' ') + c.record + " " + behind + ")";
            ListElements cells(read(text));
            const std::string expected = readAll(cells);
            ChannelRecords ahead(text, size / 2);
            ASSERT_EQ(readAll(ahead), expected);
            ChannelRecords plain(text, 0);
            ASSERT_EQ(readAll(plain), expected);
        }
    }
}

} // namespace
} // namespace qm::test
