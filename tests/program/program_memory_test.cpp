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

struct GrowthCase {
  const char* jobs;
  long allowedGrowth;  // further faults allowed for five times the fonts
};

const GrowthCase kGrowthCases[] = {
    // A few faults for the result files of 120 further fonts.
    {"-j 1", 120},
    // Besides, up to 16 fonts are measured ahead of the writer, each holding
    // its atlas (36 pages): how many are ahead at the run's peak is timing.
    {"-j 2", 120 + 16 * 36},
};

TEST(Memory, PageFaultsGrowWithTheLargestFontNotWithTheNumberOfFonts) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: faults grow by design";
#endif
  constexpr int kFewCopies = 20, kManyCopies = 100;
  TempDir here;
  FillFolder(here.path() / "few", kFewCopies);
  FillFolder(here.path() / "many", kManyCopies);
  for (const GrowthCase& c : kGrowthCases) {
    SCOPED_TRACE(c.jobs);
    const long few = PageFaults(here.path(), "--fonts few " + std::string(c.jobs));
    const long many = PageFaults(here.path(), "--fonts many " + std::string(c.jobs));
    EXPECT_LT(many - few, c.allowedGrowth) << kFewCopies << " copies of each font: " << few
                                           << " faults, " << kManyCopies << " copies: " << many;
  }
}

// Jobs start only for fonts: a folder without fonts costs what it costs with
// one job, however many are asked for.
TEST(Memory, AFolderWithoutFontsStartsNoJob) {
#if defined(CELLFONT_UNDER_SANITIZERS)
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
