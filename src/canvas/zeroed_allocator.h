#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace cellfont {

// Storage that comes zeroed from the system (calloc) and is not written again
// when elements are made: the pages of a canvas that nothing is ever drawn on
// are never touched, so they cost neither a page fault nor memory.
template <class T>
struct ZeroedAllocator {
  using value_type = T;

  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}  // NOLINT: rebinding, as allocators do

  T* allocate(size_t count) {
    void* const memory = std::calloc(count, sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t) { std::free(memory); }
  // An element made without a value keeps what its storage holds: calloc's
  // zero, or what an element there before left.
  template <class U>
  void construct(U*) {}
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
  bool operator==(const ZeroedAllocator&) const = default;
};

}  // namespace cellfont
