#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace cellfont {

// A font's glyph cache: one slot per glyph index, every slot empty at first.
// Only the slots used take memory, so a face of 65,535 glyphs of which 145
// are drawn costs no more than one of 200, and a font made for every size of
// every font allocates nothing in proportion to its face.
template <class Glyph>
class GlyphSlots {
 public:
  using Ref = std::shared_ptr<Glyph>;

  // Sets the number of slots; the slots from `count` on are dropped.
  void resize(size_t count) {
    count_ = count;
    used_.erase(std::lower_bound(used_.begin(), used_.end(), count, IndexBelow), used_.end());
  }
  size_t size() const { return count_; }

  // The slot of glyph `index`, which must be below size().
  Ref& operator[](size_t index) {
    const auto place = std::lower_bound(used_.begin(), used_.end(), index, IndexBelow);
    if (place != used_.end() && place->first == index) return place->second;
    return used_.insert(place, {index, nullptr})->second;
  }

  // Empties every slot whose glyph `forget` picks.
  template <class Predicate>
  void EmptyWhere(Predicate forget) {
    std::erase_if(used_, [&](const std::pair<size_t, Ref>& slot) {
      return slot.second != nullptr && forget(*slot.second);
    });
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
    const_iterator(const GlyphSlots* slots, size_t index)
        : slots_(slots),
          index_(index),
          next_(std::lower_bound(slots->used_.begin(), slots->used_.end(), index, IndexBelow)) {}

    reference operator*() const {
      return next_ != slots_->used_.end() && next_->first == index_ ? next_->second : kEmpty;
    }
    const_iterator& operator++() {
      if (next_ != slots_->used_.end() && next_->first == index_) ++next_;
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
    typename std::vector<std::pair<size_t, Ref>>::const_iterator next_;
  };

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, count_); }

 private:
  static bool IndexBelow(const std::pair<size_t, Ref>& slot, size_t index) {
    return slot.first < index;
  }

  size_t count_ = 0;
  std::vector<std::pair<size_t, Ref>> used_;  // the slots used, by ascending index
};

}  // namespace cellfont
