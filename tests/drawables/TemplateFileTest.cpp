// The template file: the built-in template written and read back, the
// bitmap record's checks, stray and missing lists, the built-in tools'
// entries, hidden and many user tools.
#include "drawables/TemplateFile.h"

#include "drawables/PrimitiveGroup.h"
#include "drawables/Primitives.h"
#include "kernel/Kernel.h"
#include "platform/Files.h"
#include "tests/drawables/DrawableFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qm::test {
namespace {

// Reads the top-level lists of a text one by one.
class LocalChannelReader {
  public:
    // Opens the text as a read channel; `Next` then hands back one parsed top-level list at a time
    // until it returns the kernel's eof symbol.
    explicit LocalChannelReader(const std::string& text) : channel_(text, kest::ChanRead) {}
    kest::Cell* Next() { return kest::readexpr(channel_.get()); }

  private:
    kest::LocalChannel channel_;
};

class TemplateFileTest : public DrawableTest {
  protected:
    // Each call builds its own built-in template through `CreateTemplate` with the internal name,
    // so a test can change tools or the strip without touching another test's copy.
    static std::unique_ptr<NotationTemplate> BuiltIn() {
        auto notation = std::make_unique<NotationTemplate>();
        CreateTemplate(*notation, kInternalTemplateName);
        return notation;
    }
    // Reads text into a fresh template; "" when it read, else the failure.
    std::string ReadFails(const std::string& text) {
        // A fresh template per call, so a text that fails part-way leaves nothing behind for the
        // next case.
        NotationTemplate notation;
        return failure([&] { ReadTemplateText(notation, text); });
    }
    // The text of the built-in template with one top-level list replaced.
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        // A missing `from` is reported as a failed expectation and the text comes back unchanged,
        // so the read that follows still runs on the unedited text.
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
    // The bitmap list of a text, from its head to the end.
    static size_t BitmapAt(const std::string& text) { return text.find("(bitmap "); }
};

TEST_F(TemplateFileTest, BuiltInTemplateWritesTheFileFormAndReadsBackToTheSameText) {
    auto notation = BuiltIn();
    ASSERT_EQ(notation->ToolCount(), 24);
    const std::string text = WriteTemplateText(*notation);

    // `rfind` from position 0 only matches at the start: the header must be the text's first line.
    EXPECT_EQ(text.rfind("(Quillmark \"8.0\" notation)\n", 0), 0u) << text.substr(0, 60);

    // One diagrams list of eight records, 24 tools, one bitmap list.
    LocalChannelReader lists(text);
    int diagrams = 0, tools = 0, bitmaps = 0;
    // Walks the written text list by list, counting each kind of head, until the reader returns
    // eof.
    for (kest::Cell* list = lists.Next(); list != kest::KernelSyms.eof; list = lists.Next()) {
        kest::Cell* head = kest::car(list);
        if (head == kest::sym::diagrams) {
            ++diagrams;
            // The list after the `diagrams` head holds eight diagram records.
            ASSERT_EQ(kest::listlength(kest::cdr(list)), 8);
            EXPECT_EQ(print(kest::car(kest::cdr(list))),
                      "(\"Default Diagram\" \"An unrestricted diagram used for arbitrary "
                      "modeling.\" 0 3 17 -1)")
                << "all bits written as -1";
            EXPECT_EQ(print(kest::car(kest::cdr(kest::cdr(list)))),
                      "(\"Class Diagram\" \"A diagram that depicts class relationships.\" 11 3 "
                      "17 7759)");
        }
        // The comparison adds 1 for each `toolModel` list and 0 for anything else.
        tools += head == kest::sym::toolModel;
        if (head == kest::sym::bitmap) {
            ++bitmaps;
            // The reader takes the fields in order; planes, bits and parameter are read only to
            // step past them so that `count` is the next field.
            RecordReader r(kest::cdr(list), "bitmap");
            const int32_t width = r.Int("w"), height = r.Int("h");
            r.Int("planes");
            r.Int("bits");
            r.Int("parameter");
            // The count covers every pixel byte plus 1024 more, so it depends on both dimensions.
            EXPECT_EQ(r.Int("count"), width * height + 1024);
            EXPECT_EQ(width, kBuiltinStripSlots * 16);
            EXPECT_EQ(height, 15);
        }
    }
    EXPECT_EQ(diagrams, 1);
    EXPECT_EQ(tools, 24);
    EXPECT_EQ(bitmaps, 1);

    // The text written from a read template must match the first text exactly. Being read from
    // text, the result is not marked built-in, even though it has the built-in's tools.
    NotationTemplate again;
    ReadTemplateText(again, text);
    EXPECT_EQ(WriteTemplateText(again), text);
    EXPECT_FALSE(again.builtIn);
    EXPECT_EQ(again.GetTool(10)->name, "Class");
}

TEST_F(TemplateFileTest, FileOnDiskReadsThroughCreateTemplateAndInternalNamesPickTheBuiltIn) {
    auto notation = BuiltIn();
    notation->path = scratch.Path() + "/mine.not";
    notation->modified = true;
    // Passing true writes the file, and a successful write clears `modified`; the `false` call
    // below reads instead.
    SerializeTemplateFile(*notation, true);
    EXPECT_FALSE(notation->modified);

    NotationTemplate fromFile;
    EXPECT_EQ(CreateTemplate(fromFile, notation->path), 1);
    EXPECT_EQ(fromFile.ToolCount(), 24);
    EXPECT_FALSE(fromFile.builtIn);

    // Only the file-name part is compared.
    for (const char* name : {"<Internal>", "/some/folder/<Internal>", "C:\\x\\<Internal>"}) {
        NotationTemplate builtIn;
        CreateTemplate(builtIn, name);
        EXPECT_TRUE(builtIn.builtIn) << name;
        EXPECT_EQ(builtIn.path, "<Internal>");
    }

    NotationTemplate missing;
    missing.path = scratch.Path() + "/none.not";
    // Reading a file that isn't there fails with a message that names the full path.
    EXPECT_EQ(failure([&] { SerializeTemplateFile(missing, false); }),
              "Can't open template file: " + missing.path);
}

TEST_F(TemplateFileTest, BitmapRecordReadsItsParameterAndMayBeMissing) {
    const std::string text = WriteTemplateText(*BuiltIn());
    // "(bitmap 464 15 1 8 100 8184 ...": the fifth integer is the parameter.
    const std::string zero = Replace(text, "(bitmap 464 15 1 8 100 ", "(bitmap 464 15 1 8 0 ");
    NotationTemplate notation;
    notation.bitmapParameter = 5;
    ReadTemplateText(notation, zero);
    EXPECT_EQ(notation.bitmapParameter, 100);

    NotationTemplate without;
    // The text is cut just before the bitmap list: the strip stays empty and all 24 tools are
    // still read.
    ReadTemplateText(without, text.substr(0, BitmapAt(text)));
    EXPECT_TRUE(without.toolBitmap.IsEmpty());
    EXPECT_EQ(without.ToolCount(), 24);
}

TEST_F(TemplateFileTest, MalformedFilesFailCleanly) {
    const std::string text = WriteTemplateText(*BuiltIn());
    // Everything before the bitmap list, so each case below differs from a good file only in what
    // follows it.
    const std::string head = text.substr(0, BitmapAt(text));
    const std::string pixels = std::to_string(464 * 15);
    const std::string blocks = std::string(512, '0');
    // Builds a bitmap list from the given header fields plus `blockCount` chunks, each written as
    // `?` followed by 512 zeros.
    auto bitmap = [&](const std::string& fields, int blockCount) {
        std::string list = "(bitmap " + fields;
        for (int i = 0; i < blockCount; ++i)
            list += " ?" + blocks;
        return head + list + ")\n";
    };
    struct Case {
        const char* what;
        std::string text;
        std::string failure;
    };
    const std::string bad = "Operation failed: bad bitmap record in template.";
    // The offsets of the first three tool lists. Swapping the first two puts built-in tool 1 where
    // tool 0 belongs, which the reader must reject.
    const size_t zero = text.find("(toolModel");
    const size_t one = text.find("(toolModel", zero + 1);
    const size_t two = text.find("(toolModel", one + 1);
    const std::string toolsOneAndZero = text.substr(0, zero) + text.substr(one, two - one) +
                                        text.substr(zero, one - zero) + text.substr(two);
    // Bitmap cases that go wrong after the header fields: a 16-wide, 15-high strip has 240 pixels,
    // so a count of 200 is too small. The test further down shows that a count of 240 reads with
    // one block, so 240 with two blocks is one block too many.
    const Case cases[] = {
        {"stray list", head + "(profile 1 2)\n", "diagrams, toolModel, or bitmap expected"},
        {"atom at top level", head + "17\n", "diagrams, toolModel, or bitmap expected"},
        {"width not a multiple of 16", bitmap("20 15 1 8 100 300", 2), bad},
        {"zero width", bitmap("0 15 1 8 100 0", 0), bad},
        {"negative height", bitmap("16 -15 1 8 100 0", 0), bad},
        {"count below the pixels", bitmap("16 15 1 8 100 200", 1), bad},
        {"too few blocks", bitmap("16 15 1 8 100 1264", 4), bad},
        {"too many blocks", bitmap("16 15 1 8 100 240", 2), bad},
        {"block not a chunk", head + "(bitmap 16 15 1 8 100 240 \"x\")\n", bad},
        {"truncated record", head + "(bitmap 16 15 1)\n", "bad bitmap record: ends before"},
        {"nothing after the header", text.substr(0, text.find('\n') + 1),
         "unexpected end of file (line 2)"},
        {"header alone, no line feed", text.substr(0, text.find('\n')),
         "unexpected end of file (line 1)"},
        {"cut inside a tool", text.substr(0, zero + 20), "unexpected end of file"},
        {"built-in tool out of its entry", toolsOneAndZero, "incorrect no. of tools in template"},
        {"wrong header", Replace(text, "notation)", "project)"), "bad file header"},
    };
    for (const Case& c : cases) {
        // Each text goes into a fresh template; a case passes when the failure message contains
        // the expected text anywhere.
        const std::string got = ReadFails(c.text);
        EXPECT_NE(got.find(c.failure), std::string::npos) << c.what << ": " << got;
    }
}

TEST_F(TemplateFileTest, HiddenBuiltInToolsStayInTheirEntriesHiddenUserToolsDisappear) {
    auto notation = BuiltIn();
    // Hides built-in tool 3 before the user tools are added, which take ids 100, 101 and 102 in
    // order.
    notation->HideTool(*notation->GetTool(3));
    bool enlarge = false;
    for (const char* name : {"First", "Second", "Third"}) {
        auto tool = std::make_unique<ToolModel>(&notation->guidMap);
        tool->SetTool(0, &notation->toolBitmap, ToolTypePlace, kToolScale);
        tool->name = name;
        notation->AddTool(std::move(tool), enlarge);
    }
    notation->HideTool(*notation->GetTool(101));

    NotationTemplate again;
    ReadTemplateText(again, WriteTemplateText(*notation));
    // 24 built-in tools plus two user tools make 26: the hidden built-in tool keeps its entry, and
    // the hidden user tool 101 is not written at all.
    ASSERT_EQ(again.ToolCount(), 26);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(again.ToolAt(i)->id, i);
    EXPECT_TRUE(again.GetTool(3)->IsHidden());
    EXPECT_EQ(again.GetTool(4)->name, "Control Flow/Transition");
    EXPECT_EQ(again.GetTool(100)->name, "First");
    EXPECT_EQ(again.GetTool(101), nullptr);
    // Third keeps id 102 after the gap at 101; it is the 26th tool, at index 25, and its model
    // number is -1 - 25 = -26.
    EXPECT_EQ(again.GetTool(102)->name, "Third");
    EXPECT_EQ(again.GetTool(102)->ModelNumber(), -1 - 25);
}

TEST_F(TemplateFileTest, AThousandUserToolsReadWriteAndReadAgain) {
    auto notation = BuiltIn();
    for (int i = 0; i < 1000; ++i) {
        auto tool = std::make_unique<ToolModel>(&notation->guidMap);
        tool->SetTool(0, &notation->toolBitmap, i % 2 ? ToolTypeLink : ToolTypePlace, kToolScale);
        tool->name = "Tool " + std::to_string(i);
        bool enlarge = false;
        ToolModel* added = notation->AddTool(std::move(tool), enlarge);
        // `AddTool` sets `enlarge` when the new icon slot lies past the strip; widening the strip
        // straight away keeps every slot inside it, as the assert below checks.
        if (enlarge)
            notation->EnlargeBitmap(nullptr, 1, -1);
        // User ids start at 100 and user icon slots at 28, so tool i gets id 100 + i and slot 28 +
        // i.
        ASSERT_EQ(added->id, 100 + i);
        ASSERT_EQ(added->iconSlot, 28 + i);
        ASSERT_LT(added->iconSlot, notation->toolBitmap.SlotCount());
    }
    const std::string text = WriteTemplateText(*notation);
    NotationTemplate again;
    // Each list becomes objects under its own mark: the heap ends as it began.
    const size_t blocks = kest::heapblocks();
    ReadTemplateText(again, text);
    EXPECT_EQ(kest::heapblocks(), blocks);
    ASSERT_EQ(again.ToolCount(), 1024);
    EXPECT_EQ(again.GetTool(1099)->name, "Tool 999");
    // The last tool, i = 999, has id 1099 and slot 28 + 999 = 1027, so the strip holds 1028 slots.
    EXPECT_EQ(again.GetTool(1099)->iconSlot, 1027);
    EXPECT_EQ(again.toolBitmap.SlotCount(), 1028);
    EXPECT_EQ(WriteTemplateText(again), text);

    // The next tool takes the next id and slot, past 512.
    bool enlarge = false;
    // The new tool gets id 1100 and slot 1028, which equals the slot count, so `enlarge` is set.
    ToolModel* next = again.AddTool(std::make_unique<ToolModel>(&again.guidMap), enlarge);
    EXPECT_EQ(next->id, 1100);
    EXPECT_EQ(next->iconSlot, 1028);
    EXPECT_TRUE(enlarge);
}

TEST_F(TemplateFileTest, NarrowStripsAreWidenedToTheReservedSlotsAndTheColourTableMayBeMissing) {
    auto notation = BuiltIn();
    // 27 slots wide, one short of the 28 reserved slots, with one pixel and one colour set so they
    // can be checked after the round trip.
    notation->toolBitmap.Create(27 * 16, 15);
    notation->toolBitmap.SetColour(0, RGB(192, 192, 192));
    notation->toolBitmap.SetColour(3, RGB(1, 2, 3));
    notation->toolBitmap.SetPixel(20, 4, 3);
    NotationTemplate again;
    ReadTemplateText(again, WriteTemplateText(*notation));
    // The strip read back is widened to 28 * 16 = 448, and the pixel and colour set above are
    // kept.
    EXPECT_EQ(again.toolBitmap.Width(), 28 * 16);
    EXPECT_EQ(again.toolBitmap.PixelAt(20, 4), 3);
    EXPECT_EQ(again.toolBitmap.Colour(3), RGB(1, 2, 3));

    // 448 pixels: read as is. Without a colour table the strip's own stays.
    std::string text = WriteTemplateText(again);
    const size_t at = BitmapAt(text);
    const std::string head = text.substr(0, at);
    // A 16 by 15 strip whose count is exactly its 240 pixels, with nothing beyond them.
    std::string list = "(bitmap 16 15 1 8 100 240 ?" + std::string(512, '0') + ")\n";
    NotationTemplate bare;
    bare.toolBitmap.Create(16, 15);
    bare.toolBitmap.SetColour(5, RGB(9, 9, 9));
    // With no colour table in the list, colour 5 set on the strip beforehand survives the read.
    ReadTemplateText(bare, head + list);
    EXPECT_EQ(bare.toolBitmap.Colour(5), RGB(9, 9, 9));
    // A one-slot strip is also widened to the 28 reserved slots.
    EXPECT_EQ(bare.toolBitmap.SlotCount(), 28) << "a narrow strip holds the reserved slots";
}

TEST_F(TemplateFileTest, BuiltInStripHoldsTheIconsAndRoomForTheFirstUserIcon) {
    auto notation = BuiltIn();
    const ToolBitmap& strip = notation->toolBitmap;
    EXPECT_EQ(strip.SlotCount(), kBuiltinStripSlots);
    // The 16 colours, the background the button face.
    EXPECT_EQ(strip.Colour(strip.PixelAt(0, 0)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(strip.Colour(15), RGB(255, 255, 255));
    EXPECT_EQ(strip.Colour(9), RGB(255, 0, 0));
    for (uint8_t pixel : strip.Pixels())
        EXPECT_LT(pixel, 16);
    // Every icon draws something on its background.
    for (int icon = 0; icon < 27; ++icon) {
        int drawn = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                drawn += strip.PixelAt(icon * 16 + x, y) != strip.PixelAt(0, 0);
        EXPECT_GT(drawn, 10) << "icon " << icon;
    }
    bool enlarge = true;
    // The built-in strip already has room for slot 28, so the first free slot is 28 and `enlarge`
    // is cleared to false.
    EXPECT_EQ(notation->FindFreeIconSlot(nullptr, enlarge), 28);
    EXPECT_FALSE(enlarge);

    BitmapInfoHeader header;
    // For a 464 by 15 strip the header is the 40-byte form with 8 bits and 256 colours. The height
    // is stored negative, which in this header form means the rows run from the top down.
    FillBitmapInfoHeader(header, 464, 15, 464 * 15);
    EXPECT_EQ(header.size, 40u);
    EXPECT_EQ(header.height, -15);
    EXPECT_EQ(header.bitCount, 8);
    EXPECT_EQ(header.clrUsed, 256u);
    EXPECT_EQ(header.xPelsPerMeter, 1000);
}

} // namespace
} // namespace qm::test
