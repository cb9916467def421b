// The ids of member records. Attributes, methods, types and exceptions are
// found through their master, not through the project's id map, yet each
// holds an id no other record of the project holds: no other member, and no
// master, model or drawable. Records entering a project (read from a file,
// pasted, merged, copied in from another project) may bring ids that it
// already holds; RenewHeldMemberIds gives each such member a fresh one.
#pragma once

#include <cstddef>
#include <span>

namespace qm {

class GuidMap;
class Master;
class MasterCollection;

// Entering are masters of the collection whose members have just come in;
// every other master of the collection is taken to be whole already. The
// members of the entering masters, in collection order and list order, keep
// their ids unless an object of the map, a member of another master or an
// entering member before them holds it; such a member gets a fresh id. An
// object of the map that holds the id of a member of a master not entering
// came in with the entering records: it is entered under a fresh id. A
// project that is whole keeps every id. Returns the number of ids renewed.
size_t RenewHeldMemberIds(const MasterCollection& masters, std::span<Master* const> entering,
                          GuidMap& map);

// RenewHeldMemberIds with every master of the collection entering: what a
// project read whole needs.
size_t RenewHeldMemberIds(const MasterCollection& masters, GuidMap& map);

} // namespace qm
