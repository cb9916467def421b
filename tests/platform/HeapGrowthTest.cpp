// Readying the heap for a large read.
#include "platform/HeapGrowth.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qm {
namespace {

TEST(HeapGrowthTest, SmallReadsLeaveTheHeapAlone) {
    char* before = static_cast<char*>(sbrk(0));
    ScopedHeapGrowth heap(ScopedHeapGrowth::kSmallest - 1);
    EXPECT_EQ(heap.Advised(), 0u);
    EXPECT_EQ(static_cast<char*>(sbrk(0)), before);
}

// The grown stretch is made resident (cleared by the system) by a helper
// while the reader goes on, not a page at a time as the reader reaches it,
// and only a little ahead of the reader: what the read never reaches is
// never cleared, since clearing it costs as much as clearing what is used.
// (First of the growing tests: a later growth finds the free top an earlier
// one left.)
TEST(HeapGrowthTest, TheGrownStretchIsMadeResidentJustAheadOfTheReader) {
    ScopedHeapGrowth heap(size_t(96) << 20);
    if (heap.Advised() == 0)
        GTEST_SKIP() << "the heap is not grown by brk here";
    // The advised stretch ends at the last huge page boundary below the break.
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    constexpr uintptr_t kMB = uintptr_t(1) << 20;
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    const uintptr_t start = end - heap.Advised();
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Whether every page of [from, to) is resident (all), or any is (!all).
    auto resident = [&](uintptr_t from, uintptr_t to, bool all) {
        std::vector<unsigned char> flags((to - from) / page);
        if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0)
            return false;
        for (unsigned char flag : flags)
            if (((flag & 1) != 0) != all)
                return !all;
        return all;
    };
    // Generous: this waits for the helper on a loaded machine, it does not time it.
    auto waitUntilResident = [&](uintptr_t from, uintptr_t to) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!resident(from, to, true) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return resident(from, to, true);
    };
    // The reader has taken nothing yet: the helper clears the first piece
    // and stops a few megabytes on; the rest waits for the reader.
    EXPECT_TRUE(waitUntilResident(start, start + kHugePage));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(resident(start + 8 * kMB, end, false));
    // The reader takes 64 MB: the helper follows it, and clears the piece
    // after the reader's last block before the reader comes to it, but
    // still not the far end.
    std::vector<void*> taken;
    for (int i = 0; i < 64 * 16; ++i)
        taken.push_back(std::malloc(64 * 1024));
    const auto front =
        (reinterpret_cast<uintptr_t>(taken.back()) + 64 * 1024 + kHugePage - 1) & ~(kHugePage - 1);
    ASSERT_LT(front + 16 * kMB, end);
    EXPECT_TRUE(waitUntilResident(start, front + kHugePage));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(resident(front + 8 * kMB, end, false));
    for (void* block : taken)
        std::free(block);
}

// Where the heap grows by brk, the stretch grown at once takes the small
// allocations that follow, and they hold what is written to them; elsewhere
// nothing changes and allocation goes on as before.
TEST(HeapGrowthTest, TheGrownStretchTakesTheAllocationsThatFollow) {
    constexpr size_t kExpected = size_t(64) << 20;
    const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
    std::vector<char*> blocks;
    {
        ScopedHeapGrowth heap(kExpected);
        const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
        for (int i = 0; i < 20000; ++i) {
            auto* block = static_cast<char*>(std::malloc(200));
            ASSERT_NE(block, nullptr);
            std::memset(block, i & 0x7f, 200);
            blocks.push_back(block);
        }
        if (heap.Advised() != 0) {
            // The step, less what the heap's free top already held.
            EXPECT_GE(after - before, kExpected - (size_t(1) << 20));
            EXPECT_LE(heap.Advised(), after - before);
            int inside = 0;
            int earlier = 0;
            for (char* block : blocks) {
                const auto at = reinterpret_cast<uintptr_t>(block);
                inside += at >= before && at < after;
                earlier += at < before;
            }
            // The rest come from free memory the heap held before.
            EXPECT_EQ(inside + earlier, 20000);
            EXPECT_GT(inside, 10000);
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i][0], static_cast<char>(i & 0x7f));
        EXPECT_EQ(blocks[i][199], static_cast<char>(i & 0x7f));
        std::free(blocks[i]);
    }
}

// Once the heap has grown for a batch, records of megabytes come from the
// heap, as the library's own adjustment would have them, not each from a
// new mapping of its own; and a helper thread's heap is advised for huge
// pages after GrowThreadHeap.
TEST(HeapGrowthTest, LargeRecordsAndHelperThreadsUseTheReadiedHeap) {
    // The C library's heap lies below the break; a sanitizer's allocator
    // hands out memory of its own elsewhere.
    void* probe = std::malloc(64);
    const bool libraryHeap =
        reinterpret_cast<uintptr_t>(probe) < reinterpret_cast<uintptr_t>(sbrk(0));
    std::free(probe);
    if (!libraryHeap)
        GTEST_SKIP() << "the heap is not the C library's here";
    std::optional<ScopedHeapGrowth> heap(std::in_place, size_t(64) << 20);
    heap.reset(); // the batch is over: the heap gives back what it does not need
    const size_t mappingsBefore = mallinfo2().hblks;
    // Larger than any record the process may have freed before, which the
    // library's adjustment would already have taken into the heap.
    constexpr size_t kRecord = size_t(16) << 20;
    for (int round = 0; round < 4; ++round) {
        auto* record = static_cast<char*>(std::malloc(kRecord));
        ASSERT_NE(record, nullptr);
        std::memset(record, round, kRecord);
        EXPECT_EQ(mallinfo2().hblks, mappingsBefore);
        std::free(record);
    }

    // The flags the system keeps for the mapping that holds the address.
    auto flagsOf = [](const void* address) {
        std::ifstream smaps("/proc/self/smaps");
        const auto at = reinterpret_cast<uintptr_t>(address);
        bool inside = false;
        for (std::string line; std::getline(smaps, line);) {
            unsigned long low = 0;
            unsigned long high = 0;
            // A mapping's first line begins with its range; the lines of its
            // figures with a name and a colon.
            if (std::sscanf(line.c_str(), "%lx-%lx ", &low, &high) == 2)
                inside = at >= low && at < high;
            if (inside && line.rfind("VmFlags:", 0) == 0)
                return line;
        }
        return std::string();
    };
    std::string flags;
    std::thread helper([&] {
        GrowThreadHeap();
        std::vector<char*> blocks;
        for (int i = 0; i < 16000; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(500)));
            std::memset(blocks.back(), i & 0x7f, 500);
        }
        flags = flagsOf(blocks.back());
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i][499], static_cast<char>(i & 0x7f));
            std::free(blocks[i]);
        }
    });
    helper.join();
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}

// While the reader takes nothing (it waits on a prompt or the disk) there
// is nothing to clear: the helpers look where its front is less and less
// often, not every millisecond for as long as it waits.
TEST(HeapGrowthTest, TheHelpersRestWhileTheReaderStandsStill) {
    ScopedHeapGrowth heap(size_t(96) << 20);
    if (heap.Advised() == 0)
        GTEST_SKIP() << "the heap is not grown by brk here";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t before = heap.Looks();
    EXPECT_GT(before, 0u);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // At most three helpers, each waiting twice as long after every look
    // that finds the front where it was, up to a second: a handful of looks
    // each (a look every millisecond would be thousands). A loaded machine
    // only makes the waits longer.
    EXPECT_LE(heap.Looks() - before, 3u * 8u);
}

// A heap holding many free blocks makes each look at its front slow (a look
// walks them all). The helpers then look seldom and follow the reader by the
// pages it touches past what they cleared: a look per piece cleared would
// make the looks, not the clearing, the helpers' work.
TEST(HeapGrowthTest, TheHelpersFollowTheReaderWithoutALookPerPiece) {
    // Many small blocks, every other one freed: free blocks the heap keeps.
    std::vector<void*> small(400000);
    for (void*& block : small)
        block = std::malloc(40);
    for (size_t i = 0; i < small.size(); i += 2) {
        std::free(small[i]);
        small[i] = nullptr;
    }
    {
        constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
        constexpr uintptr_t kMB = uintptr_t(1) << 20;
        ScopedHeapGrowth heap(size_t(96) << 20);
        if (heap.Advised() == 0) {
            for (void* block : small)
                std::free(block);
            GTEST_SKIP() << "the heap is not grown by brk here";
        }
        const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        auto resident = [&](uintptr_t from, uintptr_t to) {
            std::vector<unsigned char> flags((to - from) / page);
            if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0)
                return false;
            for (unsigned char flag : flags)
                if ((flag & 1) == 0)
                    return false;
            return true;
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t before = heap.Looks();
        // The reader takes 64 MB, writing every block whole.
        std::vector<char*> taken;
        for (int i = 0; i < 64 * 16; ++i) {
            taken.push_back(static_cast<char*>(std::malloc(64 * 1024)));
            std::memset(taken.back(), 1, 64 * 1024);
        }
        const auto front = (reinterpret_cast<uintptr_t>(taken.back()) + 64 * 1024 + kHugePage - 1) &
                           ~(kHugePage - 1);
        ASSERT_LT(front + 8 * kMB, end);
        // Generous: this waits for the helpers on a loaded machine, it does
        // not time them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!resident(front, front + kHugePage) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(resident(front, front + kHugePage));
        // 32 pieces and more were cleared since: far fewer looks.
        EXPECT_LT(heap.Looks() - before, 16u);
        for (char* block : taken)
            std::free(block);
    }
    for (void* block : small)
        std::free(block);
}

// How far ahead of the reader the heap is cleared: a fixed few huge pages
// when the read's end is not known; otherwise what the rest of the text is
// expected to take, bounded, and nothing once the text is all taken.
TEST(HeapGrowthTest, TheClearingLeadFollowsWhatTheRestOfTheTextNeeds) {
    constexpr uint64_t kMB = uint64_t(1) << 20;
    struct Case {
        const char* what;
        bool withProgress;
        uint64_t taken;
        uint64_t total;
        size_t used;
        size_t expected;
        size_t lead;
    };
    const Case cases[] = {
        {"no progress: three huge pages", false, 0, 0, 0, 160 * kMB, 6 * kMB},
        {"no progress, far into the heap", false, 0, 0, 90 * kMB, 160 * kMB, 6 * kMB},
        {"size unknown (not a regular file)", true, 5 * kMB, 0, 10 * kMB, 160 * kMB, 6 * kMB},
        {"start: the expected rate, at most the bound", true, 64 * 1024, 20 * kMB, 0, 160 * kMB,
         16 * kMB},
        {"start of a small text: its expected need", true, 0, kMB, 0, 8 * kMB, 8 * kMB},
        {"middle: the bound", true, 10 * kMB, 20 * kMB, 50 * kMB, 160 * kMB, 16 * kMB},
        // 5 heap bytes per text byte so far, 2 MB of text to come.
        {"near the end: the rate so far times the rest", true, 18 * kMB, 20 * kMB, 90 * kMB,
         160 * kMB, 10 * kMB},
        // The last block of 64 KB to come, at 5 heap bytes per text byte.
        {"the last block", true, 20 * kMB - 65536, 20 * kMB, 5 * (20 * kMB - 65536), 160 * kMB,
         5 * 65536},
        {"all taken: nothing", true, 20 * kMB, 20 * kMB, 100 * kMB, 160 * kMB, 0},
        {"more taken than the size said (the file grew)", true, 21 * kMB, 20 * kMB, 100 * kMB,
         160 * kMB, 0},
        {"nothing of the heap used yet past a megabyte of text", true, 2 * kMB, 20 * kMB, 0,
         160 * kMB, 0},
        {"a gigabyte's text and heap do not overflow", true, 512 * kMB, 1024 * kMB, 1024 * kMB,
         1024 * kMB, 16 * kMB},
    };
    for (const Case& c : cases) {
        std::atomic<uint64_t> taken{c.taken};
        const ReadProgress progress{c.withProgress ? &taken : nullptr, c.total};
        EXPECT_EQ(ClearingLead(c.used, progress, c.expected), c.lead) << c.what;
    }
}

// With the read's progress, the helpers clear ahead of the reader while text
// is to come and stop once it is all taken: what the reader allocates after
// that it faults in itself, and nothing past it is cleared for nothing.
TEST(HeapGrowthTest, TheClearingStopsWhenTheTextIsAllTaken) {
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    constexpr uintptr_t kMB = uintptr_t(1) << 20;
    std::atomic<uint64_t> taken{0};
    ScopedHeapGrowth heap(size_t(96) << 20, ReadProgress{&taken, 12 * kMB});
    if (heap.Advised() == 0)
        GTEST_SKIP() << "the heap is not grown by brk here";
    const uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    const uintptr_t start = end - heap.Advised();
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto residentPages = [&](uintptr_t from, uintptr_t to) {
        std::vector<unsigned char> flags((to - from) / page);
        if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0)
            return size_t(0);
        size_t count = 0;
        for (unsigned char flag : flags)
            count += flag & 1;
        return count;
    };
    // Generous: this waits for the helpers on a loaded machine, it does not time them.
    auto waitUntilResident = [&](uintptr_t from, uintptr_t to) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (residentPages(from, to) != (to - from) / page &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return residentPages(from, to) == (to - from) / page;
    };
    // The whole text to come: the helpers clear the longer lead, not the
    // stretch.
    EXPECT_TRUE(waitUntilResident(start, start + 12 * kMB));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(residentPages(start + 20 * kMB, end), 0u);
    // The text is all taken, and the reader goes on to take 32 MB: the
    // helpers clear nothing more.
    taken = 12 * kMB;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<void*> blocks;
    for (int i = 0; i < 32 * 16; ++i)
        blocks.push_back(std::malloc(64 * 1024));
    const auto front =
        (reinterpret_cast<uintptr_t>(blocks.back()) + 64 * 1024 + kHugePage - 1) & ~(kHugePage - 1);
    ASSERT_LT(front + 8 * kMB, end);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(residentPages(front + 2 * kMB, end), 0u);
    for (void* block : blocks)
        std::free(block);
}

} // namespace
} // namespace qm
