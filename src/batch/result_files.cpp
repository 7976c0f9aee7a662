/*
 * Puts one font's results on disk and reports what could not be written. ResultFiles::Write prints
 * the report line, opens the folder, then saves the width file and the atlas, noting in
 * WrittenResult what is in place. WriteBesideAtlas and RemoveBesideUnwrittenAtlas act on that
 * record, so they must come after Write for the same font. EncodeAtlasAhead comes before it and
 * only spares it the encoding.
 */
#include "batch/result_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "batch/atomic_file.h"
#include "batch/png_writer.h"
#include "batch/result_names.h"
#include "text/names.h"

namespace cellfont {

void EncodeAtlasAhead(PngEncoderPool& encoders, const Geometry& geometry,
                      FontResult& result) noexcept {
  if (!result.atlas || !result.HasResults(geometry)) return;
  try {
    const PngEncoderPool::Lease lease = encoders.Borrow();
    // A pixmap the encoder refuses is refused again by the writer, which says why.
    if (std::string refused; !lease.encoder().Encode(*result.atlas, result.atlasPng, refused)) {
      // Write takes a non-empty atlasPng for a finished datastream, so a refused one must leave no
      // bytes behind.
      result.atlasPng.clear();
    }
  } catch (const std::bad_alloc&) {
    result.atlasPng = {};
  }
}

bool PrepareOutputFolder(const std::filesystem::path& folder, bool make, std::string& error) {
  // Another run may make it meanwhile: a folder that is there is taken as it is.
  if (make && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
    error = "cannot make the folder " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  RemoveStaleTemporaries(folder.string(), std::chrono::system_clock::now());
  return true;
}

bool WriteWidthFile(std::shared_ptr<const ResultFolder> folder, const std::string& name,
                    const std::string& line, std::string& error) {
  return WriteWholeFile(std::move(folder), name, line + "\r\n", error);
}

bool WriteBesideAtlas(const WrittenResult& written, std::string_view extension,
                      std::string_view bytes, std::string& error) {
  const std::string name = written.stemName + std::string(extension);
  // The path serves messages and the record; the write itself goes by name within the open folder.
  const std::string path = written.stem + std::string(extension);
  // atlasFile stays empty until the PNG is saved, so this also stops a font whose atlas failed.
  if (!written.openFolder || written.atlasFile.empty()) {
    error = CannotWrite(path, "its atlas was not written");
    return false;
  }
  if (!WriteWholeFile(written.openFolder, name, bytes, error)) return false;
  written.filesWritten.push_back(path);
  return true;
}

bool RemoveBesideUnwrittenAtlas(const WrittenResult& written, std::string_view extension,
                                RunEvents& events) {
  // With the atlas in place the file belongs to this run and stays. Without an open folder or a
  // stem, as for a font with no results, there is no name to look for.
  if (!written.atlasFile.empty() || !written.openFolder || written.stemName.empty()) return true;
  const std::string name = written.stemName + std::string(extension);
  // A file that was never there counts as removed.
  if (unlinkat(written.openFolder->fd(), name.c_str(), 0) == 0 || errno == ENOENT) return true;
  ReportWriteFailure(events, "cannot remove " + written.stem + std::string(extension) +
                                 ", left from an earlier run: " + std::strerror(errno));
  return false;
}

void ReportWriteFailure(RunEvents& events, const std::string& error) {
  events.ErrorLine(Message(PrintableName(error)));
}

void ReportWriteFailure(RunEvents& events, const WrittenResult& written, const std::string& error) {
  // The record keeps the text as it is; only the printed line is escaped.
  written.writeFailures.push_back(error);
  ReportWriteFailure(events, error);
}

// The geometry and the events are held by reference and must outlive this object.
ResultFiles::ResultFiles(std::filesystem::path folder, const Geometry& geometry, RunEvents& events)
    : folder_(std::move(folder)),
      geometry_(geometry),
      events_(events),
      atlasEncoder_(kAtlasCompressionLevel) {}

bool ResultFiles::OpenTop(std::string& error) {
  // A failed open leaves top_ null, so the next font tries again.
  return top_ || ResultFolder::Open(folder_.string(), top_, error);
}

bool ResultFiles::OpenBelow(const std::string& below, std::shared_ptr<const ResultFolder>& folder,
                            std::string& error) {
  // The reason is kept apart so that the line can name the folder below, not just the top one.
  if (std::string reason; !OpenTop(reason)) {
    error = "cannot make the folder " + (folder_ / below).string() + ": " + reason;
    return false;
  }
  if (!top_->OpenBelow(below, folder, error)) return false;
  // insert tells whether the name is new, so a second font from the same folder does not sweep it
  // again. The sweep happens in mid-run, hence the run's start as its time and not the present.
  if (sweptFolders_.insert(below).second) RemoveStaleTemporaries(*folder, runStart_);
  return true;
}

ResultFiles::Written ResultFiles::Write(const FontResult& result, WrittenResult& written) {
  // Cleared even for a font without results, or the writers that follow would act on the previous
  // font's folder and atlas.
  written = {};
  if (!result.HasResults(geometry_)) return Written::kDone;
  // Printed first, so the line stands complete even when the files then fail.
  events_.ReportLine(
      ReportLine(result.file, result.bestMaxInkX, result.bestMaxInkY, result.bestGrayCount));
  // A font of a sub-folder gets its files in the same sub-folder of the output folder.
  const ListedPath listed = SplitListedPath(result.file);
  const std::filesystem::path folder = listed.folder.empty() ? folder_ : folder_ / listed.folder;
  written.stemName = ResultStemName(result.bestGrayCount, BaseName(listed.name));
  written.stem = ResultStem(folder, result.bestGrayCount, BaseName(listed.name));
  written.folder = listed.folder;
  const std::string widthPath = written.stem + ".txt";
  const std::string atlasPath = written.stem + ".png";
  Written status = Written::kDone;
  // Each failure is reported and remembered, while Write decides whether to go on. Once set,
  // kFileFailed is not put back to kDone by a later success.
  const auto fail = [&](const std::string& error) {
    ReportWriteFailure(events_, written, error);
    status = Written::kFileFailed;
  };

  std::string error;
  if (listed.folder.empty()) {
    // The output folder itself: each file says why it could not go there.
    if (std::string reason; !OpenTop(reason)) {
      fail(CannotWrite(widthPath, reason));
      // A missing atlas is the nearer cause, so it is named in preference to the folder's reason.
      fail(CannotWrite(atlasPath, result.atlas ? reason : "no atlas was captured"));
      return status;
    }
    // Set before any file is written, so that the folder is still at hand for removing old files
    // when the atlas fails.
    written.openFolder = top_;
  } else if (!OpenBelow(listed.folder, written.openFolder, error)) {
    fail(error);
    return status;
  }
  if (WriteWidthFile(written.openFolder, written.stemName + ".txt",
                     WidthLine(result.widths, geometry_), error)) {
    written.filesWritten.push_back(widthPath);
  } else {
    // No return here: the atlas is still tried, and when it succeeds the font ends as kFileFailed
    // with its atlas in place.
    fail(error);
  }
  if (result.atlas == nullptr) {
    fail(CannotWrite(atlasPath, "no atlas was captured"));
    return status;
  }
  const std::string atlasName = written.stemName + ".png";
  // Bytes encoded ahead are saved as they stand. When there are none, because the encoder refused
  // the pixmap, ran out of memory or was not used ahead, the atlas is encoded here.
  const PngSave saved =
      result.atlasPng.empty()
          ? SavePixmapPNG(atlasEncoder_, *result.atlas, written.openFolder, atlasName, error)
          : SaveEncodedPNG(result.atlasPng, written.openFolder, atlasName, error);
  switch (saved) {
    case PngSave::kSaved:
      written.atlasFile = atlasName;
      written.filesWritten.push_back(atlasPath);
      break;
    case PngSave::kFailed:
      fail(error);
      break;
    case PngSave::kStreamFailed:
      events_.ErrorLine("Error writing to stream");
      // Returned at once, in place of a kFileFailed the width file may have left, because this one
      // ends the run.
      return Written::kStreamFailed;
  }
  return status;
}

}  // namespace cellfont
