#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"
#include "export/advance_rule.h"

namespace cellfont {

// What the preview page shows of one listed font.
struct PreviewEntry {
  std::string file;  // the path below the fonts folder, as listed
  // The atlas PNG's path below the page's folder ("sub/0_foo.png"); empty without results.
  std::string atlasFile;
  int bestSize = 0;
  int maxInkX = 0;
  int maxInkY = 0;
  int grayCount = 0;
  std::vector<int> widths;    // one per measured character, in the geometry's order
  std::vector<int> advances;  // the pen advance of each, as every bitmap font export sets it
  int mapped = 0;             // how many of the measured characters the font maps
  bool fullCoverage = false;  // it maps every measured character that is no control character
  bool lacksAscii = false;    // it lacks a measured character of printable ASCII
  bool builtIn = false;       // a file FreeType cannot read, measured with the built-in font
  std::string verdict;        // why the font gave no result, shown when it has none

  bool HasResults() const { return !atlasFile.empty(); }
};

// A font with results, its atlas written at `atlasFile` below the page's folder.
PreviewEntry PreviewOfResult(const FontResult& result, const Geometry& geometry,
                             AdvanceRule advance, std::string atlasFile);
// A font without results and the verdict to show for it.
PreviewEntry PreviewWithoutResult(std::string file, std::string verdict);

// One self-contained page (inline style and script, nothing fetched but the
// atlases, by relative URL) to choose among the fonts of a run: a compact card
// per font with results showing its figures and coverage, its atlas with crisp
// pixels and a sample set in the bitmap font itself, enlarged twice, with each
// cell drawn at the pen and the pen advanced by the width plus one pixel, as in
// the BMFont descriptor, wrapped to the card's width; a text box re-sets the
// sample in every font as it is typed into; "index.html#sample=<text>" opens
// the page with that text in it. The cards come in listing order and the page
// sorts them (by default: full coverage first, then fewest fringe pixels), and
// hides those measured with the built-in font and those that lack printable
// ASCII until asked to show them. Fonts without results are listed below with
// their verdict. Every name and verdict is shown as text, whatever it holds.
std::string PreviewPage(std::span<const PreviewEntry> entries, const Geometry& geometry);

// Notes every font of the run and writes "index.html" in the output folder
// when the run is over.
class PreviewSink : public ResultSink {
 public:
  PreviewSink(std::filesystem::path folder, const Geometry& geometry, AdvanceRule advance,
              RunEvents& events)
      : folder_(std::move(folder)), geometry_(geometry), advance_(advance), events_(events) {}
  bool Take(const FontResult& result, const WrittenResult& written) override;
  bool Finish(std::vector<std::string>& filesWritten) override;

 private:
  std::filesystem::path folder_;
  const Geometry& geometry_;
  const AdvanceRule advance_;
  RunEvents& events_;
  std::vector<PreviewEntry> entries_;
};

}  // namespace cellfont
