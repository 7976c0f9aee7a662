#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/canvas_fakes.h"
#include "support/recording_events.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;

// Keeps what the run hands every sink, in the order it comes.
class RecordingSink : public ResultSink {
 public:
  struct Log {
    std::vector<std::string> taken;  // "<file>|<atlas file>" per font
    int finished = 0;
  };
  explicit RecordingSink(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  bool Take(const FontResult& result, const WrittenResult& written) override {
    log_->taken.push_back(result.file + "|" + written.atlasFile);
    return true;
  }
  bool Finish(std::vector<std::string>& /*filesWritten*/) override {
    ++log_->finished;
    return true;
  }

 private:
  std::shared_ptr<Log> log_;
};

// A fonts folder whose fonts take very different times: large faces that
// give no results, small ones that do, and files that are no font at all.
class BatchRunTest : public ::testing::Test {
 protected:
  BatchRunTest() {
    fs::create_directories(fonts_);
    const char* sources[] = {testing::kDejaVuSans, testing::kProggyTiny, testing::kTerminus,
                             testing::kMisakiGothic};
    for (int copy = 0; copy < 4; ++copy) {
      for (const char* source : sources) {
        fs::copy_file(source,
                      fonts_ / (std::to_string(copy) + fs::path(source).filename().string()));
      }
      std::ofstream(fonts_ / ("broken" + std::to_string(copy) + ".ttf")) << "not a font";
    }
  }

  struct Run {
    RunOutcome outcome;
    testing::RecordingEvents events;
    std::shared_ptr<RecordingSink::Log> sink = std::make_shared<RecordingSink::Log>();
  };

  // A run of the folder with `jobs` jobs into an output folder of its own.
  std::unique_ptr<Run> RunWith(int jobs, bool headless = true,
                               const DisplayFactory& openWindow = {}) {
    auto run = std::make_unique<Run>();
    RunConfig config;
    config.fontsFolder = fonts_;
    config.outputFolder = folder_.path() / ("out" + std::to_string(jobs));
    fs::create_directories(config.outputFolder);
    config.jobs = jobs;
    config.headless = headless;
    std::vector<std::unique_ptr<ResultSink>> sinks;
    sinks.push_back(std::make_unique<RecordingSink>(run->sink));
    StopRequest stop;
    run->outcome = RunBatch(config, geometry_, run->events, sinks, stop, openWindow);
    return run;
  }

  // The output folder of the run with `jobs` jobs: each file's name and bytes.
  std::map<std::string, std::string> FilesWrittenWith(int jobs) const {
    std::map<std::string, std::string> files;
    const fs::path out = folder_.path() / ("out" + std::to_string(jobs));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
      if (entry.is_regular_file()) {
        files[fs::relative(entry.path(), out).string()] = testing::ReadFile(entry.path());
      }
    }
    return files;
  }

  testing::TempDir folder_;
  fs::path fonts_ = folder_.path() / "fonts";
  const Geometry geometry_ = Geometry::Default();
};

// However many jobs measure, every font reaches the sinks once, in listing
// order, after its own files, and the report lines come in the same order;
// the files are those of one job, byte for byte (several jobs encode the
// atlases themselves, one job leaves them to the writer).
TEST_F(BatchRunTest, EveryJobCountDeliversInListingOrder) {
  FontListing listing;
  std::string error;
  ASSERT_TRUE(ListFonts(fonts_.string(), {}, listing, error)) << error;
  const std::vector<std::string>& listed = listing.files;
  ASSERT_EQ(listed.size(), 20u);
  const std::unique_ptr<Run> one = RunWith(1);
  ASSERT_EQ(one->sink->taken.size(), listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const std::string& taken = one->sink->taken[i];
    EXPECT_EQ(taken.substr(0, taken.find('|')), listed[i]);
  }
  // Four of each give results: ProggyTiny, Terminus, misaki and the files
  // that are no font (measured with the built-in font); DejaVu Sans does not.
  EXPECT_EQ(std::count(one->events.out.begin(), one->events.out.end(), '\n'), 16);
  const std::map<std::string, std::string> oneJobsFiles = FilesWrittenWith(1);
  EXPECT_EQ(oneJobsFiles.size(), 32u);  // an atlas and a width file each
  for (const int jobs : {2, 3, 8}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    const std::unique_ptr<Run> many = RunWith(jobs);
    EXPECT_EQ(many->outcome.end, RunOutcome::End::kCompleted);
    EXPECT_EQ(many->sink->taken, one->sink->taken);
    EXPECT_EQ(many->sink->finished, 1);
    EXPECT_EQ(many->events.out, one->events.out);
    EXPECT_EQ(many->events.err, one->events.err);
    EXPECT_EQ(many->events.measured, static_cast<int>(listed.size()));
    const std::map<std::string, std::string> files = FilesWrittenWith(jobs);
    ASSERT_EQ(files.size(), oneJobsFiles.size());
    for (const auto& [name, bytes] : oneJobsFiles) {
      EXPECT_TRUE(files.count(name) != 0 && files.at(name) == bytes) << name << " differs";
    }
  }
}

// A run that shows a window measures on the display its factory opens; when
// the factory cannot open one, one line says why and the run goes headless,
// with the same results.
TEST_F(BatchRunTest, AWindowComesFromTheDisplayFactory) {
  const auto log = std::make_shared<testing::ScriptedDisplay::Log>();
  std::vector<std::pair<int, int>> asked;
  const std::unique_ptr<Run> shown = RunWith(
      1, false, [&](int width, int height, std::unique_ptr<Display>& display, std::string&) {
        asked.emplace_back(width, height);
        display = std::make_unique<testing::ScriptedDisplay>(log);
        return true;
      });
  EXPECT_EQ(
      asked,
      (std::vector<std::pair<int, int>>{{geometry_.canvasWidth(), geometry_.canvasHeight()}}));
  EXPECT_GT(log->shows, 0);
  EXPECT_EQ(shown->events.err.find("no window"), std::string::npos);

  const std::unique_ptr<Run> refused =
      RunWith(1, false, [](int, int, std::unique_ptr<Display>&, std::string& whyNot) {
        whyNot = "no display here";
        return false;
      });
  EXPECT_EQ(refused->events.err.substr(0, refused->events.err.find("\r\n") + 2),
            NoWindowLine("no display here") + "\r\n");
  EXPECT_EQ(refused->events.out, shown->events.out);
  EXPECT_EQ(refused->sink->taken, shown->sink->taken);
}

}  // namespace
}  // namespace cellfont
