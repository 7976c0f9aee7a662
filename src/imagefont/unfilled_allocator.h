#pragma once

#include <memory>
#include <new>
#include <utility>

namespace cellfont {

// Storage whose elements made without a value are left as the allocator gave
// them, for a buffer that is always read into before it is read from (a font
// file's): neither zeroed when allocated, as calloc would, nor when resized.
// Zeroing heap memory the read then overwrites cost a page fault and a store
// for every page before the read's own.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };

  UnfilledAllocator() = default;
  template <class U>
  UnfilledAllocator(const UnfilledAllocator<U>&) {}  // NOLINT: rebinding, as allocators do

  template <class U>
  void construct(U*) {}
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

}  // namespace cellfont
