#pragma once

#include <string>
#include <string_view>

namespace cellfont {

// Makes the folder holding the running program file the working directory, so
// that "fonts" and "output" are found beside the program wherever it was
// started from. Returns false with a reason when that is not possible.
bool EnterProgramFolder(std::string& error);

// The name of a fault, as reported when the process crashes.
const char* FaultName(int signal, int code);

// Under a limit on the address space (ulimit -v), keeps every thread's
// allocations in one malloc arena: glibc reserves 64 MB of address space for
// each thread's own, which such a limit cannot hold, and a job without one
// fails every font for want of memory.
void FitMallocToAddressLimit();

// Reports processor faults (bad memory access, illegal instruction, arithmetic
// fault, trap) with one line on standard error, then lets the signal end the
// process as it would have, so that the exit status tells of the crash.
void InstallFaultHandler();

}  // namespace cellfont
