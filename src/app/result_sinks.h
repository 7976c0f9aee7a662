#pragma once

#include <memory>
#include <vector>

#include "app/command_line.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// The writers of what the options ask for beyond the result files, in the
// order they write each font.
std::vector<std::unique_ptr<ResultSink>> SinksFor(const ProgramConfig& program, RunEvents& events);

}  // namespace cellfont
