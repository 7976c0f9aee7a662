#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"
#include "export/c_names.h"

namespace cellfont {

// Makes a C font's text under the identifier `name` into `text`; false with
// the reason in `error` when the font cannot be written in that form.
using CFontText =
    std::function<bool(const std::string& name, std::string& text, std::string& error)>;

// Writes a C font of the result beside its atlas (the atlas's name with
// `extension`), named for the font's file and the cell (GfxFontName) and
// kept unique in the run by `names`, which takes the name only once the file
// is written. A file that cannot be made or written is reported in one line;
// without an atlas, what an earlier run left under the name is removed.
// False when the file was not written.
[[nodiscard]] bool WriteCFontBesideAtlas(const FontResult& result, const WrittenResult& written,
                                         const Geometry& geometry, std::string_view extension,
                                         CNameRegistry& names, RunEvents& events,
                                         const CFontText& make);

}  // namespace cellfont
