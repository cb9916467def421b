#include "platform/HeapGrowth.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define QM_HEAP_GROWS_BY_BRK 1
#endif

namespace qm {

namespace {

constexpr size_t kLeadPiece = size_t(2) << 20; // a huge page
// How far ahead of the reader the helpers clear: the stretch is grown with
// room to spare, and the part the read never reaches is not cleared at all.
// Every page cleared costs the same whether it is used or not, and on a
// virtual machine that clearing is most of an open's system time.
//
// Without the read's progress, three huge pages keep the helpers ahead of a
// reader that fills one in a few milliseconds, and leave at most that much
// cleared for nothing when the read ends.
constexpr size_t kLeadWithoutProgress = 3 * kLeadPiece;
// With it, the lead can be longer, since it shrinks to nothing as the text
// runs out: where the host is slow to hand over pages, a reader three pages
// behind the helpers caught up with them and cleared pages itself.
constexpr size_t kLeadWithProgress = 8 * kLeadPiece;
// The text taken before the heap used per byte of it counts as known.
constexpr uint64_t kRateSample = uint64_t(1) << 20;

} // namespace

size_t ClearingLead(size_t used, const ReadProgress& progress, size_t expectedBytes) {
    if (progress.taken == nullptr || progress.total == 0)
        return kLeadWithoutProgress;
    const uint64_t taken = progress.taken->load(std::memory_order_relaxed);
    if (taken >= progress.total)
        return 0;
    // Both factors are below 2^31 (the file and the stretch are bounded by
    // a gigabyte each), so the products fit.
    const uint64_t left = std::min<uint64_t>(progress.total - taken, uint64_t(1) << 31);
    const uint64_t need =
        taken >= kRateSample
            ? left * std::min<uint64_t>(used, uint64_t(1) << 31) / taken
            : left * std::min<uint64_t>(expectedBytes, uint64_t(1) << 31) / progress.total;
    return static_cast<size_t>(std::min<uint64_t>(need, kLeadWithProgress));
}

#if defined(QM_HEAP_GROWS_BY_BRK)

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
// The C library's own growth step, documented as its default.
constexpr int kDefaultTopPad = 128 * 1024;
// Requests of this size come from the heap, not from a mapping of their own.
constexpr size_t kProbe = 96 * 1024;
constexpr int kMaxProbes = 64;
// Setting any of the library's parameters turns off its own adjustment of
// the size from which a request gets a mapping of its own and of the free
// top it keeps: left at their first values, every record of a hundred
// kilobytes and more made after that would be a new mapping, faulted in a
// page at a time and unmapped when freed. They are set to where that
// adjustment would take them at most (its 64-bit maxima).
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 2 * kMmapThreshold;
// Maps a stretch's pages writable at once, without changing what they hold
// (Linux 5.14 and later; elsewhere the pages are faulted in as used).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

// Set once a growth has set the library's parameters: the heap is glibc's
// own (a sanitizer's allocator refuses them) and a large batch is under way.
std::atomic<bool> heapTuned{false};

char* Break() {
    return static_cast<char*>(sbrk(0));
}

uintptr_t PageSize() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uintptr_t>(size) : 4096;
}

// The part of the huge page holding `from` that lies after it is mapped at
// once: the page is partly in use already, so it stays in small pages, and
// one call maps them instead of a fault each. Returns where the next huge
// page begins.
uintptr_t MapRestOfHugePage(uintptr_t from) {
    const uintptr_t page = PageSize();
    const uintptr_t first = (from + page - 1) & ~(page - 1);
    const uintptr_t next = (from + kHugePage - 1) & ~(kHugePage - 1);
    if (first < next)
        madvise(reinterpret_cast<void*>(first), next - first, kPopulateWrite);
    return next;
}

// The end of the anonymous writable mapping that holds the address, with
// the reserved stretch (mapped without access) right after it, which the
// heap takes as it grows; 0 when the address is in no such mapping.
uintptr_t HeapMappingEnd(uintptr_t address) {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return 0;
    uintptr_t end = 0;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long low = 0;
        unsigned long high = 0;
        char perms[8] = {};
        unsigned long offset = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%lx-%lx %7s %lx %x:%x %lu", &low, &high, perms, &offset, &major,
                        &minor, &inode) != 7 ||
            inode != 0)
            continue;
        if (end == 0) {
            if (address >= low && address < high && perms[0] == 'r' && perms[1] == 'w')
                end = high;
        } else {
            if (low == end && perms[0] == '-' && perms[1] == '-')
                end = high;
            break;
        }
    }
    std::fclose(maps);
    return end;
}

// The stretch is cleared by the system a piece at a time on helper threads,
// from its start, the way the heap fills it: the clearing is most of the cost
// of fresh memory, and it varies from run to run with what else the machine
// does, so it is taken off the reading thread. A piece the reader reaches
// first is cleared by the reader, as without the helpers.
constexpr uintptr_t kPopulatePiece = kHugePage;
// A virtual machine's host may take longer to hand over a huge page than the
// reader takes to fill one (building a project's members allocates faster
// than anything else the read does): several helpers clear the pieces of the
// window side by side, each its own piece, so that the reader rarely meets a
// page still to clear. No more helpers than pieces in the lead a read
// without progress has, and fewer where the machine has few processors.
constexpr unsigned kMaxPopulators = kLeadWithoutProgress / kPopulatePiece;
// Where the reader's front is the helpers learn in two ways. A look at the
// heap (HeapFront) tells it exactly, but it walks every free list of every
// arena under the lock each allocation takes: in a run that frees about as
// much as it keeps (a reverse run over thousands of files) one look takes
// milliseconds, and more the longer the run. So looks are spaced by many
// times as long as the last one took, and between them the helpers watch
// the first piece they have not cleared: the reader's first touch of it
// shows in the page table at once, and tells that the front has come at
// least that far. A look is due at most this often, and at least so many
// times as long as the last one took after it; the piece is watched as
// often.
constexpr std::chrono::milliseconds kLookInterval{1};
constexpr int kWaitPerLook = 32;
// While the front stands still (the reader waits on a prompt, a lock or the
// disk) there is nothing to clear: each look that finds it less than a piece
// from where the last one did doubles the wait, up to this. A reader blocked
// for half an hour costs the helpers a few dozen looks instead of millions,
// and one that goes on again is followed within a second; until then it
// clears its pages itself, as without the helpers.
constexpr std::chrono::milliseconds kLongestIdleWait{1000};

unsigned PopulatorCount() {
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp(processors / 2, 1u, kMaxPopulators);
}

// Where the process heap hands out fresh memory now: the break less the
// free top of the heap.
uintptr_t HeapFront() {
    const struct mallinfo2 info = mallinfo2();
    return reinterpret_cast<uintptr_t>(Break()) - info.keepcost;
}

} // namespace

// Clears the advised stretch ahead of the reader, on a few threads that take
// its pieces in order, until it is done or they are asked to stop.
class ScopedHeapGrowth::Populator {
  public:
    Populator(uintptr_t start, uintptr_t end, unsigned threads, ReadProgress progress,
              size_t expectedBytes)
        : next_(start),
          front_(start),
          lastLookFront_(start),
          residency_(kPopulatePiece / page_),
          start_(start),
          end_(end),
          progress_(progress),
          expected_(expectedBytes) {
        threads_.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i)
                threads_.emplace_back([this] { Run(); });
        } catch (const std::system_error&) {
            // Fewer helpers than asked: those started do the work.
            if (threads_.empty())
                throw;
        }
    }
    // How many times the helpers have looked where the heap's front is.
    size_t Looks() const { return looks_.load(std::memory_order_relaxed); }

    ~Populator() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    Populator(const Populator&) = delete;
    Populator& operator=(const Populator&) = delete;

  private:
    using Clock = std::chrono::steady_clock;
    using Duration = Clock::duration;

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (next_ < end_ && !stop_) {
            const uintptr_t at = next_;
            const size_t lead = ClearingLead(front_ - start_, progress_, expected_);
            if (at < front_ + lead) {
                next_ += kPopulatePiece;
                lock.unlock();
                madvise(reinterpret_cast<void*>(at), std::min(kPopulatePiece, end_ - at),
                        kPopulateWrite);
                lock.lock();
                continue;
            }
            // The text is all taken and the helpers are at the reader's
            // front: nothing lies ahead of it any more (the lead stays 0),
            // so the helper ends rather than watch the rest of the read.
            if (lead == 0 && TextAllTaken())
                break;
            if (watching_) {
                // Another helper watches the front; this one waits for work.
                wake_.wait(lock);
                continue;
            }
            Watch(lock, at);
        }
        // A helper waiting for work watches in this one's stead, or ends.
        wake_.notify_all();
    }

    // Learns whether the front has moved past what the helpers know of it:
    // the piece at `at` (the first not cleared) touched, or a look when one
    // is due. When it has not, waits a while (longer and longer while the
    // front stands still); when it has, wakes the helpers waiting for work.
    void Watch(std::unique_lock<std::mutex>& lock, uintptr_t at) {
        const uintptr_t known = front_;
        if (Reached(at)) {
            front_ = at;
            idleWait_ = kLookInterval;
        } else if (const auto now = Clock::now(); now >= nextLook_) {
            const uintptr_t front = std::max(HeapFront(), start_);
            const auto took = Clock::now() - now;
            looks_.fetch_add(1, std::memory_order_relaxed);
            // The front has moved less than a piece since the last look:
            // the reader is idle, or so slow that the lead outlasts a
            // longer wait.
            const bool still = front < lastLookFront_ + kPopulatePiece;
            idleWait_ = still ? std::min<Duration>(idleWait_ * 2, kLongestIdleWait)
                              : Duration(kLookInterval);
            lastLookFront_ = front;
            nextLook_ = now + std::max<Duration>(idleWait_, took * kWaitPerLook);
            front_ = front;
        }
        if (front_ > known) {
            wake_.notify_all();
            return;
        }
        watching_ = true;
        wake_.wait_for(lock, idleWait_);
        watching_ = false;
    }

    // Whether the reader has touched the piece at `at`, which no helper has
    // cleared: the stretch was fresh when it was grown, so a page of it in
    // memory is one the reader wrote.
    bool Reached(uintptr_t at) {
        const uintptr_t to = std::min(at + kPopulatePiece, end_);
        if (mincore(reinterpret_cast<void*>(at), to - at, residency_.data()) != 0)
            return false;
        const auto pages = static_cast<std::ptrdiff_t>((to - at + page_ - 1) / page_);
        return std::any_of(residency_.begin(), residency_.begin() + pages,
                           [](unsigned char flags) { return (flags & 1) != 0; });
    }

    bool TextAllTaken() const {
        return progress_.taken != nullptr && progress_.total != 0 &&
               progress_.taken->load(std::memory_order_relaxed) >= progress_.total;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    // The next piece a helper takes.
    uintptr_t next_;
    // How far the reader is known to have come (never before the start);
    // where the last look found it, when the next look is due, and the
    // helpers' wait while they are ahead of it.
    uintptr_t front_;
    uintptr_t lastLookFront_;
    Clock::time_point nextLook_{};
    Duration idleWait_ = kLookInterval;
    // One helper at a time watches the front; the others wait for work.
    bool watching_ = false;
    const uintptr_t page_ = PageSize();
    std::vector<unsigned char> residency_;
    const uintptr_t start_;
    const uintptr_t end_;
    const ReadProgress progress_;
    const size_t expected_;
    std::atomic<size_t> looks_{0};
    std::vector<std::thread> threads_;
};

ScopedHeapGrowth::ScopedHeapGrowth(size_t expectedBytes, ReadProgress progress) {
    if (expectedBytes < kSmallest)
        return;
    // The step is an int; a stretch of a gigabyte is plenty for any file read.
    const size_t pad = std::min<size_t>(expectedBytes, size_t(1) << 30);
    if (mallopt(M_TOP_PAD, static_cast<int>(pad)) == 0)
        return;
    padded_ = true;
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    heapTuned = true;
    char* const before = Break();
    if (before == reinterpret_cast<char*>(-1))
        return;
    // The first request that the free top of the heap cannot hold grows the
    // heap by the step just set: a few blocks are taken until the break
    // moves, and given back, leaving the grown stretch free and untouched
    // but for the blocks' headers.
    void* taken[kMaxProbes];
    int count = 0;
    char* after = before;
    while (count < kMaxProbes && after == before) {
        void* block = std::malloc(kProbe);
        if (block == nullptr)
            break;
        taken[count++] = block;
        after = Break();
    }
    while (count > 0)
        std::free(taken[--count]);
    after = Break();
    if (after <= before)
        return;
    const uintptr_t start = MapRestOfHugePage(reinterpret_cast<uintptr_t>(before));
    const uintptr_t end = reinterpret_cast<uintptr_t>(after) & ~(kHugePage - 1);
    if (end <= start)
        return;
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0)
        return;
    advised_ = end - start;
    try {
        populator_ = std::make_unique<Populator>(start, end, PopulatorCount(), progress, pad);
    } catch (const std::system_error&) {
        // No thread to spare: the reader faults the stretch in as it goes.
    }
}

size_t ScopedHeapGrowth::Looks() const {
    return populator_ != nullptr ? populator_->Looks() : 0;
}

ScopedHeapGrowth::~ScopedHeapGrowth() {
    // The helper stops before the heap may give the stretch's end back.
    populator_.reset();
    if (padded_)
        mallopt(M_TOP_PAD, kDefaultTopPad);
}

void GrowThreadHeap() {
    if (!heapTuned)
        return;
    // Where the thread's heap hands out memory now.
    void* probe = std::malloc(64);
    const auto at = reinterpret_cast<uintptr_t>(probe);
    std::free(probe);
    const uintptr_t end = HeapMappingEnd(at) & ~(kHugePage - 1);
    if (end <= at)
        return;
    const uintptr_t start = MapRestOfHugePage(at);
    if (start < end)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

#else

class ScopedHeapGrowth::Populator {};

ScopedHeapGrowth::ScopedHeapGrowth(size_t, ReadProgress) {}
size_t ScopedHeapGrowth::Looks() const {
    return 0;
}
ScopedHeapGrowth::~ScopedHeapGrowth() = default;

void GrowThreadHeap() {}

#endif

} // namespace qm
