#include "imagefont/freetype_library.h"

#include <gtest/gtest.h>

#include <string>

#include "imagefont/font.h"

namespace cellfont {
namespace {

// FreeType starts here; its failure to start is the fault-injection case of
// tests/program/program_linking_test.sh. Each library made is a FreeType
// library of its own that faces can be opened with.
TEST(FreeTypeLibraryTest, StartsAndMakesLibrariesOfTheirOwn) {
  std::string error = "untouched";
  ASSERT_TRUE(FreeTypeStarts(error)) << error;
  EXPECT_EQ(error, "untouched");
  FreeTypeLibraryRef first;
  FreeTypeLibraryRef second;
  ASSERT_TRUE(TFreeTypeLibrary::Create(first, error)) << error;
  ASSERT_TRUE(TFreeTypeLibrary::Create(second, error)) << error;
  EXPECT_EQ(error, "untouched");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->get(), second->get());
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(first->get(), &major, &minor, &patch);
  EXPECT_EQ(major, 2);
}

}  // namespace
}  // namespace cellfont
