#pragma once

#include "batch/console.h"
#include "batch/run_config.h"
#include "batch/stop_request.h"

namespace cellfont {

// Measures every font of the configured folder and writes the results of each
// in listing order, with one job or several; returns how the run ended.
RunOutcome RunBatch(const RunConfig& config, Console& console, StopRequest& stop);

}  // namespace cellfont
