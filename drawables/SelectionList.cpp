#include "drawables/SelectionList.h"

#include "platform/OpenAddressing.h"

namespace qm {

namespace {

// A table never holds fewer entries than this.
constexpr size_t kSmallestTable = 16;
// Empty slots are closed up once they outnumber the held drawables and
// there are at least this many of them.
constexpr size_t kFewestToCloseUp = 32;

} // namespace

size_t SelectionList::Home(const Drawable* drawable) const {
    // Drawables are at least 16-byte aligned: the low bits carry nothing.
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(drawable)) >> 4;
    return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

size_t SelectionList::Find(const Drawable* drawable) const {
    const size_t mask = table_.size() - 1;
    size_t at = Home(drawable);
    while (table_[at].drawable != nullptr && table_[at].drawable != drawable)
        at = (at + 1) & mask;
    return at;
}

bool SelectionList::Contains(const Drawable* drawable) const {
    return drawable != nullptr && !table_.empty() && table_[Find(drawable)].drawable != nullptr;
}

void SelectionList::Reserve(size_t count) {
    if (count * 2 <= table_.size())
        return;
    size_t size = std::max(kSmallestTable, table_.size() * 2);
    while (count * 2 > size)
        size *= 2;
    int bits = 0;
    while ((size_t(1) << bits) < size)
        ++bits;
    table_.assign(size, Entry{});
    shift_ = 64 - bits;
    for (size_t slot = first_; slot < slots_.size(); ++slot) {
        if (slots_[slot] != nullptr)
            table_[Find(slots_[slot])] = Entry{slots_[slot], uint32_t(slot)};
    }
}

void SelectionList::EraseEntry(size_t at) {
    // Linear probing: the entries after the freed one, up to the next free
    // entry, move back into it when their home allows, so that no look-up
    // stops short of them.
    CloseHoleInRun(
        table_, at, [](const Entry& entry) { return entry.drawable == nullptr; },
        [this](const Entry& entry) { return Home(entry.drawable); });
}

void SelectionList::CompactIfSparse() {
    if (slots_.size() - live_ <= live_)
        return;
    size_t to = 0;
    for (size_t from = first_; from < slots_.size(); ++from) {
        Drawable* drawable = slots_[from];
        if (drawable == nullptr)
            continue;
        table_[Find(drawable)].slot = uint32_t(to);
        slots_[to++] = drawable;
    }
    slots_.resize(to);
    first_ = 0;
}

void SelectionList::Append(Drawable* drawable) {
    if (slots_.size() - live_ >= kFewestToCloseUp)
        CompactIfSparse();
    Reserve(live_ + 1);
    Entry& entry = table_[Find(drawable)];
    if (entry.drawable == drawable) {
        // Already there: it moves to the end.
        if (entry.slot + 1 == slots_.size())
            return;
        slots_[entry.slot] = nullptr;
        if (entry.slot == first_) {
            while (slots_[first_] == nullptr)
                ++first_;
        }
        entry.slot = uint32_t(slots_.size());
        slots_.push_back(drawable);
        return;
    }
    entry = Entry{drawable, uint32_t(slots_.size())};
    slots_.push_back(drawable);
    ++live_;
}

void SelectionList::Remove(const Drawable* drawable) {
    if (live_ == 0 || drawable == nullptr)
        return;
    const size_t at = Find(drawable);
    if (table_[at].drawable == nullptr)
        return;
    const size_t slot = table_[at].slot;
    EraseEntry(at);
    slots_[slot] = nullptr;
    --live_;
    // Empty slots at the end are dropped, and the first held one is found
    // again when it was the one removed.
    while (!slots_.empty() && slots_.back() == nullptr)
        slots_.pop_back();
    if (slots_.empty())
        first_ = 0;
    while (first_ < slots_.size() && slots_[first_] == nullptr)
        ++first_;
}

void SelectionList::Clear() {
    if (slots_.empty())
        return;
    slots_.clear();
    live_ = 0;
    first_ = 0;
    std::fill(table_.begin(), table_.end(), Entry{});
}

} // namespace qm
