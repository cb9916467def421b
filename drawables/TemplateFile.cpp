// The notation template file: reading and writing it list by list, each
// under its own heap mark; the icon strip's bitmap list; the built-in
// template with its 24 tools and its icon strip.
#include "drawables/TemplateFile.h"

#include "kernel/Kernel.h"
#include "kernel/LastError.h"
#include "kernel/Mark.h"
#include "platform/Colors.h"
#include "platform/Errors.h"
#include "platform/FileInRead.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/PathHelpers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qm {

using kest::Cell;
using kest::mkcons;
using kest::mkint;
using kest::nil;

namespace {

// The largest template file read: far beyond any template, small enough to
// be held in memory at once.
constexpr uint64_t kMaxTemplateFileBytes = uint64_t(256) << 20;
// Four bytes per palette entry; in a bitmap record's data the table follows the pixels, so a
// record holding a full table has a byte count of width x height plus this.
constexpr size_t kColourTableBytes = 4 * ToolBitmap::kColours;
// Each data block of a bitmap list carries this many bytes, so a byte count of n needs (n + 255) /
// 256 blocks; the last block is padded and trimmed after copying.
constexpr size_t kBlockBytes = 256;

// Holds a heap mark for one top-level list: the list's cells are released
// when the list has become objects (or its reading failed).
class ListMark {
  public:
    // Pushes a new heap mark and keeps the one it returns, so that cells allocated while this
    // object lives can be released together.
    ListMark() : outer_(kest::pushmark()) {}
    // Pops back to the kept mark, which also runs while an exception unwinds, so a list that fails
    // to read still has its cells released.
    ~ListMark() { kest::popmark(outer_); }
    // Copying is disabled so that each mark is popped exactly once, by the one object that pushed
    // it.
    ListMark(const ListMark&) = delete;
    ListMark& operator=(const ListMark&) = delete;

  private:
    kest::HeapMark outer_;
};

// The 16 colours of the built-in strip, as palette entries 0 to 15.
const COLORREF kSixteenColours[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
    RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
};

// The palette entry of each character of the icon pictures below.
int IconColourOf(char c) {
    // Each picture character selects one of the 16 entries of kSixteenColours; any character not
    // listed, 'w' included, maps to entry 15. For example, 'g' gives 8, which is RGB(128, 128,
    // 128).
    switch (c) {
    case '#':
        return 0; // black
    case 'R':
        return 1; // dark red
    case 'G':
        return 2; // dark green
    case 'Y':
        return 3; // dark yellow
    case 'B':
        return 4; // dark blue
    case 'M':
        return 5; // dark magenta
    case 'C':
        return 6; // dark cyan
    case '.':
        return 7; // light grey: the background, the button face
    case 'g':
        return 8; // grey
    case 'r':
        return 9; // red
    case 'e':
        return 10; // green
    case 'y':
        return 11; // yellow
    case 'b':
        return 12; // blue
    case 'm':
        return 13; // magenta
    case 'c':
        return 14; // cyan
    default:
        return 15; // 'w' white
    }
}

// The built-in icons, 16 x 15 pixels each: one per built-in tool, then the
// pointer, the tag and the line buttons.
const char* const kBuiltinIcons[27][kIconHeight] = {
    // 0 Inheritance
    {
        "................",
        "................",
        "................",
        "..........#.....",
        "..........##....",
        "..........###...",
        "..........####..",
        "###############.",
        "..........####..",
        "..........###...",
        "..........##....",
        "..........#.....",
        "................",
        "................",
        "................",
    },
    // 1 Has
    {
        "................",
        "................",
        "................",
        "................",
        "...........###..",
        "..........#####.",
        "..........#####.",
        "################",
        "..........#####.",
        "..........#####.",
        "...........###..",
        "................",
        "................",
        "................",
        "................",
    },
    // 2 Uses
    {
        "................",
        "................",
        "................",
        "................",
        "...........###..",
        "..........#www#.",
        "..........#www#.",
        "###########www##",
        "..........#www#.",
        "..........#www#.",
        "...........###..",
        "................",
        "................",
        "................",
        "................",
    },
    // 3 Association
    {
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "################",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
        "................",
    },
    // 4 Control Flow/Transition
    {
        "................",
        "................",
        "................",
        "...........#....",
        "............#...",
        ".............#..",
        "..............#.",
        "###############.",
        "..............#.",
        ".............#..",
        "............#...",
        "...........#....",
        "................",
        "................",
        "................",
    },
    // 5 Data Flow
    {
        "................",
        "................",
        "................",
        "..........#.....",
        "..........##....",
        "..........#w#...",
        "..........#ww#..",
        "###########ww##.",
        "..........#ww#..",
        "..........#w#...",
        "..........##....",
        "..........#.....",
        "................",
        "................",
        "................",
    },
    // 6 Message
    {
        "................",
        "................",
        "................",
        "................",
        "......#......#..",
        "......##.....##.",
        "......###....###",
        "################",
        "......###....###",
        "......##.....##.",
        "......#......#..",
        "................",
        "................",
        "................",
        "................",
    },
    // 7 Duplex
    {
        "................",
        "................",
        "................",
        "................",
        "...#........#...",
        "..##........##..",
        ".###........###.",
        "################",
        ".###........###.",
        "..##........##..",
        "...#........#...",
        "................",
        "................",
        "................",
        "................",
    },
    // 8 Binding
    {
        "................",
        "................",
        "................",
        "..........#.....",
        "..........##....",
        "..........###...",
        "..........####..",
        "##.##.##.######.",
        "..........####..",
        "..........###...",
        "..........##....",
        "..........#.....",
        "................",
        "................",
        "................",
    },
    // 9 Dependency
    {
        "................",
        "................",
        "................",
        "..........#.....",
        "..........##....",
        ".###......###...",
        "#www#.....####..",
        "#www#.##.######.",
        "#www#.....####..",
        ".###......###...",
        "..........##....",
        "..........#.....",
        "................",
        "................",
        "................",
    },
    // 10 Class
    {
        "................",
        ".##############.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".##############.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".##############.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".##############.",
        "................",
    },
    // 11 Object
    {
        "................",
        ".##############.",
        ".#wwwwwwwwwwww#.",
        ".#ww########ww#.",
        ".#wwwwwwwwwwww#.",
        ".##############.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".##############.",
        "................",
    },
    // 12 Category
    {
        "................",
        ".######.........",
        ".#yyyy#.........",
        ".##############.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".#yyyyyyyyyyyy#.",
        ".##############.",
        "................",
        "................",
    },
    // 13 State
    {
        "................",
        "................",
        "...##########...",
        "..#wwwwwwwwww#..",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        "..#wwwwwwwwww#..",
        "...##########...",
        "................",
        "................",
    },
    // 14 Program
    {
        "................",
        ".###########....",
        ".#wwwwwwwww#....",
        ".#w#####www#g...",
        ".#wwwwwwwww#g...",
        ".#w#######w#g...",
        ".#wwwwwwwww#g...",
        ".#w####wwww#g...",
        ".#wwwwwwwww#g...",
        ".#w######ww#g...",
        ".#wwwwwwwww#g...",
        ".###########g...",
        "...gggggggggg...",
        "................",
        "................",
    },
    // 15 Module Spec
    {
        "................",
        "...###########..",
        "...#wwwwwww###..",
        "...#wwwwww#www#.",
        ".####wwwww#www#.",
        ".#ww#wwwwww###..",
        ".####wwwwwwww#..",
        "...#wwwwwwwww#..",
        ".####wwwwwwww#..",
        ".#ww#wwwwwwww#..",
        ".####wwwwwwww#..",
        "...#wwwwwwwww#..",
        "...###########..",
        "................",
        "................",
    },
    // 16 Module Body
    {
        "................",
        "...###########..",
        "...#ggggggg###..",
        "...#gggggg#www#.",
        ".####ggggg#www#.",
        ".#ww#gggggg###..",
        ".####gggggggg#..",
        "...#ggggggggg#..",
        ".####gggggggg#..",
        ".#ww#gggggggg#..",
        ".####gggggggg#..",
        "...#ggggggggg#..",
        "...###########..",
        "................",
        "................",
    },
    // 17 Subsystem
    {
        "................",
        "..##########....",
        ".#wwwwwwwwww#...",
        ".#wwwwwwwwww##..",
        ".#wwwwwwwwww##..",
        ".#wwwwwwwwww##..",
        ".#wwwwwwwwww##..",
        ".#wwwwwwwwww##..",
        ".#wwwwwwwwww##..",
        ".#wwwwwwwwww##..",
        ".#wwwwwwwwww##..",
        "..##########.#..",
        "...###########..",
        "................",
        "................",
    },
    // 18 Device
    {
        "................",
        "....###########.",
        "...#www.www.w##.",
        "..#www.www.w#w#.",
        ".############w#.",
        ".#wwwwwwwwww#w#.",
        ".#wwwwwwwwww#w#.",
        ".#wwwwwwwwww#w#.",
        ".#wwwwwwwwww#w#.",
        ".#wwwwwwwwww#w#.",
        ".#wwwwwwwwww#w#.",
        ".#wwwwwwwwww##..",
        ".############...",
        "................",
        "................",
    },
    // 19 Processor
    {
        "................",
        "....###########.",
        "...#ggggggggg##.",
        "..#ggggggggg#g#.",
        ".############g#.",
        ".#wwwwwwwwww#g#.",
        ".#wwwwwwwwww#g#.",
        ".#wwwwwwwwww#g#.",
        ".#wwwwwwwwww#g#.",
        ".#wwwwwwwwww#g#.",
        ".#wwwwwwwwww#g#.",
        ".#wwwwwwwwww##..",
        ".############...",
        "................",
        "................",
    },
    // 20 Output
    {
        "................",
        ".##########.....",
        ".#wwwwwwwww#....",
        ".#wwwwwwwwww#...",
        ".#wwwwwwwwwww#..",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwwww#",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwww#..",
        ".#wwwwwwwwww#...",
        ".#wwwwwwwww#....",
        ".##########.....",
        "................",
    },
    // 21 Input
    {
        "................",
        ".##############.",
        "..#wwwwwwwwwww#.",
        "...#wwwwwwwwww#.",
        "....#wwwwwwwww#.",
        ".....#wwwwwwww#.",
        "......#wwwwwww#.",
        ".......#wwwwww#.",
        "......#wwwwwww#.",
        ".....#wwwwwwww#.",
        "....#wwwwwwwww#.",
        "...#wwwwwwwwww#.",
        "..#wwwwwwwwwww#.",
        ".##############.",
        "................",
    },
    // 22 Interaction Point
    {
        "................",
        ".....######.....",
        "...##wwwwww##...",
        "..#wwwwwwwwww#..",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        "#wwwwwwwwwwwwww#",
        "#wwwwwwwwwwwwww#",
        "#wwwwwwwwwwwwww#",
        ".#wwwwwwwwwwww#.",
        ".#wwwwwwwwwwww#.",
        "..#wwwwwwwwww#..",
        "...##wwwwww##...",
        ".....######.....",
        "................",
    },
    // 23 Decision
    {
        ".......##.......",
        "......#ww#......",
        ".....#wwww#.....",
        "....#wwwwww#....",
        "...#wwwwwwww#...",
        "..#wwwwwwwwww#..",
        ".#wwwwwwwwwwww#.",
        "#wwwwwwwwwwwwww#",
        ".#wwwwwwwwwwww#.",
        "..#wwwwwwwwww#..",
        "...#wwwwwwww#...",
        "....#wwwwww#....",
        ".....#wwww#.....",
        "......#ww#......",
        ".......##.......",
    },
    // 24 Pointer
    {
        "................",
        "..#.............",
        "..##............",
        "..#w#...........",
        "..#ww#..........",
        "..#www#.........",
        "..#wwww#........",
        "..#wwwww#.......",
        "..#wwwwww#......",
        "..#www#####.....",
        "..#w#w#.........",
        "..##.#w#........",
        "..#..#w#........",
        "......#w#.......",
        ".......##.......",
    },
    // 25 Tag
    {
        "................",
        ".##########.....",
        ".#yyyyyyyy##....",
        ".#y######y#y#...",
        ".#yyyyyyyy#yy#..",
        ".#y###########..",
        ".#yyyyyyyyyyy#..",
        ".#y#########y#..",
        ".#yyyyyyyyyyy#..",
        ".#y#######yyy#..",
        ".#yyyyyyyyyyy#..",
        ".#yyyyyyyyyyy#..",
        ".#############..",
        "................",
        "................",
    },
    // 26 Line
    {
        "................",
        "................",
        ".............##.",
        "............##..",
        "...........##...",
        "..........##....",
        ".........##.....",
        "........##......",
        ".......##.......",
        "......##........",
        ".....##.........",
        "....##..........",
        "...##...........",
        "..##............",
        "................",
    },
};

// ---- reading ----

[[noreturn]] void Malformed(const char* what) {
    // Reports the problem as a failure of the current operation. Being noreturn, it can end
    // value-returning paths such as ParseBitmap without a return statement.
    ReportOperationFailure(false, what);
    throw CIgnoreException(); // not reached: the fatal failure check throws
}

// Reads (diagrams record...), where each record gives name, description, kind, new model setting,
// new model flags and tool mask, in that order. The length of the rest is checked before any
// record is read, and records beyond kDiagramTypeCount are left unread. Entries past the last
// record read keep the values they had. The tool mask is read as a signed int and cast, so -1 in
// the file becomes 0xFFFFFFFF; WriteTemplateText casts it back to int32_t.
void ReadDiagrams(NotationTemplate& notation, Cell* list) {
    RecordReader r(kest::cdr(list), "diagrams");
    CheckedLength(r.Rest(), "diagrams", "records");
    // Records fill entries 0, 1, 2 ... in order (not matched by kind), at
    // most eight; all are checked before any entry changes.
    std::vector<std::unique_ptr<DiagramType>> read;
    while (!r.AtEnd() && read.size() < kDiagramTypeCount) {
        RecordReader entry(r.List("diagram type"), "diagram type");
        auto type = std::make_unique<DiagramType>();
        type->SetDetached();
        type->name = entry.String("name");
        type->description = entry.String("description");
        type->kind = entry.Int("kind");
        type->newModelSetting = entry.Int("new model setting");
        type->newModelFlags = entry.Int("new model flags");
        type->toolMask = uint32_t(entry.Int("tool mask"));
        read.push_back(std::move(type));
    }
    // Runs only after every record has been read; a throw during the loop above leaves
    // notation.diagramTypes and the map untouched. Each entry is copied in from its record and
    // added to the template's guid map.
    for (size_t i = 0; i < read.size(); ++i) {
        notation.diagramTypes[i].Assign(read[i].get());
        notation.guidMap.Add(&notation.diagramTypes[i]);
    }
}

// Takes a tool that failed to read out of the template's map again.
void DiscardTool(NotationTemplate& notation, std::unique_ptr<ToolModel> tool) {
    GuidScope scope = notation.Scope();
    // The tool is removed from the map under the template's scope; the unique_ptr frees it when
    // this function returns.
    tool->Detach(&scope);
}

// A tool list is read into a new ToolModel made without a map. The file's version travels in the
// scope so that PersistTool can read records of older files. The tool joins the template's array
// only once it has been read in full.
void ReadTool(NotationTemplate& notation, Cell* list, double fileVersion) {
    GuidScope scope = notation.Scope();
    scope.fileVersion = fileVersion;
    auto tool = std::make_unique<ToolModel>(nullptr);
    try {
        tool->PersistTool(&scope, list);
    } catch (...) {
        DiscardTool(notation, std::move(tool));
        // Rethrows the original exception after the tool is discarded, so ReadTemplateText still
        // sees the reader's own message and code.
        throw;
    }
    notation.AppendTool(std::move(tool));
}

// The strip's size and data, checked whole before anything changes.
struct BitmapRecord {
    // Width and height are in pixels; CheckBitmap requires the width to be a positive multiple of
    // kIconWidth.
    int32_t width = 0;
    int32_t height = 0;
    // A parameter below 1 in the file is replaced by this default of 100.
    int32_t parameter = 100;
    // Pixels row by row, then as much of the colour table as the record holds, trimmed to the
    // record's byte count.
    std::vector<uint8_t> bytes;
};

// (bitmap width height planes bitsPerPixel parameter byteCount block...):
// checks the list whole and fills b. Answers the problem of a list that does
// not hold, else null; a field of the wrong type throws the record reader's
// CKestException.
const char* CheckBitmap(Cell* list, BitmapRecord& b) {
    // Anything other than a pair headed by the bitmap symbol, nil included, is reported as a
    // problem rather than thrown.
    if (!kest::ispair(list) || kest::car(list) != kest::sym::bitmap)
        return "bitmap expected";
    RecordReader r(kest::cdr(list), "bitmap");
    b.width = r.Int("width");
    b.height = r.Int("height");
    // Planes and bits per pixel are read only to move past them; their values are not checked, and
    // BitmapList always writes 1 and 8.
    r.Int("planes");
    r.Int("bits per pixel");
    b.parameter = r.Int("parameter");
    if (b.parameter < 1)
        b.parameter = 100;
    const int32_t count = r.Int("byte count");
    Cell* blocks = r.Rest();
    const int32_t blockCount = CheckedLength(blocks, "bitmap", "data blocks");
    // The product is formed in 64 bits so that two large 32-bit sizes cannot overflow before the
    // comparison with the byte count.
    const int64_t pixels = int64_t(b.width) * b.height;
    // The byte count must cover every pixel, and the number of blocks must be exactly the count
    // rounded up to whole blocks. For example, a 432 x 15 strip of 27 icons has 6480 pixels; a
    // count of 6480 needs (6480 + 255) / 256 = 26 blocks, while 25 or 27 blocks fail.
    const bool sane = b.width > 0 && b.width % kIconWidth == 0 && b.height > 0 && count >= 0 &&
                      int64_t(count) >= pixels &&
                      int64_t(blockCount) == (int64_t(count) + 255) / 256;
    if (!sane)
        return "bad bitmap record in template";
    // Whole blocks are copied first, so the buffer starts at blockCount x 256 bytes.
    b.bytes.resize(size_t(blockCount) * kBlockBytes);
    size_t at = 0;
    for (Cell* c = blocks; c != nil; c = kest::cdr(c), at += kBlockBytes) {
        Cell* block = kest::car(c);
        // Every element after the byte count must be a chunk; the check happens inside the loop,
        // so b.bytes may be partly filled when a problem is returned.
        if (block->type != kest::TChunk)
            return "bad bitmap record in template";
        std::memcpy(&b.bytes[at], block->a.chunk, kBlockBytes);
    }
    // Cuts the padding of the last block, leaving exactly count bytes, which the check above made
    // at least width x height.
    b.bytes.resize(size_t(count));
    return nullptr;
}

// Like CheckBitmap, but a list that does not hold ends in Malformed instead of returning a
// problem.
BitmapRecord ParseBitmap(Cell* list) {
    BitmapRecord b;
    if (const char* problem = CheckBitmap(list, b))
        Malformed(problem);
    return b;
}

// The bitmap list of width x height pixels followed by the colour table.
Cell* BitmapList(int32_t width, int32_t height, int32_t parameter,
                 const std::vector<uint8_t>& pixels,
                 const std::array<uint8_t, kColourTableBytes>& table) {
    // The pixels and the full colour table are joined into one byte run. The header written here
    // holds width, height, planes 1, bits per pixel 8 and the parameter, and the binary cells are
    // appended after it with nconc.
    std::vector<uint8_t> bytes(pixels);
    bytes.insert(bytes.end(), table.begin(), table.end());
    Cell* data = kest::mkbinary(bytes.size(), bytes.data());
    Cell* head = kest::mklist(kest::sym::bitmap, mkint(width), mkint(height), mkint(1), mkint(8),
                              mkint(parameter), nullptr);
    return kest::nconc(head, data);
}

// The colour table follows the pixels when the record holds it; a shorter
// tail replaces only the entries it holds.
void CopyColourTable(const BitmapRecord& b, size_t pixels, ToolBitmap& strip) {
    // The tail is whatever the record holds past the pixels, capped at the table's size. If the
    // record holds only pixels, the tail is 0 and the strip's table stays as it was. CheckBitmap
    // keeps bytes.size() at least pixels, so the subtraction cannot wrap.
    const size_t tail = std::min(kColourTableBytes, b.bytes.size() - pixels);
    std::copy_n(b.bytes.begin() + std::ptrdiff_t(pixels), tail, strip.ColourTable().begin());
}

// Built-in tool i as the built-in template holds it, not yet in the array.
std::unique_ptr<ToolModel> MakeBuiltinTool(NotationTemplate& notation, int i) {
    // Each built-in tool is created inside the template's guid map, given a 32 x 32 size and an
    // empty string, and tied to the template's icon strip. Ids below kBuiltinLinkTools become link
    // tools; the rest become place tools. BuildDefaultToolPalette then fills in the remaining
    // parts of tool i.
    auto tool = std::make_unique<ToolModel>(&notation.guidMap);
    tool->Init(CSize(32, 32), "");
    tool->SetTool(int16_t(i), &notation.toolBitmap,
                  i < kBuiltinLinkTools ? ToolTypeLink : ToolTypePlace, kToolScale);
    BuildDefaultToolPalette(*tool, notation, i);
    return tool;
}

// A linear scan over every tool's id, in any position.
bool HasTool(const NotationTemplate& notation, int id) {
    for (const auto& tool : notation.tools) {
        if (tool->id == id)
            return true;
    }
    return false;
}

// Entries 0..23 must be the built-in tools, in order: they are indexed by id.
// Hidden tools are not written, so a built-in tool deleted from the explorer
// is missing from its file: it is put back at its entry, hidden again and
// registered under its id. A built-in tool that is present but out of its
// place still makes the file malformed.
void RestoreHiddenBuiltins(NotationTemplate& notation) {
    // Walks the built-in ids in order, so that by step i entries 0..i-1 already hold ids 0..i-1.
    // For example, if the file holds tools 0, 1 and 3, then at i = 2 entry 2 holds id 3.
    // HasTool(2) is false, so tool 2 is inserted at entry 2, pushing tool 3 to entry 3, where the
    // next step finds it in place.
    for (int i = 0; i < kBuiltinToolCount; ++i) {
        if (i < notation.ToolCount() && notation.ToolAt(i)->id == i)
            continue;
        // The id exists but sits at another entry, so inserting it again would give it two
        // entries.
        if (HasTool(notation, i))
            Malformed("incorrect no. of tools in template");
        ToolModel* tool = notation.InsertTool(i, MakeBuiltinTool(notation, i));
        notation.HideTool(*tool);
        // The restored tool is registered under its id, as CreateTemplate does for the built-in
        // template.
        notation.guidMap.Register(i, nullptr, false, tool);
    }
}

// The header is read first under its own mark; it sets the file's version and is given nil when it
// is not a pair. Every following top-level list is read under a fresh mark and dispatched on its
// head symbol to become objects. Its cells are then released before the next list is read. Once
// every list has been read, the missing built-in tools are restored, references are resolved, and
// every tool is pointed at the template's icon strip.
void ReadTemplateLists(NotationTemplate& notation, kest::Channel* in) {
    double version = kCurrentFileVersion;
    {
        ListMark mark;
        Cell* header = kest::readexpr(in);
        kest::fileheader(false, kest::sym::notation, kest::ispair(header) ? header : nil, &version);
    }
    // The first flag is true only on the first pass, to tell an empty body apart from the normal
    // end of the file.
    for (bool first = true;; first = false) {
        ListMark mark;
        Cell* list = kest::readexpr(in);
        // A file that holds nothing past its header was cut short: read as
        // it is, it would be a template without a diagram type or a tool.
        if (list == kest::KernelSyms.eof && first)
            throw CKestException(Format("unexpected end of file (line %d)", in->line + 1));
        if (list == kest::KernelSyms.eof)
            break;
        // A head that is not a pair gives nullptr, which matches none of the symbols and so
        // reaches Malformed.
        Cell* head = kest::ispair(list) ? kest::car(list) : nullptr;
        if (head == kest::sym::diagrams)
            ReadDiagrams(notation, list);
        else if (head == kest::sym::toolModel)
            ReadTool(notation, list, version);
        else if (head == kest::sym::bitmap)
            BitmapScriptor(notation, notation.toolBitmap, list, true);
        else
            Malformed("diagrams, toolModel, or bitmap expected");
    }
    // Runs before references are resolved, so the restored built-in entries are already in the
    // array when ResolveRefs walks it.
    RestoreHiddenBuiltins(notation);
    GuidScope scope = notation.Scope();
    for (auto& tool : notation.tools) {
        tool->ResolveRefs(nullptr, &scope, false);
        tool->iconStrip = &notation.toolBitmap;
    }
}

} // namespace

// ======================= the file =======================

void ReadTemplateText(NotationTemplate& notation, const std::string& text) {
    // The reader's last error is cleared before reading. Only CKestException is caught and
    // restated with the place where reading stopped, plus the template's path when it has one; its
    // error code is kept. Any other exception passes through unchanged.
    notation.builtIn = false;
    kest::LocalChannel in(text, kest::ChanRead);
    kest::clearlasterror();
    try {
        ReadTemplateLists(notation, in.get());
    } catch (const CKestException& error) {
        // An error of the reader or of a record says where in this file it
        // stopped: the template is often read inside the read of a project,
        // whose own name and line would otherwise be all the message gives.
        std::string reason = kest::readfailure(error.Message(), in.get());
        if (!notation.path.empty())
            reason += ": " + notation.path;
        throw CKestException(reason, error.GetCode());
    }
}

// Writes the header, then one diagrams list, then each written tool, then the strip. Each part is
// built and printed under its own mark, so its cells are released before the next part is built.
std::string WriteTemplateText(NotationTemplate& notation) {
    notation.builtIn = false;
    kest::LocalChannel out;
    GuidScope scope = notation.Scope();
    {
        ListMark mark;
        kest::prettyprint(kest::fileheader(false, kest::sym::notation, nullptr, nullptr), out.get(),
                          0, 0);
    }
    {
        ListMark mark;
        Cell* records = nil;
        // Entries are consed from the last to the first, so the list comes out in index order. For
        // example, with three entries, entry 2 is consed onto nil, then entry 1 in front of it,
        // then entry 0.
        for (size_t i = DiagramTypeTable::size(); i > 0; --i) {
            const DiagramType& t = notation.diagramTypes[i - 1];
            Cell* record =
                kest::mklist(kest::mkstr(t.name.c_str()), kest::mkstr(t.description.c_str()),
                             mkint(t.kind), mkint(t.newModelSetting), mkint(t.newModelFlags),
                             mkint(int32_t(t.toolMask)), nullptr);
            records = mkcons(record, records);
        }
        kest::prettyprint(mkcons(kest::sym::diagrams, records), out.get(), 0, 0);
    }
    // Hidden tools from kBuiltinToolCount on are left out; on reading, only built-in ids are put
    // back by RestoreHiddenBuiltins.
    for (int i = 0; i < notation.ToolCount(); ++i) {
        ToolModel& tool = *notation.ToolAt(i);
        // Built-in tools are always written, hidden or not, so that other
        // readers of the file find entries 0..23 in place.
        if (i >= kBuiltinToolCount && tool.IsHidden())
            continue;
        ListMark mark;
        // With nil, PersistTool builds the tool's list instead of reading one.
        kest::prettyprint(tool.PersistTool(&scope, nil), out.get(), 0, 0);
    }
    {
        ListMark mark;
        // With nil, BitmapScriptor returns the strip's list; it throws if the strip is empty.
        kest::prettyprint(BitmapScriptor(notation, notation.toolBitmap, nil, false), out.get(), 0,
                          0);
    }
    return out.Text();
}

// When writing, modified is cleared only after WriteFileReplacing reports success, so a failed
// write leaves the template marked modified. When reading, the whole file, up to
// kMaxTemplateFileBytes, is loaded before parsing starts.
void SerializeTemplateFile(NotationTemplate& notation, bool write) {
    notation.builtIn = false;
    if (write) {
        const std::string text = WriteTemplateText(notation);
        if (!WriteFileReplacing(notation.path, text))
            throw CKestException(Format("Can't open template file: %s", notation.path.c_str()));
        notation.modified = false;
        return;
    }
    std::optional<std::string> text = ReadWholeFile(notation.path, kMaxTemplateFileBytes);
    if (!text)
        throw CKestException(Format("Can't open template file: %s", notation.path.c_str()));
    // Constructed from the template's path and kept alive for the whole ReadTemplateText call.
    ScopedFileInRead naming(notation.path);
    ReadTemplateText(notation, *text);
}

// ======================= the strip's list =======================

Cell* BitmapScriptor(NotationTemplate& notation, ToolBitmap& strip, Cell* list, bool create) {
    // A null or nil list means write: the strip's list is returned with the template's current
    // parameter. Any other list means read, and nil is returned.
    if (list == nullptr || list == nil) {
        if (strip.IsEmpty())
            throw CKestException("Couldn't access icon bitmap for template");
        return BitmapList(strip.Width(), strip.Height(), notation.bitmapParameter, strip.Pixels(),
                          strip.ColourTable());
    }
    // The record is checked in full before the strip or the parameter changes, so a malformed list
    // leaves both as they were.
    BitmapRecord b = ParseBitmap(list);
    notation.bitmapParameter = b.parameter;
    // Judged from the width in the file, before Create or EnlargeBitmap can change the strip.
    const bool narrow = b.width <= kNarrowStripWidth;
    // Without create, a strip of the same size keeps its buffer and is only overwritten.
    if (create || strip.Width() != b.width || strip.Height() != b.height)
        strip.Create(b.width, b.height);
    const size_t pixels = size_t(b.width) * size_t(b.height);
    // b.bytes holds at least width x height bytes, as checked by CheckBitmap, so this copy stays
    // within it.
    std::copy_n(b.bytes.begin(), pixels, strip.Pixels().begin());
    CopyColourTable(b, pixels, strip);
    // Applied after the file's colour table is copied, so the palette entry of the top-left pixel
    // shows the system button face colour whatever the file stored.
    ReplaceBackgroundColour(strip);
    // A narrow strip is widened until it holds the reserved slots (one slot
    // for the usual 27-icon strip), so that reading never has to widen the
    // same strip again.
    if (create && narrow) {
        // Each call adds room to the strip until it has kFirstUserIconSlot slots; a strip that
        // already has that many is left as it is.
        while (strip.SlotCount() < kFirstUserIconSlot)
            notation.EnlargeBitmap(nullptr, 0, -1);
    }
    return nil;
}

// Only a single icon of exactly kIconWidth x kIconHeight can be written; any other size throws.
Cell* WriteIconBitmap(const ToolBitmap& icon, int32_t parameter) {
    if (icon.Width() != kIconWidth || icon.Height() != kIconHeight)
        throw CKestException("Couldn't access icon bitmap for template");
    return BitmapList(kIconWidth, kIconHeight, parameter, icon.Pixels(), icon.ColourTable());
}

// Never throws for a bad list: both a reported problem and a field of the wrong type give false.
// The icon is created and changed only after every check has passed, so on false it is untouched.
bool ReadIconBitmap(Cell* list, ToolBitmap& icon) {
    BitmapRecord b;
    try {
        if (CheckBitmap(list, b) != nullptr)
            return false;
    } catch (const CKestException&) {
        return false;
    }
    if (b.width != kIconWidth || b.height != kIconHeight)
        return false;
    constexpr size_t pixels = size_t(kIconWidth) * size_t(kIconHeight);
    icon.Create(kIconWidth, kIconHeight);
    std::copy_n(b.bytes.begin(), pixels, icon.Pixels().begin());
    CopyColourTable(b, pixels, icon);
    return true;
}

// The header is reset to its defaults first. The height is stored negated, which in this header
// format means the rows run from the top down.
void FillBitmapInfoHeader(BitmapInfoHeader& header, int32_t width, int32_t height,
                          uint32_t imageSize) {
    header = BitmapInfoHeader();
    header.width = width;
    header.height = -height;
    header.sizeImage = imageSize;
}

// The palette entry used by pixel 0 is taken as the background. For the built-in strip, that pixel
// is '.', so entry 7 (light grey) becomes the button face colour. An empty strip is skipped
// because it has no pixel 0.
void ReplaceBackgroundColour(ToolBitmap& strip) {
    if (strip.IsEmpty())
        return;
    strip.SetColour(strip.Pixels()[0], GetSysColor(COLOR_BTNFACE));
}

// ======================= the built-in template =======================

void DrawBuiltinIconStrip(ToolBitmap& strip) {
    // The strip is kBuiltinStripSlots icons wide. Palette entries past 15 are set to black. Every
    // pixel starts as the background, so any slot beyond the 27 drawn icons stays blank. Icon n
    // occupies columns n x 16 to n x 16 + 15; for example, icon 3, row 7, column 5 is '#', so
    // pixel (53, 7) gets entry 0.
    strip.Create(kBuiltinStripSlots * kIconWidth, kIconHeight);
    for (int i = 0; i < ToolBitmap::kColours; ++i)
        strip.SetColour(i, i < 16 ? kSixteenColours[i] : RGB(0, 0, 0));
    std::fill(strip.Pixels().begin(), strip.Pixels().end(), uint8_t(IconColourOf('.')));
    for (int icon = 0; icon < 27; ++icon) {
        for (int y = 0; y < kIconHeight; ++y) {
            for (int x = 0; x < kIconWidth; ++x)
                strip.SetPixel(icon * kIconWidth + x, y,
                               uint8_t(IconColourOf(kBuiltinIcons[icon][y][x])));
        }
    }
}

// Any name whose file part is not kInternalTemplateName is read from disk, and any failure throws.
// Otherwise the built-in template is built in memory, with its path reduced to the bare internal
// name. Both paths return 1.
int CreateTemplate(NotationTemplate& notation, const std::string& name) {
    notation.path = name;
    if (FileNameOfPath(name) != kInternalTemplateName) {
        SerializeTemplateFile(notation, false);
        return 1;
    }
    // Set here, after the branch above, because SerializeTemplateFile and the readers and writers
    // all clear builtIn.
    notation.builtIn = true;
    notation.path = kInternalTemplateName;
    DrawBuiltinIconStrip(notation.toolBitmap);
    ReplaceBackgroundColour(notation.toolBitmap);
    notation.ownsBitmap = true;
    // Tools are appended in id order, so entry i holds id i, as the reader and
    // RestoreHiddenBuiltins require; each one is registered under its id.
    for (int i = 0; i < kBuiltinToolCount; ++i) {
        ToolModel* added = notation.AppendTool(MakeBuiltinTool(notation, i));
        notation.guidMap.Register(i, nullptr, false, added);
    }
    return 1;
}

} // namespace qm
