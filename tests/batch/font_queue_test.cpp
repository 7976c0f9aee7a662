#include "batch/font_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace cellfont {
namespace {

// How a run over the queue ends.
enum class Ending {
  kEveryFont,     // every font is measured and delivered
  kStopAt,        // a stop is requested once `at` fonts are delivered
  kWriterCloses,  // the writer closes the queue after `at` fonts (a stream failed)
  kJobsGiveUp,    // each job ends after measuring `at` fonts: those not taken never come
};

struct Case {
  int jobs;
  size_t ahead;
  Ending ending;
  size_t at;
};

std::string PrintCase(const Case& c) {
  const char* endings[] = {"every font", "stop", "writer closes", "jobs give up"};
  return std::to_string(c.jobs) + " jobs, " + std::to_string(c.ahead) + " ahead, " +
         endings[static_cast<int>(c.ending)] + " at " + std::to_string(c.at);
}

constexpr size_t kFonts = 40;

// Real threads take fonts and put results while this thread awaits them in
// order: every result comes in listing order and is the font's own; no job
// runs more than `ahead` fonts beyond the one awaited; where the run ends
// early, the writer is never left waiting and every job ends.
TEST(FontQueue, DeliversInListingOrderWithinReachUntilItCloses) {
  // A queue that loses a result leaves the writer waiting for ever: the alarm
  // ends the test program instead.
  alarm(120);
  std::vector<Case> cases;
  for (const int jobs : {1, 2, 5}) {
    for (const size_t ahead : {size_t{1}, size_t{3}, size_t{16}, size_t{64}}) {
      cases.push_back({jobs, ahead, Ending::kEveryFont, kFonts});
      cases.push_back({jobs, ahead, Ending::kStopAt, 7});
      cases.push_back({jobs, ahead, Ending::kStopAt, 0});
      cases.push_back({jobs, ahead, Ending::kWriterCloses, 5});
      cases.push_back({jobs, ahead, Ending::kJobsGiveUp, 0});
      cases.push_back({jobs, ahead, Ending::kJobsGiveUp, 3});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(PrintCase(c));
    FontQueue queue(kFonts, c.ahead);
    StopRequest stop;
    std::atomic<size_t> delivered{0};
    std::atomic<bool> beyondReach{false};
    {
      std::vector<std::jthread> jobs;
      for (int job = 0; job < c.jobs; ++job) {
        queue.JobStarted();
        jobs.emplace_back([&] {
          size_t measuredHere = 0;
          while (!(c.ending == Ending::kJobsGiveUp && measuredHere == c.at)) {
            const std::optional<size_t> index = queue.Take(stop);
            if (!index) break;
            if (*index >= delivered.load() + c.ahead) beyondReach = true;
            MeasuredFont measured;
            measured.result.file = std::to_string(*index);
            if (*index % 3 == 0) std::this_thread::yield();  // fonts finish out of order
            queue.Put(*index, std::move(measured));
            ++measuredHere;
          }
          queue.JobEnded();
        });
      }
      for (size_t index = 0; index < kFonts; ++index) {
        if (c.ending == Ending::kStopAt && index == c.at) stop.Signal(SIGTERM);
        if (c.ending == Ending::kWriterCloses && index == c.at) break;
        const std::optional<MeasuredFont> measured = queue.Await(index);
        if (!measured) break;
        ASSERT_EQ(measured->result.file, std::to_string(index));
        ++delivered;
      }
      queue.Close();
    }  // every job ends: a job left waiting would hang here
    EXPECT_FALSE(beyondReach);
    switch (c.ending) {
      case Ending::kEveryFont:
        EXPECT_EQ(delivered, kFonts);
        break;
      case Ending::kStopAt:
        // The fonts under way when the stop came are still delivered.
        EXPECT_GE(delivered, c.at);
        EXPECT_LE(delivered, c.at + c.ahead);
        break;
      case Ending::kWriterCloses:
        EXPECT_EQ(delivered, c.at);
        break;
      case Ending::kJobsGiveUp:
        EXPECT_EQ(delivered, std::min(kFonts, c.at * static_cast<size_t>(c.jobs)));
        break;
    }
  }
  alarm(0);
}

}  // namespace
}  // namespace cellfont
