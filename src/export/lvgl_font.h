#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"
#include "export/advance_rule.h"
#include "export/c_names.h"

namespace cellfont {

// The LVGL font format (lv_font_fmt_txt): a C file that the LVGL GUI library
// compiles into flash, for its versions 8 and 9. Each glyph is its box of
// pixels, placed from the pen on the baseline with y up; its pixels are packed
// row after row at the font's bits per pixel, most significant bit first, each
// glyph from a byte boundary. Character maps lead from codes to glyphs.

// One glyph descriptor (lv_font_fmt_txt_glyph_dsc_t) in its fields' units.
struct LvglGlyph {
  int code = 0;
  int bitmapIndex = 0;  // where its pixels start in the bitmap
  int advW = 0;         // the pen advance in 1/16 pixel
  int boxW = 0;         // 0 with boxH for a glyph without ink
  int boxH = 0;
  int ofsX = 0;  // from the pen to the box's left column
  int ofsY = 0;  // from the baseline up to the box's bottom row: negative below it
};

// One character map (lv_font_fmt_txt_cmap_t): the codes rangeStart to
// rangeStart + rangeLength − 1 to the glyphs from glyphIdStart on, every code
// of the range (a "format 0 tiny" map) or only those of `codes`, offsets
// from rangeStart ascending (a "sparse tiny" map).
struct LvglCmap {
  int rangeStart = 0;
  int rangeLength = 0;
  int glyphIdStart = 0;
  std::vector<int> codes{};  // empty for a map of the whole range
};

struct LvglFont {
  std::vector<uint8_t> bitmap{};
  std::vector<LvglGlyph> glyphs{};  // glyph ids 1, 2, ...: id 0 is no glyph
  std::vector<LvglCmap> cmaps{};
  int bpp = 1;
  int lineHeight = 0;  // the cell's height
  int baseLine = 0;    // the cell's rows below the baseline
};

// The bits per pixel that --lvgl-bpp may ask for, with --render gray, and
// the one taken when it is not given.
bool IsLvglGrayBpp(int bpp);
constexpr int kDefaultLvglGrayBpp = 4;

// The font's cells set as the other bitmap fonts set them (cell_metrics.h),
// at `bpp` bits per pixel: 1 for a threshold or mono atlas, the ink; 2, 4 or
// 8 for a gray one, its coverage quantised to the nearest level, each box
// holding every pixel above level 0. Characters the font does not map are
// left out.
LvglFont LvglFontOf(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                    int bpp);

// The bytes of flash the font's tables take on a 32-bit target: the bitmap,
// 8 bytes for each glyph descriptor and the reserved one, 20 for each
// character map and 2 for each code of a sparse map.
int LvglFlashBytes(const LvglFont& font);

// Whether every figure fits its field, as LVGL declares them without its
// large-font option: the bitmap within the 1 MB a 20-bit index reaches,
// advances within 4095/16 px, box sizes within 255, offsets within −128..127,
// at most 511 character maps. Sets `error` to the first that does not.
[[nodiscard]] bool LvglFontFits(const LvglFont& font, std::string& error);

// The C file of one font's results, its font named `name` and its tables
// `name` and a suffix. False, with the reason in `error`, when the font
// exceeds the format's limits.
[[nodiscard]] bool LvglFontSource(const FontResult& result, const Geometry& geometry,
                                  AdvanceRule advance, int bpp, const std::string& name,
                                  std::string& source, std::string& error);

// Writes "<stem>.c" beside every atlas that was written. A firmware links
// every file of a run together, so no two fonts of a run share a name: a
// name already given gets "_2", "_3", ... added.
class LvglFontSink : public ResultSink {
 public:
  LvglFontSink(const Geometry& geometry, AdvanceRule advance, int bpp, RunEvents& events)
      : geometry_(geometry), advance_(advance), bpp_(bpp), events_(events) {}
  bool Take(const FontResult& result, const WrittenResult& written) override;

 private:
  const Geometry& geometry_;
  const AdvanceRule advance_;
  const int bpp_;
  RunEvents& events_;
  CNameRegistry names_;  // one name per font of the run: a firmware links them all
};

}  // namespace cellfont
