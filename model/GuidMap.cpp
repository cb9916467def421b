// The id maps and the record context.
#include "model/GuidMap.h"

#include "model/ModelObject.h"
#include "platform/Errors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qm {

GuidTree::TextKey::TextKey(const char* text) {
    size_t n = text != nullptr ? ::strnlen(text, Guid::Length) : 0;
    if (n > 0)
        std::memcpy(chars, text, n);
}

GuidTree::TextKey::TextKey(const Guid& id) {
    static_assert(sizeof(Guid) == sizeof chars, "an id is its 16 bytes of text");
#ifdef __SSE2__
    // The bytes before the first NUL (at most 15: the last byte ends the
    // text) are kept, the others cleared, in a few instructions.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(id.Text()));
    const unsigned zeros =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) |
        0x8000u;
    const int length = __builtin_ctz(zeros);
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i kept = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length)), positions);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chars), _mm_and_si128(bytes, kept));
#else
    *this = TextKey(id.Text());
#endif
}

bool GuidTree::TextKey::operator==(const TextKey& other) const {
    return std::memcmp(chars, other.chars, sizeof chars) == 0;
}

// Both halves of the key, multiplied and folded: generated ids differ in
// their first nine characters and share the last six, so every byte counts.
size_t GuidTree::TextKeyHash::operator()(const TextKey& key) const {
    uint64_t low = 0;
    uint64_t high = 0;
    std::memcpy(&low, key.chars, 8);
    std::memcpy(&high, key.chars + 8, 8);
    uint64_t h =
        low * 0x9E3779B97F4A7C15ull ^ (high + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h);
}

GuidTree::Node* GuidTree::FindNode(const char* text, bool insert) {
    ++changes_;
    return NodeOf(text, insert);
}

GuidTree::Node* GuidTree::FindNode(int32_t number, bool insert) {
    ++changes_;
    return NodeOf(number, insert);
}

size_t GuidTree::TextSlotOf(const TextKey& key, uint64_t h) const {
    const size_t mask = textSlots_.size() - 1;
    const auto tag = static_cast<uint32_t>(h >> 32);
    for (size_t at = static_cast<size_t>(h) & mask;; at = (at + 1) & mask) {
        const TextSlot& slot = textSlots_[at];
        if (slot.node == 0)
            return at;
        if (slot.tag == tag &&
            std::memcmp(TextNode(slot.node - 1).key.text, key.chars, sizeof key.chars) == 0)
            return at;
    }
}

namespace {

// Asks the memory for the line of address. The hint has no effect that the
// compiler sees: a function that does nothing else would be taken for one
// without effects, and its calls dropped. The empty statement it must keep
// holds it in.
inline void AskForLine(const void* address) {
    __builtin_prefetch(address);
    asm volatile("");
}

} // namespace

void GuidTree::GrowTextSlots(size_t count) {
    std::vector<TextSlot> slots(count);
    const size_t mask = slots.size() - 1;
    for (const TextSlot& slot : textSlots_) {
        if (slot.node == 0)
            continue;
        size_t at =
            static_cast<size_t>(TextKeyHash()(TextKey(TextNode(slot.node - 1).key.text))) & mask;
        while (slots[at].node != 0)
            at = (at + 1) & mask;
        slots[at] = slot;
    }
    textSlots_ = std::move(slots);
}

GuidTree::Node* GuidTree::NodeOf(const char* text, bool insert) {
    if (mode_ != TextKeys)
        return nullptr;
    const TextKey key(text);
    const uint64_t h = TextKeyHash()(key);
    if (!textSlots_.empty()) {
        const TextSlot& slot = textSlots_[TextSlotOf(key, h)];
        if (slot.node != 0)
            return &TextNode(slot.node - 1);
    }
    if (!insert)
        return nullptr;
    if ((textCount_ + 1) * 2 > textSlots_.size())
        GrowTextSlots(textSlots_.empty() ? 64 : textSlots_.size() * 2);
    const auto number = static_cast<uint32_t>(textCount_);
    if (number % kNodeBlock == 0)
        textBlocks_.push_back(std::make_unique<Node[]>(kNodeBlock));
    Node& node = TextNode(number);
    std::memcpy(node.key.text, key.chars, sizeof node.key.text);
    node.value = nullptr;
    textSlots_[TextSlotOf(key, h)] = {static_cast<uint32_t>(h >> 32), number + 1};
    ++textCount_;
    return &node;
}

GuidTree::Node* GuidTree::NodeOf(int32_t number, bool insert) {
    if (mode_ != IntegerKeys)
        return nullptr;
    auto at = numbers_.find(number);
    if (at != numbers_.end())
        return &at->second;
    if (!insert)
        return nullptr;
    Node node{};
    node.key.number = number;
    return &numbers_.emplace(number, node).first->second;
}

void GuidTree::SetAt(const char* text, ModelObject* value) {
    if (Node* node = FindNode(text, true))
        node->value = value;
}

void GuidTree::SetAt(int32_t number, ModelObject* value) {
    if (Node* node = FindNode(number, true))
        node->value = value;
}

bool GuidTree::Lookup(const char* text, ModelObject*& out) const {
    out = nullptr;
    if (mode_ != TextKeys || textSlots_.empty())
        return false;
    return LookupKey(TextKey(text), out);
}

bool GuidTree::Lookup(const Guid& id, ModelObject*& out) const {
    out = nullptr;
    if (mode_ != TextKeys || textSlots_.empty())
        return false;
    return LookupKey(TextKey(id), out);
}

bool GuidTree::LookupKey(const TextKey& key, ModelObject*& out) const {
    const TextSlot& slot = textSlots_[TextSlotOf(key, TextKeyHash()(key))];
    if (slot.node == 0)
        return false;
    out = TextNode(slot.node - 1).value;
    return out != nullptr;
}

bool GuidTree::Lookup(int32_t number, ModelObject*& out) const {
    out = nullptr;
    if (mode_ != IntegerKeys)
        return false;
    auto at = numbers_.find(number);
    if (at == numbers_.end())
        return false;
    out = at->second.value;
    return out != nullptr;
}

ModelObject*& GuidTree::operator[](const char* text) {
    static ModelObject* none;
    Node* node = FindNode(text, true);
    if (node == nullptr) {
        none = nullptr;
        return none;
    }
    return node->value;
}

ModelObject*& GuidTree::operator[](int32_t number) {
    static ModelObject* none;
    Node* node = FindNode(number, true);
    if (node == nullptr) {
        none = nullptr;
        return none;
    }
    return node->value;
}

const char* GuidTree::GetNode(const char* text) {
    // A new node has no value: no key's value changes.
    Node* node = NodeOf(text, true);
    return node != nullptr ? node->key.text : nullptr;
}

void GuidTree::ClearValue(const char* text) {
    if (Node* node = FindNode(text, false))
        node->value = nullptr;
}

void GuidTree::ClearValue(int32_t number) {
    if (Node* node = FindNode(number, false))
        node->value = nullptr;
}

void GuidTree::Reserve(size_t keys) {
    if (mode_ != TextKeys) {
        numbers_.reserve(keys);
        return;
    }
    // The table stays at most half full with that many keys (a billion at most).
    const size_t slots = std::bit_ceil(std::clamp<size_t>(keys, 32, size_t(1) << 30) * 2);
    if (slots > textSlots_.size())
        GrowTextSlots(slots);
    textBlocks_.reserve(slots / 2 / kNodeBlock + 1);
}

void GuidTree::PrefetchSlot(const Guid& id) const {
    if (mode_ == TextKeys && !textSlots_.empty())
        PrefetchSlotOf(TextKey(id));
}

void GuidTree::PrefetchSlot(const char* text) const {
    if (mode_ == TextKeys && !textSlots_.empty())
        PrefetchSlotOf(TextKey(text));
}

void GuidTree::PrefetchNode(const Guid& id) const {
    if (mode_ == TextKeys && !textSlots_.empty())
        PrefetchNodeOf(TextKey(id));
}

void GuidTree::PrefetchNode(const char* text) const {
    if (mode_ == TextKeys && !textSlots_.empty())
        PrefetchNodeOf(TextKey(text));
}

void GuidTree::PrefetchSlotOf(const TextKey& key) const {
    const size_t mask = textSlots_.size() - 1;
    AskForLine(&textSlots_[static_cast<size_t>(TextKeyHash()(key)) & mask]);
}

void GuidTree::PrefetchNodeOf(const TextKey& key) const {
    // Only the key's first slot is read: nearly every key is found there in
    // a table at most half full, and a later slot would be one more wait.
    const uint64_t h = TextKeyHash()(key);
    const TextSlot& slot = textSlots_[static_cast<size_t>(h) & (textSlots_.size() - 1)];
    if (slot.node == 0 || slot.tag != static_cast<uint32_t>(h >> 32))
        return;
    // A node of 24 bytes may lie across two lines: both are asked for.
    const auto* node = reinterpret_cast<const char*>(&TextNode(slot.node - 1));
    AskForLine(node);
    AskForLine(node + sizeof(Node) - 1);
}

void GuidTree::RemoveAll() {
    ++changes_;
    numbers_.clear();
    textBlocks_.clear();
    textSlots_.clear();
    textCount_ = 0;
}

namespace {

// The map table: slot numbers start at 1 (0 names no map); a freed slot is
// reused with the next epoch.
struct MapSlot {
    GuidMap* map = nullptr;
    uint32_t epoch = 0;
};

// Never freed, so that a map destroyed at the process's end still finds them.
std::vector<MapSlot>& MapTable() {
    static auto* table = new std::vector<MapSlot>;
    return *table;
}

std::vector<uint32_t>& FreeSlots() {
    static auto* free = new std::vector<uint32_t>;
    return *free;
}

} // namespace

GuidMap::GuidMap() {
    std::vector<MapSlot>& table = MapTable();
    std::vector<uint32_t>& free = FreeSlots();
    if (free.empty()) {
        table.push_back({});
        slot_ = static_cast<uint32_t>(table.size());
    } else {
        slot_ = free.back();
        free.pop_back();
    }
    MapSlot& entry = table[slot_ - 1];
    entry.map = this;
    epoch_ = ++entry.epoch;
}

GuidMap::~GuidMap() {
    MapSlot& entry = MapTable()[slot_ - 1];
    entry.map = nullptr;
    ++entry.epoch;
    FreeSlots().push_back(slot_);
}

const GuidMap* GuidMap::Live(uint32_t slot, uint32_t epoch) {
    const std::vector<MapSlot>& table = MapTable();
    if (slot == 0 || slot > table.size())
        return nullptr;
    const MapSlot& entry = table[slot - 1];
    return entry.epoch == epoch ? entry.map : nullptr;
}

void GuidMap::Add(ModelObject* object) {
    texts_.SetAt(object->guid.Text(), object);
}

void GuidMap::AddNew(ModelObject* object) {
    // An id is a sequence number, the time to the second and the host. A run
    // that keeps no sequence between runs (a batch run) starts it again, so
    // within the second an earlier run made a project's ids, a new object can
    // be given one of them; entered as it is, it would hide that object.
    // Every new id takes the next sequence number, so the loop ends.
    ModelObject* held = nullptr;
    for (int32_t tries = 0; tries <= GuidSequenceLimit; ++tries) {
        if (!texts_.Lookup(object->guid.Text(), held) || held == nullptr || held == object)
            break;
        object->guid.Generate();
    }
    texts_.SetAt(object->guid.Text(), object);
}

void GuidMap::SetAt(const char* text, ModelObject* object) {
    texts_.SetAt(text, object);
}

void GuidMap::Remove(const ModelObject* object) {
    // Only the object's own entry is cleared: another object may have been
    // registered under the same text since (a pasted copy that kept its id).
    // One search: every drawable a large delete discards leaves this way.
    GuidTree::Node* node = texts_.FindNode(object->guid.Text(), false);
    if (node != nullptr && node->value == object)
        node->value = nullptr;
}

void GuidMap::Register(int32_t number, const char* text, bool isText, ModelObject* object) {
    if (isText) {
        texts_.SetAt(text, object);
        return;
    }
    numbers_.SetAt(number, object);
    texts_.SetAt(object->guid.Text(), object);
}

void GuidMap::RegisterRead(int32_t number, const char* text, bool isText, ModelObject* object,
                           Guid& idField, GuidTree* readMap) {
    ModelObject* taken = nullptr;
    if (isText && texts_.Lookup(text, taken)) {
        // The old id resolves to the renamed object only while a paste is
        // read; outside one a read map would keep a stale pointer.
        if (readMap != nullptr)
            readMap->SetAt(text, object);
        idField.Generate();
        texts_.SetAt(idField.Text(), object);
        return;
    }
    Register(number, text, isText, object);
}

ModelObject* GuidMap::At(const char* text) {
    return texts_[text];
}

ModelObject* GuidMap::At(int32_t number) {
    return numbers_[number];
}

const char* GuidMap::Find(const char* text) {
    return texts_.GetNode(text);
}

const char* GuidMap::InternGuid(const char* text) {
    return text != nullptr ? texts_.GetNode(text) : nullptr;
}

namespace {

// What a look-up that found nothing answers: out null, and with mustFind
// the failure.
bool NotFound(ModelObject*& out, bool mustFind) {
    out = nullptr;
    if (mustFind)
        throw CKestException("GUID map lookup failed");
    return false;
}

// A map's look-up of key (a number, an id text or an id) in tree.
template <typename Key>
bool LookupIn(const GuidTree& tree, const Key& key, ModelObject*& out, bool mustFind) {
    return tree.Lookup(key, out) || NotFound(out, mustFind);
}

// A scope's look-up of key: in the read map first, then in the current map.
template <typename Key>
bool LookupIn(const GuidScope& scope, const Key& key, ModelObject*& out, bool mustFind) {
    if (scope.readMap != nullptr && scope.readMap->Lookup(key, out))
        return true;
    if (scope.current != nullptr)
        return scope.current->Lookup(key, out, mustFind);
    return NotFound(out, mustFind);
}

} // namespace

bool GuidMap::Lookup(int32_t number, ModelObject*& out, bool mustFind) const {
    return LookupIn(numbers_, number, out, mustFind);
}

bool GuidMap::Lookup(const char* text, ModelObject*& out, bool mustFind) const {
    return LookupIn(texts_, text, out, mustFind);
}

bool GuidMap::Lookup(const Guid& id, ModelObject*& out, bool mustFind) const {
    return LookupIn(texts_, id, out, mustFind);
}

ModelObject* GuidMap::Lookup(const char* text) const {
    ModelObject* out = nullptr;
    Lookup(text, out, false);
    return out;
}

ModelObject* GuidMap::Lookup(const Guid& id) const {
    ModelObject* out = nullptr;
    Lookup(id, out, false);
    return out;
}

bool GuidScope::Lookup(const char* text, ModelObject*& out, bool mustFind) const {
    return LookupIn(*this, text, out, mustFind);
}

bool GuidScope::Lookup(const Guid& id, ModelObject*& out, bool mustFind) const {
    return LookupIn(*this, id, out, mustFind);
}

ModelObject* GuidScope::Lookup(const char* text) const {
    ModelObject* out = nullptr;
    Lookup(text, out, false);
    return out;
}

void GuidScope::ForgetReadAs(const char* text, const ModelObject* object) const {
    ModelObject* held = nullptr;
    if (readMap != nullptr && readMap->Lookup(text, held) && held == object)
        readMap->ClearValue(text);
}

std::unique_ptr<ModelObject> TakeHeld(HeldObjects* held, const ModelObject* object) {
    if (held == nullptr || object == nullptr)
        return nullptr;
    for (auto it = held->begin(); it != held->end(); ++it) {
        if (it->get() == object) {
            std::unique_ptr<ModelObject> taken = std::move(*it);
            held->erase(it);
            return taken;
        }
    }
    return nullptr;
}

bool SamePointerLists(const std::vector<ModelObject*>& a, const std::vector<ModelObject*>& b) {
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(),
                       [&](ModelObject* x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

void MergeGuidLists(const std::vector<ModelObject*>& a, const std::vector<ModelObject*>& b,
                    std::vector<Guid>& result) {
    for (ModelObject* object : a)
        result.push_back(object->guid);
    for (ModelObject* object : b) {
        bool present = std::any_of(result.begin(), result.end(),
                                   [&](const Guid& id) { return id == object->guid; });
        if (!present)
            result.push_back(object->guid);
    }
}

} // namespace qm
