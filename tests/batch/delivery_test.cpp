#include "batch/delivery.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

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

#if !defined(CELLFONT_UNDER_SANITIZERS)

// The process's address space in bytes, as ulimit -v counts it.
rlim_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) << 10;
  }
  return 0;
}

// Delivers a font with almost no address space left for its files, then
// with the limit lifted; exits with 0 when each went as `mayWithhold` says
// (the number of the check that failed otherwise).
[[noreturn]] void DeliverShortOfAddressSpace(const fs::path& folder, bool mayWithhold) {
  const Geometry geometry = Geometry::Default();
  RunConfig config;
  config.outputFolder = folder;
  testing::RecordingEvents events;
  Delivery delivery(config, geometry, events, {});
  const FontResult result = testing::MadeUpResult("first.ttf");
  RunOutcome outcome;
  rlimit roomy{};
  getrlimit(RLIMIT_AS, &roomy);
  const rlimit tight{AddressSpaceBytes() + (16 << 10), roomy.rlim_max};
  setrlimit(RLIMIT_AS, &tight);
  // The heap may hold large free blocks that earlier tests of this process
  // left (the order is shuffled): taken first, so that the files' large
  // buffers find no room there either, while small blocks still come.
  std::vector<void*> hoard;
  hoard.reserve(4096);
  for (void* block; hoard.size() < hoard.capacity() && (block = std::malloc(64 << 10));) {
    hoard.push_back(block);
  }
  const Delivery::Delivered shortOfMemory =
      delivery.Deliver("first.ttf", result, outcome, mayWithhold);
  setrlimit(RLIMIT_AS, &roomy);
  for (void* block : hoard) std::free(block);
  const std::string line = "first.ttf Best 7,11: 42\r\n";
  if (mayWithhold) {
    // Nothing was told: the font is delivered again, as if for the first time.
    if (shortOfMemory != Delivery::Delivered::kWithheld) std::_Exit(1);
    if (!events.out.empty() || !events.err.empty() || events.measured != 0) std::_Exit(2);
    if (outcome.resultFileFailed) std::_Exit(3);
    if (delivery.Deliver("first.ttf", result, outcome, mayWithhold) != Delivery::Delivered::kDone) {
      std::_Exit(4);
    }
    if (events.out != line || !events.err.empty() || events.measured != 1) std::_Exit(5);
    if (!fs::exists(folder / "42_first.png")) std::_Exit(6);
  } else {
    // The font is told that its files ran out of memory, without its report line.
    if (shortOfMemory != Delivery::Delivered::kDone) std::_Exit(1);
    if (!events.out.empty() || events.measured != 1) std::_Exit(2);
    if (events.err != "cellfont: cannot write the results of first.ttf: out of memory\r\n") {
      std::_Exit(3);
    }
    if (!outcome.resultFileFailed) std::_Exit(4);
  }
  std::_Exit(0);
}

// Files that run out of memory before anything of their font was told leave
// it untold when the writer may deliver it later (with fewer jobs at work),
// and the later delivery is the whole font; otherwise the font is told it
// ran out of memory. (In a child process, which alone has the limit.)
TEST(DeliveryDeathTest, FilesShortOfMemoryLeaveTheFontUntoldWhenItMayComeAgain) {
  for (const bool mayWithhold : {true, false}) {
    SCOPED_TRACE(mayWithhold ? "may withhold" : "must tell");
    const testing::TempDir folder;
    EXPECT_EXIT(DeliverShortOfAddressSpace(folder.path(), mayWithhold),
                ::testing::ExitedWithCode(0), "");
  }
}

#endif

}  // namespace
}  // namespace cellfont
