#include "batch/result_writer.h"

#include "batch/atomic_file.h"
#include "batch/png_writer.h"
#include "batch/result_names.h"

namespace cellfont {
namespace {

constexpr int kAtlasCompressionLevel = 5;

}  // namespace

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
  AtomicFile file(path);
  return file.Open(error) && file.Write(bytes, error) && file.Close(error) && file.Commit(error);
}

bool WriteWidthFile(const std::string& path, const std::string& line, std::string& error) {
  return WriteWholeFile(path, line + "\r\n", error);
}

ResultWriter::ResultWriter(const RunConfig& config, Console& console)
    : folder_(config.outputFolder), fnt_(config.fnt), console_(console) {}

ResultWriter::Written ResultWriter::Write(const FontResult& result) {
  if (!result.HasResults()) return Written::kDone;
  // Printed first, so the line stands complete even when the files then fail.
  console_.ReportLine(
      ReportLine(result.file, result.bestMaxInkX, result.bestMaxInkY, result.bestGrayCount));
  const std::string stem = ResultStem(folder_, result.bestGrayCount, BaseName(result.file));
  Written written = Written::kDone;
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
    case PngSave::kStreamFailed:
      console_.ErrorText("Error writing to stream");
      return Written::kStreamFailed;
  }
  return written;
}

}  // namespace cellfont
