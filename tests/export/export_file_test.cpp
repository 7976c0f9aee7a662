/*
 * Checks that an export file is written byte for byte, and that a failed write returns false,
 * reports once through the events and leaves nothing behind.
 */
#include "export/export_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/recording_events.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

TEST(WriteExportFile, WritesTheWholeFile) {
  testing::TempDir dir;
  testing::RecordingEvents events;
  const std::string path = (dir.path() / "a.bdf").string();
  // The explicit length 11 keeps the NUL and the newline after it; built from the bare literal,
  // the string would end after 9 characters.
  EXPECT_TRUE(WriteExportFile(path, std::string("STARTFONT\0\n", 11), events));
  EXPECT_EQ(testing::ReadFile(path), std::string("STARTFONT\0\n", 11));
  EXPECT_EQ(events.err, "");
}

// One line naming the file, its control characters escaped, and the cause.
TEST(WriteExportFile, AFileThatCannotBeWrittenIsOneLine) {
  testing::TempDir dir;
  testing::RecordingEvents events;
  // This folder is never created, so the write has no parent to go into.
  const std::string folder = (dir.path() / "gone\n").string();
  EXPECT_FALSE(WriteExportFile(folder + "/a.bdf", "x", events));
  EXPECT_EQ(events.err, "cellfont: cannot write " + (dir.path() / "gone").string() +
                            "\\x0A/a.bdf: No such file or directory\r\n");
  // Neither the missing folder nor a partial file may appear.
  EXPECT_TRUE(testing::FolderEntries(dir.path()).empty());
}

}  // namespace
}  // namespace cellfont
