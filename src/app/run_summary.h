#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "batch/result_sink.h"
#include "batch/run_events.h"

namespace cellfont {

// The --summary value that sends the summary to standard output.
inline constexpr std::string_view kSummaryToStandardOutput = "-";

// The JSON account of a run, written after it (atomically, like the result
// files, or to standard output): the program's version, the options in
// force, every font taken from the listing in listing order with its
// verdict, figures and the files written for it, and the files written at
// the end. A name that is not UTF-8 is written with U+FFFD for each stray
// byte, and its exact bytes in hexadecimal under the key with "_bytes" added.
class SummarySink : public ResultSink {
 public:
  SummarySink(const ProgramConfig& program, RunEvents& events);
  bool Take(const FontResult& result, const WrittenResult& written) override;
  bool Finish(std::vector<std::string>& filesWritten) override;

 private:
  const ProgramConfig& program_;
  RunEvents& events_;
  std::vector<std::string> fonts_;  // each font's JSON object, in listing order
};

}  // namespace cellfont
