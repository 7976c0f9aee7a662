/*
 * Writes a finished export in one call and turns a failure into a line for RunEvents and a false
 * result, so that callers need not report it again.
 */
#include "export/export_file.h"

#include "batch/atomic_file.h"
#include "text/names.h"

namespace cellfont {

bool WriteExportFile(const std::string& path, std::string_view bytes, RunEvents& events) {
  std::string error;
  if (WriteWholeFile(path, bytes, error)) return true;
  SayExportFailed(events, error);
  return false;
}

void SayExportFailed(RunEvents& events, const std::string& error) {
  events.ErrorLine(Message(PrintableName(error)));
}

}  // namespace cellfont
