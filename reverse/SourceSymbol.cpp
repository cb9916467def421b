// The symbol table and parse-tree nodes of a reverse-engineering run, and the
// token and modifier look-ups the parsers share.
#include "reverse/SourceSymbol.h"

#include "reverse/SourceLanguage.h"
#include "reverse/SourceTokens.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace qm {

namespace {

// Lower case of ASCII letters; other bytes unchanged.
constexpr std::array<unsigned char, 256> kLower = [] {
    std::array<unsigned char, 256> table{};
    for (size_t c = 0; c < table.size(); ++c) {
        table[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return table;
}();

unsigned char LowerAscii(unsigned char c) {
    return kLower[c];
}

// From this many children a node's list is looked up by name, not walked:
// a module or class of thousands of nested types would otherwise walk all
// of them for each one it adds. The same holds for the entries of one name
// in many namespaces.
constexpr size_t kIndexedLength = 64;

// A name as the child index keys it: ASCII letters in lower case, so that the
// languages that compare names blind to case find their children under the
// same key; each child under a key is still compared as the list would be.
std::string IndexKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        c = static_cast<char>(LowerAscii(static_cast<unsigned char>(c)));
    }
    return key;
}

bool IsClassLikeKind(int kind) {
    return kind == kNodeClass || kind == kNodeInterface || kind == kNodeException;
}

// Detaches a chain linked through `link` and deletes it node by node, so that
// a long chain never makes the destructors recurse deeply.
void DeleteChain(std::unique_ptr<SourceSymbol> SourceSymbol::*link,
                 std::unique_ptr<SourceSymbol>& head) {
    std::unique_ptr<SourceSymbol> node = std::move(head);
    while (node) {
        std::unique_ptr<SourceSymbol> after = std::move((*node).*link);
        node = std::move(after);
    }
}

const OwnedText kNoText;

} // namespace

SourceSymbol::~SourceSymbol() {
    DeleteChain(&SourceSymbol::next, next);
    DeleteChain(&SourceSymbol::sameName, sameName);
    DeleteChain(&SourceSymbol::next, firstChild);
}

const OwnedText& SourceSymbol::ReferencedFrom() const {
    return rare_ != nullptr ? rare_->referencedFrom : kNoText;
}

void SourceSymbol::SetReferencedFrom(std::string space) {
    Rare().referencedFrom = std::move(space);
}

void SourceSymbol::ClearReferencedFrom() {
    if (rare_ != nullptr) {
        rare_->referencedFrom = OwnedText();
    }
}

const OwnedText& SourceSymbol::Imports() const {
    return rare_ != nullptr ? rare_->imports : kNoText;
}

void SourceSymbol::SetImports(std::string imports) {
    Rare().imports = std::move(imports);
}

void SourceSymbol::ClearImports() {
    if (rare_ != nullptr) {
        rare_->imports = OwnedText();
    }
}

// The children of a long list by name, each name's in list order. It stays
// right while children are only appended through AppendChild; taking a child
// out or renaming one drops it, and a list changed from outside (its first or
// last child no longer the ones it knew) is walked and indexed again.
struct SourceSymbol::ChildIndex {
    const SourceSymbol* first = nullptr;
    const SourceSymbol* last = nullptr;
    std::unordered_map<std::string, std::vector<SourceSymbol*>> byName;

    void Add(SourceSymbol* child) {
        byName[IndexKey(child->name)].push_back(child);
        last = child;
    }
};

SourceSymbol::RareTexts::RareTexts() = default;
SourceSymbol::RareTexts::~RareTexts() = default;

SourceSymbol::RareTexts& SourceSymbol::Rare() const {
    if (rare_ == nullptr) {
        rare_ = std::make_unique<RareTexts>();
    }
    return *rare_;
}

void SourceSymbol::TakeDeclarationOf(SourceSymbol& other) {
    std::tie(kind, flags, forwardOnly, baseOnly, forwardDeclared, enumeration, record, inner,
             cppUnion, nestedPath) =
        std::tie(other.kind, other.flags, other.forwardOnly, other.baseOnly, other.forwardDeclared,
                 other.enumeration, other.record, other.inner, other.cppUnion, other.nestedPath);
    std::tie(text1, text2, comment) = std::forward_as_tuple(
        std::move(other.text1), std::move(other.text2), std::move(other.comment));
    DeleteChain(&SourceSymbol::next, firstChild);
    firstChild = std::move(other.firstChild);
    lastChild_ = other.lastChild_;
    other.lastChild_ = nullptr;
    rare_ = std::move(other.rare_);
}

bool SourceSymbol::IsBareBaseReference() const {
    return kind != kNodeKeyword && baseOnly && flags == 0 && !text1 && !text2 && !comment &&
           !forwardOnly && !forwardDeclared && !enumeration && !record && !inner && !cppUnion &&
           !nestedPath && !firstChild &&
           (rare_ == nullptr || (!rare_->referencedFrom && !rare_->imports));
}

std::string NestedQualifier(const SourceSymbol& enclosing, std::string_view separator) {
    if (!enclosing.qualifier || enclosing.qualifier->empty()) {
        return enclosing.name;
    }
    return *enclosing.qualifier + std::string(separator) + enclosing.name;
}

SourceSymbol* SourceSymbol::AddChild(int language, std::string_view childName,
                                     OwnedText childQualifier, int childKind, int childFlags,
                                     OwnedText childText1, OwnedText childText2,
                                     OwnedText childComment) {
    if (IsClassLikeKind(childKind)) {
        if (SourceSymbol* c = FirstChild(language, childName, childKind)) {
            if (childQualifier) {
                c->qualifier = std::move(childQualifier);
            }
            if (childFlags != 0) {
                c->flags = childFlags;
            }
            if (childText1) {
                c->text1 = std::move(childText1);
            }
            if (childText2) {
                c->text2 = std::move(childText2);
            }
            if (childComment) {
                c->comment = std::move(childComment);
            }
            return c;
        }
    }
    auto node = std::make_unique<SourceSymbol>(std::string(childName), std::move(childQualifier));
    node->kind = childKind;
    node->flags = childFlags;
    node->text1 = std::move(childText1);
    node->text2 = std::move(childText2);
    node->comment = std::move(childComment);
    return AppendChild(std::move(node));
}

SourceSymbol* SourceSymbol::AppendChild(std::unique_ptr<SourceSymbol> child) {
    SourceSymbol* added = child.get();
    if (ChildIndex* index = CurrentChildIndex()) {
        index->Add(added);
    }
    if (!firstChild) {
        firstChild = std::move(child);
    } else {
        lastChild_->next = std::move(child);
    }
    lastChild_ = added;
    return added;
}

SourceSymbol* SourceSymbol::DeleteChildAfter(SourceSymbol* previous) {
    std::unique_ptr<SourceSymbol>& link = previous != nullptr ? previous->next : firstChild;
    if (!link) {
        return nullptr;
    }
    ForgetChildIndex();
    std::unique_ptr<SourceSymbol> victim = std::move(link);
    link = std::move(victim->next);
    if (lastChild_ == victim.get()) {
        lastChild_ = previous;
    }
    return link.get();
}

SourceSymbol* SourceSymbol::FindChild(int language, std::string_view childName) const {
    return FirstChild(language, childName, std::nullopt);
}

void SourceSymbol::RenameChild(SourceSymbol& child, std::string newName) {
    ForgetChildIndex();
    child.name = std::move(newName);
}

void SourceSymbol::ForgetChildIndex() {
    if (rare_ != nullptr) {
        rare_->children.reset();
    }
}

SourceSymbol::ChildIndex* SourceSymbol::CurrentChildIndex() const {
    ChildIndex* index = rare_ != nullptr ? rare_->children.get() : nullptr;
    if (index != nullptr && (index->first != firstChild.get() || index->last != lastChild_)) {
        // The list was changed other than by appending through this node.
        rare_->children.reset();
        return nullptr;
    }
    return index;
}

SourceSymbol* SourceSymbol::FirstChild(int language, std::string_view childName,
                                       std::optional<int> childKind) const {
    const auto matches = [&](const SourceSymbol* c) {
        return (!childKind || c->kind == *childKind) &&
               SourceSymbolTable::CompareNames(language, c->name, childName) == 0;
    };
    if (const ChildIndex* index = CurrentChildIndex()) {
        const auto candidates = index->byName.find(IndexKey(childName));
        if (candidates != index->byName.end()) {
            for (SourceSymbol* c : candidates->second) {
                if (matches(c)) {
                    return c;
                }
            }
        }
        return nullptr;
    }
    size_t walked = 0;
    SourceSymbol* found = nullptr;
    for (SourceSymbol* c = firstChild.get(); c != nullptr; c = c->next.get()) {
        ++walked;
        if (matches(c)) {
            found = c;
            break;
        }
    }
    if (walked < kIndexedLength) {
        return found;
    }
    // A long list: the look-ups after this one go by name.
    auto built = std::make_unique<ChildIndex>();
    built->first = firstChild.get();
    for (SourceSymbol* c = firstChild.get(); c != nullptr; c = c->next.get()) {
        built->Add(c);
    }
    // Kept only when the list ends where appending will add to it.
    if (built->last == lastChild_) {
        Rare().children = std::move(built);
    }
    return found;
}

bool SourceSymbol::RemoveChildByName(int language, std::string_view childName) {
    ForgetChildIndex();
    SourceSymbol* previous = nullptr;
    for (std::unique_ptr<SourceSymbol>* link = &firstChild; *link;
         previous = link->get(), link = &(*link)->next) {
        if (SourceSymbolTable::CompareNames(language, (*link)->name, childName) != 0) {
            continue;
        }
        std::unique_ptr<SourceSymbol> victim = std::move(*link);
        *link = std::move(victim->next);
        if (lastChild_ == victim.get()) {
            lastChild_ = previous;
        }
        return true;
    }
    return false;
}

bool SourceSymbol::HasGenericParameters() const {
    for (const SourceSymbol* c = firstChild.get(); c != nullptr; c = c->next.get()) {
        if (c->kind == kNodeParameter) {
            return true;
        }
    }
    return false;
}

SourceSymbolTable::SourceSymbolTable(int language, size_t bucketCount)
    : buckets_(bucketCount == 0 ? 1 : bucketCount),
      index_(buckets_.size(), BucketIndex(NameLess{language})),
      exactNames_((language & kLangForte) == 0),
      language_(language) {
    size_t n = buckets_.size();
    bucketMask_ = (n & (n - 1)) == 0 ? n - 1 : 0;
}

// The entries of a long sameName chain after its head by qualifier, each
// qualifier's in the order they were linked (the chain holds them newest
// first, as each is linked right after the head). It stays right while
// entries are only linked through LinkSameName, which adds to it, and while
// no entry's qualifier changes, which parsing never does; a chain changed
// otherwise (its first entry after the head no longer the one it knew) is
// walked and indexed again. Qualifiers are keyed with ASCII letters in lower
// case, so that a case-blind language finds its entries under the same key;
// each candidate is still compared as the walk compares.
struct SourceSymbolTable::SameNameIndex {
    struct Linked {
        size_t order; // how many entries were linked before it
        SourceSymbol* entry;
    };
    const SourceSymbol* firstLinked = nullptr;
    size_t count = 0;
    std::unordered_map<std::string, std::vector<Linked>> byQualifier;
    std::vector<Linked> unqualified;

    void Add(SourceSymbol* entry) {
        (entry->qualifier ? byQualifier[IndexKey(*entry->qualifier)] : unqualified)
            .push_back(Linked{count++, entry});
    }
    const std::vector<Linked>* Candidates(const OwnedText& qualifier) const {
        if (!qualifier) {
            return &unqualified;
        }
        const auto found = byQualifier.find(IndexKey(*qualifier));
        return found != byQualifier.end() ? &found->second : nullptr;
    }
};

SourceSymbolTable::~SourceSymbolTable() {
    for (std::unique_ptr<SourceSymbol>& bucket : buckets_) {
        DeleteChain(&SourceSymbol::next, bucket);
    }
}

size_t SourceSymbolTable::KeepOnlyKeywords() {
    sameNames_.clear();
    size_t kept = 0;
    std::fill(exact_.begin(), exact_.end(), ExactSlot{});
    exactCount_ = 0;
    for (size_t bucket = 0; bucket < buckets_.size(); ++bucket) {
        // A bucket that still holds its keywords alone, each indexed and
        // with nothing hanging from it, is left as it is: a run reading file
        // after file into one table empties it after each, and most buckets
        // take no name of a small file.
        size_t keywords = 0;
        auto indexed = index_[bucket].begin();
        SourceSymbol* at = buckets_[bucket].get();
        for (; at != nullptr && at->kind == kNodeKeyword && !at->sameName &&
               indexed != index_[bucket].end() && indexed->second == at &&
               indexed->first.data() == at->name.data() && indexed->first.size() == at->name.size();
             at = at->next.get(), ++indexed) {
            ++keywords;
        }
        if (at == nullptr && indexed == index_[bucket].end()) {
            if (exactNames_) {
                for (at = buckets_[bucket].get(); at != nullptr; at = at->next.get()) {
                    InsertExact(at);
                }
            }
            kept += keywords;
            continue;
        }
        index_[bucket].clear();
        // The chain is taken apart and its keywords linked again in their
        // order, which keeps it sorted.
        std::unique_ptr<SourceSymbol> node = std::move(buckets_[bucket]);
        std::unique_ptr<SourceSymbol>* link = &buckets_[bucket];
        while (node) {
            std::unique_ptr<SourceSymbol> rest = std::move(node->next);
            if (node->kind == kNodeKeyword) {
                DeleteChain(&SourceSymbol::sameName, node->sameName);
                *link = std::move(node);
                SourceSymbol* keyword = link->get();
                index_[bucket].emplace_hint(index_[bucket].end(), keyword->name, keyword);
                if (exactNames_) {
                    InsertExact(keyword);
                }
                link = &keyword->next;
                ++kept;
            } else {
                node.reset();
            }
            node = std::move(rest);
        }
    }
    iterNode_ = nullptr;
    iterBucket_ = 0;
    return kept;
}

size_t SourceSymbolTable::HashSum(std::string_view name) {
    size_t sum = 0;
    for (char c : name) {
        sum += LowerAscii(static_cast<unsigned char>(c));
    }
    return sum;
}

int SourceSymbolTable::CompareNames(int languageMask, std::string_view a, std::string_view b) {
    if ((languageMask & kLangForte) == 0) {
        // Most names differ in their first byte; compare that before the rest.
        if (!a.empty() && !b.empty() && a[0] != b[0]) {
            return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]) ? -1 : 1;
        }
        return a.compare(b);
    }
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        int ca = LowerAscii(static_cast<unsigned char>(a[i]));
        int cb = LowerAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) {
            return ca - cb;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

uint64_t LoadWord(const char* p) {
    uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

uint32_t LoadHalf(const char* p) {
    uint32_t half = 0;
    std::memcpy(&half, p, sizeof half);
    return half;
}

uint64_t MixWord(uint64_t hash, uint64_t word) {
    hash = (hash ^ word) * 0x9FB21C651E98DF25ull;
    return hash ^ (hash >> 28);
}

} // namespace

// Every byte of the name takes part, eight at a time: the last word of a
// name whose length is no multiple of eight overlaps the one before it, and
// a shorter name is read as two overlapping halves or as its first, middle
// and last bytes, which with the length tell every name apart.
uint64_t SourceSymbolTable::ExactHash(std::string_view name) {
    const char* p = name.data();
    const size_t n = name.size();
    uint64_t hash = static_cast<uint64_t>(n) * 0x9E3779B97F4A7C15ull;
    if (n >= 8) {
        size_t at = 0;
        for (; at + 8 <= n; at += 8) {
            hash = MixWord(hash, LoadWord(p + at));
        }
        if (at < n) {
            hash = MixWord(hash, LoadWord(p + n - 8));
        }
    } else if (n >= 4) {
        hash = MixWord(hash, LoadHalf(p) | (static_cast<uint64_t>(LoadHalf(p + n - 4)) << 32));
    } else if (n > 0) {
        const auto byte = [&](size_t i) {
            return static_cast<uint64_t>(static_cast<unsigned char>(p[i]));
        };
        hash = MixWord(hash, byte(0) | (byte(n / 2) << 8) | (byte(n - 1) << 16));
    }
    hash *= 0xBF58476D1CE4E5B9ull;
    return hash ^ (hash >> 31);
}

SourceSymbol* SourceSymbolTable::FindExact(std::string_view name) const {
    if (exact_.empty()) {
        return nullptr;
    }
    const uint64_t hash = ExactHash(name);
    const size_t mask = exact_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const ExactSlot& slot = exact_[at];
        if (slot.symbol == nullptr) {
            return nullptr;
        }
        if (slot.hash == hash && slot.symbol->name == name) {
            return slot.symbol;
        }
    }
}

// Names are only added (a symbol stays in the table until the run ends),
// each once; the table doubles before it is half full, so that a probe
// always ends at an empty slot.
void SourceSymbolTable::InsertExact(SourceSymbol* symbol) {
    if (2 * (exactCount_ + 1) > exact_.size()) {
        std::vector<ExactSlot> grown(exact_.empty() ? 1024 : 2 * exact_.size());
        const size_t mask = grown.size() - 1;
        for (const ExactSlot& slot : exact_) {
            if (slot.symbol == nullptr) {
                continue;
            }
            size_t at = slot.hash & mask;
            while (grown[at].symbol != nullptr) {
                at = (at + 1) & mask;
            }
            grown[at] = slot;
        }
        exact_.swap(grown);
    }
    const uint64_t hash = ExactHash(symbol->name);
    const size_t mask = exact_.size() - 1;
    size_t at = hash & mask;
    while (exact_[at].symbol != nullptr) {
        at = (at + 1) & mask;
    }
    exact_[at] = ExactSlot{hash, symbol};
    ++exactCount_;
}

SourceSymbol* SourceSymbolTable::FindInBucket(int language, std::string_view name,
                                              size_t bucket) const {
    if ((language & kLangForte) == (language_ & kLangForte)) {
        if (exactNames_) {
            return FindExact(name);
        }
        const BucketIndex& index = index_[bucket];
        const auto found = index.find(name);
        return found != index.end() ? found->second : nullptr;
    }
    SourceSymbol* s = buckets_[bucket].get();
    int order = -1;
    while (s != nullptr && (order = CompareNames(language, s->name, name)) < 0) {
        s = s->next.get();
    }
    return order == 0 ? s : nullptr;
}

SourceSymbol* SourceSymbolTable::Find(int language, std::string_view name,
                                      const OwnedText& qualifier) const {
    SourceSymbol* s = FindInBucket(language, name, Hash(name));
    if (s == nullptr) {
        return nullptr;
    }
    if (!qualifier) {
        return s;
    }
    if (!s->qualifier) {
        return nullptr;
    }
    if (CompareNames(language, *s->qualifier, *qualifier) == 0) {
        return s;
    }
    return FindAfterHead(language, s, qualifier);
}

SourceSymbol* SourceSymbolTable::FindOrInsert(int language, std::string_view name,
                                              const OwnedText& qualifier) {
    if (SourceSymbol* found = Find(language, name, qualifier)) {
        return found;
    }
    auto symbol = std::make_unique<SourceSymbol>(std::string(name), qualifier);
    if (qualifier) {
        if (SourceSymbol* head = Find(language, name, std::nullopt)) {
            return LinkSameName(head, std::move(symbol));
        }
    }
    // The chain stays sorted as the table's language compares names.
    const size_t bucket = Hash(name);
    BucketIndex& index = index_[bucket];
    auto after = index.lower_bound(name);
    std::unique_ptr<SourceSymbol>* link =
        after == index.begin() ? &buckets_[bucket] : &std::prev(after)->second->next;
    symbol->next = std::move(*link);
    *link = std::move(symbol);
    SourceSymbol* inserted = link->get();
    index.emplace_hint(after, inserted->name, inserted);
    if (exactNames_) {
        InsertExact(inserted);
    }
    return inserted;
}

SourceSymbolTable::SameNameIndex* SourceSymbolTable::IndexOfChain(const SourceSymbol* head,
                                                                  size_t walked) const {
    if (sameNames_.empty() && walked < kIndexedLength) {
        return nullptr;
    }
    if (const auto indexed = sameNames_.find(head); indexed != sameNames_.end()) {
        if (indexed->second->firstLinked == head->sameName.get()) {
            return indexed->second.get();
        }
        sameNames_.erase(indexed);
    }
    if (walked < kIndexedLength || !indexSameNames_) {
        return nullptr;
    }
    // A long chain: the look-ups after this one go by qualifier.
    std::vector<SourceSymbol*> chain;
    for (SourceSymbol* e = head->sameName.get(); e != nullptr; e = e->sameName.get()) {
        chain.push_back(e);
    }
    auto index = std::make_unique<SameNameIndex>();
    index->firstLinked = head->sameName.get();
    for (auto e = chain.rbegin(); e != chain.rend(); ++e) {
        index->Add(*e);
    }
    return (sameNames_[head] = std::move(index)).get();
}

SourceSymbol* SourceSymbolTable::FindDeclared(int language, SourceSymbol* head,
                                              const OwnedText& qualifier) {
    const auto matches = [&](const SourceSymbol* e) {
        return e->kind != kNodeKeyword && e->qualifier.has_value() == qualifier.has_value() &&
               (!qualifier || CompareNames(language, *e->qualifier, *qualifier) == 0);
    };
    if (matches(head)) {
        return head;
    }
    if (const SameNameIndex* index = IndexOfChain(head, 0)) {
        if (const auto* candidates = index->Candidates(qualifier)) {
            for (auto c = candidates->rbegin(); c != candidates->rend(); ++c) {
                if (matches(c->entry)) {
                    return c->entry;
                }
            }
        }
        return nullptr;
    }
    size_t walked = 0;
    SourceSymbol* found = nullptr;
    for (SourceSymbol* e = head->sameName.get(); e != nullptr; e = e->sameName.get()) {
        ++walked;
        if (matches(e)) {
            found = e;
            break;
        }
    }
    IndexOfChain(head, walked);
    return found;
}

SourceSymbol* SourceSymbolTable::FindAfterHead(int language, const SourceSymbol* head,
                                               const OwnedText& qualifier) const {
    if (!qualifier) {
        return nullptr;
    }
    if (const SameNameIndex* index = IndexOfChain(head, 0)) {
        // The walk stops at the newest entry without a qualifier: only the
        // entries linked after it count.
        const bool stops = !index->unqualified.empty();
        const size_t stop = stops ? index->unqualified.back().order : 0;
        if (const auto* candidates = index->Candidates(qualifier)) {
            for (auto c = candidates->rbegin(); c != candidates->rend(); ++c) {
                if (stops && c->order < stop) {
                    break;
                }
                if (c->entry->qualifier &&
                    CompareNames(language, *c->entry->qualifier, *qualifier) == 0) {
                    return c->entry;
                }
            }
        }
        return nullptr;
    }
    size_t walked = 0;
    SourceSymbol* found = nullptr;
    for (SourceSymbol* e = head->sameName.get(); e != nullptr && e->qualifier;
         e = e->sameName.get()) {
        ++walked;
        if (CompareNames(language, *e->qualifier, *qualifier) == 0) {
            found = e;
            break;
        }
    }
    IndexOfChain(head, walked);
    return found;
}

SourceSymbol* SourceSymbolTable::LinkSameName(SourceSymbol* head,
                                              std::unique_ptr<SourceSymbol> symbol) {
    SameNameIndex* index = IndexOfChain(head, 0);
    symbol->sameName = std::move(head->sameName);
    head->sameName = std::move(symbol);
    SourceSymbol* linked = head->sameName.get();
    if (index != nullptr) {
        index->Add(linked);
        index->firstLinked = linked;
    }
    return linked;
}

void SourceSymbolTable::StopIndexingSameNames() {
    sameNames_.clear();
    indexSameNames_ = false;
}

SourceSymbol* SourceSymbolTable::First() {
    iterNode_ = nullptr;
    iterBucket_ = 0;
    for (; iterBucket_ < buckets_.size(); ++iterBucket_) {
        if (buckets_[iterBucket_]) {
            iterNode_ = buckets_[iterBucket_].get();
            break;
        }
    }
    return iterNode_;
}

SourceSymbol* SourceSymbolTable::Next() {
    if (iterNode_ == nullptr) {
        return nullptr;
    }
    if (iterNode_->next) {
        iterNode_ = iterNode_->next.get();
        return iterNode_;
    }
    iterNode_ = nullptr;
    for (++iterBucket_; iterBucket_ < buckets_.size(); ++iterBucket_) {
        if (buckets_[iterBucket_]) {
            iterNode_ = buckets_[iterBucket_].get();
            break;
        }
    }
    return iterNode_;
}

namespace {

constexpr std::array<int, 29> kTypeKeywords = {
    KeywordToken("any"),      KeywordToken("bool"),   KeywordToken("boolean"),
    KeywordToken("byte"),     KeywordToken("char"),   KeywordToken("date"),
    KeywordToken("decimal"),  KeywordToken("double"), KeywordToken("float"),
    KeywordToken("int"),      KeywordToken("list"),   KeywordToken("long"),
    KeywordToken("map"),      KeywordToken("native"), KeywordToken("octet"),
    KeywordToken("real"),     KeywordToken("sbyte"),  KeywordToken("short"),
    KeywordToken("signed"),   KeywordToken("stream"), KeywordToken("string"),
    KeywordToken("symbol"),   KeywordToken("uint"),   KeywordToken("ulong"),
    KeywordToken("unsigned"), KeywordToken("ushort"), KeywordToken("vague"),
    KeywordToken("vector"),   KeywordToken("void"),
};

struct ModifierRow {
    int token;
    int bit;
};

// A modifier bit (kModOverride is the word's top bit) and its member flag.
struct MemberFlagRow {
    unsigned modifier;
    int bit;
};

constexpr std::array<ModifierRow, 30> kModifierBits = {{
    {KeywordToken("private"), kModPrivate},
    {KeywordToken("protected"), kModProtected},
    {KeywordToken("public"), kModPublic}, // also "publicinternal"
    {KeywordToken("const"), kModConst},   // also "constant"
    {KeywordToken("static"), kModStatic},
    {KeywordToken("virtual"), kModVirtual},
    {KeywordToken("in"), kModIn},
    {KeywordToken("out"), kModOut},
    {KeywordToken("inout"), kModInOut},
    {KeywordToken("readonly"), kModReadonly},
    {KeywordToken("oneway"), kModOneway},
    {KeywordToken("abstract"), kModAbstract},
    {KeywordToken("final"), kModFinal},
    {KeywordToken("volatile"), kModVolatile},
    {KeywordToken("transient"), kModTransient},
    {KeywordToken("synchronized"), kModSynchronized},
    {KeywordToken("native"), kModNative},
    {KeywordToken("new"), kModNew},
    {KeywordToken("internal"), kModInternal},
    {KeywordToken("sealed"), kModSealed},
    {KeywordToken("partial"), kModPartial},
    {KeywordToken("clocal"), kModClocal},
    {KeywordToken("slocal"), kModSlocal},
    {KeywordToken("generated"), kModGenerated},
    {KeywordToken("getable"), kModGetable},
    {KeywordToken("setable"), kModSetable},
    {KeywordToken("mutual"), kModMutual},
    {KeywordToken("remote"), kModRemote},
    {KeywordToken("singleton"), kModSingleton},
    {KeywordToken("delayed"), kModDelayed},
}};

// Modifier bit -> bit of the project model's member flag word.
constexpr std::array<MemberFlagRow, 13> kMemberFlagBits = {{
    {kModConst, 2},
    {kModStatic, 1},
    {kModVirtual, 8},
    {kModOneway, 32},
    {kModReadonly, 64},
    {kModAbstract, 128},
    {kModFinal, 0x100},
    {kModVolatile, 0x200},
    {kModTransient, 0x400},
    {kModSynchronized, 0x800},
    {kModNative, 0x1000},
    {kModExplicit, 0x4000},
    {kModOverride, 0x8000},
}};

constexpr int kMemberFlagsBase = 16;
constexpr int kMemberNoexcept = 0x10000;
constexpr int kMemberDeleted = 0x20000;
constexpr int kMemberConstexpr = 0x40000;

} // namespace

bool IsTypeKeyword(int token) {
    for (int t : kTypeKeywords) {
        if (t == token) {
            return true;
        }
    }
    return false;
}

std::string_view TokenText(int token, std::string_view currentText) {
    if ((token >= 0 && token < kFirstNonKeywordToken) ||
        (token >= kTokString && token <= kTokCharacter)) {
        return currentText;
    }
    if (token == kTokBackslash) {
        return "\\"; // Orvistal's scope separator belongs in type texts
    }
    return PunctuationSpelling(token);
}

int ModifierBitOf(int token) {
    for (const ModifierRow& row : kModifierBits) {
        if (row.token == token) {
            return row.bit;
        }
    }
    return 0;
}

std::pair<int, int> MemberAccessAndFlags(const SourceSymbol& symbol) {
    int f = symbol.flags;
    int access = (f & kModPrivate) ? 1 : (f & kModProtected) ? 2 : (f & kModPublic) ? 3 : 0;
    int memberFlags = kMemberFlagsBase;
    for (const MemberFlagRow& row : kMemberFlagBits) {
        if ((static_cast<unsigned>(f) & row.modifier) != 0) {
            memberFlags |= row.bit;
        }
    }
    if (symbol.cppNoexcept) {
        memberFlags |= kMemberNoexcept;
    }
    if (symbol.cppDeleted) {
        memberFlags |= kMemberDeleted;
    }
    if (symbol.cppConstexpr) {
        memberFlags |= kMemberConstexpr;
    }
    return {access, memberFlags};
}

int ParameterDirectionOf(const SourceSymbol& symbol, int mode) {
    if (symbol.flags & kModIn) {
        mode |= 1;
    }
    if (symbol.flags & kModOut) {
        mode |= 2;
    }
    return mode;
}

} // namespace qm
