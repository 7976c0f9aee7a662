#include "batch/delivery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "support/made_up_result.h"
#include "support/recording_events.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;

// Events whose first error line throws, as a line made short of memory would.
class MemoryShortEvents : public testing::RecordingEvents {
 public:
  void ErrorLine(const std::string& line) override {
    if (!thrown_) {
      thrown_ = true;
      throw std::bad_alloc();
    }
    RecordingEvents::ErrorLine(line);
  }

 private:
  bool thrown_ = false;
};

// A font whose files ran out of memory while they were written gets no report
// line, only the line that says so; the fonts after it keep theirs. A file
// the system refuses keeps the font's line, as it always did.
TEST(Delivery, AReportLineOnlyForAFontWhoseFilesDidNotRunOutOfMemory) {
  const testing::TempDir folder;
  const Geometry geometry = Geometry::Default();
  for (const bool memoryShort : {true, false}) {
    SCOPED_TRACE(memoryShort ? "short of memory" : "a folder in the way");
    RunConfig config;
    config.outputFolder = folder.path() / (memoryShort ? "short" : "refused");
    // The width file cannot be written: the first error line comes while
    // the first font's files are written.
    fs::create_directories(config.outputFolder / "42_first.txt");
    MemoryShortEvents shortEvents;
    testing::RecordingEvents plainEvents;
    testing::RecordingEvents& events = memoryShort ? shortEvents : plainEvents;
    Delivery delivery(config, geometry, events, {});
    RunOutcome outcome;
    EXPECT_EQ(delivery.Deliver("first.ttf", testing::MadeUpResult("first.ttf"), outcome),
              Delivery::Delivered::kDone);
    EXPECT_EQ(delivery.Deliver("second.ttf", testing::MadeUpResult("second.ttf"), outcome),
              Delivery::Delivered::kDone);
    EXPECT_TRUE(outcome.resultFileFailed);
    EXPECT_TRUE(fs::exists(config.outputFolder / "42_second.png"));
    const std::string second = "second.ttf Best 7,11: 42\r\n";
    if (memoryShort) {
      EXPECT_EQ(events.out, second);
      EXPECT_EQ(events.err, "cellfont: cannot write the results of first.ttf: out of memory\r\n");
    } else {
      EXPECT_EQ(events.out, "first.ttf Best 7,11: 42\r\n" + second);
      EXPECT_EQ(events.err.find("cellfont: cannot write "), 0u) << events.err;
    }
  }
}

}  // namespace
}  // namespace cellfont
