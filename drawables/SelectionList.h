// A model's selection: the selected drawables in the order they were
// selected, with an append, the removal of any one and a look-up each in
// constant time, and a clear in time of the slots it holds, without a
// heap node per drawable (selecting all of a large diagram, or undoing its
// delete, selects tens of thousands of drawables at once).
//
// The drawables sit in a vector of slots; a removed one leaves an empty slot
// behind, which iteration steps over, and the slots are closed up once the
// empty ones outnumber the held ones, by the next append. A table
// open-addressed by pointer finds a drawable's slot. Iterators hold a slot
// number, not a pointer, so a walk over the selection stays valid while
// drawables are removed (they are passed over) or appended (the walk reaches
// them, as a walk over a linked list would), unless that append closes up
// the slots.
#pragma once

#include "drawables/DrawableModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace qm {

class SelectionList {
  public:
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Drawable*;
        using difference_type = std::ptrdiff_t;
        using pointer = Drawable* const*;
        using reference = Drawable* const&;

        const_iterator() = default;
        reference operator*() const { return (*slots_)[at_]; }
        pointer operator->() const { return &(*slots_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            SkipEmpty();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        // The end is wherever the slots end when it is compared, so a walk
        // reaches drawables appended during it.
        bool operator==(const const_iterator& other) const {
            const bool atEnd = AtEnd();
            const bool otherAtEnd = other.AtEnd();
            return atEnd || otherAtEnd ? atEnd == otherAtEnd : at_ == other.at_;
        }

      private:
        friend class SelectionList;
        const_iterator(const std::vector<Drawable*>* held, size_t at) : slots_(held), at_(at) {
            SkipEmpty();
        }
        bool AtEnd() const { return slots_ == nullptr || at_ >= slots_->size(); }
        void SkipEmpty() {
            while (slots_ != nullptr && at_ < slots_->size() && (*slots_)[at_] == nullptr)
                ++at_;
        }
        const std::vector<Drawable*>* slots_ = nullptr;
        size_t at_ = 0;
    };
    using iterator = const_iterator;
    using value_type = Drawable*;
    using size_type = size_t;

    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }
    // The first selected; the selection must not be empty.
    Drawable* front() const { return *begin(); }
    const_iterator begin() const { return const_iterator(&slots_, first_); }
    const_iterator end() const { return const_iterator(nullptr, 0); }

    bool Contains(const Drawable* drawable) const;
    // Appends drawable, or moves it to the end when it is there already.
    void Append(Drawable* drawable);
    // Takes drawable out; nothing when it is not there.
    void Remove(const Drawable* drawable);
    void Clear();
    // Room for count drawables without growing the look-up table.
    void Reserve(size_t count);

    // The same drawables in the same order.
    friend bool operator==(const SelectionList& selection, const DrawableRefList& list) {
        return selection.size() == list.size() &&
               std::equal(selection.begin(), selection.end(), list.begin());
    }

  private:
    struct Entry {
        const Drawable* drawable = nullptr; // null: a free entry
        uint32_t slot = 0;
    };
    // The entry of drawable, or the free entry where it would go.
    size_t Find(const Drawable* drawable) const;
    size_t Home(const Drawable* drawable) const;
    void EraseEntry(size_t at);
    // Closes up the empty slots when they outnumber the held drawables.
    void CompactIfSparse();

    std::vector<Drawable*> slots_;
    size_t live_ = 0;
    // Every slot before it is empty.
    size_t first_ = 0;
    // A power of two in size, at most half full; empty until first used.
    std::vector<Entry> table_;
    int shift_ = 64;
};

} // namespace qm
