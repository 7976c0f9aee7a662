#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"
#include "export/advance_rule.h"
#include "export/c_names.h"

namespace cellfont {

// The GFX font format: a C header that the display libraries of
// microcontrollers (Arduino, ESP-IDF, Zephyr) compile into flash. Its glyph
// table covers every code from `first` to `last`; each glyph is its ink box,
// placed from a cursor on the baseline, and its bits are packed row after row
// without padding, most significant bit first, each glyph from a byte boundary.

// One entry of the glyph table, as the format's GFXglyph holds it once the
// format's limits are checked (GfxFontFits).
struct GfxGlyph {
  int bitmapOffset = 0;  // where its bits start in the bitmap
  int width = 0;         // of the ink box; 0 with height for a glyph without ink
  int height = 0;
  int xAdvance = 0;  // the pen advance; 0 for a code the run did not measure or the font lacks
  int xOffset = 0;   // from the cursor to the ink box's left column
  int yOffset = 0;   // from the cursor's baseline to the ink box's top row: negative above it
};

struct GfxFont {
  std::vector<uint8_t> bitmap;
  std::vector<GfxGlyph> glyphs;  // for the codes first to last
  int first = 0;
  int last = 0;
  int yAdvance = 0;  // the line height: the cell's
};

// The font's cells set as the other bitmap fonts set them (cell_metrics.h):
// the codes with cells from the first to the last, each with the advance of
// the BMFont and BDF files, its ink box placed on the same baseline. A code
// between them without a cell is empty and does not advance.
GfxFont GfxFontOf(const FontResult& result, const Geometry& geometry, AdvanceRule advance);

// The flash the font takes on an 8-bit AVR, the format's smallest target: the
// bitmap, 7 bytes for each glyph, 9 for the font record (two 2-byte pointers,
// first, last and yAdvance). 32-bit targets pad each glyph to 8 bytes.
int GfxFlashBytes(const GfxFont& font);

// Whether every figure fits its field: the bitmap within the 65,535 bytes a
// 16-bit offset reaches, widths, heights and advances within 255 and offsets
// within −128..127. Sets `error` to the first that does not.
[[nodiscard]] bool GfxFontFits(const GfxFont& font, std::string& error);

// The C identifier of a font's header: its file name without ".ttf" and the
// cell ("TerminusTTF_8x16") as CIdentifier (c_names.h) makes them one.
std::string GfxFontName(std::string_view fileName, const Geometry& geometry);

// The header of one font's results, its arrays and font record named after
// `name`: "<name>Bitmaps", "<name>Glyphs" and "<name>". False, with the reason
// in `error`, when the font exceeds the format's limits.
[[nodiscard]] bool GfxFontHeader(const FontResult& result, const Geometry& geometry,
                                 AdvanceRule advance, const std::string& name, std::string& header,
                                 std::string& error);

// Writes "<stem>.h" beside every atlas that was written. A sketch may include
// any headers of the run, from any of its folders, so no two fonts of a run
// share a name (nor the include guard made of it): a name already given gets
// "_2", "_3", ... added.
class GfxFontSink : public ResultSink {
 public:
  GfxFontSink(const Geometry& geometry, AdvanceRule advance, RunEvents& events)
      : geometry_(geometry), advance_(advance), events_(events) {}
  bool Take(const FontResult& result, const WrittenResult& written) override;

 private:
  const Geometry& geometry_;
  const AdvanceRule advance_;
  RunEvents& events_;
  CNameRegistry names_;
};

}  // namespace cellfont
