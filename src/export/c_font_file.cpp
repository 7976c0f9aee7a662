/*
 * Writes a C font beside its atlas under an identifier unique in the run, leaving the text itself
 * to the caller's `make`. Failures in making and in writing meet in one report at the end.
 */
#include "export/c_font_file.h"

#include "batch/atomic_file.h"
#include "batch/result_files.h"
#include "batch/result_names.h"
#include "export/gfx_font.h"

namespace cellfont {

bool WriteCFontBesideAtlas(const FontResult& result, const WrittenResult& written,
                           const Geometry& geometry, std::string_view extension,
                           CNameRegistry& names, RunEvents& events, const CFontText& make) {
  if (written.atlasFile.empty()) return RemoveBesideUnwrittenAtlas(written, extension, events);
  const std::string name = names.Unused(GfxFontName(SplitListedPath(result.file).name, geometry));
  std::string text, error;
  if (!make(name, text, error)) {
    error = CannotWrite(written.stem + std::string(extension), error);
  } else if (WriteBesideAtlas(written, extension, text, error)) {
    // Registered only now, so a font that failed leaves its name free for a later one.
    names.Take(name);
    return true;
  }
  ReportWriteFailure(events, written, error);
  return false;
}

}  // namespace cellfont
