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
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, 1);
  }
}

#else

void KeepFreedMemoryForReuse() {}
void FitMallocToAddressLimit() {}

#endif

}  // namespace cellfont
