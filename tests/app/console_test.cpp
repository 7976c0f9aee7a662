#include "app/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/trace.h"

namespace cellfont {
namespace {

using std::chrono::seconds;

TEST(ProgressText, CountsPercentNameAndEta) {
  struct Case {
    int done;
    int total;
    std::string name;
    seconds eta;
    std::string text;
  };
  const Case cases[] = {
      {0, 212, "NotoSans-Bold.ttf", seconds(-1), "[  0/212]   0% NotoSans-Bold.ttf"},
      {37, 212, "NotoSans-Bold.ttf", seconds(-1), "[ 37/212]  17% NotoSans-Bold.ttf"},
      {212, 212, "", seconds(-1), "[212/212] 100% "},
      {5, 7, "a.ttf", seconds(75), "[5/7]  71% a.ttf ETA 1:15"},
      {1, 1000, "a.ttf", seconds(3605), "[   1/1000]   0% a.ttf ETA 60:05"},
      {0, 0, "a.ttf", seconds(0), "[0/0] 100% a.ttf ETA 0:00"},
      // A name cannot steer the terminal the progress line is drawn on.
      {1, 2, "a\x1B[2Jb\r.ttf", seconds(-1), "[1/2]  50% a\\x1B[2Jb\\x0D.ttf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(c.done, c.total, c.name, c.eta), c.text);
  }
}

// A stream whose bytes the test reads back.
struct Capture {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};
  std::string Text() const {
    std::fflush(file.get());
    std::rewind(file.get());
    std::string text;
    for (int c; (c = std::fgetc(file.get())) != EOF;) text += static_cast<char>(c);
    return text;
  }
};

TEST(Console, LinesEndInCrLfOnTheirOwnStreams) {
  const Geometry geometry = Geometry::Default();
  Capture out, err;
  {
    Console console(out.file.get(), err.file.get(), {}, geometry);
    console.ReportLine("a.ttf Best 5,9: 175");
    console.ErrorLine("cellfont: b.ttf: not a font");
    console.Progress(1, 2, "c.ttf");  // no progress asked
    FontResult result;
    result.file = "c.ttf";
    console.Measured(result);  // no trace asked
    EXPECT_FALSE(console.reportLinesLost());
  }
  EXPECT_EQ(out.Text(), "a.ttf Best 5,9: 175\r\n");
  EXPECT_EQ(err.Text(), "cellfont: b.ttf: not a font\r\n");
}

// The progress line is erased before any other line and drawn again after
// it, and erased for good at the end.
TEST(Console, TheProgressLineGivesWayToEveryOtherLine) {
  const Geometry geometry = Geometry::Default();
  Capture out, err;
  FontResult result;
  result.file = "a.ttf";
  {
    Console console(out.file.get(), err.file.get(), {.progress = true, .trace = true}, geometry);
    console.Progress(0, 2, "a.ttf");
    console.Measured(result);
    console.ReportLine("a.ttf Best 5,9: 175");
  }
  const std::string bar = "\r[0/2]   0% a.ttf\x1b[K";
  const std::string erase = "\r\x1b[K";
  EXPECT_EQ(err.Text(),
            bar + erase + TraceLine(result, geometry) + "\r\n" + bar + erase + bar + erase);
  EXPECT_EQ(out.Text(), "a.ttf Best 5,9: 175\r\n");
}

// Standard output that takes no report line is said once, and the run knows.
TEST(Console, ReportLinesThatCannotBeWrittenAreSaidOnce) {
  const Geometry geometry = Geometry::Default();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "w"), &std::fclose);
  ASSERT_NE(full, nullptr);
  Capture err;
  Console console(full.get(), err.file.get(), {}, geometry);
  console.ReportLine("a.ttf Best 5,9: 175");
  console.ReportLine("b.ttf Best 5,9: 175");
  EXPECT_TRUE(console.reportLinesLost());
  EXPECT_EQ(err.Text(),
            "cellfont: cannot write report lines to standard output: No space left on device\r\n");
}

}  // namespace
}  // namespace cellfont
