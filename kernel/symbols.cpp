// The symbol table: chains in 512 buckets put in name order when walked,
// a hashed index of every name, interning, the generic
// c[ad]*r accessor and the purge after a script run.
#include "kernel/State.h"
#include "kernel/Symbol.h"

#include "kernel/Errors.h"
#include "kernel/Eval.h"
#include "platform/Format.h"
#include "platform/OpenAddressing.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kest {

namespace {

bool iscxrname(const char* name, size_t n) {
    if (n < 2 || name[0] != 'c' || name[n - 1] != 'r')
        return false;
    for (size_t i = 1; i + 1 < n; ++i)
        if (name[i] != 'a' && name[i] != 'd')
            return false;
    return true;
}

Symbol* allocsym(const char* name, size_t length) {
    char* copy = heapstr(name, length);
    Symbol* s = static_cast<Symbol*>(heapalloc(sizeof(Symbol)));
    s->type = KPlain;
    s->flag = 0;
    s->age = AgeYoung;
    remembernewsymbol(s);
    s->stamp = nextstamp();
    newestsymbolstamp = s->stamp;
    s->a.car = nil;
    s->b.cdr = nil;
    s->name = copy;
    s->next = nullptr;
    s->handler = nullptr;
    return s;
}

// The hash of a name over all its bytes, eight at a time.
uint64_t namehash(const char* name, size_t length) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    for (; length >= 8; name += 8, length -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, name, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, name, length);
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

// The slot of the name, or the free slot where its probe ended.
size_t nameslot(const char* name, uint64_t hash) {
    const std::vector<SymbolNames::Slot>& table = symbolnames.entries;
    const size_t mask = table.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const SymbolNames::Slot& slot = table[i];
        if (slot.symbol == nullptr ||
            (slot.hash == hash && std::strcmp(slot.symbol->name, name) == 0))
            return i;
    }
}

void placename(Symbol* s, uint64_t hash) {
    std::vector<SymbolNames::Slot>& table = symbolnames.entries;
    const size_t mask = table.size() - 1;
    size_t i = hash & mask;
    while (table[i].symbol != nullptr)
        i = (i + 1) & mask;
    table[i] = {hash, s};
}

void addname(Symbol* s, uint64_t hash) {
    if (2 * (symbolnames.count + 1) > symbolnames.entries.size()) {
        std::vector<SymbolNames::Slot> old(std::max<size_t>(1024, 2 * symbolnames.entries.size()));
        old.swap(symbolnames.entries);
        for (const SymbolNames::Slot& slot : old)
            if (slot.symbol != nullptr)
                placename(slot.symbol, slot.hash);
    }
    placename(s, hash);
    ++symbolnames.count;
}

// Removes the name and moves back the names after it in its run of used
// slots that could stand closer to their home slot, so that no probe meets
// a hole before the name it looks for.
void dropname(const char* name) {
    if (symbolnames.entries.empty())
        return;
    std::vector<SymbolNames::Slot>& table = symbolnames.entries;
    const size_t hole = nameslot(name, namehash(name, std::strlen(name)));
    if (table[hole].symbol == nullptr)
        return;
    qm::CloseHoleInRun(
        table, hole, [](const SymbolNames::Slot& slot) { return slot.symbol == nullptr; },
        [](const SymbolNames::Slot& slot) { return size_t(slot.hash); });
    --symbolnames.count;
}

// Makes the name index again from the symbols left in the chains, in a
// table sized for them: cheaper than taking each leaving name out when most
// of the table leaves (a run's names at its purge), and it gives back the
// room a large run's names took.
void rebuildnames() {
    symbolnames.entries.clear();
    symbolnames.entries.shrink_to_fit();
    symbolnames.count = 0;
    for (Symbol* head : symbolbuckets)
        for (Symbol* s = head; s != nullptr; s = s->next)
            addname(s, namehash(s->name, std::strlen(s->name)));
}

// Unlinks from every chain the symbols that `leaves` picks and takes them out
// of the name index; the others keep their order.
template <typename Leaves> void dropsymbols(Leaves leaves) {
    ++symbolgeneration;
    std::vector<const char*> gone;
    size_t kept = 0;
    for (Symbol*& head : symbolbuckets) {
        Symbol** link = &head;
        for (Symbol* s = head; s != nullptr; s = s->next) {
            if (leaves(s)) {
                gone.push_back(s->name);
            } else {
                *link = s;
                link = &s->next;
                ++kept;
            }
        }
        *link = nullptr;
    }
    if (gone.size() > kept) {
        rebuildnames();
        return;
    }
    for (const char* name : gone)
        dropname(name);
}

} // namespace

uint64_t symtabgeneration() {
    return symbolgeneration;
}

void initsymtab() {
    ++symbolgeneration;
    for (auto& b : symbolbuckets)
        b = nullptr;
    for (bool& unsorted : symbolchainunsorted)
        unsorted = false;
    symbolnames.entries.clear();
    symbolnames.count = 0;
    symbolsnapshot.clear();
}

int symhash(const char* name) {
    int sum = 0;
    for (const char* p = name; *p != '\0'; ++p)
        sum += static_cast<signed char>(*p);
    int bucket = sum % SymbolBuckets;
    return bucket < 0 ? bucket + SymbolBuckets : bucket;
}

namespace {

// The symbol of a name whose length and hash are known, or null.
Symbol* findhashed(const char* name, uint64_t hash) {
    if (symbolnames.count == 0)
        return nullptr;
    return symbolnames.entries[nameslot(name, hash)].symbol;
}

// newsym for a name whose length and hash are known.
Symbol* makesym(const char* name, size_t length, uint64_t hash) {
    Symbol* s = allocsym(name, length);
    const int bucket = symhash(name);
    addname(s, hash);
    s->next = symbolbuckets[bucket];
    symbolbuckets[bucket] = s;
    symbolchainunsorted[bucket] = s->next != nullptr;
    return s;
}

} // namespace

Symbol* findsym(const char* name) {
    return findhashed(name, namehash(name, std::strlen(name)));
}

Symbol* newsym(const char* name) {
    const size_t length = std::strlen(name);
    return makesym(name, length, namehash(name, length));
}

Symbol* symbolchain(int bucket) {
    if (!symbolchainunsorted[bucket])
        return symbolbuckets[bucket];
    std::vector<Symbol*> chain;
    for (Symbol* s = symbolbuckets[bucket]; s != nullptr; s = s->next)
        chain.push_back(s);
    std::sort(chain.begin(), chain.end(),
              [](const Symbol* a, const Symbol* b) { return std::strcmp(a->name, b->name) < 0; });
    Symbol** link = &symbolbuckets[bucket];
    for (Symbol* s : chain) {
        *link = s;
        link = &s->next;
    }
    *link = nullptr;
    symbolchainunsorted[bucket] = false;
    return symbolbuckets[bucket];
}

Symbol* intern(const char* name) {
    return intern(name, std::strlen(name));
}

Symbol* intern(const char* name, size_t length) {
    // The name is hashed once, for the look-up and, when it is new, for its
    // place in the index.
    const uint64_t hash = namehash(name, length);
    if (Symbol* s = findhashed(name, hash))
        return s;
    Symbol* s = makesym(name, length, hash);
    if (iscxrname(name, length)) {
        // The value word of a built-in is not read as a value: it names the
        // accessor whose letters cxrfn walks, and synonym copies it with the
        // handler, so that a synonym walks the accessor's path, not its own
        // name.
        s->type = KBuiltin;
        s->handler = cxrfn;
        s->a.car = s;
    }
    return s;
}

Symbol* definesym(const char* name, uint8_t kind, uint8_t flag, Cell* value, Handler handler) {
    if (findsym(name) != nullptr)
        fatal(qm::Format("Symbol already defined: %s", name).c_str());
    Symbol* s = newsym(name);
    s->type = kind;
    s->flag = flag;
    s->a.car = value;
    s->handler = handler;
    return s;
}

Symbol* mkmarker(const char* name) {
    Symbol* s = allocsym(name, std::strlen(name));
    s->type = KMarker;
    s->flag = 1;
    s->a.car = s;
    return s;
}

void snapshotsymbols() {
    symbolsnapshot.clear();
    for (Symbol* head : symbolbuckets)
        for (Symbol* s = head; s != nullptr; s = s->next)
            if (s->flag == 1)
                symbolsnapshot.push_back({s, s->type, s->a.car, s->handler});
}

void purgesymbols() {
    // The property lists of the symbols that stay are emptied on the same
    // walk; those of the symbols that leave go with their blocks.
    dropsymbols([](Symbol* s) {
        if (s->flag != 1)
            return true;
        s->b.cdr = nil;
        return false;
    });
    // A script may have assigned, bound or redefined a predefined name; its
    // value could point into blocks that the run's restoremark releases.
    for (const SymbolSnapshot& kept : symbolsnapshot) {
        kept.symbol->type = kept.kind;
        kept.symbol->a.car = kept.value;
        kept.symbol->handler = kept.handler;
    }
}

void unlinksymbolsafter(uint32_t stamp) {
    // Writers release their cells after every record they print, and they
    // seldom make a symbol: the table is walked only when one was made.
    if (newestsymbolstamp <= stamp)
        return;
    dropsymbols([stamp](Symbol* s) { return s->flag != 1 && s->stamp > stamp; });
}

int symbolcount() {
    int n = 0;
    for (Symbol* head : symbolbuckets)
        for (Symbol* s = head; s != nullptr; s = s->next)
            ++n;
    return n;
}

Cell* cxrfn(Symbol* self) {
    if (argcount() != 1)
        scripterror(cxrmarker, ErrWrongCount);
    Cell* value = argument(0);
    // The letters of the accessor the handler was made for, between its c
    // and its r, apply from the last to the first.
    const Cell* accessor = self->a.car;
    const char* name = issymbol(accessor) ? static_cast<const Symbol*>(accessor)->name : self->name;
    for (size_t i = std::strlen(name) - 1; i-- > 1;) {
        if (!ispair(value)) {
            if (value == nil)
                return nil;
            scripterror(cxrmarker, ErrListExpected, value);
        }
        value = name[i] == 'a' ? car(value) : cdr(value);
    }
    return value;
}

} // namespace kest
