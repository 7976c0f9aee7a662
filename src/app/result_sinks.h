#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "app/outputs.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// The writers of the outputs asked for beyond the result files, in the order
// they write each font.
std::vector<std::unique_ptr<ResultSink>> SinksFor(const Outputs& outputs, const Geometry& geometry,
                                                  const std::filesystem::path& outputFolder,
                                                  RunEvents& events);

}  // namespace cellfont
