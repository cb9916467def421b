// Fresh ids for member records that come into a project under ids it holds.
#include "model/MemberIds.h"

#include "model/GuidMap.h"
#include "model/Master.h"
#include "model/MasterCollection.h"
#include "model/Members.h"

#include <cstring>
#include <functional>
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

// The number of member records of the master.
size_t MemberCount(const Master& master) {
    return master.attributes.size() + master.methods.size() + master.exceptions.size() +
           master.types.size();
}

// A set of id texts that outlive it, each held by the address of its
// text: an open table probed on from the id's hash, made for the number of
// ids expected, so that a large project's members are held in one block of
// a word each rather than a node each (a member's id text ends with a null,
// so its address alone gives the text).
class HeldIds {
  public:
    explicit HeldIds(size_t expected) { Resize(expected); }

    bool Contains(const char* id) const { return slots_[Find(id)] != nullptr; }

    void Insert(const char* id) {
        const size_t at = Find(id);
        if (slots_[at] == nullptr)
            InsertAt(at, id);
    }

    // The slot that holds the id, or the empty slot where it would go.
    size_t Find(const char* id) const {
        size_t at = Hash(id) & mask_;
        for (; slots_[at] != nullptr; at = (at + 1) & mask_) {
            if (std::strcmp(slots_[at], id) == 0)
                break;
        }
        return at;
    }

    bool Holds(size_t slot) const { return slots_[slot] != nullptr; }

    // Puts the id into the empty slot that Find gave for it, with nothing
    // inserted in between.
    void InsertAt(size_t slot, const char* id) {
        slots_[slot] = id;
        if (++count_ * 2 > slots_.size()) {
            std::vector<const char*> old;
            old.swap(slots_);
            Resize(count_);
            count_ = 0;
            for (const char* held : old) {
                if (held != nullptr)
                    Insert(held);
            }
        }
    }

  private:
    static size_t Hash(const char* id) { return std::hash<std::string_view>{}(id); }

    void Resize(size_t expected) {
        size_t slots = 16;
        while (slots < 2 * expected + 2)
            slots *= 2;
        // An empty slot holds no address (an empty id text still has its
        // member's).
        slots_.assign(slots, nullptr);
        mask_ = slots - 1;
    }

    std::vector<const char*> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

class Renewal {
  public:
    // Without members to enter, the ids of those kept need not be held.
    // expected: the number of members to be held.
    Renewal(GuidMap& map, bool entering, size_t expected)
        : map_(map), entering_(entering), held_(entering ? expected : 0) {}

    // A member of a master that stays as it was: its id is held. An object
    // of the map under the same id came in with the entering records (the
    // project was whole before) and is the one to move.
    void Keep(const ModelObject& member) {
        const char* id = member.guid.Text();
        if (entering_)
            held_.Insert(id);
        ModelObject* mapped = map_.Lookup(id);
        if (mapped == nullptr)
            return;
        map_.Remove(mapped);
        do {
            mapped->guid.Generate();
        } while (held_.Contains(mapped->guid.Text()) ||
                 map_.Lookup(mapped->guid.Text()) != nullptr);
        map_.AddNew(mapped);
        ++renewed_;
    }

    // A member that came in: it keeps its id when nothing else holds it.
    void Enter(ModelObject& member) {
        // Most members keep their ids: the id is looked for once, and goes
        // into the slot the look found.
        const char* id = member.guid.Text();
        const size_t slot = held_.Find(id);
        if (!member.guid.IsEmpty() && !held_.Holds(slot) && map_.Lookup(member.guid) == nullptr) {
            held_.InsertAt(slot, id);
            return;
        }
        do {
            member.guid.Generate();
        } while (Held(member.guid.Text()));
        ++renewed_;
        held_.Insert(member.guid.Text());
    }

    size_t Renewed() const { return renewed_; }

  private:
    bool Held(const char* id) const { return held_.Contains(id) || map_.Lookup(id) != nullptr; }

    GuidMap& map_;
    bool entering_;
    // The members' own id texts: a member's id changes only before
    // it is entered here, and the members outlive the renewal.
    HeldIds held_;
    size_t renewed_ = 0;
};

} // namespace

namespace {

// RenewHeldMemberIds over the masters for which coming(master) holds.
template <class Coming>
size_t RenewMemberIds(const MasterCollection& masters, bool anyEntering, Coming coming,
                      GuidMap& map) {
    size_t members = 0;
    for (const auto& master : masters.Masters())
        members += MemberCount(*master);
    Renewal renewal(map, anyEntering, members);
    for (const auto& master : masters.Masters()) {
        if (!coming(master.get()))
            EachMember(*master, [&](const ModelObject& member) { renewal.Keep(member); });
    }
    for (const auto& master : masters.Masters()) {
        if (coming(master.get()))
            EachMember(*master, [&](ModelObject& member) { renewal.Enter(member); });
    }
    return renewal.Renewed();
}

} // namespace

size_t RenewHeldMemberIds(const MasterCollection& masters, std::span<Master* const> entering,
                          GuidMap& map) {
    // Even with no master entering, records of the map may have come in
    // under a member's id.
    const std::unordered_set<const Master*> coming(entering.begin(), entering.end());
    return RenewMemberIds(
        masters, !entering.empty(), [&](const Master* master) { return coming.count(master) != 0; },
        map);
}

size_t RenewHeldMemberIds(const MasterCollection& masters, GuidMap& map) {
    // Every master enters: no set of them is needed to tell which.
    return RenewMemberIds(
        masters, masters.Count() != 0, [](const Master*) { return true; }, map);
}

} // namespace qm
