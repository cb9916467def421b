// One step shared by the open-addressing tables (linear probing, a power of
// two of slots): taking an entry out without leaving a hole in its run.
#pragma once

#include <cstddef>
#include <vector>

namespace qm {

// Empties slot `hole` of `table` and moves back the entries after it in its
// run of used slots that could stand closer to their home slot, so that no
// probe meets a hole before the entry it looks for. `isFree(entry)` tells an
// unused slot; `homeOf(entry)` gives the entry's home (masked here).
template <class Entry, class IsFree, class HomeOf>
void CloseHoleInRun(std::vector<Entry>& table, size_t hole, IsFree isFree, HomeOf homeOf) {
    const size_t mask = table.size() - 1;
    for (size_t next = (hole + 1) & mask; !isFree(table[next]); next = (next + 1) & mask) {
        const size_t home = homeOf(table[next]) & mask;
        // The entry at next may move into the hole unless its home lies after
        // the hole, up to next (cyclically).
        const bool stays =
            hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        table[hole] = table[next];
        hole = next;
    }
    table[hole] = Entry{};
}

} // namespace qm
