#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_config.h"
#include "batch/run_events.h"
#include "batch/stop_request.h"
#include "canvas/display.h"
#include "canvas/display_factory.h"

namespace cellfont {

// Measures every font of the configured folder with the geometry and writes
// the results of each in listing order, with one job or several: its result
// files, then whatever the sinks make of it. Returns how the run ended. A run
// that is not headless shows the window `openWindow` opens; without one, or
// when the window cannot be opened, it runs headless and says so in one line.
RunOutcome RunBatch(const RunConfig& config, const Geometry& geometry, RunEvents& events,
                    std::span<const std::unique_ptr<ResultSink>> sinks, StopRequest& stop,
                    const DisplayFactory& openWindow = {});

// The line that tells a run meant to show a window that it runs headless, and why.
std::string NoWindowLine(std::string_view why);

}  // namespace cellfont
