#include "batch/font_folder.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "support/test_support.h"
#include "text/names.h"

namespace cellfont {
namespace {

std::vector<std::string> Walk(const std::filesystem::path& folder) {
  return ListFontFiles(folder.string());
}

TEST(ListFontFiles, HandsOverFontNamesInListingOrder) {
  testing::TempDir dir;
  const auto fonts = dir.path() / "fonts";
  std::filesystem::create_directory(fonts);
  for (const char* name : {"b.ttf", "A.TTF", "notes.txt", "c.Ttf", "d.otf", "e.ttf.bak", "z.ttf"}) {
    std::ofstream(fonts / name) << "x";
  }
  std::filesystem::create_directory(fonts / "folder.ttf");  // handed over all the same

  // The order the system enumerates, which the walk must keep.
  std::vector<std::string> listed;
  DIR* listing = opendir(fonts.c_str());
  ASSERT_NE(listing, nullptr);
  while (const dirent* entry = readdir(listing)) {
    if (HasTtfExtension(entry->d_name)) listed.push_back(entry->d_name);
  }
  closedir(listing);

  const std::vector<std::string> walked = Walk(fonts);
  EXPECT_EQ(walked, listed);
  EXPECT_EQ(walked.size(), 5u);
}

TEST(ListFontFiles, AMissingFolderOrAFileInItsPlaceListsNothing) {
  testing::TempDir dir;
  EXPECT_TRUE(Walk(dir.path() / "fonts").empty());
  std::ofstream(dir.path() / "fonts.ttf") << "x";
  EXPECT_TRUE(Walk(dir.path() / "fonts.ttf").empty());
  std::filesystem::create_directory(dir.path() / "empty");
  EXPECT_TRUE(Walk(dir.path() / "empty").empty());
}

}  // namespace
}  // namespace cellfont
