// The folders results are written in: made below the output folder one name
// at a time, never through a symbolic link, and written in through the
// descriptor held, whatever later takes the place of their path.

#include "batch/result_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "batch/atomic_file.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::ReadFile;
using testing::TempDir;

class ResultFolderTest : public ::testing::Test {
 protected:
  ResultFolderTest() {
    fs::create_directory(out_);
    fs::create_directory(elsewhere_);
    std::ofstream(elsewhere_ / "mine.txt") << "the user's";
    std::string reason;
    EXPECT_TRUE(ResultFolder::Open(out_.string(), top_, reason)) << reason;
  }

  // What is elsewhere is as the user left it.
  void ExpectElsewhereUntouched() {
    EXPECT_EQ(FolderEntries(elsewhere_), std::set<std::string>{"mine.txt"});
    EXPECT_EQ(ReadFile(elsewhere_ / "mine.txt"), "the user's");
  }

  TempDir dir_;
  const fs::path out_ = dir_.path() / "out";
  const fs::path elsewhere_ = dir_.path() / "elsewhere";
  std::shared_ptr<const ResultFolder> top_;
};

TEST_F(ResultFolderTest, MakesWhatIsMissingAndTakesAFolderThatIsThere) {
  fs::create_directory(out_ / "kept");
  std::ofstream(out_ / "kept/old.txt") << "old";
  for (const char* below : {"kept", "new", "new/deeper/still", "kept/inner"}) {
    SCOPED_TRACE(below);
    std::shared_ptr<const ResultFolder> folder;
    std::string error;
    ASSERT_TRUE(top_->OpenBelow(below, folder, error)) << error;
    EXPECT_EQ(folder->path(), (out_ / below).string());
    EXPECT_TRUE(WriteWholeFile(folder, "x.txt", "x", error)) << error;
    EXPECT_EQ(ReadFile(out_ / below / "x.txt"), "x");
  }
  EXPECT_EQ(ReadFile(out_ / "kept/old.txt"), "old");
}

// Whatever is in the place of a folder to write in and is no folder is
// refused with one line naming it, and stays as it is.
TEST_F(ResultFolderTest, RefusesALinkOrAnythingElseInAFoldersPlace) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* below;
    std::string error;
  };
  const std::string out = out_.string();
  const Case cases[] = {
      {"a link to a folder", [&] { fs::create_directory_symlink(elsewhere_, out_ / "sub"); }, "sub",
       "cannot make the folder " + out + "/sub: a symbolic link is in its place"},
      {"a link above", [&] { fs::create_directory_symlink(elsewhere_, out_ / "sub"); },
       "sub/deeper", "cannot make the folder " + out + "/sub: a symbolic link is in its place"},
      {"a link to the output folder itself",
       [&] { fs::create_directory_symlink(".", out_ / "sub"); }, "sub",
       "cannot make the folder " + out + "/sub: a symbolic link is in its place"},
      {"a dangling link", [&] { fs::create_symlink(elsewhere_ / "gone", out_ / "sub"); }, "sub",
       "cannot make the folder " + out + "/sub: a symbolic link is in its place"},
      {"a file", [&] { std::ofstream(out_ / "sub") << "x"; }, "sub/deeper",
       "cannot make the folder " + out + "/sub: Not a directory"},
      {"a name that leads up", [] {}, "sub/../..",
       "cannot make the folder " + out + "/sub/../..: not a folder's own name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out_ / "sub");
    c.make();
    const auto before = fs::symlink_status(out_ / "sub").type();
    std::shared_ptr<const ResultFolder> folder;
    std::string error;
    EXPECT_FALSE(top_->OpenBelow(c.below, folder, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(folder, nullptr);
    EXPECT_EQ(fs::symlink_status(out_ / "sub").type(), before);
    ExpectElsewhereUntouched();
  }
}

// A folder held open is written in wherever it went, even when a link took
// the place of its path after it was opened.
TEST_F(ResultFolderTest, AFolderHeldOpenIsWrittenInThoughALinkTookItsPlace) {
  std::shared_ptr<const ResultFolder> sub;
  std::string error;
  ASSERT_TRUE(top_->OpenBelow("sub", sub, error)) << error;
  fs::rename(out_ / "sub", out_ / "moved");
  fs::create_directory_symlink(elsewhere_, out_ / "sub");

  ASSERT_TRUE(WriteWholeFile(sub, "312_foo.txt", "whole", error)) << error;
  std::ofstream(out_ / "moved/312_bar.txt") << "earlier";
  ASSERT_TRUE(WriteWholeFile(sub, "312_bar.txt", "later", error)) << error;
  // A link under a result's name is replaced, never written through.
  fs::create_symlink(elsewhere_ / "mine.txt", out_ / "moved/312_baz.txt");
  ASSERT_TRUE(WriteWholeFile(sub, "312_baz.txt", "replaced", error)) << error;
  EXPECT_EQ(FolderEntries(out_ / "moved"),
            (std::set<std::string>{"312_bar.txt", "312_baz.txt", "312_foo.txt"}));
  EXPECT_EQ(ReadFile(out_ / "moved/312_foo.txt"), "whole");
  EXPECT_EQ(ReadFile(out_ / "moved/312_bar.txt"), "later");
  EXPECT_FALSE(fs::is_symlink(out_ / "moved/312_baz.txt"));
  EXPECT_EQ(ReadFile(out_ / "moved/312_baz.txt"), "replaced");
  ExpectElsewhereUntouched();
}

}  // namespace
}  // namespace cellfont
