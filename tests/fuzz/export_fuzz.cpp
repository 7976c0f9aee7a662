// libFuzzer target: the export writers from a made-up result. The input's
// first bytes choose the geometry and the figures, the next the atlas's ink
// and the widths, and what is left is the family and the file name, so that
// names of any bytes and length reach every writer. Lean: no font is read and
// nothing is written to disk.
//
// Built by CMake with -DCELLFONT_FUZZ=ON and clang; run by tests/fuzz/run_fuzz.sh.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/geometry_options.h"
#include "export/bdf.h"
#include "export/bmfont.h"
#include "export/gfx_font.h"
#include "export/lvgl_font.h"

namespace {

using namespace cellfont;

// Reads the input front to back; past its end every byte is 0.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t Next() { return bytes_.empty() ? 0 : Take(); }
  int Between(int low, int high) { return low + Next() % (high - low + 1); }
  std::string Rest() {
    const std::string rest(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    bytes_ = {};
    return rest;
  }

 private:
  uint8_t Take() {
    const uint8_t byte = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return byte;
  }
  std::span<const uint8_t> bytes_;
};

// Small cells and few characters keep each input quick; the names are free.
Geometry MadeUpGeometry(Bytes& bytes) {
  const int width = bytes.Between(4, 24);
  const int height = bytes.Between(4, 24);
  const int first = bytes.Between(32, 126);
  const int count = bytes.Between(1, 40);
  GeometryOptions options{.cell = std::to_string(width) + "x" + std::to_string(height),
                          .chars = std::to_string(first) + "-" + std::to_string(first + count),
                          .columns = std::to_string(bytes.Between(1, 16))};
  Geometry geometry;
  std::string error;
  if (!GeometryFromOptions(options, geometry, error)) std::abort();
  return geometry;
}

FontResult MadeUpResult(const Geometry& geometry, Bytes& bytes) {
  FontResult result;
  result.bestSize = bytes.Between(1, 255);
  result.bestMaxInkX = bytes.Between(0, geometry.cellWidth - 1);
  result.bestMaxInkY = bytes.Between(0, geometry.cellHeight - 1);
  result.bestGrayCount = bytes.Next();
  for (int index = 0; index < geometry.codeCount(); ++index) {
    result.widths.push_back(bytes.Between(0, geometry.cellWidth));
  }
  result.atlas =
      std::make_shared<TPixmap>(geometry.atlasWidth(), geometry.atlasHeight(), PF_RGBA8888);
  // One byte of ink per atlas row, repeated along it.
  for (int y = 0; y < geometry.atlasHeight(); ++y) {
    const uint8_t ink = bytes.Next();
    for (int x = 0; x < geometry.atlasWidth(); ++x) {
      if ((ink >> (x % 8)) & 1) result.atlas->WritePixel(x, y, 0xFFFFFFFFu);
    }
  }
  const std::string names = bytes.Rest();
  const size_t cut = names.find('\0');
  result.familyName = names.substr(0, cut);
  result.file = cut == std::string::npos ? "made up.ttf" : names.substr(cut + 1);
  return result;
}

size_t Count(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// Every line of the BDF within what its readers take, one glyph per cell,
// no line broken by a name.
void CheckBdf(const std::string& bdf, const Geometry& geometry) {
  if (!bdf.starts_with("STARTFONT 2.1\nFONT -misc-") || !bdf.ends_with("\nENDFONT\n")) std::abort();
  if (bdf.find('\r') != std::string::npos || bdf.find('\0') != std::string::npos) std::abort();
  size_t start = 0;
  for (size_t end = bdf.find('\n'); end != std::string::npos; end = bdf.find('\n', start)) {
    if (end - start > 5 + 254 + 14) std::abort();  // "FAMILY_NAME \"...\"" is the longest
    start = end + 1;
  }
  const size_t fontLine = bdf.find('\n', 14);
  if (fontLine - 14 - 5 > 254) std::abort();
  if (Count(bdf, "\nSTARTCHAR ") != static_cast<size_t>(geometry.cellCount)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(std::span(data, size));
  const Geometry geometry = MadeUpGeometry(bytes);
  const FontResult result = MadeUpResult(geometry, bytes);

  CheckBdf(BdfText(result, geometry, AdvanceRule::kInk), geometry);

  // The BMFont descriptor in its three forms, the atlas named after the file.
  for (const BmFontForm form : {BmFontForm::kText, BmFontForm::kXml, BmFontForm::kBinary}) {
    std::string descriptor;
    std::string error;
    if (!BmFontDescriptor(form, result, geometry, AdvanceRule::kInk, result.file, descriptor,
                          error) &&
        (form == BmFontForm::kBinary || error.empty())) {
      std::abort();  // the binary form carries every name; a refusal says why
    }
  }

  // The GFX header, named after the file: a valid C identifier whatever the
  // name's bytes; a refusal (a font beyond the format's limits) says why.
  const std::string name = GfxFontName(result.file, geometry);
  const bool identifier = !name.empty() && !(name.front() >= '0' && name.front() <= '9') &&
                          std::all_of(name.begin(), name.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                   (c >= '0' && c <= '9') || c == '_';
                          });
  if (!identifier) std::abort();
  std::string header;
  std::string error;
  if (!GfxFontHeader(result, geometry, AdvanceRule::kInk, name, header, error) && error.empty())
    std::abort();

  // The LVGL font at each depth its atlas allows; a refusal says why.
  for (const int bpp :
       geometry.render == RenderMode::kGray ? std::vector<int>{2, 4, 8} : std::vector<int>{1}) {
    std::string source;
    error.clear();
    if (!LvglFontSource(result, geometry, AdvanceRule::kInk, bpp, name, source, error) &&
        error.empty())
      std::abort();
  }
  return 0;
}
