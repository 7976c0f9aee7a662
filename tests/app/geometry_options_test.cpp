#include "app/geometry_options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace cellfont {
namespace {

std::vector<int> Sizes(int first, int last) {
  std::vector<int> sizes;
  for (int size = first; size <= last; ++size) sizes.push_back(size);
  return sizes;
}

Geometry Made(const GeometryOptions& options) {
  auto made = GeometryFromOptions(options);
  if (const auto* error = std::get_if<std::string>(&made)) ADD_FAILURE() << *error;
  return std::get<Geometry>(made);
}

TEST(GeometryFromOptions, NoOptionsGiveTheDefault) {
  const Geometry geometry = Made({});
  const Geometry standard = Geometry::Default();
  EXPECT_EQ(geometry.cellWidth, 16);
  EXPECT_EQ(geometry.cellHeight, 16);
  EXPECT_EQ(geometry.codes, standard.codes);
  EXPECT_EQ(geometry.codes.front(), 32);
  EXPECT_EQ(geometry.codes.back(), 176);
  EXPECT_EQ(geometry.cellCount, 144);
  EXPECT_EQ(geometry.sizes, Sizes(12, 18));
  EXPECT_EQ(geometry.columns, 12);
  EXPECT_EQ(geometry.maxFringe, 500);
  EXPECT_EQ(geometry.atlasWidth(), 192);
  EXPECT_EQ(geometry.atlasHeight(), 192);
  EXPECT_EQ(geometry.atlasTop(), 64);
  EXPECT_EQ(geometry.selection, SizeSelection::kSpecified);
  EXPECT_EQ(geometry.advance, AdvanceRule::kInk);
}

// --select and --advance take their names exactly; anything else is one line.
TEST(GeometryFromOptions, SelectAndAdvanceTakeTheirNames) {
  const Geometry crisp = Made({.selection = "crispest", .advance = "cell"});
  EXPECT_EQ(crisp.selection, SizeSelection::kCrispest);
  EXPECT_EQ(crisp.advance, AdvanceRule::kCell);
  const Geometry named = Made({.selection = "specified", .advance = "ink"});
  EXPECT_EQ(named.selection, SizeSelection::kSpecified);
  EXPECT_EQ(named.advance, AdvanceRule::kInk);
  const std::pair<GeometryOptions, std::string> refused[] = {
      {{.selection = "Crispest"}, "--select Crispest: not specified or crispest"},
      {{.selection = ""}, "--select : not specified or crispest"},
      {{.advance = "cells"}, "--advance cells: not ink or cell"},
  };
  for (const auto& [options, error] : refused) {
    const auto made = GeometryFromOptions(options);
    ASSERT_TRUE(std::holds_alternative<std::string>(made)) << error;
    EXPECT_EQ(std::get<std::string>(made), error);
  }
}

// The sizes follow the cell's height, and the fringe limit the pixels
// measured, unless given.
TEST(GeometryFromOptions, DefaultsFollowTheCellAndTheCharacters) {
  struct Case {
    GeometryOptions options;
    std::vector<int> sizes;
    int maxFringe;
    int cellCount;
    int atlasWidth;
    int atlasHeight;
  };
  const Case cases[] = {
      {{.cell = "16x16"}, Sizes(12, 18), 500, 144, 192, 192},
      {{.cell = "8x8"}, Sizes(6, 9), 125, 144, 96, 96},
      {{.cell = "8x16"}, Sizes(12, 18), 250, 144, 96, 192},
      {{.cell = "32x32"}, Sizes(24, 36), 2000, 144, 384, 384},
      {{.cell = "5x7"}, Sizes(5, 7), 68, 144, 60, 84},  // 67.4: to the nearest
      {{.cell = "4x4"}, Sizes(3, 4), 31, 144, 48, 48},  // 31.25
      {{.cell = "12X12", .sizes = "7"}, Sizes(7, 7), 281, 144, 144, 144},
      {{.chars = "65"}, Sizes(12, 18), 3, 1, 192, 16},             // 3.45
      {{.chars = "32-126"}, Sizes(12, 18), 328, 95, 192, 128},     // 327.6
      {{.cell = "4x4", .chars = "65"}, Sizes(3, 4), 1, 1, 48, 4},  // 0.22, at least 1
      {{.chars = "32-176", .columns = "145"}, Sizes(12, 18), 500, 145, 2320, 16},
      {{.cell = "8x8", .maxFringe = "7"}, Sizes(6, 9), 7, 144, 96, 96},
      {{.columns = "1"}, Sizes(12, 18), 500, 144, 16, 2304},
  };
  for (const Case& c : cases) {
    const Geometry geometry = Made(c.options);
    SCOPED_TRACE(geometry.CellText() + " " + std::to_string(geometry.codeCount()));
    EXPECT_EQ(geometry.sizes, c.sizes);
    EXPECT_EQ(geometry.maxFringe, c.maxFringe);
    EXPECT_EQ(geometry.cellCount, c.cellCount);
    EXPECT_EQ(geometry.atlasWidth(), c.atlasWidth);
    EXPECT_EQ(geometry.atlasHeight(), c.atlasHeight);
  }
}

// Every measured character gets a cell with --chars; the cells run on in rows
// of `columns`, the canvas grows to hold them all.
TEST(GeometryFromOptions, CharsPlaceEveryCharacterInTheAtlas) {
  const Geometry geometry = Made({.cell = "8x16", .chars = "U+2500-U+257F,176", .columns = "32"});
  ASSERT_EQ(geometry.codeCount(), 129);
  EXPECT_EQ(geometry.codes.front(), 176);
  EXPECT_EQ(geometry.IndexOf(0x2500), 1);
  EXPECT_EQ(geometry.IndexOf(65), -1);
  EXPECT_EQ(geometry.atlasWidth(), 256);
  EXPECT_EQ(geometry.atlasHeight(), 5 * 16);
  EXPECT_EQ(geometry.CellInAtlas(33).x, 8);
  EXPECT_EQ(geometry.CellInAtlas(33).y, 16);
  EXPECT_EQ(geometry.CellOnCanvas(33).y, 64 + 16);
  EXPECT_GE(geometry.canvasHeight(), geometry.atlasTop() + geometry.atlasHeight());
  EXPECT_EQ(geometry.canvasWidth(), 512);
}

}  // namespace
}  // namespace cellfont
