#pragma once

#include <memory>
#include <vector>

#include "app/command_line.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// The writers of `program.outputs`, the outputs asked for beyond the result
// files, in the order they write each font. They keep a reference to `program`
// (the summary states its options), which must outlive them.
std::vector<std::unique_ptr<ResultSink>> SinksFor(const ProgramConfig& program, RunEvents& events);

}  // namespace cellfont
