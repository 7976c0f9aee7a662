#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace cellfont {

// A font's glyph cache: one slot per glyph index, every slot empty at first.
// Slots come in pages of 64, each made when a slot of it is first used, so a
// face of 65,535 glyphs of which 145 are drawn costs a table of 1,024 page
// pointers and the few pages used, and a slot is found in two steps.
template <class Glyph>
class GlyphSlots {
 public:
  using Ref = std::shared_ptr<Glyph>;

  // Sets the number of slots; the slots from `count` on are dropped.
  void resize(size_t count) {
    count_ = count;
    pages_.resize((count + kPageSlots - 1) / kPageSlots);
    if (count % kPageSlots != 0 && pages_.back()) {
      std::fill(pages_.back()->begin() + count % kPageSlots, pages_.back()->end(), nullptr);
    }
  }
  size_t size() const { return count_; }

  // The slot of glyph `index`, which must be below size().
  Ref& operator[](size_t index) {
    std::unique_ptr<Page>& page = pages_[index / kPageSlots];
    if (!page) page = std::make_unique<Page>();
    return (*page)[index % kPageSlots];
  }

  // Empties every slot whose glyph `forget` picks.
  template <class Predicate>
  void EmptyWhere(Predicate forget) {
    for (const std::unique_ptr<Page>& page : pages_) {
      if (!page) continue;
      for (Ref& slot : *page) {
        if (slot != nullptr && forget(*slot)) slot = nullptr;
      }
    }
  }

  // Every slot in index order, the empty ones included.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Ref;
    using difference_type = std::ptrdiff_t;
    using pointer = const Ref*;
    using reference = const Ref&;

    const_iterator() = default;
    const_iterator(const GlyphSlots* slots, size_t index) : slots_(slots), index_(index) {}

    reference operator*() const {
      const std::unique_ptr<Page>& page = slots_->pages_[index_ / kPageSlots];
      return page ? (*page)[index_ % kPageSlots] : kEmpty;
    }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    static inline const Ref kEmpty;
    const GlyphSlots* slots_ = nullptr;
    size_t index_ = 0;
  };

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, count_); }

 private:
  static constexpr size_t kPageSlots = 64;
  using Page = std::array<Ref, kPageSlots>;

  size_t count_ = 0;
  std::vector<std::unique_ptr<Page>> pages_;  // null for a page none of whose slots was used
};

}  // namespace cellfont
