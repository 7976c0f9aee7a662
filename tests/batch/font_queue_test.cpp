#include "batch/font_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <set>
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
            const FontQueue::Turn turn = queue.Take(stop, false);
            if (turn.kind == FontQueue::Turn::Kind::kStop) break;
            ASSERT_EQ(turn.kind, FontQueue::Turn::Kind::kMeasure);  // nobody holds, nothing fails
            if (turn.index >= delivered.load() + c.ahead) beyondReach = true;
            MeasuredFont measured;
            measured.result.file = std::to_string(turn.index);
            if (turn.index % 3 == 0) std::this_thread::yield();  // fonts finish out of order
            EXPECT_TRUE(queue.Put(turn.index, std::move(measured)));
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

// Fonts that fail for want of memory, once or on both tries, among others
// that measure: each comes back in its place, measured again alone (no other
// job measuring or holding a workbench) before it is given up; the jobs it
// failed in stop, but never the last one. Each job holds a workbench as a
// real one does: made for a font, let go when told to stand aside.
TEST(FontQueue, AFontShortOfMemoryIsMeasuredAgainAloneBeforeItIsGivenUp) {
  alarm(120);
  constexpr size_t kFonts = 30;
  const std::set<size_t> failOnce = {2, 3, 17, 29}, failAlways = {9, 10};
  for (const int jobCount : {1, 2, 4, 8}) {
    SCOPED_TRACE(std::to_string(jobCount) + " jobs");
    FontQueue queue(kFonts, 4);
    const StopRequest stop;
    std::array<std::atomic<int>, kFonts> tries{};
    std::atomic<int> measuringNow{0}, holdingNow{0}, jobsStopped{0};
    std::atomic<bool> secondTryUnderWay{false}, notAlone{false};
    std::vector<MeasuredFont> delivered;
    {
      std::vector<std::jthread> jobs;
      for (int job = 0; job < jobCount; ++job) {
        queue.JobStarted();
        jobs.emplace_back([&] {
          bool holding = false;
          const auto letGo = [&] {
            if (!holding) return;
            holding = false;
            --holdingNow;
            queue.LetGo();
          };
          for (;;) {
            const FontQueue::Turn turn = queue.Take(stop, holding);
            if (turn.kind == FontQueue::Turn::Kind::kStop) break;
            if (turn.kind == FontQueue::Turn::Kind::kStandAside) {
              letGo();
              continue;
            }
            const size_t index = turn.index;
            const bool secondTry = tries[index]++ == 1;
            if (secondTry) secondTryUnderWay = true;
            const int measuring = ++measuringNow;
            if (!holding) {
              holding = true;
              queue.Holds();
              if (++holdingNow != 1 && secondTry) notAlone = true;
            }
            if (measuring != 1 && (secondTry || secondTryUnderWay)) notAlone = true;
            MeasuredFont measured;
            measured.result.file = std::to_string(index);
            measured.outOfMemory =
                failAlways.contains(index) || (failOnce.contains(index) && !secondTry);
            std::this_thread::yield();
            if (secondTry) secondTryUnderWay = false;
            --measuringNow;
            if (measured.outOfMemory) letGo();
            if (!queue.Put(index, std::move(measured))) {
              ++jobsStopped;
              return;
            }
          }
          letGo();
          queue.JobEnded();
        });
      }
      for (size_t index = 0; index < kFonts; ++index) {
        std::optional<MeasuredFont> measured = queue.Await(index);
        ASSERT_TRUE(measured);
        delivered.push_back(std::move(*measured));
      }
    }
    EXPECT_FALSE(notAlone) << "a second try ran beside another font or workbench";
    for (size_t index = 0; index < kFonts; ++index) {
      SCOPED_TRACE(index);
      EXPECT_EQ(delivered[index].result.file, std::to_string(index));
      EXPECT_EQ(delivered[index].outOfMemory, failAlways.contains(index));
      const bool failed = failOnce.contains(index) || failAlways.contains(index);
      EXPECT_EQ(tries[index], failed ? 2 : 1);
    }
    // The first failure comes while every job still has fonts to take.
    EXPECT_EQ(jobsStopped > 0, jobCount > 1);
    EXPECT_LT(jobsStopped, jobCount);
    EXPECT_EQ(holdingNow, 0);
  }
  alarm(0);
}

}  // namespace
}  // namespace cellfont
