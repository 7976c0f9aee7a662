#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/png_writer.h"
#include "batch/result_folder.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// Writes the results every font gives, one font after another in listing
// order: the report line, then the width file and the atlas. A font found
// below the top of the fonts folder gets them in the same folder below the
// output folder, reached from the output folder without following a link.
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
  // The output folder, opened the first time a font needs it; false with the
  // system's reason.
  [[nodiscard]] bool OpenTop(std::string& error);
  // The folder `below` the output folder, made when missing and, the first
  // time, swept of what killed runs left there; false with a line naming it.
  [[nodiscard]] bool OpenBelow(const std::string& below,
                               std::shared_ptr<const ResultFolder>& folder, std::string& error);

  std::filesystem::path folder_;
  const Geometry& geometry_;
  RunEvents& events_;
  std::chrono::system_clock::time_point runStart_ = std::chrono::system_clock::now();
  std::shared_ptr<const ResultFolder> top_;
  std::set<std::string> sweptFolders_;  // below the output folder
  PngEncoder atlasEncoder_;
};

// The compression level atlases are written with.
inline constexpr int kAtlasCompressionLevel = 5;

// Encodes the atlas of a font that yields results into `result.atlasPng`, in
// the job that measured it, with an encoder of `encoders` (made at
// kAtlasCompressionLevel): delivery, which writes the fonts one after
// another, one job at a time, then only saves it, while the jobs encode side
// by side. Short of memory it leaves the atlas to delivery, which encodes it
// as for a run of one job (and says so when it cannot).
void EncodeAtlasAhead(PngEncoderPool& encoders, const Geometry& geometry,
                      FontResult& result) noexcept;

// Makes the output folder when it is missing and `make` allows it (its parent
// must be there), then sweeps what killed runs left in it. Called once a run
// knows it will write, so that a run that cannot even list its fonts leaves
// no trace. A folder that is missing and not to be made is left to the
// writes, which each say so. False with a line naming the folder.
[[nodiscard]] bool PrepareOutputFolder(const std::filesystem::path& folder, bool make,
                                       std::string& error);

// Writes `line` and CR LF as the width file `name` in `folder`.
[[nodiscard]] bool WriteWidthFile(std::shared_ptr<const ResultFolder> folder,
                                  const std::string& name, const std::string& line,
                                  std::string& error);

// Writes `bytes` whole as the font's file that ends in `extension` (".bdf")
// beside its atlas, in the folder the atlas went to. The writers that follow
// the result files write through it, and only after the atlas was written.
[[nodiscard]] bool WriteBesideAtlas(const WrittenResult& written, std::string_view extension,
                                    std::string_view bytes, std::string& error);

// A font whose atlas was not written gets none of the files beside it: a
// previous run's file that ends in `extension` under its name is removed, so
// that a result's files are all of one run. True when there is none left;
// false when it cannot be removed, which one line on `events` says.
bool RemoveBesideUnwrittenAtlas(const WrittenResult& written, std::string_view extension,
                                RunEvents& events);

// The one line a writer gives for a file it could not write: `error` with its
// control characters escaped, after the program's prefix.
void ReportWriteFailure(RunEvents& events, const std::string& error);
// The same for a file of one font, which `written` then keeps.
void ReportWriteFailure(RunEvents& events, const WrittenResult& written, const std::string& error);

}  // namespace cellfont
