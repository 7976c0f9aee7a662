#include "app/malloc_tuning.h"

// Any C library header says which C library this is: glibc's define
// __GLIBC__, which must be known before it is tested below.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/resource.h>
#endif

namespace cellfont {

#ifdef __GLIBC__

void KeepFreedMemoryForReuse() {
  // Fixed thresholds (which also stop glibc from moving them as it sees
  // blocks come and go): blocks up to 32 MB, a font file's bytes among them,
  // come from the heap, and the heap is never trimmed below 256 MB of free
  // memory at its top. Peak memory stays what the largest font needs.
  constexpr int kLargestHeapBlock = 32 << 20;
  constexpr int kFreeMemoryKept = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kFreeMemoryKept);
}

void FitMallocToAddressLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  mallopt(M_ARENA_MAX, 1);
  // Under the limit, address space counts, not page faults: large blocks (a
  // canvas, a font file's bytes, an atlas) are mappings of their own, given
  // back whole when freed, and the heap gives back what is free at its top.
  // What several jobs leave in it when they end then keeps no more of the
  // address space from the fewer jobs that go on than a run of one job keeps.
  constexpr int kLargeBlock = 128 << 10;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  mallopt(M_TRIM_THRESHOLD, kLargeBlock);
}

#else

void KeepFreedMemoryForReuse() {}
void FitMallocToAddressLimit() {}

#endif

}  // namespace cellfont
