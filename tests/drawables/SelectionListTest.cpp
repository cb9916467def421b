// The model's selection list against a plain linked list doing the same
// appends, removals and clears: the same drawables in the same order, the
// same size, first one and membership after every step, over mixed
// sequences that grow the table, leave empty slots, close them up and clear.
#include "drawables/SelectionList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// The list the selection was before: append moves to the end, removal takes
// out wherever it stands.
struct Reference {
    std::list<Drawable*> items;
    void Append(Drawable* d) {
        Remove(d);
        items.push_back(d);
    }
    void Remove(const Drawable* d) { items.remove(const_cast<Drawable*>(d)); }
};

// Stand-ins for drawables: only their addresses are used, never what they point at.
struct Pool {
    explicit Pool(size_t n) : storage(n) {}
    Drawable* operator[](size_t i) { return reinterpret_cast<Drawable*>(&storage[i]); }
    struct alignas(16) Cell {
        char bytes[64];
    };
    std::vector<Cell> storage;
};

void ExpectSame(const SelectionList& selection, const Reference& reference, Pool& pool,
                size_t poolSize, const std::string& where) {
    ASSERT_EQ(std::vector<Drawable*>(selection.begin(), selection.end()),
              std::vector<Drawable*>(reference.items.begin(), reference.items.end()))
        << where;
    ASSERT_EQ(selection.size(), reference.items.size()) << where;
    ASSERT_EQ(selection.empty(), reference.items.empty()) << where;
    if (!reference.items.empty()) {
        ASSERT_EQ(selection.front(), reference.items.front()) << where;
    }
    for (size_t i = 0; i < poolSize; ++i) {
        const bool held = std::find(reference.items.begin(), reference.items.end(), pool[i]) !=
                          reference.items.end();
        ASSERT_EQ(selection.Contains(pool[i]), held) << where << ", drawable " << i;
    }
}

TEST(SelectionListTest, MixedAppendsRemovalsAndClearsMatchALinkedList) {
    // Each case: how many drawables, how many steps, and the weights of
    // append, removal and clear (out of 1000).
    struct Case {
        const char* name;
        size_t drawables;
        int steps;
        int append;
        int remove;
        int clear;
    };
    const Case cases[] = {
        {"few, mostly appends", 5, 400, 700, 290, 10},
        {"few, mostly removals", 5, 400, 300, 690, 10},
        {"many, growing", 300, 3000, 800, 195, 5},
        {"many, churning", 300, 4000, 500, 495, 5},
        {"many, shrinking in bursts", 200, 4000, 450, 549, 1},
        {"never cleared", 120, 3000, 520, 480, 0},
    };
    for (const Case& c : cases) {
        Pool pool(c.drawables);
        SelectionList selection;
        Reference reference;
        uint32_t seed = 12345;
        auto next = [&](uint32_t n) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % n;
        };
        for (int step = 0; step < c.steps; ++step) {
            const uint32_t roll = next(1000);
            Drawable* d = pool[next(uint32_t(c.drawables))];
            std::string what;
            if (roll < uint32_t(c.append)) {
                selection.Append(d);
                reference.Append(d);
                what = "append";
            } else if (roll < uint32_t(c.append + c.remove)) {
                // Half the removals take the first or last, the ends a
                // list is most often cut at.
                if (!reference.items.empty() && next(4) == 0)
                    d = next(2) == 0 ? reference.items.front() : reference.items.back();
                selection.Remove(d);
                reference.Remove(d);
                what = "remove";
            } else {
                selection.Clear();
                reference.items.clear();
                what = "clear";
            }
            ExpectSame(selection, reference, pool, c.drawables,
                       std::string(c.name) + ", step " + std::to_string(step) + " (" + what + ")");
        }
    }
}

TEST(SelectionListTest, EveryOrderOfRemovingAllOfALargeSelection) {
    // Out from the front, from the back, every other one and then the rest,
    // and from the middle outwards; each followed by appends reusing the list.
    const size_t n = 2000;
    Pool pool(n);
    std::vector<std::vector<size_t>> orders(4);
    for (size_t i = 0; i < n; ++i) {
        orders[0].push_back(i);
        orders[1].push_back(n - 1 - i);
    }
    for (size_t i = 0; i < n; i += 2)
        orders[2].push_back(i);
    for (size_t i = 1; i < n; i += 2)
        orders[2].push_back(i);
    for (size_t k = 0; k < n / 2; ++k) {
        orders[3].push_back(n / 2 - 1 - k);
        orders[3].push_back(n / 2 + k);
    }
    for (size_t o = 0; o < orders.size(); ++o) {
        SelectionList selection;
        Reference reference;
        for (size_t i = 0; i < n; ++i) {
            selection.Append(pool[i]);
            reference.Append(pool[i]);
        }
        for (size_t k = 0; k < orders[o].size(); ++k) {
            selection.Remove(pool[orders[o][k]]);
            reference.Remove(pool[orders[o][k]]);
            if (k % 97 == 0 || reference.items.size() < 40)
                ExpectSame(selection, reference, pool, n,
                           "order " + std::to_string(o) + ", removal " + std::to_string(k));
        }
        ASSERT_TRUE(selection.empty());
        for (size_t i = 0; i < 50; ++i) {
            selection.Append(pool[(i * 37) % n]);
            reference.Append(pool[(i * 37) % n]);
        }
        ExpectSame(selection, reference, pool, n, "order " + std::to_string(o) + ", refilled");
    }
}

TEST(SelectionListTest, AWalkPassesOverRemovalsAndReachesAppends) {
    Pool pool(8);
    SelectionList selection;
    for (size_t i = 0; i < 4; ++i)
        selection.Append(pool[i]);
    std::vector<Drawable*> seen;
    for (Drawable* d : selection) {
        seen.push_back(d);
        if (d == pool[0]) {
            selection.Remove(pool[2]);
            selection.Append(pool[5]);
        }
    }
    EXPECT_EQ(seen, (std::vector<Drawable*>{pool[0], pool[1], pool[3], pool[5]}));
    EXPECT_TRUE(selection == (DrawableRefList{pool[0], pool[1], pool[3], pool[5]}));
    EXPECT_FALSE(selection == (DrawableRefList{pool[0], pool[1], pool[3]}));
    EXPECT_FALSE(selection == (DrawableRefList{pool[1], pool[0], pool[3], pool[5]}));
}

} // namespace
} // namespace qm::test
