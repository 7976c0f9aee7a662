// Runs the built program short of memory and of threads: it never aborts,
// fails only what it must with one line each, and leaves only whole files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/png_reader.h"
#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ProgramRun;
using testing::Quoted;
using testing::ReadFile;
using testing::RunShell;
using testing::TempDir;

// The demo fonts with results, and unifont, whose 65,000 glyphs need more
// memory than the others.
class PressureTest : public ::testing::Test {
 protected:
  PressureTest() {
    fs::create_directory(fonts_);
    fs::copy_file(testing::kProggyTiny, fonts_ / "ProggyTiny.ttf");
    fs::copy_file(testing::kTerminus, fonts_ / "TerminusTTF-4.46.0.ttf");
    fs::copy_file("/usr/share/fonts/opentype/unifont/unifont.otf", fonts_ / "unifont.ttf");
  }

  ProgramRun Run(const std::string& shellPrefix, const std::string& jobs) {
    return RunShell(shellPrefix + " " + Quoted(testing::ProgramPath().string()) +
                        " --fonts fonts --output out --headless --fnt --preview -j " + jobs,
                    here_.path());
  }

  // The files of the two fonts with results are whole: the golden ones.
  void ExpectWholeResults() {
    const fs::path out = here_.path() / "out";
    for (const char* stem : {"175_proggytiny", "0_terminusttf-4.46.0"}) {
      SCOPED_TRACE(stem);
      EXPECT_EQ(ReadFile(out / (std::string(stem) + ".txt")),
                ReadFile(testing::GoldenPath(std::string(stem) + ".txt")));
      const auto made = testing::DecodePng(out / (std::string(stem) + ".png"));
      const auto golden = testing::DecodePng(testing::GoldenPath(std::string(stem) + ".png"));
      ASSERT_TRUE(made.read);
      EXPECT_TRUE(made.rows == golden.rows);
      EXPECT_TRUE(ReadFile(out / (std::string(stem) + ".fnt")).ends_with("chnl=15\n"));
    }
    EXPECT_TRUE(ReadFile(out / "index.html").ends_with("</html>\n"));
    for (const std::string& name : FolderEntries(out)) {
      EXPECT_FALSE(name.starts_with(".")) << "a temporary file was left: " << name;
    }
  }

  // Whatever a tight limit let through is whole: every atlas decodes, every
  // width file is one line, and no temporary file is left.
  void ExpectNoPartialFile() {
    const fs::path out = here_.path() / "out";
    if (!fs::exists(out)) return;
    for (const std::string& name : FolderEntries(out)) {
      EXPECT_FALSE(name.starts_with(".")) << "a temporary file was left: " << name;
      if (name.ends_with(".png")) {
        EXPECT_TRUE(testing::DecodePng(out / name).read) << name;
      }
      if (name.ends_with(".txt")) {
        EXPECT_TRUE(ReadFile(out / name).ends_with("\r\n")) << name;
      }
    }
  }

  TempDir here_;
  fs::path fonts_ = here_.path() / "fonts";
};

// Under address-space limits from roomy to tight, nothing aborts and every
// file is whole; at some limit unifont fails with one line and status 1.
// (Where that limit lies depends on the libraries the program maps, so the
// limits are tried in turn.)
TEST_F(PressureTest, ShortOfMemoryAFontFailsAloneAndNothingAborts) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit allows";
#endif
  int unifontFailed = 0;
  for (const std::string jobs : {"1", "2"}) {
    for (int limit = 80000; limit >= 4000; limit -= limit > 20000 ? 5000 : 2000) {
      SCOPED_TRACE("-j " + jobs + " under ulimit -v " + std::to_string(limit));
      fs::remove_all(here_.path() / "out");
      const ProgramRun run = Run("ulimit -v " + std::to_string(limit) + ";", jobs);
      ASSERT_TRUE(run.exitStatus == 0 || run.exitStatus == 1) << run.exitStatus << "\n" << run.err;
      ASSERT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
      ExpectNoPartialFile();
      if (run.err.find("cellfont: cannot measure unifont.ttf: out of memory\r\n") ==
          std::string::npos) {
        continue;
      }
      EXPECT_EQ(run.exitStatus, 1);
      ++unifontFailed;
      break;
    }
  }
  EXPECT_EQ(unifontFailed, 2) << "no limit made unifont fail with both job counts";
}

// Under an address-space limit that one job fits in, eight jobs give the same
// results: a font that fails for want of memory beside the others goes on to
// fewer jobs, and a report line comes only with all of its font's files.
TEST(MemoryLimit, EightJobsGiveTheResultsOfOne) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit allows";
#endif
  TempDir here;
  const fs::path fonts = here.path() / "fonts";
  fs::create_directory(fonts);
  // Enough large fonts at once to exhaust the limit with eight jobs at work.
  const char* sources[] = {"/usr/share/fonts/opentype/unifont/unifont.otf",
                           "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                           testing::kDejaVuSans, testing::kProggyTiny, testing::kTerminus};
  for (int copy = 0; copy < 6; ++copy) {
    for (const char* source : sources) {
      const fs::path target = fonts / (std::to_string(copy) + fs::path(source).filename().string());
      std::error_code error;
      fs::create_hard_link(source, target, error);
      if (error) fs::copy_file(source, target);
    }
  }
  for (const int limit : {44000, 60000}) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    std::map<std::string, ProgramRun> runs;
    for (const std::string jobs : {"1", "8"}) {
      fs::remove_all(here.path() / ("out" + jobs));
      fs::create_directory(here.path() / ("out" + jobs));
      runs[jobs] = RunShell(
          "ulimit -v " + std::to_string(limit) + "; " + Quoted(testing::ProgramPath().string()) +
              " --fonts fonts --output out" + jobs + " --headless --bdf --fnt --preview -j " + jobs,
          here.path());
    }
    ASSERT_EQ(runs["1"].exitStatus, 0) << runs["1"].err;
    // ProggyTiny and Terminus give results, six copies each.
    EXPECT_EQ(std::count(runs["1"].out.begin(), runs["1"].out.end(), '\n'), 12);
    EXPECT_EQ(runs["8"].exitStatus, 0) << runs["8"].err;
    EXPECT_EQ(runs["8"].err, runs["1"].err);
    EXPECT_EQ(runs["8"].out, runs["1"].out);
    const std::set<std::string> files = FolderEntries(here.path() / "out1");
    ASSERT_EQ(FolderEntries(here.path() / "out8"), files);
    for (const std::string& name : files) {
      EXPECT_TRUE(ReadFile(here.path() / "out8" / name) == ReadFile(here.path() / "out1" / name))
          << name;
    }
  }
}

// A canvas that cannot be had: whatever the jobs asked for, the fonts are
// measured on this thread, and each fails for want of memory in one line;
// nothing aborts, nothing is written. (64 × 64 cells for 4,096 characters in
// 64 columns make a 64 MB canvas, more than the limit leaves.)
TEST(MemoryLimit, NoMemoryForTheCanvasFailsEachFontInOneLine) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit allows";
#endif
  TempDir here;
  fs::create_directory(here.path() / "fonts");
  fs::copy_file(testing::kProggyTiny, here.path() / "fonts" / "ProggyTiny.ttf");
  fs::copy_file(testing::kTerminus, here.path() / "fonts" / "TerminusTTF-4.46.0.ttf");
  for (const std::string jobs : {"1", "2", "8"}) {
    SCOPED_TRACE("-j " + jobs);
    fs::remove_all(here.path() / "out");
    const ProgramRun run =
        RunShell("ulimit -v 60000; " + Quoted(testing::ProgramPath().string()) +
                     " --fonts fonts --output out --headless --cell 64x64 --chars 32-4127 "
                     "--columns 64 -j " +
                     jobs,
                 here.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err,
              "cellfont: cannot measure ProggyTiny.ttf: out of memory\r\n"
              "cellfont: cannot measure TerminusTTF-4.46.0.ttf: out of memory\r\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderEntries(here.path() / "out"), std::set<std::string>{});
  }
}

// What a run under `ulimit -v limit` with `jobs` jobs gave: its status, its
// lines and every file it wrote, by name.
struct LimitedRun {
  ProgramRun run;
  std::map<std::string, std::string> files;
};

LimitedRun RunUnderLimit(const fs::path& here, int limit, const std::string& jobs) {
  const fs::path out = here / ("out" + jobs);
  fs::remove_all(out);
  fs::create_directory(out);
  LimitedRun limited;
  limited.run =
      RunShell("ulimit -v " + std::to_string(limit) + "; " +
                   Quoted(testing::ProgramPath().string()) + " --fonts fonts --output " +
                   Quoted(out.filename().string()) + " --headless --max-fringe 100000 -j " + jobs,
               here);
  for (const std::string& name : FolderEntries(out)) limited.files[name] = ReadFile(out / name);
  return limited;
}

// Its error lines but those that say how many jobs the system let start.
std::string WithoutJobsStarted(const std::string& err) {
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    const size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    const std::string line = err.substr(at, end - at);
    if (!line.starts_with("cellfont: started ")) kept += line;
    at = end;
  }
  return kept;
}

// Under the tightest address-space limit at which one job measures every
// TrueType font installed, and a few above it, any number of jobs gives what
// one job gives, byte for byte: a font that runs short of memory beside other
// jobs, or whose files do, goes on to fewer jobs, down to one, and is never
// lost. (Where that limit lies depends on the libraries the program maps, so
// it is looked for.)
TEST(MemoryLimit, AnyNumberOfJobsMeasuresWhereOneJobMeasuresEveryFont) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit allows";
#endif
  TempDir here;
  const fs::path fonts = here.path() / "fonts";
  fs::create_directory(fonts);
  for (const auto& entry : fs::recursive_directory_iterator("/usr/share/fonts")) {
    if (entry.path().extension() != ".ttf") continue;
    std::error_code error;
    fs::create_hard_link(entry.path(), fonts / entry.path().filename(), error);
    if (error) fs::copy_file(entry.path(), fonts / entry.path().filename());
  }
  const auto everyFontMeasured = [](const LimitedRun& limited) {
    return limited.run.exitStatus == 0 && limited.run.err.empty();
  };
  int tightest = 0;
  for (int limit = 10000; limit <= 60000 && tightest == 0; limit += 1000) {
    if (everyFontMeasured(RunUnderLimit(here.path(), limit, "1"))) tightest = limit;
  }
  ASSERT_GT(tightest, 10000) << "no limit, or even the lowest, let one job measure every font";
  for (const int limit : {tightest, tightest + 2000, tightest + 4000, tightest + 9000}) {
    SCOPED_TRACE("ulimit -v " + std::to_string(limit));
    const LimitedRun one = RunUnderLimit(here.path(), limit, "1");
    // The tightest limit is tight: a run may now and then lose a font alone.
    if (!everyFontMeasured(one)) continue;
    EXPECT_NE(one.run.out, "");
    for (const std::string jobs : {"2", "3", "8"}) {
      SCOPED_TRACE("-j " + jobs);
      const LimitedRun many = RunUnderLimit(here.path(), limit, jobs);
      EXPECT_EQ(many.run.exitStatus, 0) << many.run.err;
      EXPECT_EQ(WithoutJobsStarted(many.run.err), "");
      EXPECT_EQ(many.run.out, one.run.out);
      EXPECT_TRUE(many.files == one.files)
          << many.files.size() << " files, not " << one.files.size();
    }
  }
}

// Job threads the system refuses to start: the run goes on with those that
// started, or on its own thread, says so in one line, and gives every result.
TEST_F(PressureTest, JobsThatCannotStartLeaveTheRunToTheOthers) {
  struct Case {
    const char* threadsAllowed;
    const char* line;
  };
  const Case cases[] = {
      {"0", "cellfont: started 0 of 3 jobs: Resource temporarily unavailable\r\n"},
      {"1", "cellfont: started 1 of 3 jobs: Resource temporarily unavailable\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threadsAllowed);
    fs::remove_all(here_.path() / "out");
    const ProgramRun run =
        Run(testing::WithFaults(std::string("FAULT_INJECT_THREADS=") + c.threadsAllowed), "3");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, c.line);
    EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\nTerminusTTF-4.46.0.ttf Best 5,11: 0\r\n");
    ExpectWholeResults();
  }
}

// Short of file descriptors, a real font fails alone with the system's
// reason; it is never taken for no font and measured with the built-in font.
TEST_F(PressureTest, ShortOfFileDescriptorsAFontIsNeverCalledNoFont) {
  for (const std::string jobs : {"1", "2"}) {
    SCOPED_TRACE("-j " + jobs);
    fs::remove_all(here_.path() / "out");
    const ProgramRun run =
        Run(testing::WithFaults("FAULT_INJECT_EMFILE=/TerminusTTF-4.46.0.ttf"), jobs);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
    EXPECT_EQ(run.err,
              "cellfont: cannot measure TerminusTTF-4.46.0.ttf: cannot read it: Too many open "
              "files\r\n");
    EXPECT_EQ(FolderEntries(here_.path() / "out"),
              (std::set<std::string>{"175_proggytiny.fnt", "175_proggytiny.png",
                                     "175_proggytiny.txt", "index.html"}));
    ExpectNoPartialFile();
  }
}

// A fonts folder that is there but cannot be listed ends the run with one
// line and status 1, and nothing is written: not even an empty preview page.
TEST_F(PressureTest, AFontsFolderThatCannotBeListedIsAFailure) {
  // Another user must reach the folders, just not list the fonts.
  fs::permissions(here_.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
  fs::create_directory(here_.path() / "out");
  fs::permissions(here_.path() / "out", fs::perms::all);
  fs::permissions(fonts_, fs::perms::owner_all);
  // Root may list any folder: the run is then another user's.
  const std::string asAnotherUser =
      geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  const ProgramRun run = RunShell(asAnotherUser + " " + Quoted(testing::ProgramPath().string()) +
                                      " --fonts fonts --output out --headless --preview --fnt",
                                  here_.path());
  fs::permissions(fonts_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(run.err, "cellfont: fonts: cannot list the fonts folder: Permission denied\r\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fs::is_empty(here_.path() / "out"));
}

}  // namespace
}  // namespace cellfont
