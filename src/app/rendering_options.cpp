/*
 * Turns the two option texts into geometry fields, then checks the resulting pair against each
 * other. The first bad value ends the reading with false and an error that quotes the option's
 * text.
 */
#include "app/rendering_options.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "text/value_names.h"

namespace cellfont {
namespace {

bool ReadHintings(const std::string& text, std::vector<Hinting>& hintings, std::string& error) {
  hintings.clear();
  // Without the added comma, getline would drop an empty last item: "auto," would read as just
  // "auto". With it, an empty item follows and goes through the name lookup too.
  std::istringstream items(text + ",");  // every item, the last one too, ends with a comma
  for (std::string item; std::getline(items, item, ',');) {
    Hinting hinting = Hinting::kAuto;
    const bool known = HintingFromName(item, hinting);
    // A repeat fails like an unknown name: "auto,auto" stops at its second item, with the first
    // already in the list.
    if (!known || std::find(hintings.begin(), hintings.end(), hinting) != hintings.end()) {
      error = "--hinting " + text + ": not " + NamesJoined(kHintingNames, ", ", " or ") +
              ", or a comma list of them, each once";
      return false;
    }
    hintings.push_back(hinting);
  }
  return true;
}

}  // namespace

bool ReadRenderingOptions(const std::optional<std::string>& hinting,
                          const std::optional<std::string>& render, Geometry& geometry,
                          std::string& error) {
  if (hinting && !ReadHintings(*hinting, geometry.hintings, error)) return false;
  if (render && !RenderModeFromName(*render, geometry.render)) {
    error = "--render " + *render + ": not " + NamesJoined(kRenderModeNames, ", ", " or ");
    return false;
  }
  const bool light = std::find(geometry.hintings.begin(), geometry.hintings.end(),
                               Hinting::kLight) != geometry.hintings.end();
  // Without --render, this tests the mode the caller left in the geometry.
  if (light && geometry.render == RenderMode::kMono) {
    error = "--hinting " + *hinting + ": light hinting has no monochrome target; with --render " +
            "mono use auto, native or none";
    return false;
  }
  return true;
}

}  // namespace cellfont
