#include "batch/font_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <optional>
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
    FontQueue queue(0, kFonts, c.ahead);
    StopRequest stop;
    std::atomic<size_t> delivered{0};
    std::atomic<bool> beyondReach{false};
    {
      std::vector<std::jthread> jobs;
      for (int job = 0; job < c.jobs; ++job) queue.JobStarted();
      for (int job = 0; job < c.jobs; ++job) {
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

MeasuredFont Measured(size_t index, bool outOfMemory) {
  MeasuredFont measured;
  measured.result.file = std::to_string(index);
  measured.outOfMemory = outOfMemory;
  return measured;
}

// A font that ran out of memory is handed back, not given up: the writer gets
// every font before it and none from it on, and no job takes another font.
// A font before it that runs out of memory later is handed back in its place.
TEST(FontQueue, AFontShortOfMemoryIsHandedBackWithTheFontsAfterIt) {
  FontQueue queue(0, 10, 8);
  const StopRequest stop;
  queue.JobStarted();
  queue.JobStarted();
  for (size_t expected = 0; expected < 6; ++expected) ASSERT_EQ(queue.Take(stop), expected);
  for (const size_t index : {0u, 1u, 2u}) queue.Put(index, Measured(index, false));
  queue.Put(5, Measured(5, true));
  EXPECT_EQ(queue.Take(stop), std::nullopt) << "a job took a font after one was handed back";
  queue.Put(4, Measured(4, false));
  queue.Put(3, Measured(3, true));
  for (const size_t index : {0u, 1u, 2u}) {
    const std::optional<MeasuredFont> measured = queue.Await(index);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->result.file, std::to_string(index));
  }
  EXPECT_FALSE(queue.Await(3).has_value());
}

// A queue for the fonts from the one handed back on hands them out from
// there, with real threads, and a font that fails for want of memory stops
// the run at it wherever it falls, with every font before it delivered.
TEST(FontQueue, FromTheFontHandedBackOnEveryFontComesInOrder) {
  alarm(120);
  constexpr size_t kFonts = 30;
  for (const int jobCount : {1, 2, 5}) {
    for (const size_t first : {size_t{0}, size_t{7}}) {
      for (const size_t failing : {size_t{9}, size_t{29}, kFonts}) {
        SCOPED_TRACE(std::to_string(jobCount) + " jobs from " + std::to_string(first) +
                     ", failing at " + std::to_string(failing));
        FontQueue queue(first, kFonts, 4);
        const StopRequest stop;
        std::atomic<size_t> lowestTaken{kFonts};
        std::vector<std::string> delivered;
        std::optional<size_t> handedBack;
        {
          std::vector<std::jthread> jobs;
          for (int job = 0; job < jobCount; ++job) queue.JobStarted();
          for (int job = 0; job < jobCount; ++job) {
            jobs.emplace_back([&] {
              while (const std::optional<size_t> index = queue.Take(stop)) {
                size_t lowest = lowestTaken.load();
                while (*index < lowest && !lowestTaken.compare_exchange_weak(lowest, *index)) {
                }
                std::this_thread::yield();
                queue.Put(*index, Measured(*index, *index == failing));
              }
              queue.JobEnded();
            });
          }
          for (size_t index = first; index < kFonts; ++index) {
            std::optional<MeasuredFont> measured = queue.Await(index);
            if (!measured) {
              handedBack = index;
              break;
            }
            delivered.push_back(measured->result.file);
          }
          queue.Close();
        }
        EXPECT_EQ(lowestTaken, first);
        std::vector<std::string> expected;
        for (size_t index = first; index < std::min(failing, kFonts); ++index) {
          expected.push_back(std::to_string(index));
        }
        EXPECT_EQ(delivered, expected);
        EXPECT_EQ(handedBack, failing < kFonts ? std::optional<size_t>(failing) : std::nullopt);
      }
    }
  }
  alarm(0);
}

}  // namespace
}  // namespace cellfont
