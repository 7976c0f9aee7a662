#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/png_writer.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// Writes the results every font gives, one font after another in listing
// order: the report line, then the width file and the atlas.
class ResultFiles {
 public:
  ResultFiles(std::filesystem::path folder, const Geometry& geometry, RunEvents& events);

  enum class Written {
    kDone,          // all of the font's files were written, or it had none
    kFileFailed,    // a result file could not be written; reported, the run goes on
    kStreamFailed,  // the atlas bytes could not be written: the run must end
  };
  // What was put in place goes into `written`.
  Written Write(const FontResult& result, WrittenResult& written);

 private:
  // Makes a sub-folder of the output folder when missing and, the first time
  // it is written to, sweeps what killed runs left there; false with a line
  // naming it.
  bool PrepareSubFolder(const std::filesystem::path& folder, std::string& error);

  std::filesystem::path folder_;
  const Geometry& geometry_;
  RunEvents& events_;
  std::chrono::system_clock::time_point runStart_ = std::chrono::system_clock::now();
  std::set<std::filesystem::path> preparedFolders_;
  PngEncoder atlasEncoder_;
};

// Writes `line` and CR LF as the width file at `path`.
bool WriteWidthFile(const std::string& path, const std::string& line, std::string& error);

}  // namespace cellfont
