#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cellfont {

// The folder part of a program path: cut before its last slash; a path at the
// root keeps the slash, a path without any slash gives ".".
std::string FolderOf(std::string_view programPath);

// Makes the folder holding the running program file the working directory, so
// that "fonts" and "output" are found beside the program wherever it was
// started from, and gives that folder. Returns false with a reason when that
// is not possible.
bool EnterProgramFolder(std::filesystem::path& folder, std::string& error);

// Makes the C library keep the memory that a font's measuring frees for the
// next font instead of giving it back to the system, which would then fault
// it in again: the run's page faults grow with its largest font, not with the
// number of its fonts.
void KeepFreedMemoryForReuse();

// The name of a fault, as reported when the process crashes.
const char* FaultName(int signal, int code);

// Reports processor faults (bad memory access, illegal instruction, arithmetic
// fault, trap) with one line on standard error, then lets the signal end the
// process as it would have, so that the exit status tells of the crash.
void InstallFaultHandler();

}  // namespace cellfont
