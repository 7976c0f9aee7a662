/*
 * Checks ReadCharFile at its size limit, on paths that are no regular file and on a FIFO without a
 * writer. The cases use real files in a fresh temporary folder, or device files, and compare the
 * result together with the exact error text, which stays empty on success.
 */
#include "text/char_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "support/test_support.h"

namespace cellfont {
namespace {

const std::string kTooLarge =
    "larger than 4 MB (4194304 bytes), the most a character file may hold";

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is handed on.
std::string MadeFile(const std::filesystem::path& path, size_t bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'A');
  return path.string();
}

TEST(ReadCharFile, ReadsARegularFileUpToTheLimitAndNoFurther) {
  testing::TempDir dir;
  struct Case {
    size_t bytes;
    std::string error;  // empty: read whole
  };
  // The last two cases sit on either side of the limit: the limit itself is read whole, one byte
  // more is refused.
  const Case cases[] = {
      {0, ""}, {3, ""}, {kMaxCharFileBytes, ""}, {kMaxCharFileBytes + 1, kTooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = MadeFile(dir.path() / "chars.txt", c.bytes);
    std::string text;
    std::string error;
    EXPECT_EQ(ReadCharFile(path, text, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(text.size(), c.bytes);
      // With the size already checked, finding no byte other than 'A' shows that the content came
      // through unchanged.
      EXPECT_EQ(text.find_first_not_of('A'), std::string::npos);
    }
  }
}

TEST(ReadCharFile, RefusesWhatIsNoRegularFile) {
  testing::TempDir dir;
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {dir.path().string(), "Is a directory"},
      {(dir.path() / "missing").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string text;
    std::string error;
    EXPECT_FALSE(ReadCharFile(c.path, text, error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

// Nobody writes the FIFO: the reader must neither wait for a writer nor for data.
TEST(ReadCharFile, AFifoNobodyWritesIsRefusedAtOnce) {
  testing::TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  // Reads on a second thread, so that a blocked read shows up as a timeout and does not hang the
  // test here.
  auto reading = std::async(std::launch::async, [&] {
    std::string text;
    return ReadCharFile(fifo, text, error);
  });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Lets a blocked reader go, so that the test ends.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // The open lets a reader waiting in its own open go on, and the close then gives it end of
    // file.
    if (writer >= 0) close(writer);
    ADD_FAILURE() << "reading a FIFO nobody writes blocked";
  }
  // get() waits for the thread to end, so `error` is not read while the reader may still write it.
  EXPECT_FALSE(reading.get());
  EXPECT_EQ(error, "not a regular file");
}

}  // namespace
}  // namespace cellfont
