/*
 * Keeps report lines on one stream, and messages and trace lines on another, from being garbled by
 * a progress line that rewrites itself in place. ReportLine and ErrorLine each erase the progress
 * line, write their text, then redraw it from progressText_, which Progress stores. After
 * EndProgress lines still print, but the progress line is not drawn again.
 */
#include "app/console.h"

#include <cerrno>
#include <cstring>

#include "app/trace.h"
#include "text/names.h"

namespace cellfont {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr auto kEtaAfter = std::chrono::seconds(2);  // earlier estimates mostly mislead

// Writes the whole text; false when the stream did not take it.
[[nodiscard]] bool WriteAll(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace

std::string ProgressText(int done, int total, std::string_view name, std::chrono::seconds eta) {
  // Multiplied first and in long long: 37 of 212 gives 3700 / 212 = 17, and a large count does not
  // overflow int. A total of zero counts as finished.
  const int percent = total > 0 ? static_cast<int>(100LL * done / total) : 100;
  const std::string count = std::to_string(total);
  std::string doneText = std::to_string(done);
  // Pads to the total's width, so 37 of 212 becomes " 37"; the comparison keeps the unsigned
  // difference from wrapping.
  doneText.insert(0, count.size() > doneText.size() ? count.size() - doneText.size() : 0, ' ');
  std::string percentText = std::to_string(percent) + "%";
  percentText.insert(0, 4 - std::min<size_t>(4, percentText.size()), ' ');
  std::string text = "[" + doneText + "/" + count + "] " + percentText + " " + PrintableName(name);
  if (eta.count() >= 0) {
    const long long seconds = eta.count();
    const std::string secondsText = std::to_string(seconds % 60);
    text +=
        " ETA " + std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + secondsText;
  }
  return text;
}

Console::Console(std::FILE* out, std::FILE* err, Options options, const Geometry& geometry)
    : out_(out),
      err_(err),
      progress_(options.progress),
      trace_(options.trace),
      report_(options.report),
      geometry_(geometry) {}

void Console::Measured(const FontResult& result) {
  if (trace_) ErrorLine(TraceLine(result, geometry_));
}

void Console::TraceNote(const std::string& line) {
  if (trace_) ErrorLine(line);
}

void Console::ReportLine(const std::string& line) {
  if (!report_) return;
  EraseProgress();
  // Cleared so that a failure which sets no errno is not explained by a stale one.
  errno = 0;
  const bool written = WriteAll(out_, line) && WriteAll(out_, "\r\n") && std::fflush(out_) == 0;
  // Once the first failure was told, later ones stay silent, though each line is still tried.
  if (written || reportLinesLost_) return RedrawProgress();
  reportLinesLost_ = true;
  const int reason = errno;
  ErrorLine(Message(std::string("cannot write report lines to standard output: ") +
                    (reason != 0 ? std::strerror(reason) : "write failed")));
}

void Console::ErrorLine(const std::string& line) {
  EraseProgress();
  WriteError(line + "\r\n");
  RedrawProgress();
}

void Console::WriteError(std::string_view text) {
  // Standard error is where a failure would be told: one of its own cannot be.
  static_cast<void>(WriteAll(err_, text));
  std::fflush(err_);
}

void Console::Progress(int done, int total, const std::string& name) {
  if (!progress_) return;
  const auto now = std::chrono::steady_clock::now();
  // Draws at most once per 100 ms, except when no progress line is showing or the last font is
  // done. A skipped call leaves progressText_ as it was.
  if (progressShown_ && now - lastDrawn_ < kProgressInterval && done < total) return;
  lastDrawn_ = now;
  auto eta = std::chrono::seconds(-1);
  const auto elapsed = now - started_;
  if (done > 0 && elapsed >= kEtaAfter) {
    // Assumes the rest goes at the average pace so far: 50 of 200 done in 10 s leaves 10 * 150 /
    // 50 = 30 s.
    eta = std::chrono::duration_cast<std::chrono::seconds>(elapsed * (total - done) / done);
  }
  progressText_ = ProgressText(done, total, name, eta);
  RedrawProgress();
}

void Console::RedrawProgress() {
  if (!progress_ || progressEnded_ || progressText_.empty()) return;
  // Back to the line's start, the text, and the rest of the old line cleared.
  WriteError("\r" + progressText_ + "\x1b[K");
  progressShown_ = true;
}

void Console::EndProgress() {
  EraseProgress();
  progressEnded_ = true;
}

void Console::EraseProgress() {
  if (!progressShown_) return;
  WriteError("\r\x1b[K");
  progressShown_ = false;
}

}  // namespace cellfont
