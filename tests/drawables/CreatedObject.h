// What the tests of «create» messages check after every route that changes
// such a message or the object it makes: the arrow ends on the created
// object's head, which stands at the message's height.
#pragma once

#include "drawables/Link.h"
#include "drawables/ScenarioPlace.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qm::test {

// Passes when message is a «create» message that ends on the border of its
// object's head facing the message's source, at the height of the head's
// middle, and (a level message) starts at that height too.
inline ::testing::AssertionResult PointsAtCreatedHead(const Link& message) {
    const ScenarioPlace* head = message.CreatedObject();
    if (head == nullptr)
        return ::testing::AssertionFailure() << "the link is no «create» message";
    const std::vector<CPoint>& v = message.Vertices();
    const CRect& box = head->bounds;
    const CPoint end = v.back();
    const CPoint before = v[v.size() - 2];
    const int32_t middle = (box.top + box.bottom) / 2;
    const int32_t border = before.x < (box.left + box.right) / 2 ? box.left : box.right;
    if (end.y == middle && std::abs(end.x - border) <= 1 && (v.size() > 2 || before.y == end.y))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the message runs from (" << before.x << ", " << before.y << ") to (" << end.x << ", "
           << end.y << "); the head is (" << box.left << ", " << box.top << ", " << box.right
           << ", " << box.bottom << "), its border at x " << border << " and its middle at y "
           << middle;
}

} // namespace qm::test
