#pragma once

namespace cellfont {

// How the program tunes the C library's allocator. Only glibc's has these
// knobs; with another C library both do nothing.

// Makes the C library keep the memory that a font's measuring frees for the
// next font instead of giving it back to the system, which would then fault
// it in again: the run's page faults grow with its largest font, not with the
// number of its fonts.
void KeepFreedMemoryForReuse();

// Under a limit on the address space (ulimit -v), keeps every thread's
// allocations in one malloc arena: glibc reserves 64 MB of address space for
// each thread's own, which such a limit cannot hold, and a job without one
// fails every font for want of memory. Large blocks are then mapped apart and
// the heap is trimmed, so that freed memory leaves no address space behind.
// Called after KeepFreedMemoryForReuse(), whose thresholds it replaces.
void FitMallocToAddressLimit();

}  // namespace cellfont
