#pragma once

#include <string>
#include <string_view>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"
#include "export/advance_rule.h"

namespace cellfont {

// The text of a BDF 2.1 font (LF line ends) for one font's results: the
// hand-off format of X11, terminals and display libraries, which Debian's
// tools turn into PCF, PSF and bitmap-only OpenType.
//
// Each character with an atlas cell is one glyph, encoded by its code as a
// Unicode code point, its bitmap the whole cell exactly as in the atlas. The
// glyphs are set like the BMFont descriptor's characters: the same advance
// `advance` sets, the same baseline (FONT_ASCENT rows above it, the rest of
// the cell below).
// A character measured without a cell has no bitmap, so it has no glyph.
//
// The FONT name is an XLFD made from the family name (the base name of the
// file when the font gives none), reduced to what an XLFD field holds, with
// the cell as its added style; no name can break a line or a field, so every
// font gets its BDF.
std::string BdfText(const FontResult& result, const Geometry& geometry, AdvanceRule advance);

// The family name as one XLFD field: printable ASCII but the field
// separator '-', the wildcards '?' and '*', ',' and '"'; every other
// character, and every byte that is not UTF-8, becomes '_'.
std::string XlfdField(std::string_view name);

// Writes "<stem>.bdf" beside every atlas that was written.
class BdfSink : public ResultSink {
 public:
  BdfSink(const Geometry& geometry, AdvanceRule advance, RunEvents& events)
      : geometry_(geometry), advance_(advance), events_(events) {}
  bool Take(const FontResult& result, const WrittenResult& written) override;

 private:
  const Geometry& geometry_;
  const AdvanceRule advance_;
  RunEvents& events_;
};

}  // namespace cellfont
