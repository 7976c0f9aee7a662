#pragma once

#include <string>
#include <string_view>

#include "batch/run_events.h"

namespace cellfont {

// How every export writer ends: its file written whole, or one line on
// standard error naming the file and the cause.

// Writes `bytes` as the whole file `path` (WriteWholeFile). False when it
// could not, and the failure has been told (SayExportFailed).
[[nodiscard]] bool WriteExportFile(const std::string& path, std::string_view bytes,
                                   RunEvents& events);

// Tells `events` the one line of a file that could not be written, from its
// error ("cannot write <path>: <cause>"): "cellfont: " in front, every control
// character of a file name escaped.
void SayExportFailed(RunEvents& events, const std::string& error);

}  // namespace cellfont
