// Fonts whose own hinting stalls. One that takes seconds (slow_hinting.ttf:
// every glyph program runs to FreeType's instruction limit) is stopped by
// --font-time-limit between two characters, with one line and no result, and
// the run goes on with the other fonts, whatever the number of jobs. One whose
// glyphs FreeType will not load (looping_prep.ttf: its control value program
// loops) has them counted and named in its verdict.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::TempDir;

// ProggyTiny's own hinting (or the choice between it and the auto-hinter) fills
// the cell without fringe at 16 px.
constexpr char kProggyLine[] = "ProggyTiny.ttf Best 5,9: 0\r\n";

struct LimitCase {
  std::string name;
  std::vector<std::string> options;
  int exitStatus = 0;
  std::string err;
  std::string out;
  std::set<std::string> files;  // in the output folder
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const std::string kStopped =
    "cellfont: cannot measure slow_hinting.ttf: stopped after 1 s of measuring "
    "(--font-time-limit)\r\n";

const LimitCase kLimitCases[] = {
    {"NativeOneJob",
     {"--hinting", "native", "--font-time-limit", "1", "-j", "1"},
     1,
     kStopped,
     kProggyLine,
     {"0_proggytiny.png", "0_proggytiny.txt"}},
    {"NativeTwoJobs",
     {"--hinting", "native", "--font-time-limit", "1", "-j", "2"},
     1,
     kStopped,
     kProggyLine,
     {"0_proggytiny.png", "0_proggytiny.txt"}},
    {"NativeAmongOthers",
     {"--hinting", "auto,native", "--font-time-limit", "1", "-j", "1"},
     1,
     kStopped,
     kProggyLine,
     {"0_proggytiny.png", "0_proggytiny.txt"}},
    // The auto-hinter runs no glyph program: the default limit is far off.
    {"AutoHinting",
     {"--hinting", "auto"},
     0,
     "",
     std::string("ProggyTiny.ttf Best 5,9: 175\r\nslow_hinting.ttf Best 5,9: 175\r\n"),
     {"175_proggytiny.png", "175_proggytiny.txt", "175_slow_hinting.png", "175_slow_hinting.txt"}},
};

class ProgramTimeLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ProgramTimeLimitTest, AFontPastTheLimitIsStoppedAloneInOneLine) {
  const TempDir here;
  fs::create_directories(here.path() / "fonts");
  fs::copy_file(testing::FixturePath("slow_hinting.ttf"),
                here.path() / "fonts" / "slow_hinting.ttf");
  fs::copy_file(testing::kProggyTiny, here.path() / "fonts" / "ProggyTiny.ttf");
  std::vector<std::string> args = {"--fonts", "fonts", "--output", "out"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const ProgramRun run = testing::RunCellfont(args, here.path());
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(testing::FolderEntries(here.path() / "out"), GetParam().files);
}

INSTANTIATE_TEST_SUITE_P(Limits, ProgramTimeLimitTest, ::testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return info.param.name; });

struct UnloadedCase {
  std::string hinting;
  std::string verdict;  // a pattern of the trace line's verdict
};

TEST(ProgramStallingHinting, GlyphsThatWouldNotLoadAreNamedInTheVerdict) {
  const TempDir here;
  fs::create_directories(here.path() / "fonts");
  fs::copy_file(testing::FixturePath("looping_prep.ttf"),
                here.path() / "fonts" / "looping_prep.ttf");
  const UnloadedCase cases[] = {
      {"native",
       "no result: U\\+0020 and 143 more could not be loaded with native hinting: [a-z][^;\r\n]*"},
      {"auto", "best size 15"},
  };
  for (const UnloadedCase& c : cases) {
    SCOPED_TRACE(c.hinting);
    const ProgramRun run = testing::RunCellfont(
        {"--fonts", "fonts", "--output", "out", "-v", "--hinting", c.hinting}, here.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("looping_prep\\.ttf: [^>]*-> " + c.verdict + "; maps 144/145\r\n")))
        << run.err;
  }
}

TEST(ProgramTimeLimitOption, HelpNamesItAndAValueThatIsNoNumberIsAUsageError) {
  const ProgramRun help = testing::RunCellfont({"--help"});
  EXPECT_NE(help.out.find("--font-time-limit SECONDS"), std::string::npos) << help.out;
  for (const std::string value : {"x", "-1", "1.5", "86401", ""}) {
    SCOPED_TRACE(value);
    const ProgramRun bad = testing::RunCellfont({"--font-time-limit", value});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_NE(bad.err.find("--font-time-limit"), std::string::npos) << bad.err;
  }
}

}  // namespace
}  // namespace cellfont
