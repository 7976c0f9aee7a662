// What a run costs in memory, as the kernel counts it for the whole process:
// a run touches fresh memory in proportion to its largest font, not to the
// number of its fonts or of its jobs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::Quoted;
using testing::ReadFile;
using testing::RunShell;
using testing::TempDir;

// The minor page faults of one whole run of the program with `options`, started
// as a shell starts it.
long PageFaults(const fs::path& here, const std::string& options) {
  const testing::ProgramRun run =
      RunShell("env --default-signal=INT,TERM,HUP /usr/bin/time -f %R -o faults " +
                   Quoted(testing::ProgramPath().string()) + " --output out --headless " + options,
               here);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return std::stol(ReadFile(here / "faults"));
}

// `copies` copies of each font, as hard links where the file system allows.
void FillFolder(const fs::path& folder, int copies) {
  fs::create_directories(folder);
  for (int i = 0; i < copies; ++i) {
    for (const char* font : {testing::kDejaVuSans, testing::kProggyTiny}) {
      const fs::path target = folder / (std::to_string(i) + fs::path(font).filename().string());
      std::error_code error;
      fs::create_hard_link(font, target, error);
      if (error) fs::copy_file(font, target);
    }
  }
}

TEST(Memory, PageFaultsGrowWithTheLargestFontNotWithTheNumberOfFonts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: faults grow by design";
#endif
  // Enough copies that the fonts measured ahead of the writer are as many as
  // they ever get, then five times as many.
  constexpr int kFewCopies = 8, kManyCopies = 40;
  // Faults a run may add for each further font: a few for its result files.
  constexpr long kFaultsPerFurtherFont = 2;
  TempDir here;
  FillFolder(here.path() / "few", kFewCopies);
  FillFolder(here.path() / "many", kManyCopies);
  for (const char* jobs : {"-j 1", "-j 2"}) {
    SCOPED_TRACE(jobs);
    const long few = PageFaults(here.path(), "--fonts few " + std::string(jobs));
    const long many = PageFaults(here.path(), "--fonts many " + std::string(jobs));
    EXPECT_LT(many - few, kFaultsPerFurtherFont * 2 * (kManyCopies - kFewCopies))
        << kFewCopies << " copies of each font: " << few << " faults, " << kManyCopies
        << " copies: " << many;
  }
}

// Jobs start only for fonts: a folder without fonts costs what it costs with
// one job, however many are asked for.
TEST(Memory, AFolderWithoutFontsStartsNoJob) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own bookkeeping blurs the counts";
#endif
  constexpr long kSlack = 20;
  TempDir here;
  fs::create_directory(here.path() / "empty");
  const long one = PageFaults(here.path(), "--fonts empty -j 1");
  const long many = PageFaults(here.path(), "--fonts empty -j 16");
  EXPECT_LT(many, one + kSlack) << "-j 1: " << one << " faults, -j 16: " << many;
}

}  // namespace
}  // namespace cellfont
