#pragma once

#include "batch/stop_request.h"

namespace cellfont {

// SIGINT, SIGTERM and SIGHUP ask `stop` to stop the run; a second one of them
// ends the process at once by its default action. A signal ignored from the
// start stays ignored.
void StopOnSignals(StopRequest& stop);

}  // namespace cellfont
