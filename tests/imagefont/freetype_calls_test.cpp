#include "imagefont/freetype_calls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace cellfont {
namespace {

// The tests link FreeType themselves: each loaded call must be the very
// function a direct call reaches, so that no member is bound to another name.
TEST(FreeTypeCallsTest, EveryCallIsFreeTypesOwnFunction) {
  auto loaded = FreeTypeCalls::Load();
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const FreeTypeCalls>>(loaded))
      << std::get<std::string>(loaded);
  const FreeTypeCalls& ft = *std::get<std::shared_ptr<const FreeTypeCalls>>(loaded);
  EXPECT_EQ(ft.FT_Init_FreeType, &::FT_Init_FreeType);
  EXPECT_EQ(ft.FT_Done_FreeType, &::FT_Done_FreeType);
  EXPECT_EQ(ft.FT_New_Memory_Face, &::FT_New_Memory_Face);
  EXPECT_EQ(ft.FT_Done_Face, &::FT_Done_Face);
  EXPECT_EQ(ft.FT_New_Size, &::FT_New_Size);
  EXPECT_EQ(ft.FT_Done_Size, &::FT_Done_Size);
  EXPECT_EQ(ft.FT_Activate_Size, &::FT_Activate_Size);
  EXPECT_EQ(ft.FT_Set_Pixel_Sizes, &::FT_Set_Pixel_Sizes);
  EXPECT_EQ(ft.FT_Get_Char_Index, &::FT_Get_Char_Index);
  EXPECT_EQ(ft.FT_Load_Glyph, &::FT_Load_Glyph);
  EXPECT_EQ(ft.FT_Render_Glyph, &::FT_Render_Glyph);
  EXPECT_EQ(ft.FT_Outline_Translate, &::FT_Outline_Translate);
  EXPECT_EQ(ft.FT_Outline_Render, &::FT_Outline_Render);
  std::string whyNot;
  EXPECT_TRUE(FreeTypeLoads(whyNot)) << whyNot;
}

}  // namespace
}  // namespace cellfont
