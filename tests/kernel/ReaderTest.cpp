// The reader: tokens, atoms, numbers, strings, character constants, bar
// atoms, chunks, brackets, sets, quotes, and its errors on malformed input.
#include "KernelFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kest::test {
namespace {

class ReaderTest : public KernelTest {};

TEST_F(ReaderTest, ReadsAndPrints) {
    struct Case {
        const char* text;
        const char* printed;
    } cases[] = {
        {"(a [b] {c c})", "(a (b) {c})"},
        {"[a b]", "(a b)"},
        {"()", "nil"},
        {"[ ]", "nil"},
        {"{}", "nil"},
        {"{a b a}", "{b a}"},
        {"'x", "'x"},
        {"(quote x)", "'x"},
        {"-12", "-12"},
        {"+7", "7"},
        {"-1.5", "-1.500000"},
        {"-.5", "-0.500000"},
        {"5.", "5.000000"},
        {"1.5", "1.500000"},
        {"-", "-"},
        {"+", "+"},
        {"1.2.3", "1.2.3"},
        {"1e5", "1e5"},
        {"a;b", "a;b"},
        {"(/ 6 3)", "(/ 6 3)"},
        {"(/* c */ a)", "(a)"},
        {"(a ; comment\n b /* block\n */ c)", "(a b c)"},
        {"!a!", "97"},
        {"!^n!", "10"},
        {"!\\t!", "9"},
        {"!!!", "33"},
        {"|a b|", "|a b|"},
        {"|a^|b|", "|a^|b|"},
        {"\"a^nb^\"c\"", "\"a^nb^\"c\""},
        {"\"a\\nb\"", "\"a\\nb\""},
        {"\"^^^t^x\"", "\"^^^tx\""},
        {"(1 -2 (30) -0 007 2147483647 -2147483648)", "(1 -2 (30) 0 7 2147483647 -2147483648)"},
        {"00000000000000000000042", "42"},
        {"(/5 -5a 12;c 3.)", "(/5 -5a 12;c 3.000000)"},
        {"(- -)", "(- -)"},
        {"\n\n  (a\r\n b)", "(a b)"},
        {"#'(1 2)", "(1 2)"},
        {"`(a b)", "'(a b)"},
        {"`(a ,b c)", "(cons 'a (cons b '(c)))"},
        {"`(a @b)", "(cons 'a (conc b nil))"},
        {"`(a (b ,c) d)", "(cons 'a (cons (cons 'b (cons c nil)) '(d)))"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundtrip(c.text), c.printed) << c.text;
}

TEST_F(ReaderTest, StringsKeepTheirBytes) {
    Cell* s = read("\"a^nb^\"c\"");
    ASSERT_EQ(s->type, TString);
    EXPECT_STREQ(s->a.str, "a\nb\"c");
    Cell* backslash = read("\"a\\nb\"");
    EXPECT_EQ(std::string(backslash->a.str).size(), 4u);
    Cell* bar = read("|a b|");
    ASSERT_TRUE(issymbol(bar));
    EXPECT_STREQ(static_cast<Symbol*>(bar)->name, "|a b|");
    EXPECT_EQ(printstring(bar, PmPrinc), "a b");
}

TEST_F(ReaderTest, NumbersClassify) {
    struct Case {
        const char* text;
        uint8_t type;
    } cases[] = {{"-12", TInteger}, {"-1.5", TReal}, {"-", KPlain},   {"1.2.3", KPlain},
                 {".", TReal},      {"+.", TReal},   {"12a", KPlain}, {"0", TInteger}};
    for (const Case& c : cases) {
        Cell* value = read(c.text);
        EXPECT_EQ(issymbol(value) ? uint8_t{KPlain} : value->type, c.type) << c.text;
    }
}

TEST_F(ReaderTest, Errors) {
    struct Case {
        const char* text;
        const char* report;
    } cases[] = {
        {"(a b]", "read: ( ... ] is not allowed"},
        // A number no 32-bit integer holds is refused, never stored as another.
        {"4294967296", "read: number out of range: 4294967296"},
        {"-99999999999999999999", "number out of range"},
        {"(1 2147483648)", "number out of range"},
        {"(1 (2 -2147483649) 3)", "number out of range"},
        {"+99999999999", "number out of range"},
        {"[a b)", "read: [ ... ) is not allowed"},
        {"(a b", "read: unexpected end of file"},
        {"(a (b c)", "unexpected end of file"},
        {"{a b", "unexpected end of file"},
        {")", "unexpected ')'"},
        {"]", "unexpected ']'"},
        {"}", "unexpected '}'"},
        {"!ab", "char constant must end with ! char"},
        {"!", "char constant must end with ! char"},
        {"|ab\n|", "broken atom: \"|ab\""},
        {"|ab", "broken atom"},
        {",x", "',' outside a back-quoted s-expresion"},
        {"@x", "@ is outside a back-quoted s-expression"},
        {"?0123", "unexpected end of file"},
    };
    for (const Case& c : cases) {
        std::string text(c.text);
        EXPECT_NE(readerror(text).find(c.report), std::string::npos)
            << c.text << " -> " << readerror(text);
    }
    EXPECT_NE(readerror(std::string("(a \"x\0y\")", 9)).find("NUL character in string"),
              std::string::npos);
    EXPECT_NE(readerror("\"abc").find("broken string in file"), std::string::npos);
    EXPECT_NE(readerror("\"abc^").find("broken string in file"), std::string::npos);
}

TEST_F(ReaderTest, RezoMode) {
    KernelSyms.RezoMode->value() = KernelSyms.t;
    EXPECT_EQ(roundtrip("@name"), "@name");
    EXPECT_EQ(roundtrip("@12"), "@12");
    EXPECT_NE(readerror("@\"s\"").find("symbol or integer expected after @"), std::string::npos);
    EXPECT_EQ(roundtrip("|(a b)"), "(a b)");
    EXPECT_EQ(roundtrip("(x\n|y)"), "(x y)");
    EXPECT_EQ(roundtrip("(x |y|)"), "(x |y|)");
}

TEST_F(ReaderTest, BinaryChunks) {
    std::string hex;
    for (int i = 0; i < 256; ++i) {
        static const char digits[] = "0123456789ABCDEF";
        hex += digits[i >> 4];
        hex += digits[i & 15];
    }
    Cell* list = read("(1 ?" + hex + " 2)");
    ASSERT_EQ(listlength(list), 3);
    Cell* chunk = car(cdr(list));
    ASSERT_EQ(chunk->type, TChunk);
    EXPECT_EQ(chunk->a.chunk[0], 0);
    EXPECT_EQ(chunk->a.chunk[171], 171);
    EXPECT_EQ(printstring(chunk), "\n?" + hex);
    // Malformed digits are the reader's error, never a crash.
    std::string bad = hex;
    bad[100] = 'g';
    EXPECT_NE(readerror("?" + bad).find("bad hexadecimal digit in binary chunk"),
              std::string::npos);
    bad = hex;
    bad[511] = 'a'; // lower case is not accepted
    EXPECT_NE(readerror("?" + bad).find("bad hexadecimal digit"), std::string::npos);
}

TEST_F(ReaderTest, ChunksReadThroughBufferChannels) {
    std::string hex(512, 'A');
    Channel* ch = mkbufchan(1024, ChanRead, nullptr, false);
    chanprintf(0, ch, "(?", nullptr);
    chanprintf(0, ch, hex.c_str(), nullptr);
    chanprintf(0, ch, " x)", nullptr);
    Cell* list = readexpr(ch);
    ASSERT_EQ(listlength(list), 2);
    EXPECT_EQ(car(list)->a.chunk[7], 0xAA);
}

// Reals are read to the same float as strtof gives, bit for bit, whether they
// take the short way (few digits) or not (long mantissas, many decimals,
// signs and bare points).
TEST_F(ReaderTest, RealsReadAsStrtofReadsThem) {
    std::vector<std::string> texts = {
        "0.1",
        "0.2",
        "0.3",
        "1.1",
        "123.250000",
        "-0.0",
        "-.000",
        "+.",
        ".",
        "-.",
        "16777216.5",
        "16777217.0",
        "16777215.1",
        "3.4028235",
        "0.0000000001",
        "0.00000000001",
        "9999999999.9",
        "1.00000000000000000000000001",
        "000001.10",
        "340282350000000000000000000000000000000.0",
        "3402823500000000000000000000000000000000.0",
        "0.000000000000000000000000000000000000000000001",
    };
    std::mt19937 rng(4);
    for (int i = 0; i < 3000; ++i) {
        std::string text = std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100000000);
        texts.push_back(i % 2 == 0 ? text : "-" + text);
    }
    for (const std::string& text : texts) {
        Cell* value = read(text);
        ASSERT_EQ(value->type, TReal) << text;
        const float expected = std::strtof(text.c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&value->a.rval, &expected, sizeof expected), 0) << text;
    }
}

TEST_F(ReaderTest, OverlongTokensAreRefused) {
    std::string atom(TokenBufferSize + 10, 'x');
    EXPECT_NE(readerror(atom).find("token too long"), std::string::npos);
    EXPECT_NE(readerror("\"" + atom + "\"").find("token too long"), std::string::npos);
    EXPECT_NE(readerror("|" + atom + "|").find("token too long"), std::string::npos);
    std::string fits(TokenBufferSize, 'y');
    Cell* s = read("\"" + fits + "\"");
    EXPECT_EQ(std::string(s->a.str).size(), TokenBufferSize);
    // The longest atom fits exactly; one more character is refused.
    Cell* longest = read(fits);
    ASSERT_TRUE(issymbol(longest));
    EXPECT_EQ(std::string(static_cast<Symbol*>(longest)->name).size(), TokenBufferSize);
    EXPECT_NE(readerror(fits + "y").find("token too long"), std::string::npos);
    EXPECT_NE(readerror("\"" + fits + "y\"").find("token too long"), std::string::npos);
}

TEST_F(ReaderTest, DeepNestingIsRefused) {
    std::string deep(ReaderDepthLimit + 5, '(');
    EXPECT_NE(readerror(deep).find("nested too deeply"), std::string::npos);
    std::string fine = std::string(100, '(') + std::string(100, ')');
    EXPECT_EQ(readerror(fine), "");
    // The limit counts every expression, an atom inside the deepest list too.
    auto nested = [](int lists, const std::string& inside) {
        return std::string(static_cast<size_t>(lists), '(') + inside +
               std::string(static_cast<size_t>(lists), ')');
    };
    EXPECT_EQ(readerror(nested(ReaderDepthLimit, "")), "");
    EXPECT_NE(readerror(nested(ReaderDepthLimit, "a")).find("nested too deeply"),
              std::string::npos);
    EXPECT_EQ(readerror(nested(ReaderDepthLimit - 1, "a \"s\" 1 2.5")), "");
}

TEST_F(ReaderTest, EndOfInput) {
    LocalChannel empty("", ChanRead);
    EXPECT_EQ(readexpr(empty.get()), KernelSyms.eof);
    EXPECT_EQ(readexpr(empty.get()), KernelSyms.eof);
    LocalChannel comment("a\n; last line without a line end", ChanRead);
    EXPECT_EQ(readexpr(comment.get()), intern("a"));
    EXPECT_EQ(readexpr(comment.get()), KernelSyms.eof);
    LocalChannel nul(std::string("a\0b", 3), ChanRead);
    EXPECT_EQ(readexpr(nul.get()), intern("a"));
    EXPECT_EQ(readexpr(nul.get()), KernelSyms.eof);
    EXPECT_EQ(readexpr(nul.get()), KernelSyms.eof);
    LocalChannel block("a /* never closed", ChanRead);
    EXPECT_EQ(readexpr(block.get()), intern("a"));
    EXPECT_EQ(readexpr(block.get()), KernelSyms.eof);
}

TEST_F(ReaderTest, LinesCountLineFeedsOnly) {
    LocalChannel ch("a\r\nb\r\n\r\nc\n", ChanRead);
    readexpr(ch.get());
    readexpr(ch.get());
    readexpr(ch.get());
    EXPECT_EQ(ch.get()->line, 4); // the look-ahead has met the last one
}

TEST_F(ReaderTest, ReadingGoesOnAfterAStrayCloser) {
    LocalChannel ch("a ) b", ChanRead);
    EXPECT_EQ(readexpr(ch.get()), intern("a"));
    EXPECT_THROW(readexpr(ch.get()), qm::CKestException);
    resetstacks();
    EXPECT_EQ(readexpr(ch.get()), intern("b"));
}

TEST_F(ReaderTest, EveryRefillBoundary) {
    const std::string text = "(head \"a string^n with escapes\" |bar atom| 12 -3.25 !x! {s t}\n"
                             " ; a comment\n (nested [list] /* block */ end)"
                             " (-4096 123456 7) -2147483648 /42 8a)";
    LocalChannel whole(text, ChanRead);
    Cell* expected = readexpr(whole.get());
    for (size_t step = 1; step <= 7; ++step) {
        auto* file = new TrickleFile(text, step);
        Channel* ch = mkfilechan(file, ChanRead, true);
        EXPECT_TRUE(equalcells(readexpr(ch), expected)) << step;
        EXPECT_EQ(readexpr(ch), KernelSyms.eof);
        closechan(ch);
    }
}

// A list whose text lies whole in the buffer is read in one pass over it;
// the same text handed over a character at a time is read token by token.
// Both give the same values, line count and look-ahead.
TEST_F(ReaderTest, ListsInTheBufferReadAsTokenByToken) {
    const std::string deep = std::string(70, '(') + "x" + std::string(70, ')');
    const std::string cases[] = {
        "(link \"0000000p\" \"1000000p\" (70 50 220 50) 3 \"\" \"%%\" 0 (0 0 0 0) "
        "(nil 1 -12 0 0 4 15 0) \"\")\n(link \"a\" 2)\n",
        "(1 -2 +3 - -a 007 2147483647 -2147483648 1.5 -.5 . 5. x;y 1.2.3 12a)",
        "(\"plain\" \"es^\"c^n^t^^x\" \"\" \"a b\"tail \"\\n\")",
        "(a\n (b\r\n c)\n\t)\n(d) e\n",
        "(() (()) nil (nil) t)",
        "(a 'b `c) (a [b] c) (a {b} c) (a !x! |b c|) (a ; comment\n b)",
        "(a /* c */ b) (/5 x) (#'(1) y)",
        deep,
    };
    for (const std::string& text : cases) {
        std::vector<Cell*> expected;
        std::vector<int32_t> expectedLines;
        {
            Channel* ch = mkfilechan(new TrickleFile(text, 1), ChanRead, true);
            for (Cell* value = readexpr(ch); value != KernelSyms.eof; value = readexpr(ch)) {
                expected.push_back(value);
                expectedLines.push_back(ch->line);
            }
            closechan(ch);
        }
        LocalChannel whole(text, ChanRead);
        for (size_t i = 0; i < expected.size(); ++i) {
            Cell* value = readexpr(whole.get());
            EXPECT_TRUE(equalcells(value, expected[i]))
                << text << " #" << i << ": " << printstring(value) << " vs "
                << printstring(expected[i]);
            EXPECT_EQ(whole.get()->line, expectedLines[i]) << text << " #" << i;
        }
        EXPECT_EQ(readexpr(whole.get()), KernelSyms.eof) << text;
    }
}

// A caller that reads some elements of a list from their text and the
// others as cells leaves the channel where reading them all as cells does:
// the elements after each, the list's end, the expression after it and the
// line count come out the same.
TEST_F(ReaderTest, ElementsTakenAsTextLeaveTheChannelAsReadingThemDoes) {
    const std::string text = "((a 1) 2 (b \"x)\" (c))\n (d)\t(e) f) (g)\nh\n";
    std::vector<Cell*> expected;
    {
        LocalChannel all(text, ChanRead);
        for (Cell* at = readexpr(all.get()); at != nil; at = cdr(at))
            expected.push_back(car(at));
    }
    LocalChannel ch(text, ChanRead);
    const int open = readlistopen(ch.get());
    ASSERT_NE(open, 0);
    std::vector<std::string> taken;
    for (size_t i = 0;; ++i) {
        size_t available = 0;
        if (const char* at = peeklisttext(ch.get(), available)) {
            // The text through the closer that matches the element's opener.
            const std::string rest(at, available);
            size_t used = 0;
            int depth = 1;
            bool quoted = false;
            for (; depth > 0; ++used) {
                const char c = rest.at(used);
                quoted = c == '"' ? !quoted : quoted;
                depth += quoted ? 0 : (c == '(') - (c == ')');
            }
            ASSERT_LT(i, expected.size());
            EXPECT_EQ("(" + rest.substr(0, used), printstring(expected[i])) << i;
            taken.push_back(rest.substr(0, used));
            readlisttext(ch.get(), used);
            continue;
        }
        Cell* element = readlistelement(ch.get(), open);
        if (element == nullptr) {
            EXPECT_EQ(i, expected.size());
            break;
        }
        ASSERT_LT(i, expected.size());
        EXPECT_TRUE(equalcells(element, expected[i])) << i << ": " << printstring(element);
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"a 1)", "b \"x)\" (c))", "d)", "e)"}));
    LocalChannel all(text, ChanRead);
    readexpr(all.get());
    EXPECT_EQ(ch.get()->line, all.get()->line);
    for (int i = 0; i < 3; ++i) {
        Cell* mine = readexpr(ch.get());
        Cell* theirs = readexpr(all.get());
        EXPECT_TRUE(equalcells(mine, theirs)) << printstring(mine) << " vs " << printstring(theirs);
        EXPECT_EQ(ch.get()->line, all.get()->line) << i;
    }
}

// What reading text gives, as one line: each element of its first list
// printed (with a mark for those taken as text), the line count after the
// list and the expression behind it; or the failure's message. Lists are
// taken as text wherever peeklisttext offers them whole, with ahead.
struct ReadOut {
    std::string printed;
    size_t taken = 0;
};
ReadOut ReadTakingText(const std::string& text, size_t ahead) {
    ReadOut out;
    try {
        LocalChannel ch(text, ChanRead);
        const int open = readlistopen(ch.get());
        for (;;) {
            size_t available = 0;
            if (const char* at = peeklisttext(ch.get(), available, ahead)) {
                // The text through the closer of the element's opener, if the
                // buffer holds it (strings and their escapes passed over).
                size_t used = 0;
                int depth = 1;
                bool quoted = false;
                for (; used < available && depth > 0; ++used) {
                    const char c = at[used];
                    if (quoted && c == '^')
                        ++used;
                    else if (c == '"')
                        quoted = !quoted;
                    else if (!quoted)
                        depth += (c == '(') - (c == ')');
                }
                // Only round brackets, plain atoms and strings, on one line.
                const std::string list = "(" + std::string(at, std::min(used, available));
                if (depth == 0 && list.find_first_of("\n[]{};") == std::string::npos) {
                    LocalChannel taken(list, ChanRead);
                    out.printed += printstring(readexpr(taken.get())) + " ";
                    ++out.taken;
                    readlisttext(ch.get(), used);
                    continue;
                }
            }
            Cell* element = readlistelement(ch.get(), open);
            if (element == nullptr)
                break;
            out.printed += printstring(element) + " ";
        }
        out.printed += "lines " + std::to_string(ch.get()->line) + " then ";
        out.printed += printstring(readexpr(ch.get()));
    } catch (const std::exception& e) {
        // As the whole text's reading fails: with nothing of the list.
        out.printed = std::string("failed: ") + e.what();
    }
    return out;
}

// The same text read whole, as ReadTakingText prints it.
std::string ReadWhole(const std::string& text) {
    std::string printed;
    try {
        LocalChannel ch(text, ChanRead);
        for (Cell* at = readexpr(ch.get()); at != nil; at = cdr(at))
            printed += printstring(car(at)) + " ";
        printed += "lines " + std::to_string(ch.get()->line) + " then ";
        printed += printstring(readexpr(ch.get()));
    } catch (const std::exception& e) {
        printed += std::string("failed: ") + e.what();
    }
    return printed;
}

// A text channel that reads ahead keeps a list that would cross its
// buffer's end whole at hand: every element, placed across the end at every
// offset, reads as the whole text does, with the same line count and the
// same failure; and with the reading ahead each list is taken as text.
TEST_F(ReaderTest, ListsAcrossTheBufferEndAreKeptWholeByReadingAhead) {
    struct Case {
        const char* name;
        std::string element;
        bool list; // taken as text when whole in the buffer
    };
    const Case cases[] = {
        {"flat list", "(link \"P0000000000001\" -12 (1 2 3 4) nil 2147483647)", true},
        {"nested lists", "(a (b (c (d \"e\")) ()) f)", true},
        {"string with brackets and escapes", "(s \"x) (y ^\" ^^ ^n\" z)", true},
        {"string with a raw line feed", "(s \"two\nlines\" 1)", false},
        {"line feed between elements", "(a\n b\n c)", false},
        {"long string", "(t \"" + std::string(1500, 'q') + "\")", true},
        {"symbol", "plainatom", false},
        {"number", "-123456", false},
        {"string", "\"a (b) c\"", false},
        {"square brackets", "[a b (c)]", false},
        {"comment inside", "(a ; note\n b)", false},
        {"wrong closer", "(a b]", false},
        {"cut off", "(a (b \"c", false},
    };
    for (const Case& c : cases) {
        for (size_t before : {0u, 1u}) {
            // The element's first character at every offset from wholly
            // before the buffer's end to just past it.
            const size_t length = c.element.size();
            for (size_t start = ChannelTextSize - std::min<size_t>(length + 2, ChannelTextSize - 8);
                 start <= ChannelTextSize + 2; ++start) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(start));
                std::string text = "(";
                if (before != 0)
                    text += "(x 1) ";
                text += std::string(start - text.size(), ' ');
                text += c.element + " (after \"it\") 7)\n(next)\n";
                const std::string whole = ReadWhole(text);
                const ReadOut ahead = ReadTakingText(text, ChannelTextSize / 2);
                ASSERT_EQ(ahead.printed, whole);
                if (whole.find("failed") == std::string::npos) {
                    EXPECT_EQ(ahead.taken, before + (c.list ? 2u : 1u));
                }
                ASSERT_EQ(ReadTakingText(text, 0).printed, whole);
            }
        }
    }
}

} // namespace
} // namespace kest::test

namespace kest::test {
namespace {

// A name read again after its symbol left the table (a mark restored, the
// symbols purged, the kernel rebuilt) gives the symbol now in the table.
TEST_F(ReaderTest, NamesReadAfterTheirSymbolsLeftGiveTheTablesSymbol) {
    for (int way = 0; way < 3; ++way) {
        savemark();
        Cell* first = read("(zqfresh zqfresh2)");
        ASSERT_EQ(car(first), findsym("zqfresh"));
        if (way == 0) {
            restoremark();
        } else if (way == 1) {
            restoremark();
            purgesymbols();
        } else {
            restoremark();
            initkernel();
        }
        EXPECT_EQ(findsym("zqfresh"), nullptr);
        savemark();
        Cell* again = read("zqfresh");
        EXPECT_EQ(again, findsym("zqfresh")) << way;
        EXPECT_STREQ(static_cast<Symbol*>(again)->name, "zqfresh");
        restoremark();
    }
}

TEST_F(ReaderTest, ChannelsReadInTurnKeepTheirTokens) {
    // Each channel is one token ahead; reading another channel in between
    // must not change the token it holds.
    LocalChannel first("alpha \"one\" 1 beta", ChanRead);
    LocalChannel second("gamma \"two\" 2.5 delta", ChanRead);
    std::string both;
    for (int i = 0; i < 4; ++i) {
        both += printstring(readexpr(first.get())) + " ";
        both += printstring(readexpr(second.get())) + " ";
    }
    EXPECT_EQ(both, "alpha gamma \"one\" \"two\" 1 2.500000 beta delta ");
}

} // namespace
} // namespace kest::test
