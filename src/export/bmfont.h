#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"
#include "export/advance_rule.h"
#include "text/value_names.h"

namespace cellfont {

// The forms of a BMFont descriptor: the same content (bmfont_content.h) as
// text lines, as XML, or as the binary file of version 3.
enum class BmFontForm { kText, kXml, kBinary };

// The names --fnt-format gives the forms, the default first.
inline constexpr ValueNames<BmFontForm, 3> kBmFontFormNames = {
    {{BmFontForm::kText, "text"}, {BmFontForm::kXml, "xml"}, {BmFontForm::kBinary, "binary"}}};

// The form named "text", "xml" or "binary"; nothing for any other name.
std::optional<BmFontForm> BmFontFormNamed(std::string_view name);
// "text", "xml" or "binary".
std::string_view BmFontFormName(BmFontForm form);

// The bytes of a BMFont descriptor in `form` for one font's results, naming
// the atlas `pngFileName` that lies beside it.
//
// Every character with a cell in the geometry's atlas is listed with its
// whole cell and no offset, so an engine draws the cell exactly where the pen
// stands; the advance is the character's width plus one pixel of spacing
// (the space's own width plus one, 1 for a character without ink). A line is
// the furthest ink row plus two pixels high; the base is the font's own
// baseline (Baseline). These are the
// rules of every bitmap font we write (cell_metrics.h).
//
// The face is the font's file name without ".ttf"; the atlas is named by its
// exact bytes. False, with the reason in `error`, when the form cannot carry
// the name so that readers get it back:
//  - text has no escapes. A name is quoted; one holding '"' is written
//    unquoted, which engines read up to the next space. A line break, or a
//    '"' together with a space or at the start, cannot be written.
//  - XML escapes what it must, but holds only UTF-8 text without the control
//    characters other than tab, line feed and carriage return.
//  - binary ends each name with a zero byte, which no file name holds: it
//    carries every name. Its numbers have fixed widths (an advance is a
//    signed 16-bit field, a position an unsigned one): a value one cannot hold
//    is refused, naming it, where the text and XML forms write it.
[[nodiscard]] bool BmFontDescriptor(BmFontForm form, const FontResult& result,
                                    const Geometry& geometry, AdvanceRule advance,
                                    std::string_view pngFileName, std::string& descriptor,
                                    std::string& error);

// Writes "<stem>.fnt" in `form` beside every atlas that was written.
class BmFontSink : public ResultSink {
 public:
  BmFontSink(const Geometry& geometry, AdvanceRule advance, BmFontForm form, RunEvents& events)
      : geometry_(geometry), advance_(advance), form_(form), events_(events) {}
  bool Take(const FontResult& result, const WrittenResult& written) override;

 private:
  const Geometry& geometry_;
  const AdvanceRule advance_;
  const BmFontForm form_;
  RunEvents& events_;
};

}  // namespace cellfont
