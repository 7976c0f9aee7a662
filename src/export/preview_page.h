#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// What the preview page shows of one listed font.
struct PreviewEntry {
  std::string file;       // the name as listed in the fonts folder
  std::string atlasFile;  // the atlas PNG's file name beside the page; empty without results
  int bestSize = 0;
  int maxInkX = 0;
  int maxInkY = 0;
  int grayCount = 0;
  std::vector<int> widths;  // one per measured character, in the geometry's order
  std::string verdict;      // why the font gave no result, shown when it has none

  bool HasResults() const { return !atlasFile.empty(); }
};

// A font with results, its atlas written as `atlasFile` beside the page.
PreviewEntry PreviewOfResult(const FontResult& result, std::string atlasFile);
// A font without results and the verdict to show for it.
PreviewEntry PreviewWithoutResult(std::string file, std::string verdict);

// One self-contained page (inline style and script, nothing fetched but the
// atlases, by relative URL) to choose among the fonts of a run, in listing
// order: a card per font with results showing its figures, its atlas enlarged
// three times with crisp pixels and a sample line set in the bitmap font
// itself, with each cell drawn at the pen and the pen advanced by the width
// plus one pixel, as in the BMFont descriptor; a text box re-sets the sample in
// every font as it is typed into; "index.html#sample=<text>" opens the page
// with that text in it. Fonts without results are listed below with
// their verdict. Every name and verdict is shown as text, whatever it holds.
std::string PreviewPage(std::span<const PreviewEntry> entries, const Geometry& geometry);

// Notes every font of the run and writes "index.html" in the output folder
// when the run is over.
class PreviewSink : public ResultSink {
 public:
  PreviewSink(std::filesystem::path folder, const Geometry& geometry, RunEvents& events)
      : folder_(std::move(folder)), geometry_(geometry), events_(events) {}
  bool Take(const FontResult& result, const WrittenResult& written) override;
  bool Finish() override;

 private:
  std::filesystem::path folder_;
  const Geometry& geometry_;
  RunEvents& events_;
  std::vector<PreviewEntry> entries_;
};

}  // namespace cellfont
