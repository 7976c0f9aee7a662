#include "batch/result_files.h"

#include "batch/atomic_file.h"
#include "batch/png_writer.h"
#include "batch/result_names.h"
#include "text/names.h"

namespace cellfont {
namespace {

constexpr int kAtlasCompressionLevel = 5;

// Makes the folder and those above it that are missing; false with a line naming it.
bool MakeFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (!failure) return true;
  error = "cannot make the folder " + folder.string() + ": " + failure.message();
  return false;
}

}  // namespace

bool WriteWidthFile(const std::string& path, const std::string& line, std::string& error) {
  return WriteWholeFile(path, line + "\r\n", error);
}

ResultFiles::ResultFiles(std::filesystem::path folder, const Geometry& geometry, RunEvents& events)
    : folder_(std::move(folder)),
      geometry_(geometry),
      events_(events),
      atlasEncoder_(kAtlasCompressionLevel) {}

bool ResultFiles::PrepareSubFolder(const std::filesystem::path& folder, std::string& error) {
  if (preparedFolders_.contains(folder)) return true;
  if (!MakeFolder(folder, error)) return false;
  RemoveStaleTemporaries(folder.string(), runStart_);
  preparedFolders_.insert(folder);
  return true;
}

ResultFiles::Written ResultFiles::Write(const FontResult& result, WrittenResult& written) {
  written = {};
  if (!result.HasResults(geometry_)) return Written::kDone;
  // Printed first, so the line stands complete even when the files then fail.
  events_.ReportLine(
      ReportLine(result.file, result.bestMaxInkX, result.bestMaxInkY, result.bestGrayCount));
  // A font of a sub-folder gets its files in the same sub-folder of the output folder.
  const ListedPath listed = SplitListedPath(result.file);
  const std::filesystem::path folder = listed.folder.empty() ? folder_ : folder_ / listed.folder;
  written.stem = ResultStem(folder, result.bestGrayCount, BaseName(listed.name));
  written.folder = listed.folder;
  Written status = Written::kDone;
  const auto fail = [&](const std::string& error) {
    events_.ErrorLine(Message(PrintableName(error)));
    status = Written::kFileFailed;
  };

  std::string error;
  if (!listed.folder.empty() && !PrepareSubFolder(folder, error)) {
    fail(error);
    return status;
  }
  if (!WriteWidthFile(written.stem + ".txt", WidthLine(result.widths, geometry_), error)) {
    fail(error);
  }
  const std::string atlasPath = written.stem + ".png";
  if (result.atlas == nullptr) {
    fail(CannotWrite(atlasPath, "no atlas was captured"));
    return status;
  }
  switch (SavePixmapPNG(atlasEncoder_, *result.atlas, atlasPath, error)) {
    case PngSave::kSaved:
      written.atlasFile = std::filesystem::path(atlasPath).filename().string();
      break;
    case PngSave::kFailed:
      fail(error);
      break;
    case PngSave::kStreamFailed:
      events_.ErrorText("Error writing to stream");
      return Written::kStreamFailed;
  }
  return status;
}

}  // namespace cellfont
