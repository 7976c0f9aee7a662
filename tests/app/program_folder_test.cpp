#include "app/program_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cellfont {
namespace {

namespace fs = std::filesystem;

// The test program stands for the program: its folder is the one that holds
// the running file, however the process was started and wherever it stands.
TEST(ProgramFolderTest, FindsAndEntersTheFolderOfTheRunningFile) {
  const fs::path running = fs::canonical("/proc/self/exe");
  const fs::path before = fs::current_path();
  fs::current_path("/");

  fs::path found;
  std::string error;
  ASSERT_TRUE(FindProgramFolder(found, error)) << error;
  EXPECT_EQ(found, running.parent_path());
  EXPECT_EQ(fs::current_path(), "/");

  fs::path entered;
  ASSERT_TRUE(EnterProgramFolder(entered, error)) << error;
  EXPECT_EQ(entered, running.parent_path());
  EXPECT_EQ(fs::current_path(), running.parent_path());
  EXPECT_EQ(error, "");
  fs::current_path(before);
}

}  // namespace
}  // namespace cellfont
