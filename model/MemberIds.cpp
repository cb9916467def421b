// Fresh ids for member records that come into a project under ids it holds.
#include "model/MemberIds.h"

#include "model/GuidMap.h"
#include "model/Master.h"
#include "model/MasterCollection.h"
#include "model/Members.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace qm {

namespace {

// Calls visit(member) for each member record of the master, list by list in
// the order the master's record writes them.
template <class Visit> void EachMember(Master& master, Visit&& visit) {
    for (const auto& member : master.attributes)
        visit(*member);
    for (const auto& member : master.methods)
        visit(*member);
    for (const auto& member : master.exceptions)
        visit(*member);
    for (const auto& member : master.types)
        visit(*member);
}

class Renewal {
  public:
    // Without members to enter, the ids of those kept need not be held.
    Renewal(GuidMap& map, bool entering) : map_(map), entering_(entering) {}

    // A member of a master that stays as it was: its id is held. An object
    // of the map under the same id came in with the entering records (the
    // project was whole before) and is the one to move.
    void Keep(const ModelObject& member) {
        const char* id = member.guid.Text();
        if (entering_)
            held_.emplace(id);
        ModelObject* mapped = map_.Lookup(id);
        if (mapped == nullptr)
            return;
        map_.Remove(mapped);
        do {
            mapped->guid.Generate();
        } while (held_.count(mapped->guid.Text()) != 0 ||
                 map_.Lookup(mapped->guid.Text()) != nullptr);
        map_.AddNew(mapped);
        ++renewed_;
    }

    // A member that came in: it keeps its id when nothing else holds it.
    void Enter(ModelObject& member) {
        if (member.guid.IsEmpty() || Held(member.guid.Text())) {
            do {
                member.guid.Generate();
            } while (Held(member.guid.Text()));
            ++renewed_;
        }
        held_.emplace(member.guid.Text());
    }

    size_t Renewed() const { return renewed_; }

  private:
    bool Held(const char* id) const { return held_.count(id) != 0 || map_.Lookup(id) != nullptr; }

    GuidMap& map_;
    bool entering_;
    // Views of the members' own id texts: a member's id changes only before
    // it is entered here, and the members outlive the renewal.
    std::unordered_set<std::string_view> held_;
    size_t renewed_ = 0;
};

} // namespace

size_t RenewHeldMemberIds(const MasterCollection& masters, std::span<Master* const> entering,
                          GuidMap& map) {
    // Even with no master entering, records of the map may have come in
    // under a member's id.
    const std::unordered_set<const Master*> coming(entering.begin(), entering.end());
    Renewal renewal(map, !entering.empty());
    for (const auto& master : masters.Masters()) {
        if (coming.count(master.get()) == 0)
            EachMember(*master, [&](const ModelObject& member) { renewal.Keep(member); });
    }
    for (const auto& master : masters.Masters()) {
        if (coming.count(master.get()) != 0)
            EachMember(*master, [&](ModelObject& member) { renewal.Enter(member); });
    }
    return renewal.Renewed();
}

size_t RenewHeldMemberIds(const MasterCollection& masters, GuidMap& map) {
    std::vector<Master*> all;
    all.reserve(masters.Count());
    for (const auto& master : masters.Masters())
        all.push_back(master.get());
    return RenewHeldMemberIds(masters, all, map);
}

} // namespace qm
