/*
 * Loads shared libraries at run time and looks functions up in them. One case calls a function
 * found in the maths library, the other reads the error text left by files that cannot be loaded.
 */
#include "canvas/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace cellfont {
namespace {

TEST(SharedLibraryTest, OpensByNameAndFindsWhatItHoldsOnly) {
  SharedLibrary library;
  std::string error;
  ASSERT_TRUE(SharedLibrary::Open("libm.so.6", library, error)) << error;
  EXPECT_EQ(error, "");
  using Cosine = double (*)(double);
  const auto cosine = library.Find<Cosine>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library.Find<Cosine>("no_such_function_here"), nullptr);
  // A library that was never opened holds nothing, so even a name found above gives null.
  EXPECT_EQ(SharedLibrary().Find<Cosine>("cos"), nullptr);
}

TEST(SharedLibraryTest, ALibraryThatCannotBeLoadedSaysWhyInOneLine) {
  for (const char* file : {"libno-such-library.so.0", "/no/such/folder/lib.so", "/dev/null"}) {
    SCOPED_TRACE(file);
    SharedLibrary library;
    std::string why;
    ASSERT_FALSE(SharedLibrary::Open(file, library, why));
    EXPECT_NE(why.find(file), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace cellfont
