// The collector of a script run: a mark and sweep over the cells and string
// texts the run has made. Cells and short texts made while a run collects come
// from blocks of their own (standard 8192-byte blocks of the heap, counted
// against its limit and released by the run's restoremark like every other
// block). A collection marks every cell and text reachable from the roots and
// makes the others free slots that newcell and mkstr hand out again. Nothing
// moves: a word of the machine stack that only looks like a pointer to a cell
// keeps that cell, which costs memory, never correctness.
//
// Only the run's own cells are collected. A cell made before collectbegin is
// never freed, and it can only reach the run's cells after a built-in changed
// it (beforechange remembers it) or when it is a symbol (all symbols are
// roots). Collections happen only at safe points, where a defined function
// starts: the built-ins that evaluate script code hold the cells they work on
// in locals, on the kernel's stacks or in the forms they walk.
//
// Most of what a generator makes it keeps to the end (the lists it reads,
// the lines it merges), so most collections are minor: a cell that survived
// a collection is old, keeps its mark, and is neither walked nor freed again
// until a full collection. A minor collection marks the young cells the roots
// reach and those that old cells changed since (writebarrier, Cell.h) reach.
// A full collection clears every mark first; it comes once the old cells have
// doubled since the last one, or when the heap nears its limit.
#include "kernel/Cell.h"

#include "kernel/Channel.h"
#include "kernel/Init.h"
#include "kernel/State.h"
#include "kernel/Symbol.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_COLLECT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_COLLECT_ASAN 1
#endif
#endif
#ifndef QM_COLLECT_ASAN
#define QM_COLLECT_ASAN 0
#endif
#if QM_COLLECT_ASAN
#include <sanitizer/asan_interface.h>
#define QM_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define QM_NO_ASAN
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kest {

CellSpace cellspace;

namespace {

// Cells a block holds; the last 8 bytes of a block stay unused.
constexpr size_t BlockCells = BlockSize / sizeof(Cell);
// The texts of strings made while a run collects come from blocks of slots of
// one size each, the text and its NUL rounded up to the next size; a longer
// text is carved from the ordinary blocks and stays to the run's end.
constexpr size_t TextSizes[] = {16, 32, 64, 128, 256, 512};
constexpr size_t TextClasses = std::size(TextSizes);
constexpr size_t MarkWords = BlockSize / TextSizes[0] / 64;
// The run collects once it has been given this many bytes of cells and
// texts since the last collection, or half of what that one kept,
// whichever is more: a minor collection's work outside the young cells (the
// symbols, the pass over every block's bit maps) stays small beside what was
// made. The old cells are collected in full once they have grown by as much
// as the last full collection kept, and by at least this much: the work of
// all full collections together stays proportional to what the run keeps.
//
// The first collection comes early: the cells it frees are given out again
// instead of new memory, which the system must fault in and clear page by
// page. A generator over a few thousand classes makes a few dozen megabytes
// of short-lived lists: waiting for 64 MB it never collected and took all of
// them as new pages; at 16 MB it collects a few times and needs a half to
// two thirds of that memory, for a few minor collections that walk only
// what survived.
constexpr size_t MinimumBudget = size_t{16} << 20;
// Under the stress setting every n-th of its collections is full.
constexpr unsigned StressFullEvery = 4;
// Test builds check every minor collection (verifyminor); so does the stress
// setting, and the environment variable QM_KEST_COLLECT_VERIFY.
#ifdef QM_COLLECT_CHECKS
constexpr bool CheckCollections = true;
#else
constexpr bool CheckCollections = false;
#endif

// A block of the run's cells (slot 24, the size of a cell) or texts.
//
// Which slots are free is kept in a bit map beside the marks, never in the
// slots: a collection makes the unmarked slots free by setting their bits
// (a few words a block), and the allocator finds the free slots of a block
// from the bits only when it comes to that block. Nothing writes to a dead
// cell's memory until it is given out again, so a collection no longer
// touches the memory of every dead cell, and a block is read into the cache
// once, when it is filled again. A stale stack word that points at a free
// slot finds its bit set and is not walked, whatever the slot holds.
struct CellBlock {
    char* base;
    uint32_t slot;   // bytes a slot
    uint32_t slots;  // slots of the block
    uint32_t cursor; // the allocator's next slot to look at
    bool cells;
    uint8_t textclass;
    uint64_t marks[MarkWords];
    uint64_t free[MarkWords]; // the bits past the block's slots stay clear
    Cell* cellat(size_t i) const { return reinterpret_cast<Cell*>(base) + i; }
};

// Sets or clears the bits [from, to) of a block's bit map.
void setbits(uint64_t* bits, size_t from, size_t to, bool set) {
    while (from < to) {
        const size_t word = from / 64;
        const size_t end = std::min(to, (word + 1) * 64);
        const size_t count = end - from;
        const uint64_t mask = (count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1))
                              << (from % 64);
        if (set)
            bits[word] |= mask;
        else
            bits[word] &= ~mask;
        from = end;
    }
}

// The first slot from `from` on whose bit is `set`, or `limit`.
size_t nextbit(const uint64_t* bits, size_t from, size_t limit, bool set) {
    if (from >= limit)
        return limit;
    size_t w = from / 64;
    uint64_t word = (set ? bits[w] : ~bits[w]) & (~uint64_t{0} << (from % 64));
    while (word == 0) {
        if (++w * 64 >= limit)
            return limit;
        word = set ? bits[w] : ~bits[w];
    }
    return std::min(limit, w * 64 + static_cast<size_t>(std::countr_zero(word)));
}

// The run's blocks by address: open addressing with linear probing, at most
// half full. A collection looks up every word it walks, so this is the
// collector's innermost step.
class BlockTable {
  public:
    // The blocks index of the block at address, or -1.
    int64_t Find(uintptr_t block) const {
        if (keys_.empty())
            return -1;
        const uint64_t key = block / BlockSize;
        for (size_t i = Slot(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == key)
                return values_[i];
            if (keys_[i] == 0)
                return -1;
        }
    }
    void Add(uintptr_t block, uint32_t index) {
        if (2 * (count_ + 1) > keys_.size())
            Grow();
        Place(block / BlockSize, index);
    }
    void Clear() {
        keys_.clear();
        values_.clear();
        count_ = 0;
        bits_ = 0;
    }

  private:
    size_t Slot(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    void Place(uint64_t key, uint32_t index) {
        size_t i = Slot(key);
        while (keys_[i] != 0)
            i = (i + 1) & (keys_.size() - 1);
        keys_[i] = key;
        values_[i] = index;
        ++count_;
    }
    void Grow() {
        std::vector<uint64_t> keys(std::max<size_t>(256, 2 * keys_.size()));
        std::vector<uint32_t> values(keys.size());
        keys.swap(keys_);
        values.swap(values_);
        bits_ = std::countr_zero(keys_.size());
        count_ = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != 0)
                Place(keys[i], values[i]);
    }
    std::vector<uint64_t> keys_; // block number (address / BlockSize); 0: free
    std::vector<uint32_t> values_;
    size_t count_ = 0;
    int bits_ = 0;
};

struct Collector {
    bool active = false;  // between collectbegin and collectend
    bool stopped = false; // a plain savemark or restoremark ended collecting
    int suspended = 0;    // nested marks taken since collectbegin
    pthread_t thread{};
    const char* stackhigh = nullptr;
    std::vector<CellBlock> blocks;
    BlockTable blockindex;
    // The blocks with free slots after the last collection, in the order
    // they are filled, and how far the allocator came through them: the
    // cell blocks, and the text blocks of each size. A new text block joins
    // its list; a new cell block is filled whole at once.
    std::vector<uint32_t> cellqueue;
    size_t cellnext = 0;
    std::vector<uint32_t> textqueue[TextClasses];
    size_t textnext[TextClasses] = {};
    uint32_t currentblock = 0;                  // the block of the current free run (cellspace)
    std::unordered_set<const Cell*> remembered; // cells made before the run, changed
    std::vector<Cell*> changed;                 // old cells changed since the last collection
    // Symbols made or changed since the last collection, while symbolsold
    // holds: every other symbol of the table was walked by a collection and
    // is unchanged since. It ends whenever collecting stops or is suspended
    // (a nested mark may make and change symbols unseen), and the next
    // collection walks every symbol again.
    std::vector<Symbol*> changedsymbols;
    bool symbolsold = false;
    std::vector<Cell*> work;
    Cell* pausednext = nullptr; // the current free run while a nested mark
    Cell* pausedend = nullptr;  // suspends collecting
    unsigned every = 0;         // stress: collect at every n-th safe point
    unsigned points = 0;
    size_t kept = 0;               // cells the last collection kept
    size_t keptbytes = 0;          // and the bytes of its cells and texts
    size_t fullbytes = 0;          // the bytes the last full collection kept
    size_t given = 0;              // bytes of cells and texts given out since the last collection
    size_t budget = MinimumBudget; // given that makes a collection due
    bool wantfull = false;         // the heap nears its limit: the next one is full
    bool full = false;             // the collection under way is full
    unsigned stressed = 0;         // collections made by the stress setting
    // Test builds and the stress setting check every minor collection
    // against a full mark of the same roots (verifyminor).
    bool verify = false;
    bool recording = false;              // the machine stack's words are recorded
    std::vector<const void*> stackwords; // the words that hit a run's block
    size_t count = 0;
    std::vector<void (*)()> walkers;
};

Collector collector;

void updateon() {
    const bool on = collector.active && !collector.stopped && collector.suspended == 0;
    // A nested mark puts the current free run aside, to be taken up again
    // when the mark is restored: a run that saves or records something at
    // every step would otherwise leave a run of free cells behind each time.
    if (cellspace.on && !on) {
        collector.pausednext = cellspace.next;
        collector.pausedend = cellspace.end;
        cellspace.next = nullptr;
        cellspace.end = nullptr;
    } else if (!cellspace.on && on) {
        cellspace.next = collector.pausednext;
        cellspace.end = collector.pausedend;
        collector.pausednext = nullptr;
        collector.pausedend = nullptr;
    }
    cellspace.on = on;
    cellspace.stress = on && collector.every != 0;
    if (!on) {
        collector.symbolsold = false;
        collector.changedsymbols.clear();
    }
}

void poisontext([[maybe_unused]] char* text, [[maybe_unused]] size_t bytes) {
#if QM_COLLECT_ASAN
    ASAN_POISON_MEMORY_REGION(text, bytes);
#endif
}

void unpoisontext([[maybe_unused]] char* text, [[maybe_unused]] size_t bytes) {
#if QM_COLLECT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(text, bytes);
#endif
}

void poison([[maybe_unused]] Cell* from, [[maybe_unused]] size_t cells) {
#if QM_COLLECT_ASAN
    ASAN_POISON_MEMORY_REGION(from, cells * sizeof(Cell));
#endif
}

void unpoison([[maybe_unused]] Cell* from, [[maybe_unused]] size_t cells) {
#if QM_COLLECT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(from, cells * sizeof(Cell));
#endif
}

// The run's block that p points into, and the slot, or null.
QM_NO_ASAN CellBlock* runblock(const void* p, size_t& slot) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uintptr_t block = address & ~(uintptr_t{BlockSize} - 1);
    const int64_t found = collector.blockindex.Find(block);
    if (found < 0)
        return nullptr;
    CellBlock& b = collector.blocks[static_cast<size_t>(found)];
    slot = (address - block) / b.slot;
    return slot < b.slots ? &b : nullptr;
}

// The cell slot of a run's cell block that p points into, or null.
QM_NO_ASAN Cell* runcell(const void* p) {
    size_t slot = 0;
    CellBlock* b = runblock(p, slot);
    return b != nullptr && b->cells ? b->cellat(slot) : nullptr;
}

// Marks the slot (a text's, or a cell's, which is walked later unless free).
QM_NO_ASAN void markat(CellBlock& b, size_t slot) {
    uint64_t& word = b.marks[slot / 64];
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if (((word | b.free[slot / 64]) & bit) != 0)
        return;
    if (b.cells) {
        Cell* c = b.cellat(slot);
        c->age = AgeOld;
        collector.work.push_back(c);
    }
    word |= bit;
}

// A word that may point at one of the run's cells or texts (the machine
// stack, the argument stack's mixed slots, values whose kind is not known).
QM_NO_ASAN void consider(const void* p) {
    size_t slot = 0;
    if (CellBlock* b = runblock(p, slot))
        markat(*b, slot);
}

// A pointer known to be a cell or a symbol (or null). Only the run's own
// cells are marked: a symbol is a root of its own (every symbol a script can
// reach is in the table; the kernel's private markers hold only themselves),
// and a cell made before the run reaches the run's cells only once changed,
// when it is remembered.
QM_NO_ASAN void tracecell(const Cell* p) {
    size_t slot = 0;
    if (CellBlock* b = runblock(p, slot))
        markat(*b, slot);
}

// The kinds whose word a holds a cell: no value (nil), system, variable,
// defined function and marker.
bool valuekind(uint8_t kind) {
    return kind == KPlain || kind == KSystem || kind == KVariable || kind == KFunction ||
           kind == KMarker;
}

QM_NO_ASAN void visitsymbol(const Symbol* s) {
    if (valuekind(s->type))
        tracecell(s->a.car);
    else
        consider(s->a.car);
    tracecell(s->b.cdr);
}

// The cells a cell holds.
QM_NO_ASAN void tracefields(const Cell* c) {
    switch (c->type) {
    case TList:
    case TSet:
        // Down a list's spine in place of a push and a pop for each pair.
        for (;;) {
            tracecell(c->a.car);
            size_t slot = 0;
            CellBlock* b = runblock(c->b.cdr, slot);
            if (b == nullptr || !b->cells)
                break;
            uint64_t& word = b->marks[slot / 64];
            const uint64_t bit = uint64_t{1} << (slot % 64);
            Cell* next = b->cellat(slot);
            if (((word | b->free[slot / 64]) & bit) != 0)
                break;
            word |= bit;
            next->age = AgeOld;
            if (next->type != TList && next->type != TSet) {
                collector.work.push_back(next);
                break;
            }
            c = next;
        }
        break;
    case TVector:
        tracecell(c->a.dim);
        if (c->a.dim != nullptr && c->b.elems != nullptr && c->a.dim->type == TInteger)
            for (int32_t i = 0; i < c->a.dim->a.ival; ++i)
                tracecell(c->b.elems[i]);
        break;
    case TChannel:
        if (c->a.chan != nullptr)
            consider(c->a.chan->tokvalue);
        break;
    case TString:
        consider(c->a.str);
        break;
    default:
        break;
    }
}

// Walks the marked cells waiting. A cell is fetched from memory a few cells
// before it is walked: a large run's cells are spread over hundreds of
// megabytes, and walking them one by one waited on each.
QM_NO_ASAN void drain() {
    constexpr size_t Ahead = 16;
    Cell* ring[Ahead];
    size_t head = 0;
    size_t count = 0;
    for (;;) {
        while (count < Ahead && !collector.work.empty()) {
            Cell* c = collector.work.back();
            collector.work.pop_back();
            __builtin_prefetch(c);
            ring[(head + count) % Ahead] = c;
            ++count;
        }
        if (count == 0)
            return;
        Cell* c = ring[head];
        head = (head + 1) % Ahead;
        --count;
        tracefields(c);
    }
}

// Every pointer-sized word of [low, high).
QM_NO_ASAN void scanwords(const char* low, const char* high) {
    low = reinterpret_cast<const char*>((reinterpret_cast<uintptr_t>(low) + 7) & ~uintptr_t{7});
    for (const char* p = low; p + sizeof(void*) <= high; p += sizeof(void*)) {
        const void* word = *reinterpret_cast<void* const volatile*>(p);
        size_t slot = 0;
        if (CellBlock* b = runblock(word, slot)) {
            if (collector.recording)
                collector.stackwords.push_back(word);
            markat(*b, slot);
        }
    }
}

#if QM_COLLECT_ASAN
// The fake stack's frames that the words of [from, to) point at, not yet
// seen.
QM_NO_ASAN void findfakeframes(void* fake, const char* from, const char* to,
                               std::vector<std::pair<const char*, const char*>>& frames,
                               std::unordered_set<const void*>& seen) {
    from = reinterpret_cast<const char*>((reinterpret_cast<uintptr_t>(from) + 7) & ~uintptr_t{7});
    for (const char* p = from; p + sizeof(void*) <= to; p += sizeof(void*)) {
        void* word = *reinterpret_cast<void* const volatile*>(p);
        void* begin = nullptr;
        void* end = nullptr;
        if (__asan_addr_is_in_fake_stack(fake, word, &begin, &end) != nullptr &&
            seen.insert(begin).second)
            frames.emplace_back(static_cast<const char*>(begin), static_cast<const char*>(end));
    }
}
#endif

// Every word from here to the top of the thread's stack. The callee-saved
// registers are spilled into this frame first, so that a cell held only in
// one of them is seen too. Under the address sanitizer a function's locals
// may live in a frame of its fake stack, which the real stack points at:
// those frames are scanned as well.
// An address below the caller's frame and everything it spilled: the frame
// of a function it calls.
__attribute__((noinline)) uintptr_t belowcaller() {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

QM_NO_ASAN __attribute__((noinline)) void scanmachinestack() {
    __builtin_unwind_init();
    const char* low = reinterpret_cast<const char*>(belowcaller());
    scanwords(low, collector.stackhigh);
#if QM_COLLECT_ASAN
    void* fake = __asan_get_current_fake_stack();
    if (fake == nullptr)
        return;
    std::vector<std::pair<const char*, const char*>> frames;
    std::unordered_set<const void*> seen;
    findfakeframes(fake, low, collector.stackhigh, frames, seen);
    while (!frames.empty()) {
        const auto [begin, end] = frames.back();
        frames.pop_back();
        scanwords(begin, end);
        findfakeframes(fake, begin, end, frames, seen);
    }
#endif
}

// Every symbol of the table, from its name index: a large run makes
// hundreds of thousands, spread over the heap, and the index names them in an
// array, so that each is fetched a few symbols before it is visited instead
// of one chain link after another. With settle, each is old afterwards.
QM_NO_ASAN void visitallsymbols(bool settle) {
    const std::vector<SymbolNames::Slot>& names = symbolnames.entries;
    constexpr size_t Ahead = 8;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i + Ahead < names.size() && names[i + Ahead].symbol != nullptr)
            __builtin_prefetch(names[i + Ahead].symbol);
        if (Symbol* s = names[i].symbol) {
            visitsymbol(s);
            if (settle)
                s->age = AgeOld;
        }
    }
}

// Marks what the roots reach. A minor collection also walks the old cells
// changed since the last collection; a full one finds them from the roots
// like any other cell. The symbols are walked all (allsymbols; settle makes
// them old) or only those made or changed since the last collection. With
// the machine stack's words given, they stand for the machine stack
// (verifyminor: the same roots as the collection checked).
void markroots(bool full, bool allsymbols, bool settle,
               const std::vector<const void*>* stackwords) {
    if (allsymbols)
        visitallsymbols(settle);
    else
        for (const Symbol* s : collector.changedsymbols)
            visitsymbol(s);
    drain();
    for (int i = 0; i <= stacks.evaltop; ++i)
        tracecell(stacks.eval[i]);
    for (int i = 0; i <= stacks.vartop; ++i)
        consider(stacks.vars[i].value);
    for (int i = 0; i <= stacks.argtop; ++i)
        consider(stacks.args[i].cell);
    for (int i = 0; i <= stacks.catchtop && i < CatchStackSize; ++i)
        consider(catchframes[i].tag);
    consider(pendingreturn);
    if (KernelSyms.throwrecord != nullptr) {
        consider(KernelSyms.throwrecord->a.car);
        consider(KernelSyms.throwrecord->b.cdr);
    }
    consider(KernelSyms.golabel);
    for (Channel* ch = openchans; ch != nullptr; ch = ch->next)
        consider(ch->tokvalue);
    for (const Cell* c : collector.remembered)
        tracefields(c);
    if (!full)
        for (const Cell* c : collector.changed)
            tracefields(c);
    drain();
    if (stackwords != nullptr) {
        for (const void* word : *stackwords)
            consider(word);
    } else {
        scanmachinestack();
    }
    drain();
    // Last the tables outside the kernel, which forget what nothing else
    // reaches. A check's mark leaves them be.
    if (stackwords == nullptr)
        for (void (*walker)() : collector.walkers)
            walker();
    drain();
}

// The free slots of a block as runs (the address sanitizer's poison).
template <typename Visit> void eachfreerun(const CellBlock& b, Visit visit) {
    for (size_t slot = nextbit(b.free, 0, b.slots, true); slot < b.slots;) {
        const size_t end = nextbit(b.free, slot, b.slots, false);
        visit(slot, end);
        slot = nextbit(b.free, end, b.slots, true);
    }
}

// Makes the unmarked slots of every block free and counts what the marked
// ones hold. The marks stay: what survived is old. Only the bit maps are
// written here; the allocator finds a block's free slots when it comes to
// the block (cellalloc, collecttext).
void sweep() {
    collector.cellqueue.clear();
    collector.cellnext = 0;
    for (size_t i = 0; i < TextClasses; ++i) {
        collector.textqueue[i].clear();
        collector.textnext[i] = 0;
    }
    size_t kept = 0;
    size_t keptbytes = 0;
    for (uint32_t index = 0; index < collector.blocks.size(); ++index) {
        CellBlock& b = collector.blocks[index];
        size_t marked = 0;
        const size_t words = (b.slots + 63) / 64;
        for (size_t w = 0; w < words; ++w) {
            marked += static_cast<size_t>(std::popcount(b.marks[w]));
            b.free[w] = ~b.marks[w];
        }
        if (b.slots % 64 != 0)
            b.free[words - 1] &= (uint64_t{1} << (b.slots % 64)) - 1;
        b.cursor = 0;
        if (b.cells)
            kept += marked;
        else
            keptbytes += marked * b.slot;
        if (marked == b.slots)
            continue;
        if (b.cells)
            collector.cellqueue.push_back(index);
        else
            collector.textqueue[b.textclass].push_back(index);
        if constexpr (QM_COLLECT_ASAN != 0)
            eachfreerun(b, [&b](size_t from, size_t to) {
                if (b.cells)
                    poison(b.cellat(from), to - from);
                else
                    poisontext(b.base + from * b.slot, (to - from) * b.slot);
            });
    }
    collector.kept = kept;
    collector.keptbytes = keptbytes + kept * sizeof(Cell);
}

// Counts bytes of cells or texts given out: the next safe point collects
// once they reach the budget.
void gave(size_t bytes) {
    collector.given += bytes;
    if (collector.given >= collector.budget)
        cellspace.due = true;
}

// Called when the run takes a new block because no free slot is left. Once
// the heap is within a quarter of its limits (read now: the runner sets them
// after collecting began) the next safe point collects in full, as soon as
// a thirty-second of the limit was given out since the last collection or
// more than the room left: near the limit a run that keeps nearly all it
// makes collects a few times and then stops at the limit, rather than
// collecting again at every block it takes.
void tookblock() {
    size_t limit = heaptable.bytelimit;
    if (heaptable.limit != SIZE_MAX)
        limit = std::min(limit, heaptable.limit * BlockSize);
    if (heaptable.bytes < limit - limit / 4)
        return;
    const size_t room = heaptable.bytes < limit ? limit - heaptable.bytes : 0;
    if (collector.given >= limit / 32 || collector.given >= room) {
        cellspace.due = true;
        collector.wantfull = true;
    }
}

// Every free slot is plain memory again.
void unpoisonfree() {
#if QM_COLLECT_ASAN
    for (const CellBlock& b : collector.blocks)
        unpoisontext(b.base, BlockSize);
#endif
}

void reset() {
    unpoisonfree();
    cellspace.next = nullptr;
    cellspace.end = nullptr;
    collector.pausednext = nullptr;
    collector.pausedend = nullptr;
    collector.blocks.clear();
    collector.blockindex.Clear();
    collector.cellqueue.clear();
    collector.cellnext = 0;
    for (size_t i = 0; i < TextClasses; ++i) {
        collector.textqueue[i].clear();
        collector.textnext[i] = 0;
    }
    collector.remembered.clear();
    // The blocks stay until the run's mark goes: their cells are plain
    // cells again, old to no collection.
    for (Cell* c : collector.changed)
        c->age = AgeOld;
    collector.changed.clear();
    collector.changedsymbols.clear();
    collector.symbolsold = false;
    collector.work.clear();
    collector.stackwords.clear();
    collector.kept = 0;
    collector.keptbytes = 0;
    collector.fullbytes = 0;
    collector.given = 0;
    collector.budget = MinimumBudget;
    collector.wantfull = false;
    collector.points = 0;
    cellspace.due = false;
}

CellBlock& newrunblock(size_t slot, bool cells, uint8_t textclass) {
    char* block = static_cast<char*>(heapalloccellblock());
    CellBlock b{};
    b.base = block;
    b.slot = static_cast<uint32_t>(slot);
    b.slots = static_cast<uint32_t>(BlockSize / slot);
    b.cursor = b.slots;
    b.cells = cells;
    b.textclass = textclass;
    collector.blockindex.Add(reinterpret_cast<uintptr_t>(block),
                             static_cast<uint32_t>(collector.blocks.size()));
    collector.blocks.push_back(b);
    return collector.blocks.back();
}

void setverify() {
    collector.verify = CheckCollections || collector.every != 0 ||
                       std::getenv("QM_KEST_COLLECT_VERIFY") != nullptr;
}

} // namespace

char* collecttext(size_t length) {
    size_t textclass = 0;
    while (textclass < TextClasses && TextSizes[textclass] < length + 1)
        ++textclass;
    if (textclass == TextClasses)
        return nullptr;
    const size_t size = TextSizes[textclass];
    std::vector<uint32_t>& queue = collector.textqueue[textclass];
    size_t& next = collector.textnext[textclass];
    for (; next < queue.size(); ++next) {
        CellBlock& b = collector.blocks[queue[next]];
        const size_t slot = nextbit(b.free, b.cursor, b.slots, true);
        if (slot == b.slots)
            continue;
        b.free[slot / 64] &= ~(uint64_t{1} << (slot % 64));
        b.cursor = static_cast<uint32_t>(slot + 1);
        char* text = b.base + slot * size;
        unpoisontext(text, size);
        gave(size);
        return text;
    }
    // A new block: its first slot now, the others free.
    CellBlock& b = newrunblock(size, false, static_cast<uint8_t>(textclass));
    setbits(b.free, 1, b.slots, true);
    b.cursor = 1;
    queue.push_back(static_cast<uint32_t>(collector.blocks.size() - 1));
    next = queue.size() - 1;
    gave(size);
    tookblock();
    return b.base;
}

Cell* cellalloc() {
    // The rest of the current run was handed out: the next run of free
    // slots of the blocks the last collection left some in, in order, or a
    // new cell block.
    std::vector<uint32_t>& queue = collector.cellqueue;
    for (; collector.cellnext < queue.size(); ++collector.cellnext) {
        const uint32_t index = queue[collector.cellnext];
        CellBlock& b = collector.blocks[index];
        const size_t from = nextbit(b.free, b.cursor, BlockCells, true);
        if (from == BlockCells)
            continue;
        const size_t to = nextbit(b.free, from, BlockCells, false);
        setbits(b.free, from, to, false);
        b.cursor = static_cast<uint32_t>(to);
        Cell* run = b.cellat(from);
        unpoison(run, to - from);
        collector.currentblock = index;
        cellspace.next = run + 1;
        cellspace.end = b.cellat(to);
        gave((to - from) * sizeof(Cell));
        return run;
    }
    CellBlock& b = newrunblock(sizeof(Cell), true, 0);
    collector.currentblock = static_cast<uint32_t>(collector.blocks.size() - 1);
    gave(BlockCells * sizeof(Cell));
    tookblock();
    cellspace.next = b.cellat(1);
    cellspace.end = b.cellat(BlockCells);
    return b.cellat(0);
}

void rememberchange(const Cell* cell) {
    if (runcell(cell) == nullptr)
        collector.remembered.insert(cell);
}

namespace {

// A symbol's first change since the last collection, or a symbol made since.
// Before every symbol was walked once (or while collecting is off) nothing is
// kept: the next collection walks them all.
void remembersymbol(Cell* symbol) {
    if (!collector.symbolsold) {
        symbol->age = AgeYoung;
        return;
    }
    symbol->age = AgeRemembered;
    collector.changedsymbols.push_back(static_cast<Symbol*>(symbol));
}

} // namespace

void remembernewsymbol(Cell* symbol) {
    remembersymbol(symbol);
}

void rememberold(Cell* cell) {
    if (issymbol(cell)) {
        remembersymbol(cell);
        return;
    }
    // A cell of a run that has ended, or one whose slot nothing made since:
    // its age means nothing now.
    if (!collector.active || runcell(cell) != cell) {
        cell->age = AgeYoung;
        return;
    }
    cell->age = AgeRemembered;
    collector.changed.push_back(cell);
}

namespace {

// Checks a minor collection's marks against a full mark from the same
// roots: a young cell that only an old one reaches, and that no barrier
// remembered, would be freed while in use. A missed one ends the process
// (it is a fault of the program, not of the script); otherwise the minor
// collection's marks are kept.
void verifyminor() {
    // The symbols are marked from the name index: it must name every
    // symbol of the table.
    size_t symbols = 0;
    for (Symbol* head : symbolbuckets)
        for (Symbol* s = head; s != nullptr; s = s->next)
            ++symbols;
    if (symbols != symbolnames.count) {
        std::fprintf(stderr, "collector: %zu symbols in the table, %zu in its name index\n",
                     symbols, symbolnames.count);
        std::abort();
    }
    std::vector<uint64_t> minor;
    minor.reserve(collector.blocks.size() * MarkWords);
    for (CellBlock& b : collector.blocks) {
        minor.insert(minor.end(), std::begin(b.marks), std::end(b.marks));
        std::fill(std::begin(b.marks), std::end(b.marks), uint64_t{0});
    }
    markroots(true, true, false, &collector.stackwords);
    size_t missed = 0;
    size_t at = 0;
    for (CellBlock& b : collector.blocks) {
        for (uint64_t& word : b.marks) {
            missed += static_cast<size_t>(std::popcount(word & ~minor[at]));
            word = minor[at++];
        }
    }
    if (missed != 0) {
        std::fprintf(stderr, "collector: a minor collection missed %zu reachable cells\n", missed);
        std::abort();
    }
}

} // namespace

void collectbegin() {
    reset();
    collector.active = true;
    collector.stopped = false;
    collector.suspended = 0;
    collector.thread = pthread_self();
    collector.stackhigh = nullptr;
    pthread_attr_t attributes;
    if (pthread_getattr_np(collector.thread, &attributes) == 0) {
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0 && address != nullptr)
            collector.stackhigh = static_cast<const char*>(address) + size;
        pthread_attr_destroy(&attributes);
    }
    // Without the stack's bounds the locals cannot be seen: no collection.
    if (collector.stackhigh == nullptr)
        collector.stopped = true;
    if (const char* every = std::getenv("QM_KEST_COLLECT_EVERY"); every != nullptr)
        collector.every = static_cast<unsigned>(std::strtoul(every, nullptr, 10));
    setverify();
    updateon();
}

void collectend() {
    // reset gives the free slots back unpoisoned: the blocks are the heap's
    // again.
    reset();
    collector.active = false;
    collector.stopped = false;
    collector.suspended = 0;
    updateon();
}

bool collecting() {
    return cellspace.on;
}

void addcollectwalker(void (*walker)()) {
    if (std::find(collector.walkers.begin(), collector.walkers.end(), walker) ==
        collector.walkers.end())
        collector.walkers.push_back(walker);
}

void collectroot(const Cell* cell) {
    consider(cell);
}

bool collectingfull() {
    return collector.full;
}

QM_NO_ASAN bool collectreached(const Cell* cell) {
    size_t slot = 0;
    const CellBlock* b = runblock(cell, slot);
    return b == nullptr || (b->marks[slot / 64] >> (slot % 64) & 1) != 0;
}

void collectnow() {
    if (!cellspace.on || readdepth > 0 || !pthread_equal(collector.thread, pthread_self()))
        return;
    bool full = collector.wantfull;
    if (!cellspace.due) {
        if (collector.every == 0 || ++collector.points % collector.every != 0)
            return;
        full = ++collector.stressed % StressFullEvery == 0;
    }
    // The old cells have doubled since the last full collection.
    if (collector.keptbytes >= collector.fullbytes + std::max(collector.fullbytes, MinimumBudget))
        full = true;
    cellspace.due = false;
    collector.wantfull = false;
    // The unused rest of the current run is free: a stack word that points
    // there finds its bit set and is not walked.
    if (cellspace.next != cellspace.end) {
        CellBlock& b = collector.blocks[collector.currentblock];
        setbits(b.free, static_cast<size_t>(cellspace.next - b.cellat(0)),
                static_cast<size_t>(cellspace.end - b.cellat(0)), true);
    }
    cellspace.next = nullptr;
    cellspace.end = nullptr;
    if (full)
        for (CellBlock& b : collector.blocks)
            std::fill(std::begin(b.marks), std::end(b.marks), uint64_t{0});
    collector.full = full;
    collector.recording = collector.verify && !full;
    const bool allsymbols = full || !collector.symbolsold;
    markroots(full, allsymbols, true, nullptr);
    collector.recording = false;
    if (collector.verify && !full)
        verifyminor();
    collector.stackwords.clear();
    // Every cell marked is old now, the changed ones too (a full collection
    // may free some of them: their slots are written before the sweep
    // poisons them).
    for (Cell* c : collector.changed)
        c->age = AgeOld;
    collector.changed.clear();
    for (Symbol* s : collector.changedsymbols)
        s->age = AgeOld;
    collector.changedsymbols.clear();
    collector.symbolsold = true;
    sweep();
    if (full)
        collector.fullbytes = collector.keptbytes;
    collector.given = 0;
    collector.budget = std::max(MinimumBudget, collector.keptbytes / 2);
    ++collector.count;
}

void setcollectevery(unsigned n) {
    collector.every = n;
    setverify();
    updateon();
}

size_t collections() {
    return collector.count;
}

size_t collectkept() {
    return collector.kept;
}

// The heap's marks call these.
void collectsuspend() {
    if (collector.active)
        ++collector.suspended;
    updateon();
}

void collectresume() {
    if (collector.active && collector.suspended > 0)
        --collector.suspended;
    updateon();
}

void collectstop() {
    if (!collector.active || collector.suspended != 0 || collector.stopped)
        return;
    // The cell blocks may be released now: their free slots are plain
    // memory again (reset), and nothing is collected until the run ends.
    reset();
    collector.stopped = true;
    updateon();
}

} // namespace kest
