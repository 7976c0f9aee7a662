#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// The text of a BMFont descriptor (text format, LF line ends) for one font's
// results, naming the atlas `pngFileName` that lies beside it.
//
// Every character with a cell in the geometry's atlas is listed with its whole
// cell and no offset, so an engine draws the cell exactly where the
// pen stands; the advance is the character's width plus one pixel of spacing
// (the space's own width plus one, 1 for a character without ink). A line is
// the furthest ink row plus two pixels high; the base is the row under the
// ink of 'H' (or under the furthest ink row when 'H' has none).
//
// The format has no escapes: the face is the font's file name without ".ttf",
// with '"' turned into '\'' and control characters into '?'. The atlas is
// named by its exact bytes, quoted; a name holding '"' is written unquoted,
// which engines read up to the next space. Returns nothing, with the reason
// in `error`, when the name cannot be written so that engines read it back:
// it holds a line break, or a '"' together with a space, or starts with '"'.
std::optional<std::string> BmFontText(const FontResult& result, const Geometry& geometry,
                                      std::string_view pngFileName, std::string& error);

// Writes "<stem>.fnt" beside every atlas that was written.
class BmFontSink : public ResultSink {
 public:
  BmFontSink(const Geometry& geometry, RunEvents& events) : geometry_(geometry), events_(events) {}
  bool Take(const FontResult& result, const WrittenResult& written) override;

 private:
  const Geometry& geometry_;
  RunEvents& events_;
};

}  // namespace cellfont
