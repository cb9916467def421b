// The records of plain places and links written straight to a file channel
// (WritePlainRecord, as the undo journal writes a large change) against the
// same records built in cells by Persist and printed by printval (whose text
// printflat writes in the journal): the same bytes, handed to the file in
// the same writes and the same line left pending, for every kind of field
// value, behind lines of several lengths so that the line fills and is
// written out inside a record.
#include "drawables/DrawableFactory.h"
#include "drawables/DrawableKinds.h"
#include "drawables/Junction.h"
#include "drawables/Link.h"
#include "drawables/Place.h"
#include "kernel/Channel.h"
#include "kernel/FlatWriter.h"
#include "kernel/Printer.h"
#include "tests/drawables/DrawableFixture.h"
#include "tests/drawables/FakeTool.h"

#include <limits>

namespace qm::test {
namespace {

// What a file channel hands its file, write by write.
class WriteLog : public kest::FileObject {
  public:
    size_t Read(char*, size_t) override { return 0; }
    void Write(const char* text, size_t n) override { writes.emplace_back(text, n); }
    void Close() override {}
    std::vector<std::string> writes;
};

class PlainRecordTest : public DrawableTest {
  protected:
    PlainRecordTest() {
        placeTool.RegisterIn(templ);
        linkTool.RegisterIn(templ);
        master.SetToolAndName(&placeTool, "Shape", "");
        master.guid.SetText("M0000000000001");
        project.Add(&master);
    }
    ~PlainRecordTest() override {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DiscardDrawable(std::move(*it), &scope);
        project.Remove(&master);
    }
    template <class T> T* Keep(std::unique_ptr<T> d) {
        T* held = d.get();
        made.push_back(std::move(d));
        return held;
    }
    Drawable* Make(const std::string& text) {
        std::unique_ptr<Drawable> d = CreateDrawableFromRecord(read(text), &scope);
        return d != nullptr ? Keep(std::move(d)) : nullptr;
    }
    Place* NewPlace(const CRect& r) {
        Place* p = Keep(std::make_unique<Place>(&project));
        p->Setup(TkFirstPlace, r, &master, false);
        return p;
    }
    Link* NewLink(NodeDrawable* from, Drawable* to) {
        Link* l = Keep(std::make_unique<Link>(&project));
        l->Connect(0, &linkTool, from, to, 0);
        return l;
    }

    FakeTool placeTool{10, false};
    FakeTool linkTool{0, true};
    Master master;
    std::vector<std::unique_ptr<Drawable>> made;
};

TEST_F(PlainRecordTest, WrittenStraightAsPersistPrintsIt) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    std::string control;
    for (int c = 1; c < 32; ++c)
        control += static_cast<char>(c);
    const std::string awkward =
        "say \"hi\" a\\b line\nbreak tab\tcaret ^ " + control + " \xc3\xa9t\xc3\xa9 \xe2\x82\xac";
    std::string longText(6000, 'w');
    for (size_t i = 0; i < longText.size(); i += 13)
        longText[i] = i % 2 == 0 ? '"' : '\n';

    // Places: bound and pending masters (text, number, none), every flag
    // word, labels plain and awkward, the instance label's "?", junctions,
    // extreme rectangles, looks with a named face and full-width colours,
    // and a parent bound, by number, by id text and none.
    Place* bound = NewPlace(CRect(0, 0, 100, 60));
    bound->label = awkward;
    bound->placeFlags = 0xFFFFFFFFu;
    bound->labelRect = CRect(kMin, kMin, kMax, kMax);
    bound->looks.face = uint8_t(FontFaces().FaceIndex("Serif \"Bold\""));
    bound->looks.lineColor = 0xFFFFFFFFu;
    bound->looks.fillColor = 0x80000000u;
    bound->looks.textColor = 0x00ABCDEFu;
    bound->looks.height = std::numeric_limits<int16_t>::min();
    bound->looks.alignment = 255;

    Place* unnamed = NewPlace(CRect(-40000, -3, -1, 0));
    unnamed->placeFlags = PfInstanceLabel;
    unnamed->SetParent(bound);

    Place* pending = NewPlace(CRect(5, 5, 6, 6));
    pending->label = longText;
    pending->placeFlags = 0;

    const std::string base =
        "10 \"P0000000000001\" (0 0 100 60) (-5 -5 105 65) (3 3 97 57) 1 0 (nil 1 -12 0 0 4 15 0) ";
    Drawable* withJunctions = Make(
        "(place \"M0000000000001\" (2) \"\" (junctions (1 \"J0000000000001\" \"P0000000000001\" "
        "(0 30) 1 (-32 22 0 38) (-42 17 5 65) (-19 40 -4 60) \"port ^\"^n\") (3 \"J0000000000002\" "
        "\"P0000000000001\" (100 30) 2 (100 22 132 38) (95 17 142 65) (104 40 119 60) \"\")) " +
        base + "\"\")");
    Drawable* numbered = Make("(place 77 (0) \"x\" " + base + "-5)");
    Drawable* masterless = Make("(place \"\" (1) \"\" (junctions) " + base + "\"G0000000000009\")");

    // Links: bound ends, ends by id text, number and none, two and 64
    // vertices and none, every text awkward or empty, a bound, missing and
    // absent tool, extreme label rectangles.
    Link* joined = NewLink(bound, unnamed);
    joined->name = awkward;
    joined->stereotype = awkward;
    joined->sourceEnd = "";
    joined->targetEnd = longText;
    joined->comment = "c";
    joined->file = "/tmp/\"f\"";
    joined->type = control;
    joined->options = kMin;
    joined->access = kMax;
    joined->nameSegment = 255;
    joined->nameRect = CRect(kMin, 0, kMax, -1);
    joined->sourceLabelRect = CRect(-1, -2, -3, -4);

    Link* toLink = NewLink(pending, joined);

    std::string many;
    for (int i = 0; i < 64; ++i)
        many += std::to_string(i * 37 - 1000) + " " + std::to_string(-i) + " ";
    const std::string linkBase =
        " (0 0 0 0) (0 0 0 0) (0 0 0 0) 0 0 \"L0000000000001\" (0 0 10 10) "
        "(0 0 10 10) (0 0 10 10) 2 0 (nil 1 -12 0 0 4 15 0) ";
    Drawable* byText =
        Make("(link \"P0000000000001\" \"J0000000000002\" (" + many +
             ") 3 \"n\" \"s\" \"r%%1\" \"%%\" \"c\" \"f\" \"t\" 5 1" + linkBase + "\"\")");
    Drawable* byNumber =
        Make("(link 12 -7 (0 0 50 0) 0 \"\" \"\" \"\" \"\" \"\" \"\" \"\" 0 0 (0 0 0 0) (0 0 0 0) "
             "(0 0 0 0) 4242 0 \"L0000000000002\" (0 0 10 10) (0 0 10 10) (0 0 10 10) 2 0 "
             "(nil 1 -12 0 0 4 15 0) 3)");

    Link* bare = Keep(std::make_unique<Link>(&project)); // no ends, no vertices, no tool
    bare->name = "bare";

    ASSERT_NE(withJunctions, nullptr);
    ASSERT_NE(numbered, nullptr);
    ASSERT_NE(masterless, nullptr);
    ASSERT_NE(byText, nullptr);
    ASSERT_NE(byNumber, nullptr);
    ASSERT_EQ(static_cast<Place*>(withJunctions)->Junctions().size(), 2u);
    ASSERT_TRUE(bare->Vertices().empty());
    ASSERT_NE(byNumber->flags & MoToolMissing, 0u); // tool 4242 is not in the template

    const struct {
        const char* name;
        Drawable* drawable;
    } cases[] = {
        {"place, master bound, awkward label", bound},
        {"place, instance label without text, parent bound", unnamed},
        {"place, long label", pending},
        {"place with junctions", withJunctions},
        {"place, master and parent by number", numbered},
        {"place, no master, parent by id text", masterless},
        {"link, ends bound, awkward texts", joined},
        {"link to a link", toLink},
        {"link, ends by id text, 64 vertices", byText},
        {"link, ends by number, tool missing", byNumber},
        {"link, nothing bound, no vertices", bare},
    };
    for (const auto& row : cases) {
        for (const size_t before : {size_t{0}, size_t{1}, size_t{40}, size_t{4090}, size_t{4096}}) {
            SCOPED_TRACE(std::string(row.name) + ", behind " + std::to_string(before));
            const std::string prefix(before, 'p');
            WriteLog cells;
            WriteLog direct;
            kest::LocalChannel cellChannel(cells, kest::ChanWrite);
            kest::LocalChannel directChannel(direct, kest::ChanWrite);
            kest::chanprintf(0, cellChannel.get(), prefix.c_str(), nullptr);
            kest::chanprintf(0, directChannel.get(), prefix.c_str(), nullptr);
            // Twice, a line apart, as the journal writes one record a line.
            kest::printval(kest::PmPrint | kest::PmLiteral,
                           row.drawable->Persist(&scope, kest::nil), cellChannel.get(), 0);
            kest::chanprintf(0, cellChannel.get(), "\n", nullptr);
            kest::printval(kest::PmPrint | kest::PmLiteral,
                           row.drawable->Persist(&scope, kest::nil), cellChannel.get(), 0);
            {
                kest::FlatWriter out(directChannel.get());
                EXPECT_TRUE(WritePlainRecord(row.drawable, out));
                out.LineEnd();
                EXPECT_TRUE(WritePlainRecord(row.drawable, out));
            }
            EXPECT_EQ(direct.writes, cells.writes);
            EXPECT_EQ(directChannel.get()->count, cellChannel.get()->count);
            EXPECT_EQ(directChannel.Text(), cellChannel.Text());
        }
    }
}

// Anything but an exact place or link is left to its Persist: nothing is
// written for it.
TEST_F(PlainRecordTest, OtherDrawablesAreLeftToTheirCells) {
    Drawable plain;
    Junction junction;
    WriteLog log;
    kest::LocalChannel channel(log, kest::ChanWrite);
    {
        kest::FlatWriter out(channel.get());
        EXPECT_FALSE(WritePlainRecord(&plain, out));
        EXPECT_FALSE(WritePlainRecord(&junction, out));
        EXPECT_FALSE(WritePlainRecord(nullptr, out));
    }
    EXPECT_TRUE(log.writes.empty());
    EXPECT_EQ(channel.Text(), "");
}

} // namespace
} // namespace qm::test
