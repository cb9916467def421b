// The id table's look-ahead over a walk of a list whose items each hold
// keys of their own (a drawable's parent, a link's ends, a place's master).
#pragma once

#include "model/GuidMap.h"

#include <cstddef>

namespace qm {

// Step() is called before the item at hand is handled: it asks for the
// slots of the keys of the items up to kIdSlotSteps on, and for the nodes
// of those up to kIdNodeSteps on, each item once. ask(item, nodes) asks the
// table for the item's keys: their slots with nodes clear, their nodes with
// it set. The items walked ahead are only read, never past last.
template <class It, class Ask> class GuidWalkAhead {
  public:
    GuidWalkAhead(It first, It last, Ask ask)
        : slotsAt_(first), nodesAt_(first), last_(last), ask_(ask) {}

    void Step() {
        for (; slotsLead_ < kIdSlotSteps && slotsAt_ != last_; ++slotsAt_, ++slotsLead_)
            ask_(*slotsAt_, false);
        for (; nodesLead_ < kIdNodeSteps && nodesLead_ < slotsLead_; ++nodesAt_, ++nodesLead_)
            ask_(*nodesAt_, true);
        // The item at hand is handled next: the leads count from the one
        // after it.
        slotsLead_ -= slotsLead_ > 0 ? 1 : 0;
        nodesLead_ -= nodesLead_ > 0 ? 1 : 0;
    }

  private:
    It slotsAt_;
    It nodesAt_;
    It last_;
    Ask ask_;
    size_t slotsLead_ = 0; // how far slotsAt_ and nodesAt_ are past the item at hand
    size_t nodesLead_ = 0;
};

} // namespace qm
