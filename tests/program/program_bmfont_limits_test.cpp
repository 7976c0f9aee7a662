// A BMFont descriptor says each number as its form can: the text and XML
// forms write any, the binary form's fixed-width fields refuse one they cannot
// hold in one line, with status 1, and the run's other files are written.

#include <gtest/gtest.h>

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

struct FormCase {
  std::string form;
  int exitStatus = 0;
  std::string refusal;  // the one line on standard error; empty for none
};

class ProgramBmFontLimitsTest : public ::testing::TestWithParam<FormCase> {};

// wide_space.ttf's space advances 4,096 px for each pixel of size.
TEST_P(ProgramBmFontLimitsTest, ASpaceBeyondTheFieldIsRefusedNeverWrapped) {
  const TempDir here;
  fs::create_directories(here.path() / "fonts");
  fs::copy_file(testing::FixturePath("wide_space.ttf"), here.path() / "fonts" / "wide_space.ttf");
  fs::copy_file(testing::kProggyTiny, here.path() / "fonts" / "ProggyTiny.ttf");
  const ProgramRun run = testing::RunCellfont(
      {"--fonts", "fonts", "--output", "out", "--fnt", "--fnt-format", GetParam().form},
      here.path());
  EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.err;
  EXPECT_TRUE(std::regex_match(run.err, std::regex(GetParam().refusal))) << run.err;
  std::set<std::string> written;  // "<font> <extension>"
  for (const std::string& name : testing::FolderEntries(here.path() / "out")) {
    const bool wide = name.find("wide_space") != std::string::npos;
    written.insert((wide ? "wide " : "proggy ") + fs::path(name).extension().string());
  }
  std::set<std::string> expected = {"wide .png", "wide .txt", "proggy .png", "proggy .txt",
                                    "proggy .fnt"};
  if (GetParam().exitStatus == 0) expected.insert("wide .fnt");
  EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ProgramBmFontLimitsTest,
    ::testing::Values(FormCase{"text", 0, ""}, FormCase{"xml", 0, ""},
                      FormCase{"binary", 1,
                               "cellfont: cannot write out/[0-9]+_wide_space\\.fnt: U\\+0020's "
                               "advance is [0-9]+, outside the -32768\\.\\.32767 a binary BMFont "
                               "holds\r?\n"}),
    [](const auto& info) { return info.param.form; });

}  // namespace
}  // namespace cellfont
