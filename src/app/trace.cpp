#include "app/trace.h"

#include "batch/verdict.h"
#include "text/names.h"

namespace cellfont {
namespace {

// " 12:10,13/321* 13:..." : each size's reach and fringe, a star where accepted.
std::string TrialsText(const std::vector<SizeMeasure>& sizes) {
  std::string text;
  for (const SizeMeasure& size : sizes) {
    // Appended piece by piece: GCC 12 flags `" " + std::string&&` with a false -Wrestrict.
    text += ' ';
    text += std::to_string(size.size) + ":" + std::to_string(size.maxInkX) + "," +
            std::to_string(size.maxInkY) + "/" + std::to_string(size.grayCount) +
            (size.accepted ? "*" : "");
  }
  return text;
}

// " auto: 12:... 13:...; native (chosen): 12:..." : each hinting's trials, in
// the order tried, and the one whose best size gave the results.
std::string HintingTrialsText(const std::vector<HintingTrials>& trials) {
  std::string text;
  for (const HintingTrials& hinting : trials) {
    text += text.empty() ? " " : "; ";
    text += HintingName(hinting.hinting);
    text += hinting.chosen ? " (chosen):" : ":";
    text += TrialsText(hinting.sizes);
  }
  return text;
}

// " (glyphs moved -1,+2)" under --place fit for a font with results: how far
// its best size's glyphs were moved right and down; "" otherwise.
std::string PlacementText(const FontResult& result, const Geometry& geometry) {
  if (geometry.place != PlaceRule::kFit || !result.HasResults(geometry)) return {};
  const auto signedText = [](int value) {
    std::string text = value > 0 ? "+" : "";
    text += std::to_string(value);
    return text;
  };
  std::string text = " (glyphs moved ";
  text += signedText(result.placeShift.x);
  text += ',';
  text += signedText(result.placeShift.y);
  text += ')';
  return text;
}

}  // namespace

std::string TraceLine(const FontResult& result, const Geometry& geometry) {
  const std::string trials = result.hintingTrials.empty() ? TrialsText(result.sizes)
                                                          : HintingTrialsText(result.hintingTrials);
  return PrintableName(result.file) + ":" + trials + " -> " + Verdict(result, geometry) +
         PlacementText(result, geometry) + "; maps " + std::to_string(result.MappedCount()) + "/" +
         std::to_string(geometry.codeCount());
}

}  // namespace cellfont
