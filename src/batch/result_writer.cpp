/*
 * Turns one font's measured result into files and console lines, and gathers entries for a page
 * covering the whole run. Write names all of a font's files from one stem, tries them in a fixed
 * order and notes the font for the preview. WritePreview uses the entries gathered so far, so it
 * belongs after the last Write. A failed file is reported and the later ones are mostly still
 * tried, while a broken atlas stream ends the call at once.
 */
#include "batch/result_writer.h"

#include "batch/atomic_file.h"
#include "batch/geometry.h"
#include "batch/png_writer.h"
#include "batch/result_names.h"
#include "batch/verdict.h"
#include "export/bdf.h"
#include "export/bmfont.h"

namespace cellfont {
namespace {

constexpr int kAtlasCompressionLevel = 5;
constexpr const char* kPreviewPage = "index.html";

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  // Each step runs only when the one before succeeded, so Commit is not reached after a failed
  // open, write or close, and `error` comes from the step that failed.
  AtomicFile file(path);
  return file.Open(error) && file.Write(bytes, error) && file.Close(error) && file.Commit(error);
}

bool WriteWidthFile(const std::string& path, const std::string& line, std::string& error) {
  return WriteWholeFile(path, line + "\r\n", error);
}

ResultWriter::ResultWriter(const RunConfig& config, Console& console)
    : folder_(config.outputFolder),
      fnt_(config.fnt),
      fntForm_(config.fntForm),
      bdf_(config.bdf),
      preview_(config.preview),
      console_(console) {}

ResultWriter::Written ResultWriter::Write(const FontResult& result) {
  if (!result.HasResults()) {
    // An empty atlas name marks the font as one without a result, so the page can still list it
    // with its verdict.
    NoteForPreview(result, {});
    return Written::kDone;
  }
  // Printed first, so the line stands complete even when the files then fail.
  console_.ReportLine(
      ReportLine(result.file, result.bestMaxInkX, result.bestMaxInkY, result.bestGrayCount));
  const std::string stem = ResultStem(folder_, result.bestGrayCount, BaseName(result.file));
  Written written = Written::kDone;
  // Reports and remembers the failure without leaving Write: a width file that fails does not keep
  // the atlas from being tried.
  const auto fail = [&](const std::string& error) {
    console_.ErrorLine("cellfont: " + PrintableName(error));
    written = Written::kFileFailed;
  };

  std::string error;
  if (!WriteWidthFile(stem + ".txt", WidthLine(result.widths), error)) fail(error);
  const std::string atlasPath = stem + ".png";
  if (result.atlas == nullptr) {
    fail(CannotWrite(atlasPath, "no atlas was captured"));
    return written;
  }
  switch (SavePixmapPNG(*result.atlas, atlasPath, kAtlasCompressionLevel, error)) {
    case PngSave::kSaved:
      break;
    case PngSave::kFailed:
      fail(error);
      break;
    // Returned directly rather than through `fail`, so the caller can tell it from a single lost
    // file; no descriptor or preview entry follows.
    case PngSave::kStreamFailed:
      console_.ErrorText("Error writing to stream");
      return Written::kStreamFailed;
  }
  // Only the file name, without the folder, since the descriptor is written beside the atlas.
  const std::string atlasFile = std::filesystem::path(atlasPath).filename().string();
  if (fnt_) {
    const std::string fntPath = stem + ".fnt";
    const std::optional<std::string> descriptor =
        BmFontDescriptor(fntForm_, result, Geometry::Default(), atlasFile, error);
    if (!descriptor) {
      fail(CannotWrite(fntPath, error));
    } else if (!WriteWholeFile(fntPath, *descriptor, error)) {
      fail(error);
    }
  }
  // The BDF text is built only when asked for, as the test of the option comes first.
  if (bdf_ && !WriteWholeFile(stem + ".bdf", BdfText(result, Geometry::Default()), error)) {
    fail(error);
  }
  NoteForPreview(result, atlasFile);
  return written;
}

void ResultWriter::NoteForPreview(const FontResult& result, const std::string& atlasFile) {
  if (!preview_) return;
  previewEntries_.push_back(atlasFile.empty() ? PreviewWithoutResult(result.file, Verdict(result))
                                              : PreviewOfResult(result, atlasFile));
}

ResultWriter::Written ResultWriter::WritePreview() {
  std::string error;
  if (WriteWholeFile((folder_ / kPreviewPage).string(), PreviewPage(previewEntries_), error)) {
    return Written::kDone;
  }
  console_.ErrorLine("cellfont: " + PrintableName(error));
  return Written::kFileFailed;
}

}  // namespace cellfont
