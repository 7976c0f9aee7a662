#include "canvas/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

namespace cellfont {
namespace {

TEST(SharedLibraryTest, OpensByNameAndFindsWhatItHoldsOnly) {
  auto opened = SharedLibrary::Open("libm.so.6");
  ASSERT_TRUE(std::holds_alternative<SharedLibrary>(opened)) << std::get<std::string>(opened);
  const SharedLibrary library = std::get<SharedLibrary>(opened);
  using Cosine = double (*)(double);
  const auto cosine = library.Find<Cosine>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library.Find<Cosine>("no_such_function_here"), nullptr);
}

TEST(SharedLibraryTest, ALibraryThatCannotBeLoadedSaysWhyInOneLine) {
  for (const char* file : {"libno-such-library.so.0", "/no/such/folder/lib.so", "/dev/null"}) {
    SCOPED_TRACE(file);
    auto opened = SharedLibrary::Open(file);
    ASSERT_TRUE(std::holds_alternative<std::string>(opened));
    const std::string& why = std::get<std::string>(opened);
    EXPECT_NE(why.find(file), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace cellfont
