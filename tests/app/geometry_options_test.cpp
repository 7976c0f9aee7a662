/*
 * Checks how the texts of the geometry options become a Geometry and an advance rule. The two are
 * read by separate functions, so Made and AdvanceMade each unwrap one of them for options that
 * must be accepted, while ExpectRefused runs both and compares the error. The tests go from no
 * options at all, through the named choices and the defaults worked out from the cell and the
 * characters, to the layout of the atlas and the exact error texts.
 */
#include "app/geometry_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/char_file.h"

namespace cellfont {
namespace {

// Both ends are included; the list is empty when `first` is above `last`.
std::vector<int> Sizes(int first, int last) {
  std::vector<int> sizes;
  for (int size = first; size <= last; ++size) sizes.push_back(size);
  return sizes;
}

// The Geometry of options that should be accepted. A refusal is recorded with its error but does
// not stop the test, so the caller's own checks still run on whatever `geometry` holds.
Geometry Made(const GeometryOptions& options) {
  Geometry geometry;
  std::string error;
  EXPECT_TRUE(GeometryFromOptions(options, geometry, error)) << error;
  return geometry;
}

AdvanceRule AdvanceMade(const GeometryOptions& options) {
  // Starts as something other than the default kInk, so the test without options would notice a
  // call that succeeds without setting it.
  AdvanceRule advance = AdvanceRule::kCell;
  std::string error;
  EXPECT_TRUE(AdvanceFromOptions(options, advance, error)) << error;
  return advance;
}

// Whether the options are refused, with `expected` as the error, by what reads them.
void ExpectRefused(const GeometryOptions& options, const std::string& expected) {
  Geometry geometry;
  AdvanceRule advance = AdvanceRule::kInk;
  std::string error;
  // The second function runs only if the first accepts, so `error` comes from whichever refuses
  // first, and one refusal is enough.
  EXPECT_FALSE(GeometryFromOptions(options, geometry, error) &&
               AdvanceFromOptions(options, advance, error))
      << expected;
  EXPECT_EQ(error, expected);
}

TEST(GeometryFromOptions, NoOptionsGiveTheDefault) {
  const Geometry geometry = Made({});
  const Geometry standard = Geometry::Default();
  EXPECT_EQ(geometry.cellWidth, 16);
  EXPECT_EQ(geometry.cellHeight, 16);
  EXPECT_EQ(geometry.codes, standard.codes);
  EXPECT_EQ(geometry.codes.front(), 32);
  EXPECT_EQ(geometry.codes.back(), 176);
  // One fewer than the 145 codes from 32 to 176: the default atlas is a full square of 12 by 12
  // cells, where the same range given through --chars gets 145.
  EXPECT_EQ(geometry.cellCount, 144);
  EXPECT_EQ(geometry.sizes, Sizes(12, 18));
  EXPECT_EQ(geometry.columns, 12);
  EXPECT_EQ(geometry.maxFringe, 500);
  EXPECT_EQ(geometry.atlasWidth(), 192);
  EXPECT_EQ(geometry.atlasHeight(), 192);
  EXPECT_EQ(geometry.atlasTop(), 64);
  EXPECT_EQ(geometry.selection, SizeSelection::kSpecified);
  EXPECT_EQ(geometry.place, PlaceRule::kFont);
  EXPECT_EQ(AdvanceMade({}), AdvanceRule::kInk);
}

// --select, --advance and --place take their names exactly; anything else is one line.
TEST(GeometryFromOptions, SelectAndAdvanceTakeTheirNames) {
  const Geometry crisp = Made({.selection = "crispest", .advance = "cell", .place = "fit"});
  EXPECT_EQ(crisp.selection, SizeSelection::kCrispest);
  EXPECT_EQ(AdvanceMade({.advance = "cell"}), AdvanceRule::kCell);
  EXPECT_EQ(crisp.place, PlaceRule::kFit);
  const Geometry named = Made({.selection = "specified", .advance = "ink", .place = "font"});
  EXPECT_EQ(named.selection, SizeSelection::kSpecified);
  EXPECT_EQ(AdvanceMade({.advance = "ink"}), AdvanceRule::kInk);
  EXPECT_EQ(named.place, PlaceRule::kFont);
  EXPECT_EQ(AdvanceMade({.advance = "font"}), AdvanceRule::kFont);
  // An empty text counts as given and is refused, while an option left out takes its default.
  const std::pair<GeometryOptions, std::string> refused[] = {
      {{.selection = "Crispest"}, "--select Crispest: not specified or crispest"},
      {{.selection = ""}, "--select : not specified or crispest"},
      {{.advance = "cells"}, "--advance cells: not ink or cell or font"},
      {{.place = "Fit"}, "--place Fit: not font or fit"},
  };
  for (const auto& [options, expected] : refused) ExpectRefused(options, expected);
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
  // The default sizes run from three quarters to nine eighths of the cell's height, rounded down:
  // a height of 7 gives 5.25 and 7.875, so 5 to 7. The fringe limit scales 500 by the cell's area
  // against 16x16 and by the characters against 145: 12x12 gives 500 * 144 / 256 = 281.25, so 281,
  // and 95 characters give 500 * 95 / 145 = 327.6, so 328. The atlas keeps its full width even for
  // one cell, and a part-filled row counts whole: 95 cells in 12 columns take 8 rows, 128 pixels.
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
  // The range holds 128 codes and 176 makes 129. Codes are sorted, so 176 comes first although it
  // is written last, and U+2500 follows at index 1.
  const Geometry geometry = Made({.cell = "8x16", .chars = "U+2500-U+257F,176", .columns = "32"});
  ASSERT_EQ(geometry.codeCount(), 129);
  EXPECT_EQ(geometry.codes.front(), 176);
  EXPECT_EQ(geometry.IndexOf(0x2500), 1);
  // A code that is not in the set gives -1.
  EXPECT_EQ(geometry.IndexOf(65), -1);
  EXPECT_EQ(geometry.atlasWidth(), 256);
  // 129 cells in rows of 32 take five rows, the last holding a single cell.
  EXPECT_EQ(geometry.atlasHeight(), 5 * 16);
  // Cell 33 is the second cell of the second row: 33 = 1 * 32 + 1, so x is 1 * 8 and y is 1 * 16.
  // On the canvas the atlas starts 64 pixels down, which is added to y.
  EXPECT_EQ(geometry.CellInAtlas(33).x, 8);
  EXPECT_EQ(geometry.CellInAtlas(33).y, 16);
  EXPECT_EQ(geometry.CellOnCanvas(33).y, 64 + 16);
  EXPECT_GE(geometry.canvasHeight(), geometry.atlasTop() + geometry.atlasHeight());
  EXPECT_EQ(geometry.canvasWidth(), 512);
}

// A value out of range, malformed or unreadable, or an atlas too large: one
// line naming the option and the value, and why.
TEST(GeometryFromOptions, RefusesBadValuesNamingTheOption) {
  testing::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string empty = (dir.path() / "empty.txt").string();
  const std::string large = (dir.path() / "large.txt").string();
  // Only line ends, both below code 32: the file can be read but yields no character in range.
  std::ofstream(empty) << "\r\n";
  // One byte more than a character file may hold.
  std::ofstream(large) << std::string(kMaxCharFileBytes + 1, 'A');
  const std::string cell = "not a width and a height like 8x16, each a whole number from 4 to 64";
  const std::string sizes =
      "not a pixel size N or a range A-B with A <= B, each a whole number from 1 to 255";
  // This message names no single option, because the size follows from the cell, the characters
  // and the columns together.
  const std::string atlas =
      " pixels, larger than 4096 on a side; use fewer --chars, a smaller --cell, or --columns to "
      "reshape it";
  struct Case {
    GeometryOptions options;
    std::string error;
  };
  // The whole text must fit the form, so even the blank after "8x16 " is refused, and 2147483648
  // is one more than a 32-bit int can hold. /dev/zero has no end, which is why being a regular
  // file matters. In the first atlas row, 32-8000 is 7969 codes, which take 665 rows of 12, and
  // 665 * 64 = 42560. In the last, 65 columns of 64 pixels make 4160, just over the limit of 4096.
  const Case cases[] = {
      {{.cell = "3x8"}, "--cell 3x8: " + cell},
      {{.cell = "65x8"}, "--cell 65x8: " + cell},
      {{.cell = "8"}, "--cell 8: " + cell},
      {{.cell = "8x"}, "--cell 8x: " + cell},
      {{.cell = "8x16 "}, "--cell 8x16 : " + cell},
      {{.sizes = "0-4"}, "--sizes 0-4: " + sizes},
      {{.sizes = "9-4"}, "--sizes 9-4: " + sizes},
      {{.sizes = "256"}, "--sizes 256: " + sizes},
      {{.sizes = "-4"}, "--sizes -4: " + sizes},
      {{.chars = "31-40"}, "--chars 31-40: code 31 is out of range (32 to 65535)"},
      {{.chars = "A-Z"}, "--chars A-Z: 'A' is not a code (a decimal number or U+ and hex digits)"},
      {{.chars = "@" + folder + "/missing.txt"},
       "--chars @" + folder + "/missing.txt: cannot read it: No such file or directory"},
      {{.chars = "@" + folder}, "--chars @" + folder + ": cannot read it: Is a directory"},
      {{.chars = "@/dev/zero"}, "--chars @/dev/zero: cannot read it: not a regular file"},
      {{.chars = "@" + large},
       "--chars @" + large +
           ": cannot read it: larger than 4 MB (4194304 bytes), the most a character file may "
           "hold"},
      {{.chars = "@" + empty}, "--chars @" + empty + ": it holds no character from 32 to 65535"},
      {{.columns = "257"}, "--columns 257: not a whole number from 1 to 256"},
      {{.columns = "0"}, "--columns 0: not a whole number from 1 to 256"},
      {{.maxFringe = "0"}, "--max-fringe 0: not a whole number of at least 1"},
      {{.maxFringe = "2147483648"}, "--max-fringe 2147483648: not a whole number of at least 1"},
      {{.cell = "64x64", .chars = "32-8000"}, "the atlas would be 768x42560" + atlas},
      {{.cell = "64x64", .chars = "32-100", .columns = "65"},
       "the atlas would be 4160x128" + atlas},
  };
  for (const Case& c : cases) {
    Geometry geometry;
    std::string error;
    EXPECT_FALSE(GeometryFromOptions(c.options, geometry, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace cellfont
