#pragma once

#include <memory>
#include <span>

#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_config.h"
#include "batch/run_events.h"
#include "batch/stop_request.h"

namespace cellfont {

// Measures every font of the configured folder with the geometry and writes
// the results of each in listing order, with one job or several: its result
// files, then whatever the sinks make of it. Returns how the run ended.
RunOutcome RunBatch(const RunConfig& config, const Geometry& geometry, RunEvents& events,
                    std::span<const std::unique_ptr<ResultSink>> sinks, StopRequest& stop);

}  // namespace cellfont
