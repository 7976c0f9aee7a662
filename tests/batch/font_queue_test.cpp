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
  kDeliveryEnds,  // delivery ends at font `at` (a stream failed)
  kJobsGiveUp,    // each job ends after measuring `at` fonts: those not taken never come
};

struct Case {
  int jobs;
  size_t ahead;
  Ending ending;
  size_t at;
};

std::string PrintCase(const Case& c) {
  const char* endings[] = {"every font", "stop", "delivery ends", "jobs give up"};
  return std::to_string(c.jobs) + " jobs, " + std::to_string(c.ahead) + " ahead, " +
         endings[static_cast<int>(c.ending)] + " at " + std::to_string(c.at);
}

constexpr size_t kFonts = 40;

// What the jobs delivered, and whether two ever delivered at once.
struct Deliveries {
  std::vector<std::string> files;  // touched by the one job that delivers
  std::atomic<size_t> count{0};
  std::atomic<int> delivering{0};
  std::atomic<bool> overlapped{false};

  // Delivers what is ready, as a job does after each font it puts; `goOn`
  // says whether delivery goes on after a font.
  template <typename GoOn>
  void DeliverReady(FontQueue& queue, const GoOn& goOn) {
    while (std::optional<FontQueue::Deliverable> next = queue.ClaimDelivery()) {
      if (delivering.fetch_add(1) != 0) overlapped = true;
      const bool on = goOn(next->index);
      if (on) {
        files.push_back(next->measured.result.file);
        ++count;
      }
      delivering.fetch_sub(1);
      queue.DeliveryDone(on);
    }
  }
};

// Real threads take fonts, put results and deliver those next in order, one
// thread at a time, while this thread opens delivery late and waits: every
// font is delivered in listing order and is the font's own; no job runs more
// than `ahead` fonts beyond the first undelivered one; where the run ends
// early, every job ends.
TEST(FontQueue, DeliversInListingOrderWithinReachUntilItCloses) {
  // A queue that loses a result leaves a job waiting for room for ever: the
  // alarm ends the test program instead.
  alarm(120);
  std::vector<Case> cases;
  for (const int jobs : {1, 2, 5}) {
    for (const size_t ahead : {size_t{1}, size_t{3}, size_t{16}, size_t{64}}) {
      cases.push_back({jobs, ahead, Ending::kEveryFont, kFonts});
      cases.push_back({jobs, ahead, Ending::kStopAt, 7});
      cases.push_back({jobs, ahead, Ending::kStopAt, 0});
      cases.push_back({jobs, ahead, Ending::kDeliveryEnds, 5});
      cases.push_back({jobs, ahead, Ending::kJobsGiveUp, 0});
      cases.push_back({jobs, ahead, Ending::kJobsGiveUp, 3});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(PrintCase(c));
    FontQueue queue(0, kFonts, c.ahead);
    StopRequest stop;
    Deliveries deliveries;
    std::atomic<bool> beyondReach{false};
    const auto goOn = [&](size_t index) {
      if (c.ending == Ending::kDeliveryEnds && index == c.at) return false;
      if (c.ending == Ending::kStopAt && index + 1 == c.at) stop.Signal(SIGTERM);
      return true;
    };
    if (c.ending == Ending::kStopAt && c.at == 0) stop.Signal(SIGTERM);
    {
      std::vector<std::jthread> jobs;
      for (int job = 0; job < c.jobs; ++job) queue.JobStarted();
      for (int job = 0; job < c.jobs; ++job) {
        jobs.emplace_back([&] {
          size_t measuredHere = 0;
          while (!(c.ending == Ending::kJobsGiveUp && measuredHere == c.at)) {
            const std::optional<size_t> index = queue.Take(stop);
            if (!index) break;
            if (*index >= deliveries.count.load() + c.ahead) beyondReach = true;
            MeasuredFont measured;
            measured.result.file = std::to_string(*index);
            if (*index % 3 == 0) std::this_thread::yield();  // fonts finish out of order
            queue.Put(*index, std::move(measured));
            deliveries.DeliverReady(queue, goOn);
            ++measuredHere;
          }
          queue.JobEnded();
        });
      }
      // Fonts put before delivery opens were claimed by nobody.
      std::this_thread::yield();
      queue.OpenDelivery();
      deliveries.DeliverReady(queue, goOn);
    }  // every job ends: a job left waiting would hang here
    EXPECT_FALSE(beyondReach);
    EXPECT_FALSE(deliveries.overlapped) << "two jobs delivered at once";
    for (size_t i = 0; i < deliveries.files.size(); ++i) {
      ASSERT_EQ(deliveries.files[i], std::to_string(i));
    }
    const size_t delivered = deliveries.files.size();
    EXPECT_EQ(queue.FirstUndelivered(), delivered);
    switch (c.ending) {
      case Ending::kEveryFont:
        EXPECT_EQ(delivered, kFonts);
        break;
      case Ending::kStopAt:
        // The fonts under way when the stop came are still delivered.
        EXPECT_GE(delivered, c.at);
        EXPECT_LE(delivered, c.at + c.ahead);
        break;
      case Ending::kDeliveryEnds:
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

// A font that ran out of memory is handed back, not given up: every font
// before it is delivered and none from it on, and no job takes another font.
// A font before it that runs out of memory later is handed back in its place.
TEST(FontQueue, AFontShortOfMemoryIsHandedBackWithTheFontsAfterIt) {
  FontQueue queue(0, 10, 8);
  const StopRequest stop;
  queue.JobStarted();
  queue.JobStarted();
  queue.OpenDelivery();
  for (size_t expected = 0; expected < 6; ++expected) ASSERT_EQ(queue.Take(stop), expected);
  for (const size_t index : {0u, 1u, 2u}) queue.Put(index, Measured(index, false));
  queue.Put(5, Measured(5, true));
  EXPECT_EQ(queue.Take(stop), std::nullopt) << "a job took a font after one was handed back";
  queue.Put(4, Measured(4, false));
  queue.Put(3, Measured(3, true));
  for (const size_t index : {0u, 1u, 2u}) {
    const std::optional<FontQueue::Deliverable> next = queue.ClaimDelivery();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->index, index);
    EXPECT_EQ(next->measured.result.file, std::to_string(index));
    queue.DeliveryDone(/*goOn=*/true);
  }
  EXPECT_FALSE(queue.ClaimDelivery().has_value()) << "a font handed back was delivered";
  EXPECT_EQ(queue.FirstUndelivered(), 3u);
}

// Delivery is one caller's at a time, only once open, only of the font next
// in order, and ends for good when a delivery says so.
TEST(FontQueue, OneCallerAtATimeDeliversTheFontNextInOrder) {
  FontQueue queue(0, 4, 4);
  const StopRequest stop;
  queue.JobStarted();
  for (size_t index = 0; index < 3; ++index) ASSERT_EQ(queue.Take(stop), index);
  queue.Put(1, Measured(1, false));
  EXPECT_FALSE(queue.ClaimDelivery().has_value()) << "the font before it is not ready";
  queue.Put(0, Measured(0, false));
  EXPECT_FALSE(queue.ClaimDelivery().has_value()) << "delivery is not open yet";
  queue.OpenDelivery();
  const std::optional<FontQueue::Deliverable> first = queue.ClaimDelivery();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->index, 0u);
  EXPECT_FALSE(queue.ClaimDelivery().has_value()) << "two callers delivered at once";
  queue.DeliveryDone(/*goOn=*/true);
  const std::optional<FontQueue::Deliverable> second = queue.ClaimDelivery();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->index, 1u);
  queue.DeliveryDone(/*goOn=*/false);
  queue.Put(2, Measured(2, false));
  EXPECT_FALSE(queue.ClaimDelivery().has_value()) << "a font was delivered after delivery ended";
  EXPECT_EQ(queue.Take(stop), std::nullopt) << "a font was handed out after delivery ended";
  EXPECT_EQ(queue.FirstUndelivered(), 1u);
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
        Deliveries deliveries;
        const auto goOn = [](size_t) { return true; };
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
                deliveries.DeliverReady(queue, goOn);
              }
              queue.JobEnded();
            });
          }
          queue.OpenDelivery();
          deliveries.DeliverReady(queue, goOn);
        }
        EXPECT_EQ(lowestTaken, first);
        EXPECT_FALSE(deliveries.overlapped) << "two jobs delivered at once";
        std::vector<std::string> expected;
        for (size_t index = first; index < std::min(failing, kFonts); ++index) {
          expected.push_back(std::to_string(index));
        }
        EXPECT_EQ(deliveries.files, expected);
        EXPECT_EQ(queue.FirstUndelivered(), std::min(failing, kFonts));
      }
    }
  }
  alarm(0);
}

}  // namespace
}  // namespace cellfont
