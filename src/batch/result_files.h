#pragma once

#include <string>
#include <string_view>

#include "batch/batch_run.h"
#include "batch/size_trial.h"
#include "canvas/pixmap.h"

namespace cellfont {

// Whether a font's best size yields results: a size was accepted with
// fewer than 500 fringe pixels.
bool PassesAcceptanceTest(int bestSize, int bestGrayCount);

// "<file> Best <x>,<y>: <gray>", the file name's bytes unchanged.
std::string ReportLine(const std::string& file, int bestMaxInkX, int bestMaxInkY,
                       int bestGrayCount);

// The file name lower-cased, with every ".ttf" removed.
std::string BaseName(const std::string& file);

// The widths of codes 32 to 176, comma-separated, a space after the commas
// of codes 47, 57, 64, 90, 96 and 122; no line end.
std::string WidthLine(const WidthTable& widths);

// "output/<gray>_<base>": the result files' path without extension.
std::string ResultStem(int bestGrayCount, const std::string& baseName);

// Writes `line` and CR LF to path, through a temporary file renamed into place.
// On failure returns false with a one-line reason naming the path in `error`.
bool WriteWidthFile(const std::string& path, const std::string& line, std::string& error);

// Saves the pixmap as an 8-bit RGBA PNG (compression level `level`) through a
// temporary file renamed into place. Returns false with a reason in `error`
// when the file cannot be created or the encoder fails. When the encoded bytes
// cannot be written, removes the temporary file, writes "Error writing to
// stream" to standard error and ends the process with status −1.
bool SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int level, std::string& error);

// The result stage of one font: report line, width file, atlas file.
// A result file that cannot be written is reported on standard error and marks the run.
void WriteResults(BatchRun& run, const std::string& file, const TrialOutcome& outcome);

}  // namespace cellfont
