// The id of a link or place read from its record, as the undo journal and
// the project reader read them (the record's text first, its cells where
// the text reader leaves it): the record's id where it is free, a new one
// where it is empty, a number or taken, or where the read has no map;
// and a drawable made any other way has its id at once.
#include "drawables/DrawableFactory.h"
#include "drawables/Link.h"
#include "drawables/Place.h"
#include "drawables/RecordText.h"
#include "model/Guid.h"
#include "tests/drawables/DrawableFixture.h"
#include "tests/drawables/FakeTool.h"

#include <exception>
#include <set>
#include <string>

namespace qm::test {
namespace {

const std::string kLinkHead =
    "(link \"P0000000000001\" \"P0000000000002\" (10 20 300 400) 3 \"n\" \"s\" \"%%\" \"%%\" "
    "\"\" \"\" \"\" 0 1 (0 0 0 0) (1 2 3 4) (-5 -6 7 8) 0 0 ";
const std::string kPlaceHead = "(place \"M0000000000001\" (2) \"\" (junctions) 12 ";
const std::string kLinkTail =
    " (0 0 10 10) (-1 -1 11 11) (2 2 8 8) 2 0 (nil 1 -12 0 0 4 15 0) \"\")";
const std::string kPlaceTail =
    " (0 0 100 50) (-1 -1 101 51) (3 3 97 47) 1 0 (nil 1 -12 0 0 4 15 0) \"\")";

class ReadDrawableIdTest : public DrawableTest {
  protected:
    ReadDrawableIdTest() { linkTool.RegisterIn(templ); }

    // The record read as a replay reads it: straight from its text, else
    // through its cells.
    std::unique_ptr<Drawable> Read(const std::string& record, GuidScope* in) {
        size_t used = 0;
        std::unique_ptr<Drawable> d =
            ReadDrawableText(record.data() + 1, record.size() - 1, in, used);
        if (d == nullptr)
            d = CreateDrawableFromRecord(read(record), in);
        return d;
    }

    FakeTool linkTool{0, true};
};

enum class Where { Project, NoMap, Paste };

TEST_F(ReadDrawableIdTest, AReadDrawableTakesTheRecordsFreeIdAndIsGivenAnIdOtherwise) {
    struct Case {
        const char* name;
        std::string idField; // as the record writes it
        Where where;
        bool taken;        // another object holds the id already
        const char* keeps; // the id the drawable keeps, or null for a new one
    };
    const Case cases[] = {
        {"a free id", "\"X0000000000001\"", Where::Project, false, "X0000000000001"},
        {"a free id while pasting", "\"X0000000000001\"", Where::Paste, false, "X0000000000001"},
        {"an id past 15 characters", "\"ABCDEFGHIJKLMNOPQRS\"", Where::Project, false,
         "ABCDEFGHIJKLMNO"},
        {"an id with escapes", "\"X^\"0^^1\"", Where::Project, false, "X\"0^1"},
        {"an id of one blank", "\" \"", Where::Project, false, " "},
        {"an empty id", "\"\"", Where::Project, false, nullptr},
        {"a number", "17", Where::Project, false, nullptr},
        {"a taken id", "\"X0000000000001\"", Where::Project, true, nullptr},
        {"a taken id while pasting", "\"X0000000000001\"", Where::Paste, true, nullptr},
        {"a free id read without a map", "\"X0000000000001\"", Where::NoMap, false, nullptr},
        {"an empty id read without a map", "\"\"", Where::NoMap, false, nullptr},
    };
    for (const Case& c : cases) {
        for (bool link : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (link ? " (link)" : " (place)"));
            GuidMap map;
            GuidTree readMap(GuidTree::TextKeys);
            GuidScope in{c.where == Where::NoMap ? nullptr : &map, &templ};
            if (c.where == Where::Paste)
                in.readMap = &readMap;
            Place occupant(&map);
            if (c.taken)
                map.Register(0, "X0000000000001", true, &occupant);
            const std::string record =
                link ? kLinkHead + c.idField + kLinkTail : kPlaceHead + c.idField + kPlaceTail;
            std::unique_ptr<Drawable> d = Read(record, &in);
            ASSERT_NE(d, nullptr);
            const std::string id = d->guid.Text();
            if (c.keeps != nullptr) {
                EXPECT_EQ(id, c.keeps);
            } else {
                // A new id, made by the generator.
                EXPECT_EQ(id.size(), Guid::Length);
                EXPECT_NE(id, "X0000000000001");
                EXPECT_NE(id, occupant.guid.Text());
            }
            if (in.current != nullptr) {
                ModelObject* found = nullptr;
                EXPECT_TRUE(map.Lookup(id.c_str(), found, false));
                EXPECT_EQ(found, d.get());
            }
            if (c.taken) {
                ModelObject* found = nullptr;
                EXPECT_TRUE(map.Lookup("X0000000000001", found, false));
                EXPECT_EQ(found, &occupant);
            }
            DiscardDrawable(std::move(d), &in);
        }
    }
    // Nil is no id text: the text reader leaves such a record to the cells,
    // which refuse it.
    for (const std::string& record :
         {kLinkHead + "nil" + kLinkTail, kPlaceHead + "nil" + kPlaceTail}) {
        size_t used = 0;
        EXPECT_EQ(ReadDrawableText(record.data() + 1, record.size() - 1, &scope, used), nullptr);
        EXPECT_THROW(CreateDrawableFromRecord(read(record), &scope), std::exception);
    }
}

TEST_F(ReadDrawableIdTest, EveryDrawableGetsAnIdOfItsOwn) {
    // Made by the program, and read from records that give none.
    std::set<std::string> ids;
    std::vector<std::unique_ptr<Drawable>> made;
    made.push_back(std::make_unique<Link>());
    made.push_back(std::make_unique<Place>());
    made.push_back(std::make_unique<Link>(&project));
    made.push_back(std::make_unique<Place>(&project));
    for (int i = 0; i < 3; ++i) {
        made.push_back(Read(kLinkHead + "\"\"" + kLinkTail, &scope));
        made.push_back(Read(kPlaceHead + "\"\"" + kPlaceTail, &scope));
        GuidScope noMap{nullptr, &templ};
        made.push_back(Read(kLinkHead + "\"\"" + kLinkTail, &noMap));
    }
    for (auto& d : made) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::string(d->guid.Text()).size(), Guid::Length);
        EXPECT_TRUE(ids.insert(d->guid.Text()).second) << d->guid.Text();
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DiscardDrawable(std::move(*it), &scope);
}

// A link or place read from its cells (the project reader's way for most
// records) with an id of its own is made without one: an id made and then
// replaced took a number of the sequence, and a large project's read stored
// the sequence (a settings file flushed to disk) every block of numbers.
TEST_F(ReadDrawableIdTest, ADrawableReadWithItsOwnIdTakesNoNumberOfTheIdSequence) {
    Guid first;
    first.Generate();
    for (bool link : {true, false}) {
        SCOPED_TRACE(link ? "link" : "place");
        const std::string& head = link ? kLinkHead : kPlaceHead;
        const std::string& tail = link ? kLinkTail : kPlaceTail;
        const int32_t before = GuidGenerator().sequence;
        std::unique_ptr<Drawable> d =
            CreateDrawableFromRecord(read(head + "\"X0000000000007\"" + tail), &scope);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->guid.Text(), "X0000000000007");
        EXPECT_EQ(GuidGenerator().sequence, before);
        // One that gives no id takes the next number.
        std::unique_ptr<Drawable> fresh =
            CreateDrawableFromRecord(read(head + "\"\"" + tail), &scope);
        ASSERT_NE(fresh, nullptr);
        EXPECT_NE(GuidGenerator().sequence, before);
        DiscardDrawable(std::move(fresh), &scope);
        DiscardDrawable(std::move(d), &scope);
    }
}

} // namespace
} // namespace qm::test
