#pragma once

// The files of a result as the run hands them to a sink: the folder of `stem`
// made and held open, as the result files leave it once the atlas is written.

#include <filesystem>
#include <memory>
#include <string>

#include "batch/result_folder.h"
#include "batch/result_sink.h"

namespace cellfont::testing {

// `stem` is "<folder path>/<stem name>"; `folder` the folder below the output
// folder, as the run names it; `atlasFile` empty for a font whose atlas was
// not written.
inline WrittenResult WrittenBeside(const std::string& stem, const std::string& folder,
                                   const std::string& atlasFile) {
  const std::filesystem::path path(stem);
  std::filesystem::create_directories(path.parent_path());
  WrittenResult written{
      .stem = stem, .stemName = path.filename().string(), .folder = folder, .atlasFile = atlasFile};
  std::string reason;
  if (!ResultFolder::Open(path.parent_path().string(), written.openFolder, reason)) {
    written.openFolder = nullptr;
  }
  return written;
}

}  // namespace cellfont::testing
