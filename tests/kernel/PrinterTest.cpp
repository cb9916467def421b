// The printer, the pretty printers, the file header, and the round trip of
// generated lists through the pretty printer and the reader.
#include "KernelFixture.h"
#include "kernel/FlatWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

namespace kest::test {
namespace {

class PrinterTest : public KernelTest {
  protected:
    std::string pretty(Cell* value, bool continued = false) {
        LocalChannel ch;
        if (continued)
            ppcontinued(value, ch.get(), 0, 0);
        else
            prettyprint(value, ch.get(), 0, 0);
        return ch.Text();
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
};

TEST_F(PrinterTest, PrintAndPrinc) {
    struct Case {
        Cell* value;
        const char* print;
        const char* princ;
    } cases[] = {
        {nil, "nil", "nil"},
        {mkreal(1.5f), "1.500000", "1.500000"},
        {mkint(-7), "-7", "-7"},
        {mkstr("a\nb\"c^"), "\"a^nb^\"c^^\"", "a\nb\"c^"},
        {mkstr("\b\t\f\r"), "\"^b^t^f^r\"", "\b\t\f\r"},
        {read("|a b|"), "|a b|", "a b"},
        {mkcons(sym::link, sym::tag), "(link . tag)", "(link . tag)"},
        {read("(quote x)"), "'x", "'x"},
        {read("(quote x y)"), "(quote x y)", "(quote x y)"},
        {read("{a b}"), "{a b}", "{a b}"},
        {read("(a (\"s\" b) c)"), "(a (\"s\" b) c)", "(a (s b) c)"},
        {mkvector(3), "vector[3]", "vector[3]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printstring(c.value, PmPrint), c.print);
        EXPECT_EQ(printstring(c.value, PmPrinc), c.princ);
    }
}

TEST_F(PrinterTest, MeasuringStopsPastTheLimit) {
    std::string text = "(";
    for (int i = 0; i < 1000; ++i)
        text += "element ";
    text += ")";
    Cell* list = read(text);
    int measured = printval(PmPrint | PmMeasure, list, nullptr, 40);
    EXPECT_GT(measured, 40);
    EXPECT_LT(measured, 60);
}

TEST_F(PrinterTest, MeasuringAStringCountsEscapesAndStopsPastTheLimit) {
    const std::string longText(100000, 'x');
    struct Case {
        Cell* value;
        int limit;
        int exact; // the whole printed length, or 0 when past the limit
    };
    const Case cases[] = {
        {mkstr(""), 0, 2},
        {mkstr("a\"b^c\n"), 40, 11},
        {mkstr("a\"b^c\n"), 11, 11},
        {mkstr("a\"b^c\n"), 10, 0},
        {mkstr(longText.c_str()), 80, 0},
        {mkstr(longText.c_str()), -5, 0},
        {mkcons(mkstr("ab"), mkcons(mkstr(longText.c_str()), nil)), 80, 0},
        {mkcons(mkstr("ab"), mkcons(mkstr("c^d"), nil)), 80, 13},
    };
    for (const Case& c : cases) {
        const int measured = printval(PmPrint | PmMeasure, c.value, nullptr, c.limit);
        if (c.exact != 0) {
            EXPECT_EQ(measured, c.exact) << printstring(c.value, PmPrint);
            EXPECT_EQ(measured, static_cast<int>(printstring(c.value, PmPrint).size()));
        } else {
            EXPECT_GT(measured, c.limit);
            EXPECT_LT(measured, std::max(c.limit, 0) + 8) << "the count stops past the limit";
        }
    }
}

// Strings are read a word at a time: escapes at every offset within the
// words, controls and bytes above 127 written as they are, and lines that
// fill the file channel's buffer, each against the byte-by-byte rule.
TEST_F(PrinterTest, StringsPrintAndMeasureAsTheByteByByteRule) {
    auto escaped = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            switch (c) {
            case 8:
                out += "^b";
                break;
            case 9:
                out += "^t";
                break;
            case 10:
                out += "^n";
                break;
            case 12:
                out += "^f";
                break;
            case 13:
                out += "^r";
                break;
            case '"':
                out += "^\"";
                break;
            case '^':
                out += "^^";
                break;
            default:
                out += c;
                break;
            }
        }
        return out + "\"";
    };
    // The count of the measure: two quotes, then each byte until the count
    // passes the limit.
    auto counted = [](const std::string& text, int limit) {
        int length = 2;
        for (unsigned char c : text) {
            length += (c >= 8 && c <= 13 && c != 11) || c == '"' || c == '^' ? 2 : 1;
            if (length > std::max(limit, 0))
                break;
        }
        return length;
    };
    std::vector<std::string> texts = {"", "^", "plain text of some length", "\x01\x07\x0b\x0e\x1f",
                                      "caf\xc3\xa9 \xe2\x82\xac \xff\x80\x8d\xa2\xde"};
    const std::string alphabet = "abc \"^\b\t\n\f\r\x01\x0b\x0e\xc3\xa9\x7f";
    std::mt19937 random(58);
    for (int n = 1; n <= 40; ++n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
        // One escape at each offset of a plain run.
        texts.push_back(std::string(static_cast<size_t>(n - 1), 'x') + "\"" + "tail");
    }
    std::string body;
    for (int i = 0; i < 400; ++i)
        body += "        line " + std::to_string(i) + " of the body;\r\n";
    texts.push_back(body);
    for (const std::string& text : texts) {
        Cell* value = mkstr(text.c_str(), text.size());
        const std::string printed = escaped(text);
        EXPECT_EQ(printstring(value, PmPrint), printed);
        for (int limit = -1; limit <= static_cast<int>(printed.size()) + 1; ++limit) {
            if (limit > 100 && limit + 1 < static_cast<int>(printed.size()))
                continue;
            EXPECT_EQ(printval(PmPrint | PmMeasure, value, nullptr, limit), counted(text, limit))
                << printed << " limit " << limit;
        }
        // Into a file channel after a line begun: the same bytes, and the
        // line left at the same length, as the printed text in one piece.
        for (size_t begun : {size_t{0}, size_t{3}, size_t{4000}, size_t{4094}}) {
            const std::string start(begun, 's');
            MemoryFile pieces;
            MemoryFile whole;
            LocalChannel byPieces(pieces, ChanWrite);
            LocalChannel inOne(whole, ChanWrite);
            chanprintf(0, byPieces.get(), start.c_str(), nullptr);
            EXPECT_EQ(printval(PmPrint, value, byPieces.get(), 0),
                      static_cast<int>(printed.size()));
            chanprintf(0, inOne.get(), (start + printed).c_str(), nullptr);
            EXPECT_EQ(pieces.Text(), whole.Text()) << printed;
            EXPECT_EQ(byPieces.get()->count, inOne.get()->count) << printed;
            EXPECT_EQ(byPieces.Text(), inOne.Text());
        }
    }
}

TEST_F(PrinterTest, ShortListsStayOnOneLine) {
    EXPECT_EQ(pretty(read("(a b c)")), "(a b c)");
    EXPECT_EQ(pretty(read("x")), "x");
}

TEST_F(PrinterTest, LongListsBreakWithAlignedContinuations) {
    // Head atom and three or more elements: continuation under the second element.
    std::string text = "(record";
    for (int i = 0; i < 30; ++i)
        text += " field" + std::to_string(i);
    text += ")";
    std::string out = pretty(read(text));
    std::vector<std::string> ls = lines(out);
    ASSERT_GT(ls.size(), 1u);
    for (size_t i = 0; i < ls.size(); ++i) {
        EXPECT_LE(ls[i].size(), 80u) << ls[i];
        if (i + 1 < ls.size()) {
            EXPECT_EQ(ls[i].back(), ' ') << "a broken line ends with the separating blank";
        }
        if (i > 0) {
            EXPECT_EQ(ls[i].find_first_not_of(' '), 8u) << ls[i];
        }
    }
    // A list headed by a list: continuation under the first element.
    text = "((head)";
    for (int i = 0; i < 30; ++i)
        text += " field" + std::to_string(i);
    text += ")";
    ls = lines(pretty(read(text)));
    ASSERT_GT(ls.size(), 1u);
    for (size_t i = 1; i < ls.size(); ++i)
        EXPECT_EQ(ls[i].find_first_not_of(' '), 1u) << ls[i];
}

TEST_F(PrinterTest, NestedContinuationsStayWithin80Columns) {
    std::string text = "(masters";
    for (int m = 0; m < 6; ++m) {
        text += " (master \"Name" + std::to_string(m) + "\" (attribute \"count\" int public)";
        for (int i = 0; i < 8; ++i)
            text += " (method \"op" + std::to_string(i) + "\" (pars (in x int) (out y real)))";
        text += ")";
    }
    text += ")";
    Cell* value = read(text);
    std::string out = pretty(value);
    for (const std::string& line : lines(out))
        EXPECT_LE(line.size(), 80u) << line;
    LocalChannel back(out, ChanRead);
    EXPECT_TRUE(equalcells(readexpr(back.get()), value));
}

TEST_F(PrinterTest, PpContinuesDeepBlocksAtTheLeft) {
    // A long list nested deeper than 50 positions restarts at the left between markers.
    std::string inner = "(";
    for (int i = 0; i < 40; ++i)
        inner += "item" + std::to_string(i) + " ";
    inner += ")";
    std::string text = inner;
    for (int i = 0; i < 20; ++i)
        text = "(level" + std::to_string(i) + " x " + text + ")";
    Cell* value = read(text);
    std::string out = pretty(value, true);
    EXPECT_NE(out.find("\n; <<=== continued left ===<<"), std::string::npos);
    EXPECT_NE(out.find("\n; >>=== continued right ===>>\n"), std::string::npos);
    LocalChannel back(out, ChanRead);
    EXPECT_TRUE(equalcells(readexpr(back.get()), value));
}

TEST_F(PrinterTest, FileChannelWritesLines) {
    std::string written;
    bool closed = false;
    auto* file = new TrickleFile("", 1);
    file->written = &written;
    file->closed = &closed;
    Channel* ch = mkfilechan(file, ChanWrite, true);
    chanprintf(0, ch, "first\nsecond", nullptr);
    EXPECT_EQ(written, "first\n");
    EXPECT_EQ(ch->count, 7); // six characters pending plus one
    closechan(ch);
    EXPECT_EQ(written, "first\nsecond\n");
    EXPECT_TRUE(closed);
    // A line longer than the buffer is written out every 4096 characters.
    std::string long_(10000, 'z');
    long_[5000] = 'y';
    written.clear();
    auto* file2 = new TrickleFile("", 1);
    file2->written = &written;
    Channel* ch2 = mkfilechan(file2, ChanWrite, true);
    chanprintf(0, ch2, long_.c_str(), nullptr);
    closechan(ch2);
    EXPECT_TRUE(written == long_ + "\n") << written.size();
}

// Reals print as printf's "%f" prints them: ties to even at the sixth
// decimal, the sign of zero and of tiny negatives, the largest magnitudes,
// infinities and NaNs, and a spread of random bit patterns.
TEST_F(PrinterTest, RealsPrintAsPrintfFormatsThem) {
    std::vector<float> values = {
        0.0f,          -0.0f,         0.0078125f, 0.0234375f,    -0.0078125f,   1e-7f,
        -1e-7f,        4.9999997e-7f, 5e-7f,      1.5f,          2.5e-6f,       123.25f,
        -123.25f,      0.1f,          1e-45f,     -1e-45f,       8388608.0f,    16777216.0f,
        8.7960930e12f, 8.7960940e12f, 1e13f,      3.4028235e38f, -3.4028235e38f};
    const float special[] = {std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    values.insert(values.end(), std::begin(special), std::end(special));
    std::mt19937 rng(6);
    for (int i = 0; i < 3000; ++i) {
        uint32_t bits = static_cast<uint32_t>(rng());
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
        values.push_back(static_cast<float>(rng() % 100000000) / 1048576.0f);
    }
    for (float f : values) {
        char expected[512];
        std::snprintf(expected, sizeof expected, "%f", static_cast<double>(f));
        EXPECT_EQ(printstring(mkreal(f)), expected);
    }
}

TEST_F(PrinterTest, LongStringsAreWrittenWhole) {
    std::string text(200000, 'q');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = '\n';
    Cell* s = mkstr(text.c_str());
    LocalChannel ch;
    prettyprint(s, ch.get(), 0, 0);
    EXPECT_EQ(ch.Text(), "\"" + escapestr(text.c_str()) + "\"");
}

TEST_F(PrinterTest, FileHeader) {
    Cell* header = fileheader(false, sym::project, nullptr, nullptr);
    EXPECT_EQ(printstring(header), "(Quillmark \"8.0\" project)");
    EXPECT_EQ(printstring(fileheader(true, sym::repository, nullptr, nullptr)),
              "(Vaultkeep \"2.0\" repository)");
    double version = 0;
    Cell* list = read("(AnyProduct \"7.5\" project)"); // the product is not examined
    EXPECT_EQ(fileheader(false, sym::project, list, &version), list);
    EXPECT_DOUBLE_EQ(version, 7.5);
    // Version strings compare as text, so "10.0" is accepted by version "8.0".
    EXPECT_NO_THROW(fileheader(false, sym::project, read("(Quillmark \"10.0\" project)"), nullptr));
    struct Refusal {
        const char* header;
        const char* message;
    } refusals[] = {
        {"(Quillmark \"8.0\" notation)", "bad file header"},
        {"(Quillmark \"9.0\" project)", "can't open a version 9.0 file using version 8.0 software"},
        {"(Quillmark 8 project)", "bad file header"},
        {"(Quillmark \"8.0\")", "bad file header"},
        {"project", "bad file header"},
        {"()", "bad file header"},
    };
    for (const Refusal& r : refusals) {
        prompts.asked.clear();
        EXPECT_THROW(fileheader(false, sym::project, read(r.header), nullptr), qm::CIgnoreException)
            << r.header;
        ASSERT_FALSE(prompts.asked.empty());
        EXPECT_NE(prompts.asked.back().find(r.message), std::string::npos) << prompts.asked.back();
    }
}

// Generated lists of the three shapes that stress the printer: deep, wide and
// string-heavy, mixed with every atom type the files hold.
class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // A value of at most depth levels and about budget cells in all.
    Cell* value(int depth, int budget) {
        budget_ = budget;
        return value(depth);
    }

    Cell* value(int depth) {
        int pick = static_cast<int>(rng_() % 10);
        if (depth <= 0 || pick < 5 || --budget_ <= 0)
            return atom();
        int n = static_cast<int>(rng_() % (pick == 9 ? 60 : 8));
        Cell* head = nil;
        for (int i = 0; i < n; ++i)
            head = pick == 8 ? mkset(value(depth - 1), head) : mkcons(value(depth - 1), head);
        return pick == 8 ? normset(head) : head;
    }

    Cell* atom() {
        static const char* names[] = {"master", "place", "|bar sym|", "x",     "+",
                                      "-",      "a;b",   "/",         "1.2.3", "KestMain"};
        switch (rng_() % 6) {
        case 0:
            return mkint(static_cast<int32_t>(rng_()));
        case 1:
            return mkreal(static_cast<float>(static_cast<int>(rng_() % 100000) - 50000) / 8.0f);
        case 2:
        case 3:
            return mkstr(text().c_str());
        case 4:
            return intern(names[rng_() % 10]);
        default: {
            uint8_t bytes[256];
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(rng_());
            return car(cdr(mkbinary(256, bytes)));
        }
        }
    }

    std::string text() {
        static const char alphabet[] = "abc XYZ\n\t\"^\\;()[]{}|'`,@#!?\r\b\f";
        std::string s;
        size_t n = rng_() % 200;
        for (size_t i = 0; i < n; ++i)
            s += alphabet[rng_() % (sizeof alphabet - 1)];
        return s;
    }

  private:
    std::mt19937 rng_;
    int budget_ = 0;
};

// equalcells, except that binary chunks (equal only to themselves there) are
// compared by their bytes, as a chunk read back is a new cell.
bool samecells(Cell* x, Cell* y) {
    if (x->type == TChunk && y->type == TChunk)
        return std::memcmp(x->a.chunk, y->a.chunk, 256) == 0;
    if (!ispair(x) || !ispair(y))
        return equalcells(x, y);
    for (; ispair(x) && ispair(y); x = cdr(x), y = cdr(y))
        if (x->type != y->type || !samecells(car(x), car(y)))
            return false;
    return samecells(x, y);
}

TEST_F(PrinterTest, PrettyPrintedListsReadBackEqual) {
    Generator gen(20261209);
    for (int round = 0; round < 200; ++round) {
        savemark();
        Cell* value = gen.value(round % 12, 2000);
        for (bool continued : {false, true}) {
            std::string text = pretty(value, continued);
            LocalChannel back(text, ChanRead);
            Cell* again = readexpr(back.get());
            ASSERT_TRUE(samecells(again, value)) << text.substr(0, 2000) << "\n----\n"
                                                 << printstring(again).substr(0, 2000);
            EXPECT_EQ(readexpr(back.get()), KernelSyms.eof);
        }
        restoremark();
    }
}

// The file printer's layout worked out the plain way: every flat width
// found by printing the value whole. A list goes on the rest of the line
// when its flat width and the closers after it fit there; else a list with
// an atom head and three or more elements continues under its second
// element, any other under its first, and each element starts where it is
// when it fits there.
class PlainLayout {
  public:
    explicit PlainLayout(Channel* ch) : ch_(ch) {}

    void print(Cell* value, int indent, int closers) {
        if (value->type == TChunk) {
            printval(PmPrint, value, ch_, 0);
            return;
        }
        ppindent(indent, ch_);
        if (!ispair(value)) {
            printval(PmPrint, value, ch_, 0);
            return;
        }
        const uint8_t type = value->type;
        put(type == TSet ? "{" : "(");
        if (width(value) + closers < LineWidth - ch_->count) {
            put(printstring(value, PmPrint | PmLiteral).substr(1).c_str());
            return;
        }
        Cell* p = value;
        int align = ch_->count;
        if (!ispair(car(value)) && car(value)->type != TChunk && ispair(cdr(value)) &&
            ispair(cdr(cdr(value)))) {
            print(car(value), ch_->count, 0);
            put(" ");
            align = ch_->count;
            p = cdr(value);
        }
        for (;;) {
            Cell* rest = cdr(p);
            const bool last = rest->type != type;
            const bool dotted = last && rest != nil;
            const int mine = last && !dotted ? closers + 1 : 0;
            const int at = width(car(p)) + mine < LineWidth - ch_->count ? ch_->count : align;
            print(car(p), at, mine);
            if (!last) {
                put(" ");
                p = rest;
                continue;
            }
            if (dotted) {
                put(" . ");
                print(rest, at, closers + 1);
            }
            break;
        }
        put(type == TSet ? "}" : ")");
    }

  private:
    static int width(Cell* value) {
        return value->type == TChunk ? 513 : static_cast<int>(printstring(value).size());
    }
    void put(const char* text) { chanprintf(0, ch_, text, nullptr); }

    Channel* ch_;
};

TEST_F(PrinterTest, FileLayoutBreaksWhereTheFlatWidthsSay) {
    auto plain = [](Cell* value) {
        LocalChannel ch;
        PlainLayout(ch.get()).print(value, 0, 0);
        return ch.Text();
    };
    // Quote forms (measured as 'x, written as a list), dotted tails, sets,
    // chunks and strings with and without escapes, around the line's end.
    const std::string wide(60, 'w');
    const std::vector<std::string> shapes = {
        "(a '(b c) (quote d) (quote e f) . g)",
        "(record (x . \"" + wide + "\") (y . z) 1 2)",
        "(head \"" + wide + "\" '(quote " + wide + ") \"" + wide + "\")",
        "(" + wide + " {a b c} {d " + wide + "} (e . {f g}))",
        "(master \"" + wide.substr(0, 50) + "\" \"a^\"b^nc" + wide.substr(0, 20) + "\" x)",
        "((" + wide + ") . (x y z))",
        "(a b . c)",
        "'" + wide,
        "(quote)",
        "(x (quote) y)"};
    for (const std::string& text : shapes) {
        Cell* value = read(text);
        EXPECT_EQ(pretty(value), plain(value)) << text;
    }
    for (int room = 60; room < 90; ++room) {
        // Strings that end just before, at and past the line's end, plain
        // and with an escape, at each depth.
        for (const char* extra : {"", "^t"}) {
            const std::string s = "\"" + std::string(size_t(room - 20), 's') + extra + "\"";
            Cell* value = read("(master (m \"name\" (p \"a\" " + s + ") " + s + ") " + s + " x)");
            EXPECT_EQ(pretty(value), plain(value)) << room;
        }
    }
    Generator gen(20261211);
    for (int round = 0; round < 100; ++round) {
        savemark();
        Cell* value = gen.value(round % 12, 300);
        EXPECT_EQ(pretty(value), plain(value)) << round;
        restoremark();
    }
}

// Values far larger than a line, with large lists at every level (atom
// heads and list heads, sets, dotted tails, quote forms, chunks): laid out
// a level at a time they print as the plain layout and as the printer that
// measures the whole value first.
// Large records of atoms and short lists of atoms (a move's followers, ids
// and points; rectangles; lists of seven and eight atoms, quote forms and
// dotted pairs among them) break where the reference layout breaks them,
// with every element width and so every column at a line's end.
TEST_F(PrinterTest, AtomsAndShortListsBreakWhereTheFlatWidthsSay) {
    auto plain = [](Cell* value) {
        LocalChannel ch;
        PlainLayout(ch.get()).print(value, 0, 0);
        return ch.Text();
    };
    const std::vector<std::string> elements = {"(4 0)",           "(-2147483648 2147483647)",
                                               "(1 2 3 4 5 6 7)", "(1 2 3 4 5 6 7 8)",
                                               "(a . b)",         "'(q r)",
                                               "(quote s)",       "nil",
                                               "(nil \"x\" y)",   "(\"a^\"b\" 1)",
                                               "{1 2}",           "(0 0 0 0)",
                                               "(12 -3 45678)"};
    for (size_t idLength = 1; idLength <= 12; ++idLength) {
        for (size_t shape = 0; shape < elements.size(); ++shape) {
            std::string text = "(move \"" + std::string(idLength, 'm') + "\" (followers";
            // Past the spans measured at once, so that each element is
            // measured as it is reached.
            for (int i = 0; i < 1400; ++i) {
                text += " \"" + std::string(idLength + size_t(i % 3), 'i') + "\" ";
                text +=
                    i % 2 == 0 ? elements[shape] : elements[(shape + size_t(i)) % elements.size()];
            }
            text += ") (" + elements[shape] + "))";
            Cell* value = read(text);
            ASSERT_NE(value, nullptr) << text;
            EXPECT_EQ(pretty(value), plain(value)) << text;
        }
    }
}

TEST_F(PrinterTest, LargeValuesAreLaidOutAsSmallOnesAre) {
    Generator gen(20261212);
    Cell* const quote = car(read("(quote x)"));
    std::mt19937 pick(12);
    // A list of about count small values and, below depth 0, large ones.
    std::function<Cell*(int, int)> large = [&](int depth, int count) -> Cell* {
        const unsigned shape = pick() % 5;
        // Shape 0 ends in a dotted tail, itself large below depth 0.
        Cell* elements = nil;
        if (shape == 0)
            elements = depth > 0 ? large(depth - 1, count / 4) : mkint(7);
        for (int i = 0; i < count; ++i) {
            Cell* element = gen.value(int(pick() % 3), 4);
            if (depth > 0 && pick() % 60 == 0)
                element = large(depth - 1, count / 4);
            if (pick() % 61 == 0)
                element = mklist(quote, element, nullptr);
            elements = shape == 1 ? mkset(element, elements) : mkcons(element, elements);
        }
        switch (shape) {
        case 1:
            return normset(mkset(sym::place, elements));
        case 2: // a list head
            return mkcons(mklist(sym::link, mkint(2), nullptr), elements);
        default:
            return mkcons(sym::master, elements);
        }
    };
    auto plain = [](Cell* value) {
        LocalChannel ch;
        PlainLayout(ch.get()).print(value, 0, 0);
        return ch.Text();
    };
    // Texts of megabytes: a difference is shown by the lines around it.
    auto same = [](const std::string& a, const std::string& b) -> testing::AssertionResult {
        if (a == b)
            return testing::AssertionSuccess();
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        const size_t from = at > 300 ? at - 300 : 0;
        return testing::AssertionFailure() << "first difference at " << at << ":\n"
                                           << a.substr(from, 600) << "\n----\n"
                                           << b.substr(from, 600);
    };
    for (int round = 0; round < 8; ++round) {
        savemark();
        Cell* value = large(3, 300 + 100 * round);
        const std::string whole = prettystring(value, std::numeric_limits<size_t>::max());
        EXPECT_TRUE(same(pretty(value), whole)) << round;
        for (size_t spans : {160u, 333u, 1000u})
            EXPECT_TRUE(same(prettystring(value, spans), whole)) << round << " " << spans;
        if (round < 2) {
            EXPECT_TRUE(same(whole, plain(value))) << round;
        }
        restoremark();
    }
}

// A list given one element at a time is written as the whole list is.
TEST_F(PrinterTest, ListWriterWritesWhatTheWholeListPrintsAs) {
    Generator gen(7);
    for (int round = 0; round < 50; ++round) {
        savemark();
        Cell* elements = nil;
        const int count = 3 + round % 20;
        for (int i = 0; i < count; ++i)
            elements = mkcons(gen.value(round % 6, 200), elements);
        // Long enough for no line: the caller's promise.
        elements = mkcons(mkstr(std::string(80, 'x').c_str()), elements);
        Cell* whole = mkcons(sym::master, elements);
        LocalChannel byElements;
        PrettyListWriter writer(sym::master, size_t(count + 1), byElements.get(), 0, 0);
        for (Cell* p = elements; p != nil; p = cdr(p))
            writer.Element(car(p));
        writer.End();
        EXPECT_EQ(byElements.Text(), pretty(whole)) << round;
        restoremark();
    }
}

// Elements laid out ahead on helper threads are written as the whole list
// prints: elements short enough to join the line before them, elements
// nested deeper than a helper walks, values too large to measure whole, the
// last element with the list's closers, and elements given one at a time
// between the queued ones.
TEST_F(PrinterTest, ListWriterLaysElementsOutAheadAsTheWholeListPrints) {
    Generator gen(58);
    std::mt19937 pick(58);
    for (int round = 0; round < 16; ++round) {
        savemark();
        std::vector<Cell*> elements;
        const int count = 2 + static_cast<int>(pick() % 200);
        elements.push_back(mkstr(std::string(80, 'x').c_str()));
        for (int i = 0; i < count; ++i) {
            switch (pick() % 12) {
            case 0:
                elements.push_back(mkint(i)); // fits after what came before
                break;
            case 1: {
                Cell* deep = mkint(i); // deeper than a helper walks
                for (int level = 0; level < 700; ++level)
                    deep = mkcons(deep, nil);
                elements.push_back(deep);
                break;
            }
            case 2: {
                Cell* large = nil; // more spans than are measured at once
                for (int k = 0; k < 3000; ++k)
                    large = mkcons(mkint(k), large);
                elements.push_back(mkcons(sym::place, large));
                break;
            }
            default:
                elements.push_back(gen.value(static_cast<int>(pick() % 6), 200));
            }
        }
        Cell* list = nil;
        for (auto it = elements.rbegin(); it != elements.rend(); ++it)
            list = mkcons(*it, list);
        const int closers = static_cast<int>(pick() % 3);
        LocalChannel whole;
        prettyprint(mkcons(sym::master, list), whole.get(), 0, closers);
        LocalChannel ahead;
        {
            PrettyListWriter writer(sym::master, elements.size(), ahead.get(), 0, closers);
            writer.LayOutAhead(4);
            for (Cell* element : elements) {
                switch (pick() % 40) {
                case 0:
                    writer.Element(element);
                    break;
                case 1:
                    writer.Queue(element);
                    writer.WriteQueued();
                    break;
                default:
                    writer.Queue(element);
                    if (pick() % 4 == 0)
                        writer.WriteReady();
                }
            }
            writer.WriteQueued();
            writer.End();
        }
        EXPECT_EQ(ahead.Text(), whole.Text()) << round;
        restoremark();
    }
    // The last element is laid out with the list's closers after it: of
    // these, one fits on its line only without them.
    for (int closers = 0; closers < 3; ++closers) {
        for (size_t length = 50; length < 70; ++length) {
            savemark();
            Cell* long80 = mkstr(std::string(80, 'x').c_str());
            Cell* last = mklist(sym::place, mkstr(std::string(length, 'y').c_str()), nullptr);
            LocalChannel whole;
            prettyprint(mklist(sym::master, long80, long80, last, nullptr), whole.get(), 0,
                        closers);
            LocalChannel ahead;
            {
                PrettyListWriter writer(sym::master, 3, ahead.get(), 0, closers);
                writer.LayOutAhead(2);
                for (Cell* element : {long80, long80, last})
                    writer.Queue(element);
                writer.WriteQueued();
                writer.End();
            }
            EXPECT_EQ(ahead.Text(), whole.Text()) << closers << " " << length;
            restoremark();
        }
    }
    // Elements made one at a time, their cells released every few hundred,
    // are written as the whole list prints.
    savemark();
    const size_t made = 1300;
    auto element = [&](size_t i) {
        return mklist(sym::place, mkint(static_cast<int32_t>(i)),
                      mkstr(std::string(40 + i % 50, 'z').c_str()), nullptr);
    };
    Cell* all = nil;
    for (size_t i = made; i-- > 0;)
        all = mkcons(element(i), all);
    LocalChannel wholeMade;
    prettyprint(mkcons(sym::master, all), wholeMade.get(), 0, 0);
    for (unsigned threads : {1u, 3u}) {
        LocalChannel byMaking;
        PrettyListWriter writer(sym::master, made, byMaking.get(), 0, 0);
        writer.LayOutAhead(threads);
        writer.WriteMade(made, element);
        writer.End();
        EXPECT_EQ(byMaking.Text(), wholeMade.Text()) << threads;
    }
    restoremark();
    // A writer left with queued elements after a failure lets its helpers
    // finish and forgets them.
    savemark();
    LocalChannel left;
    {
        PrettyListWriter writer(sym::master, 1000, left.get(), 0, 0);
        writer.LayOutAhead(3);
        for (int i = 0; i < 1000; ++i)
            writer.Queue(gen.value(3, 200));
        writer.Abandon();
    }
    restoremark();
}

TEST_F(PrinterTest, DeepListsRoundTrip) {
    Cell* deep = sym::master;
    for (int i = 0; i < 2000; ++i)
        deep = mkcons(deep, mkcons(mkint(i), nil));
    std::string text = pretty(deep);
    LocalChannel back(text, ChanRead);
    EXPECT_TRUE(equalcells(readexpr(back.get()), deep));
}

} // namespace
} // namespace kest::test

namespace kest::test {
namespace {

// A stored file is read and written back byte for byte: the header, the
// records and the pretty printer's layout (continuation lines, the blank
// that ends a broken line, the final line end) all stay as they were.
TEST_F(PrinterTest, StoredFileIsWrittenBackUnchanged) {
    const std::string path = std::string(QM_FIXTURES) + "/kernel/layout.pro";
    savemark();
    Channel* in = openfilechan(path.c_str(), ChanRead, true);
    ASSERT_NE(in, nullptr);
    double version = 0;
    Cell* header = fileheader(false, sym::project, readexpr(in), &version);
    EXPECT_EQ(version, 8.0);
    std::vector<Cell*> records;
    for (Cell* x = readexpr(in); x != KernelSyms.eof; x = readexpr(in))
        records.push_back(x);
    closechan(in);
    ASSERT_EQ(records.size(), 1u);
    auto* file = new MemoryFile;
    std::string written;
    Channel* out = mkfilechan(file, ChanWrite, false);
    prettyprint(header, out, 0, 0);
    for (Cell* record : records)
        prettyprint(record, out, 0, 0);
    chanprintf(0, out, "\n", nullptr);
    written = file->Text();
    delete file;
    restoremark();
    std::ifstream original(path, std::ios::binary);
    std::stringstream text;
    text << original.rdbuf();
    EXPECT_EQ(written, text.str());
}

} // namespace
} // namespace kest::test

namespace kest::test {
namespace {

// What a file channel hands its file, write by write.
class WriteLog : public FileObject {
  public:
    size_t Read(char*, size_t) override { return 0; }
    void Write(const char* text, size_t n) override { writes.emplace_back(text, n); }
    void Close() override {}
    std::vector<std::string> writes;
};

// The flat printer of the journal's records writes what printval writes in
// print mode with quote forms as lists: the same bytes, handed to the file
// in the same writes, the same line left pending, and the text reads back
// as the value. Each value is printed behind lines of several lengths, so
// that the line fills and is written out inside it.
TEST_F(PrinterTest, FlatPrinterWritesWhatPrintvalWrites) {
    std::string control;
    for (int c = 1; c < 32; ++c)
        control += static_cast<char>(c);
    const std::string longText(9000, 'w');
    std::string longEscaped(5000, 'e');
    for (size_t i = 0; i < longEscaped.size(); i += 11)
        longEscaped[i] = i % 2 == 0 ? '"' : '\n';
    Cell* deep = mkint(0);
    for (int i = 0; i < 300; ++i)
        deep = mklist(deep, mkint(i), nullptr);
    Cell* wide = nil;
    for (int i = 0; i < 3000; ++i)
        wide = mkcons(mkstr(("id-" + std::to_string(i)).c_str()), mkcons(mkint(-i), wide));
    const struct {
        const char* name;
        Cell* value;
        bool readsBack;
    } cases[] = {
        {"integers",
         mklist(mkint(0), mkint(-1), mkint(7), mkint(std::numeric_limits<int32_t>::min()),
                mkint(std::numeric_limits<int32_t>::max()), mkint(-40000), nullptr),
         true},
        {"strings",
         mklist(mkstr(""), mkstr("plain"), mkstr("say \"hi\""), mkstr("a\\b"), mkstr("line\nbreak"),
                mkstr("caret ^ here"), mkstr(control.c_str()), mkstr("\xc3\xa9t\xc3\xa9"), nullptr),
         true},
        {"long strings", mklist(mkstr(longText.c_str()), mkstr(longEscaped.c_str()), nullptr),
         true},
        {"symbols", mklist(sym::master, intern("plain-name"), nil, nullptr), true},
        {"bar names", mklist(intern("|two words|"), intern("|bar^|x|"), nullptr), false},
        {"empty lists", mklist(nil, mklist(nil, nil, nullptr), mkint(1), nil, nullptr), true},
        {"nested",
         mklist(mklist(mkint(1), mklist(mkstr("x"), nullptr), nullptr),
                mklist(mklist(mklist(nil, nullptr), nullptr), nullptr), nullptr),
         true},
        // The reader takes no dotted pairs: printed, not read back.
        {"dotted", mkcons(mkint(1), mkcons(mkstr("two"), mkint(3))), false},
        {"sets", mkset(mkint(1), mkset(mkstr("a"), nil)), true},
        {"quote form", mklist(KernelSyms.quote, sym::master, nullptr), true},
        {"reals", mklist(mkreal(1.5f), mkreal(-0.25f), mkreal(3.4028235e38f), nullptr), true},
        {"chunk", mklist(mkint(1), mkhexchunk(std::string(512, 'A').c_str()), nullptr), false},
        {"deep", deep, true},
        {"wide", wide, true},
        {"atom", mkstr("alone"), true},
    };
    for (const auto& row : cases) {
        for (const size_t before : {size_t{0}, size_t{1}, size_t{40}, size_t{4090}, size_t{4096}}) {
            SCOPED_TRACE(std::string(row.name) + ", behind " + std::to_string(before));
            const std::string prefix(before, 'p');
            WriteLog old;
            WriteLog flat;
            LocalChannel oldChannel(old, ChanWrite);
            LocalChannel flatChannel(flat, ChanWrite);
            chanprintf(0, oldChannel.get(), prefix.c_str(), nullptr);
            chanprintf(0, flatChannel.get(), prefix.c_str(), nullptr);
            printval(PmPrint | PmLiteral, row.value, oldChannel.get(), 0);
            printflat(row.value, flatChannel.get());
            EXPECT_EQ(flat.writes, old.writes);
            EXPECT_EQ(flatChannel.get()->count, oldChannel.get()->count);
            EXPECT_EQ(flatChannel.Text(), oldChannel.Text());
            if (before == 0 && row.readsBack) {
                std::string text;
                for (const std::string& written : flat.writes)
                    text += written;
                text += flatChannel.Text();
                LocalChannel back(text, ChanRead);
                EXPECT_TRUE(equalcells(readexpr(back.get()), row.value)) << text.substr(0, 200);
            }
        }
    }
}

} // namespace
} // namespace kest::test

namespace kest::test {
namespace {

// The flat writer's own writers of integers, lists of integers and strings
// against printval of the same values in cells, with the value starting at
// every column near the line's end, where the writer changes from making
// text straight in the line to writing it out a piece at a time: the same
// bytes in the same writes and the same line left pending.
TEST_F(PrinterTest, FlatWriterValuesWriteAsPrintvalAtEveryColumn) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    // Each number of digits at both of its ends, with and without a sign.
    std::vector<int32_t> numbers = {0, kMin, kMax, kMin + 1, kMax - 1};
    for (int64_t power = 1; power <= 1000000000; power *= 10) {
        for (const int64_t n : {power - 1, power, power + 1, 2 * power, 9 * power + 7}) {
            if (n <= kMax) {
                numbers.push_back(static_cast<int32_t>(n));
                numbers.push_back(static_cast<int32_t>(-n));
            }
        }
    }
    std::vector<std::string> texts = {"",
                                      "a",
                                      "\"",
                                      "^",
                                      "\n",
                                      "ab^",
                                      std::string(1, '\t'),
                                      "\xc3\xa9t\xc3\xa9",
                                      "say \"hi\" ^ there"};
    for (const size_t n : {7u, 8u, 9u, 15u, 16u, 17u, 36u, 64u, 300u})
        texts.push_back(std::string(n, 'x'));
    texts.push_back(std::string(20, 'y') + "\r");

    // One value, written by the writer and in cells.
    struct Item {
        std::string name;
        std::function<void(FlatWriter&)> write;
        std::function<Cell*()> cell;
    };
    std::vector<Item> items;
    for (const int32_t n : numbers) {
        items.push_back({"integer " + std::to_string(n), [n](FlatWriter& out) { out.Integer(n); },
                         [n] { return mkint(n); }});
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string text = texts[i];
        items.push_back({"string " + std::to_string(i),
                         [text](FlatWriter& out) { out.String(text); },
                         [text] { return mkstr(text.c_str()); }});
    }
    items.push_back({"nil", [](FlatWriter& out) { out.Value(nil); }, [] { return nil; }});
    // Lists of integers of every length the writer makes in one piece and
    // past it, of the widest and the narrowest numbers.
    for (const size_t length : {1u, 2u, 4u, 7u, 8u, 9u}) {
        for (const int32_t fill : {kMin, 5, -12, 123456}) {
            std::vector<int32_t> values(length, fill);
            values.front() = fill == kMin ? kMax : 0;
            items.push_back(
                {"integers " + std::to_string(length) + " of " + std::to_string(fill),
                 [values](FlatWriter& out) { out.Integers(values.data(), values.size()); },
                 [values] {
                     Cell* list = nil;
                     for (auto it = values.rbegin(); it != values.rend(); ++it)
                         list = mkcons(mkint(*it), list);
                     return list;
                 }});
        }
    }
    items.push_back(
        {"no integers", [](FlatWriter& out) { out.Integers(nullptr, 0); }, [] { return nil; }});

    std::vector<size_t> columns = {0, 1, 2};
    for (size_t column = ChannelTextSize - 80; column <= ChannelTextSize; ++column)
        columns.push_back(column);
    for (const Item& item : items) {
        for (const size_t before : columns) {
            SCOPED_TRACE(item.name + ", behind " + std::to_string(before));
            const std::string prefix(before, 'p');
            WriteLog cells;
            WriteLog direct;
            LocalChannel cellChannel(cells, ChanWrite);
            LocalChannel directChannel(direct, ChanWrite);
            chanprintf(0, cellChannel.get(), prefix.c_str(), nullptr);
            chanprintf(0, directChannel.get(), prefix.c_str(), nullptr);
            // Twice in a list, so that a blank parts the two.
            printval(PmPrint | PmLiteral, mklist(item.cell(), item.cell(), nullptr),
                     cellChannel.get(), 0);
            {
                FlatWriter out(directChannel.get());
                out.Open();
                item.write(out);
                item.write(out);
                out.Close();
            }
            ASSERT_EQ(direct.writes, cells.writes);
            ASSERT_EQ(directChannel.get()->count, cellChannel.get()->count);
            ASSERT_EQ(directChannel.Text(), cellChannel.Text());
        }
    }
}

} // namespace
} // namespace kest::test
