#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "batch/console.h"
#include "batch/font_result.h"
#include "batch/run_config.h"
#include "export/preview_page.h"

namespace cellfont {

// Writes what each font gives, one font after another in listing order: the
// report line, the width file and the atlas (and, when asked, the BMFont
// descriptor), then, after the run, the preview page.
class ResultWriter {
 public:
  ResultWriter(const RunConfig& config, Console& console);

  enum class Written {
    kDone,          // all of the font's files were written, or it had none
    kFileFailed,    // a result file could not be written; reported, the run goes on
    kStreamFailed,  // the atlas bytes could not be written: the run must end
  };
  Written Write(const FontResult& result);
  // index.html in the output folder: every font written so far, in listing order.
  Written WritePreview();

 private:
  void NoteForPreview(const FontResult& result, const std::string& atlasFile);

  std::filesystem::path folder_;
  bool fnt_;
  BmFontForm fntForm_;
  bool bdf_;
  bool preview_;
  Console& console_;
  std::vector<PreviewEntry> previewEntries_;
};

// Writes `bytes` as the whole content of `path` (AtomicFile).
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error);

// Writes `line` and CR LF as the width file at `path`.
bool WriteWidthFile(const std::string& path, const std::string& line, std::string& error);

}  // namespace cellfont
