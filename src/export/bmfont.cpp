/*
 * Turns one font's results into a BMFont descriptor and puts it beside the atlas. The content is
 * gathered once, whatever the form, and handed to the writer of the chosen form. The sink passes
 * the atlas's own file name down as the page name, and a failure in making or writing the
 * descriptor goes to the events and returns false.
 */
#include "export/bmfont.h"

#include "batch/atomic_file.h"
#include "batch/result_files.h"
#include "export/bmfont_content.h"
#include "export/bmfont_forms.h"

namespace cellfont {

std::optional<BmFontForm> BmFontFormNamed(std::string_view name) {
  BmFontForm form{};
  if (ValueNamed(kBmFontFormNames, name, form)) return form;
  return std::nullopt;
}

std::string_view BmFontFormName(BmFontForm form) { return NameOf(kBmFontFormNames, form); }

bool BmFontDescriptor(BmFontForm form, const FontResult& result, const Geometry& geometry,
                      AdvanceRule advance, std::string_view pngFileName, std::string& descriptor,
                      std::string& error) {
  const BmFontContent content = DescribeBmFont(result, geometry, advance, pngFileName);
  switch (form) {
    case BmFontForm::kText:
      return BmFontTextForm(content, descriptor, error);
    case BmFontForm::kXml:
      return BmFontXmlForm(content, descriptor, error);
    case BmFontForm::kBinary:
      return BmFontBinaryForm(content, descriptor, error);
  }
  // Reached only by a value that is no enumerator, such as a cast integer.
  error = "no such BMFont form";
  return false;
}

bool BmFontSink::Take(const FontResult& result, const WrittenResult& written) {
  // Without an atlas no descriptor is made; the removal's outcome is returned.
  if (written.atlasFile.empty()) return RemoveBesideUnwrittenAtlas(written, ".fnt", events_);
  std::string descriptor;
  std::string error;
  if (!BmFontDescriptor(form_, result, geometry_, advance_, written.atlasFile, descriptor, error)) {
    // The form's error is only a reason, so the file name is added here.
    ReportWriteFailure(events_, written, CannotWrite(written.stem + ".fnt", error));
    return false;
  }
  if (WriteBesideAtlas(written, ".fnt", descriptor, error)) return true;
  ReportWriteFailure(events_, written, error);
  return false;
}

}  // namespace cellfont
