// The allocator's tuning takes effect in the program as built: each knob is
// seen set in glibc's own account of its memory.

#include "app/malloc_tuning.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/resource.h>
#endif

namespace cellfont {
namespace {

#if defined(__GLIBC__) && !defined(CELLFONT_UNDER_SANITIZERS)

constexpr size_t kFontSizedBlock = 8 << 20;

// Whether a block of that size comes from its own mapping, which freeing it
// gives back to the system, rather than from the heap. The heap's free top is
// given back first, so that the block cannot simply fit there.
bool BlockIsMapped(size_t bytes) {
  malloc_trim(0);
  const size_t before = mallinfo2().hblkhd;
  void* const block = std::malloc(bytes);
  // Kept from the optimiser, which would drop an unused allocation.
  asm volatile("" : : "r"(block) : "memory");
  const bool mapped = mallinfo2().hblkhd > before;
  std::free(block);
  return mapped;
}

TEST(MallocTuning, FontSizedBlocksComeFromTheHeap) {
  mallopt(M_MMAP_THRESHOLD, 128 << 10);  // glibc's own start, moving no more
  ASSERT_TRUE(BlockIsMapped(kFontSizedBlock)) << "the check itself sees no mapping";
  KeepFreedMemoryForReuse();
  EXPECT_FALSE(BlockIsMapped(kFontSizedBlock));
}

// How many malloc arenas glibc has made so far, by its own report.
int ArenaCount() {
  char* text = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&text, &size);
  malloc_info(0, stream);
  std::fclose(stream);
  const std::string report(text, size);
  std::free(text);
  int count = 0;
  for (size_t at = report.find("<heap nr="); at != std::string::npos;
       at = report.find("<heap nr=", at + 1)) {
    ++count;
  }
  return count;
}

// Under ulimit -v a job thread allocates from the main arena, not one of its
// own that reserves 64 MB of address space, and a font-sized block is a
// mapping of its own again, whose address space freeing it gives back, even
// after the tuning that keeps it in the heap otherwise (main calls both).
// Exits 0 when both hold, 1 or 2 for the one that does not.
[[noreturn]] void AllocateInAThreadUnderAnAddressLimit() {
  const rlimit limit{rlim_t{1} << 34, rlim_t{1} << 34};
  setrlimit(RLIMIT_AS, &limit);
  KeepFreedMemoryForReuse();
  FitMallocToAddressLimit();
  std::thread([] { std::free(std::malloc(64)); }).join();
  if (ArenaCount() != 1) std::_Exit(1);
  std::_Exit(BlockIsMapped(kFontSizedBlock) ? 0 : 2);
}

// In a child process, which alone has the limit.
TEST(MallocTuningDeathTest, UnderAnAddressLimitThreadsShareOneArenaAndLargeBlocksAreMapped) {
  EXPECT_EXIT(AllocateInAThreadUnderAnAddressLimit(), testing::ExitedWithCode(0), "");
}

#else

TEST(MallocTuning, FontSizedBlocksComeFromTheHeap) {
  GTEST_SKIP() << "glibc's allocator alone has these knobs, and a sanitizer owns this one";
}

#endif

}  // namespace
}  // namespace cellfont
