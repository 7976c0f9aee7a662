#pragma once

#include <memory>
#include <string>
#include <vector>

#include "batch/font_result.h"
#include "batch/result_folder.h"

namespace cellfont {

// What the result files of one font came to, for the writers that follow them.
struct WrittenResult {
  std::string stem{};      // "<output>/<gray>_<base>": the result files' path without extension
  std::string stemName{};  // "<gray>_<base>": the result files' name without extension
  std::string folder{};    // the files' folder below the output folder; empty for the output folder
  std::string atlasFile{};  // the atlas's file name beside the stem; empty when it was not written
  // The folder the files went to, held open: a writer puts its file beside
  // the atlas through it (WriteBesideAtlas), never through a path that a link
  // may have taken over. Null when the folder could not be opened.
  std::shared_ptr<const ResultFolder> openFolder{};
  // The path of every file of the font put in place, as lines name it, in the
  // order written: the width file and the atlas, then those of the writers
  // that follow (WriteBesideAtlas adds each), so that the last writer sees all.
  mutable std::vector<std::string> filesWritten{};
  // Why each of its files that could not be written was not: the line said
  // (ReportWriteFailure), without the program's prefix, in the order tried.
  mutable std::vector<std::string> writeFailures{};
};

// A writer of files beyond the atlas and the width table (a descriptor, a
// page), handed every font's result by the run. The run knows no format:
// app/ assembles the sinks from the options.
class ResultSink {
 public:
  virtual ~ResultSink() = default;
  // Every font in listing order, after its own result files were written (a
  // font without results comes with an empty `written`). False when a file
  // could not be written; the sink has reported it.
  virtual bool Take(const FontResult& result, const WrittenResult& written) = 0;
  // After a run that was not cut short; false when a file could not be written.
  // The path of each file it put in place goes into `filesWritten`, which
  // holds those of the sinks before it.
  virtual bool Finish(std::vector<std::string>& /*filesWritten*/) { return true; }
};

}  // namespace cellfont
