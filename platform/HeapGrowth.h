// Readying the process heap for a large batch of allocations.
//
// Reading a large project makes hundreds of thousands of small objects: the
// heap grows by a hundred megabytes and more, and every fresh 4 KB page of it
// costs the process a page fault. Where the C library's heap grows in one
// piece (glibc's main heap, grown by brk), a ScopedHeapGrowth grows it once,
// by about the bytes expected, and advises the system to back that stretch
// with huge pages, so that the objects land in a few large pages instead of
// tens of thousands of small ones; helper threads have the system clear those
// pages ahead of the reader while the read goes on. Nothing else changes: the
// memory is the heap's, allocated and freed as before. Where the heap is not grown that way
// (another allocator, a sanitizer's: it takes no step to set), or the system
// has no huge pages, it does nothing.
//
// The first growth also fixes, for the rest of the process, the size from
// which a request gets a mapping of its own and the free top a heap keeps,
// at the largest values the library's own adjustment of them reaches: once a
// step is set that adjustment stops, and large records (a laid-out class, a
// file's text) would each be a new mapping faulted in a page at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qm {

// How far a read has come through its text: the count of bytes the reader
// has taken, which it raises as it goes and helper threads read, and the
// text's whole size. Without it (taken null) the read's end is not known.
struct ReadProgress {
    const std::atomic<uint64_t>* taken = nullptr;
    uint64_t total = 0;
};

// How many bytes past the heap's front the stretch is cleared ahead of the
// reader, given the bytes of the stretch used so far. Without progress, a
// few huge pages. With it, what the rest of the text is expected to take,
// and no more than a larger bound: the heap used per byte of text taken so
// far, times the bytes still to come (until a megabyte of text has shown
// that rate, the expected bytes per byte of text). At the text's end it is
// 0: what is cleared then and never used is pure cost.
size_t ClearingLead(size_t used, const ReadProgress& progress, size_t expectedBytes);

class ScopedHeapGrowth {
  public:
    // Below this many expected bytes the heap is left to grow as it does.
    static constexpr size_t kSmallest = size_t(8) << 20;

    // With progress, the clearing ahead of the reader follows the read and
    // stops when the text is all taken (ClearingLead).
    explicit ScopedHeapGrowth(size_t expectedBytes, ReadProgress progress = {});
    // Returns the heap's growth step to what it was; memory stays where it is.
    ~ScopedHeapGrowth();
    ScopedHeapGrowth(const ScopedHeapGrowth&) = delete;
    ScopedHeapGrowth& operator=(const ScopedHeapGrowth&) = delete;

    // The bytes of the heap advised for huge pages (0 when nothing was done).
    size_t Advised() const { return advised_; }
    // How many times the helpers have looked where the reader's front is
    // (0 when there are none): while the reader stands still they look
    // less and less often.
    size_t Looks() const;

  private:
    class Populator;

    bool padded_ = false;
    size_t advised_ = 0;
    std::unique_ptr<Populator> populator_;
};

// Readies the calling thread's own heap (the C library gives a helper
// thread an arena of its own) for many small objects: the rest of the heap's
// mapping is advised for huge pages, and the rest of the huge page it begins
// in, which holds the arena's own records in small pages, is mapped at once
// instead of a fault at a time. Nothing else changes. It does nothing until
// a ScopedHeapGrowth has readied the process heap (a large batch under way),
// or where the heap is not such a mapping.
void GrowThreadHeap();

} // namespace qm
