// Member ids renewed when a whole collection enters (a project read from a
// file): ids held once are kept, an id held before (by a member earlier in
// collection order or by an object of the id map) and an empty id are
// renewed, to an id nothing else holds.
#include "tests/support/ModelFixture.h"

#include "model/GuidMap.h"
#include "model/Master.h"
#include "model/MasterCollection.h"
#include "model/MemberIds.h"
#include "model/Members.h"

#include <set>
#include <string>
#include <vector>

namespace qm::test {
namespace {

class MemberIdsTest : public ModelTest {};

TEST_F(MemberIdsTest, AWholeCollectionKeepsIdsHeldOnceAndRenewsTheRest) {
    // "@map" stands for the id of an object of the map.
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> masters; // attribute ids per master
        std::vector<bool> renewed;                     // per member, in order
    };
    const Case cases[] = {
        {"ids held once are kept", {{"a1", "a2"}, {"b1"}}, {false, false, false}},
        {"an id twice: the later member's", {{"a1", "x"}, {"x"}}, {false, false, true}},
        {"an id twice in one master", {{"x", "x", "y"}}, {false, true, false}},
        {"an empty id", {{"a1", ""}}, {false, true}},
        {"an id an object of the map holds", {{"a1"}, {"@map"}}, {false, true}},
        {"no members", {{}, {}}, {}},
    };
    for (const Case& c : cases) {
        GuidMap map;
        Master mapped(&map); // registered under an id of its own
        MasterCollection masters;
        std::vector<MasterAttribute*> members;
        for (const auto& ids : c.masters) {
            auto master = std::make_unique<Master>(nullptr);
            for (const std::string& id : ids) {
                auto attribute = std::make_unique<MasterAttribute>();
                attribute->guid.SetText(id == "@map" ? mapped.guid.Text() : id.c_str());
                members.push_back(attribute.get());
                master->attributes.push_back(std::move(attribute));
            }
            masters.InsertAt(masters.Count(), std::move(master));
        }
        std::vector<std::string> before;
        for (const MasterAttribute* member : members)
            before.emplace_back(member->guid.Text());

        size_t expectedRenewed = 0;
        for (bool renewed : c.renewed)
            expectedRenewed += renewed ? 1 : 0;
        EXPECT_EQ(RenewHeldMemberIds(masters, map), expectedRenewed) << c.what;

        std::set<std::string> seen = {mapped.guid.Text()};
        for (size_t i = 0; i < members.size(); ++i) {
            const std::string now = members[i]->guid.Text();
            if (c.renewed[i])
                EXPECT_NE(now, before[i]) << c.what << ", member " << i;
            else
                EXPECT_EQ(now, before[i]) << c.what << ", member " << i;
            EXPECT_FALSE(now.empty()) << c.what << ", member " << i;
            EXPECT_TRUE(seen.insert(now).second) << c.what << ": " << now << " held twice";
        }
        EXPECT_EQ(map.Lookup(mapped.guid), &mapped) << c.what;
    }
}

} // namespace
} // namespace qm::test
