#pragma once

namespace cellfont {

// The name of a fault, as reported when the process crashes.
const char* FaultName(int signal, int code);

// Reports processor faults (bad memory access, illegal instruction, arithmetic
// fault, trap) with one line on standard error, then lets the signal end the
// process as it would have, so that the exit status tells of the crash.
void InstallFaultHandler();

}  // namespace cellfont
