#include "batch/font_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/names.h"

namespace cellfont {
namespace {

// The walk of a folder that can be listed.
FontListing Listed(const std::filesystem::path& folder, const FontSelection& selection) {
  FontListing listing;
  std::string error;
  EXPECT_TRUE(ListFonts(folder.string(), selection, listing, error)) << error;
  EXPECT_EQ(error, "");
  return listing;
}

std::vector<std::string> Walk(const std::filesystem::path& folder) {
  return Listed(folder, FontSelection{}).files;
}

TEST(ListFonts, HandsOverFontNamesInListingOrder) {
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

TEST(ListFonts, AMissingFolderOrAFileInItsPlaceListsNothing) {
  testing::TempDir dir;
  EXPECT_TRUE(Walk(dir.path() / "fonts").empty());
  std::ofstream(dir.path() / "fonts.ttf") << "x";
  EXPECT_TRUE(Walk(dir.path() / "fonts.ttf").empty());
  std::filesystem::create_directory(dir.path() / "empty");
  EXPECT_TRUE(Walk(dir.path() / "empty").empty());
}

// A fonts folder that is there but cannot be listed (here a link to itself)
// is a failure with one line naming it, not an empty folder.
TEST(ListFonts, AFolderThatIsThereButCannotBeListedIsAFailure) {
  testing::TempDir dir;
  const auto loop = dir.path() / "loop";
  std::filesystem::create_symlink("loop", loop);
  FontListing listing;
  std::string error;
  EXPECT_FALSE(ListFonts(loop.string(), FontSelection{.recursive = true}, listing, error));
  EXPECT_EQ(error,
            loop.string() + ": cannot list the fonts folder: Too many levels of symbolic links");
  EXPECT_TRUE(listing.files.empty());
}

namespace fs = std::filesystem;

FontListing WalkAll(const fs::path& folder, std::vector<std::string> patterns = {"*.ttf"}) {
  return Listed(folder, FontSelection{.patterns = std::move(patterns), .recursive = true});
}

// The names in a folder in the order the system enumerates them.
std::vector<std::string> ListingOrder(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  return names;
}

// Checks that the walk went depth first and in listing order below `prefix`
// (a folder below the top, "" or ending in '/'): the entries of that folder
// that the files lie in or under come each in one stretch, in its listing order.
void ExpectDepthFirstInListingOrder(const std::vector<std::string>& files, const fs::path& top,
                                    const std::string& prefix) {
  std::vector<std::string> met;
  for (const std::string& file : files) {
    if (!file.starts_with(prefix)) continue;
    const std::string rest = file.substr(prefix.size());
    const std::string entry = rest.substr(0, rest.find('/'));
    if (met.empty() || met.back() != entry) met.push_back(entry);
  }
  const std::vector<std::string> listed = ListingOrder(top / prefix);
  std::vector<size_t> positions;
  for (const std::string& entry : met) {
    const auto found = std::find(listed.begin(), listed.end(), entry);
    ASSERT_NE(found, listed.end()) << prefix << entry;
    positions.push_back(static_cast<size_t>(found - listed.begin()));
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()) &&
              std::adjacent_find(positions.begin(), positions.end()) == positions.end())
      << "below '" << prefix << "' the walk met " << ::testing::PrintToString(met);
}

// fonts/ a.ttf, notes.txt, folder.ttf/d.ttf, broken.ttf -> nowhere, again -> sub,
//        sub/ b.ttf, up -> .., self -> ., deeper/c.TTF, deeper/e.otf
class RecursiveWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(fonts / "sub" / "deeper");
    fs::create_directory(fonts / "folder.ttf");
    for (const char* file : {"a.ttf", "notes.txt", "folder.ttf/d.ttf", "sub/b.ttf",
                             "sub/deeper/c.TTF", "sub/deeper/e.otf"}) {
      std::ofstream(fonts / file) << "x";
    }
    fs::create_symlink("nowhere", fonts / "broken.ttf");
    fs::create_directory_symlink("sub", fonts / "again");
    fs::create_directory_symlink("..", fonts / "sub" / "up");
    fs::create_directory_symlink(".", fonts / "sub" / "self");
  }

  // Which of "sub/" and "again/" the walk went through: the one listed first.
  std::string SubPrefix() const {
    const std::vector<std::string> listed = ListingOrder(fonts);
    const auto sub = std::find(listed.begin(), listed.end(), "sub");
    const auto again = std::find(listed.begin(), listed.end(), "again");
    return sub < again ? "sub/" : "again/";
  }

  testing::TempDir dir;
  const fs::path fonts = dir.path() / "fonts";
};

TEST_F(RecursiveWalkTest, FindsEveryFontOnceWhateverLinksLeadToItsFolder) {
  const FontListing listing = WalkAll(fonts);
  EXPECT_TRUE(listing.problems.empty()) << listing.problems.front();
  const std::string sub = SubPrefix();
  const std::multiset<std::string> found(listing.files.begin(), listing.files.end());
  EXPECT_EQ(found, (std::multiset<std::string>{"a.ttf", "broken.ttf", "folder.ttf/d.ttf",
                                               sub + "b.ttf", sub + "deeper/c.TTF"}));
  for (const std::string& prefix : {std::string(), sub, sub + "deeper/"}) {
    ExpectDepthFirstInListingOrder(listing.files, fonts, prefix);
  }
}

TEST_F(RecursiveWalkTest, TakesTheNamesThePatternsMatch) {
  const std::string sub = SubPrefix();
  struct Case {
    std::vector<std::string> patterns;
    std::set<std::string> found;
  };
  const Case cases[] = {
      {{"*.otf"}, {sub + "deeper/e.otf"}},
      {{"*.OTF", "c.*"}, {sub + "deeper/c.TTF", sub + "deeper/e.otf"}},
      {{"*.txt", "?.ttf"},
       {"notes.txt", "a.ttf", sub + "b.ttf", sub + "deeper/c.TTF", "folder.ttf/d.ttf"}},
      {{"*"},
       {"a.ttf", "notes.txt", "broken.ttf", "folder.ttf/d.ttf", sub + "b.ttf", sub + "deeper/c.TTF",
        sub + "deeper/e.otf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.patterns));
    const FontListing listing = WalkAll(fonts, c.patterns);
    EXPECT_EQ(std::set<std::string>(listing.files.begin(), listing.files.end()), c.found);
    EXPECT_EQ(listing.files.size(), c.found.size()) << "a font was found twice";
  }
}

TEST_F(RecursiveWalkTest, WithoutRecursionOnlyTheTopFolderIsListedAsBefore) {
  const std::vector<std::string> walked = Walk(fonts);
  const std::vector<std::string> expected = [&] {
    std::vector<std::string> names;
    for (const std::string& name : ListingOrder(fonts)) {
      if (HasTtfExtension(name)) names.push_back(name);
    }
    return names;
  }();
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(std::set<std::string>(walked.begin(), walked.end()),
            (std::set<std::string>{"a.ttf", "broken.ttf", "folder.ttf"}));
}

// Makes `depth` nested folders of 200-character names in `top`, each holding
// a font, so that the deepest lie beyond the longest path the system takes.
// The chain is cut into pieces again by the returned cleaner, which leaves
// paths short enough to be removed.
class DeepFolders {
 public:
  DeepFolders(const fs::path& top, int depth) : top_(top), depth_(depth) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && fd >= 0; ++level) {
      close(openat(fd, "font.ttf", O_CREAT | O_WRONLY, 0644));
      mkdirat(fd, kName.c_str(), 0755);
      const int next = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = next;
    }
    if (fd >= 0) close(fd);
  }
  ~DeepFolders() {
    // Every eighth folder moves up to the top, so no path stays long.
    const int topFd = open(top_.c_str(), O_RDONLY | O_DIRECTORY);
    int fd = openat(topFd, kName.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level < depth_ && fd >= 0; ++level) {
      const int next = openat(fd, kName.c_str(), O_RDONLY | O_DIRECTORY);
      if (level % 8 == 0)
        renameat(fd, kName.c_str(), topFd, ("piece" + std::to_string(level)).c_str());
      close(fd);
      fd = next;
    }
    if (fd >= 0) close(fd);
    close(topFd);
  }
  DeepFolders(const DeepFolders&) = delete;
  DeepFolders& operator=(const DeepFolders&) = delete;

  static inline const std::string kName = std::string(200, 'd');

 private:
  fs::path top_;
  int depth_;
};

TEST(ListFonts, AFolderThatCannotBeListedIsNamedAndTheWalkGoesOn) {
  testing::TempDir dir;
  const fs::path fonts = dir.path() / "fonts";
  fs::create_directory(fonts);
  std::ofstream(fonts / "top.ttf") << "x";
  const DeepFolders deep(fonts, 30);

  const FontListing listing = WalkAll(fonts);
  ASSERT_EQ(listing.problems.size(), 1u);
  EXPECT_TRUE(listing.problems[0].ends_with(": cannot list the folder: File name too long"))
      << listing.problems[0].substr(listing.problems[0].size() - 80);
  EXPECT_TRUE(listing.problems[0].starts_with(DeepFolders::kName + "/" + DeepFolders::kName));
  // Every font that can be reached is found: the two at the top and one in
  // each folder above the one that could not be listed.
  const size_t foldersAbove =
      static_cast<size_t>(std::count(listing.problems[0].begin(), listing.problems[0].end(), '/'));
  EXPECT_GT(foldersAbove, 10u);
  EXPECT_EQ(listing.files.size(), 2 + foldersAbove);
  EXPECT_NE(std::find(listing.files.begin(), listing.files.end(), "top.ttf"), listing.files.end());
}

// The output folder inside the fonts folder is left out wherever the walk
// meets it (by its own name or through a link), with a note for the trace,
// so its results are never taken for fonts; without recursion it is not
// handed over as a font either.
TEST_F(RecursiveWalkTest, LeavesOutTheOutputFolderWhereverItIsMet) {
  fs::create_directories(fonts / "out/sub");
  for (const char* file : {"out/0_a.bdf", "out/sub/0_b.ttf.png"})
    std::ofstream(fonts / file) << "x";
  fs::create_directory_symlink("../out", fonts / "sub/results");
  FontSelection selection{.patterns = {"*"}, .recursive = true};
  const FontListing all = Listed(fonts, selection);
  selection.outputFolder = FolderIdentityOf(fonts / "out");
  ASSERT_TRUE(selection.outputFolder.has_value());
  const FontListing listing = Listed(fonts, selection);

  std::set<std::string> expected;
  for (const std::string& file : all.files) {
    if (file.find("0_") == std::string::npos) expected.insert(file);
  }
  EXPECT_EQ(all.files.size(), expected.size() + 2) << "the results are walked without the skip";
  EXPECT_EQ(std::set<std::string>(listing.files.begin(), listing.files.end()), expected);
  const std::string sub = SubPrefix();
  EXPECT_EQ(std::set<std::string>(listing.notes.begin(), listing.notes.end()),
            (std::set<std::string>{"out: not walked: the output folder",
                                   sub + "results: not walked: the output folder"}));
  EXPECT_TRUE(listing.problems.empty());

  selection.recursive = false;
  const FontListing top = Listed(fonts, selection);
  EXPECT_EQ(std::count(top.files.begin(), top.files.end(), "out"), 0);
  EXPECT_EQ(std::count(top.files.begin(), top.files.end(), "folder.ttf"), 1);
  EXPECT_EQ(top.notes, std::vector<std::string>{"out: not walked: the output folder"});
}

// A listed font that is gone since the listing (renamed or deleted, or a
// folder above it), or a link to nothing, is a reason of the system's; a
// file that is there, whatever it holds, is not.
TEST_F(RecursiveWalkTest, TellsAListedEntryThatIsGoneFromOneThatIsThere) {
  struct Case {
    std::string file;
    bool gone;
    int error;
  };
  fs::rename(fonts / "sub/deeper", fonts / "sub/renamed");
  for (const Case& c : {Case{"a.ttf", false, 0}, Case{"broken.ttf", true, ENOENT},
                        Case{"missing.ttf", true, ENOENT}, Case{"sub/deeper/c.TTF", true, ENOENT},
                        Case{"a.ttf/inside.ttf", true, ENOTDIR}}) {
    std::string error;
    EXPECT_EQ(ListedEntryStays(fonts / c.file, error), !c.gone) << c.file;
    EXPECT_EQ(error, c.gone ? std::strerror(c.error) : "") << c.file;
  }
}

}  // namespace
}  // namespace cellfont
