#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "batch/font_result.h"
#include "batch/geometry.h"
#include "export/advance_rule.h"

namespace cellfont {

// One character of a BMFont descriptor: its whole cell in the atlas, drawn
// with no offset, so an engine draws it exactly where the pen stands.
struct BmFontChar {
  int id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int xoffset = 0;
  int yoffset = 0;
  int xadvance = 0;
  int page = 0;
  int chnl = 15;  // the glyph is in every channel of the atlas
};

// What a BMFont descriptor says, whichever of its forms (text, XML, binary)
// writes it: one value, so the three forms cannot say different things.
struct BmFontContent {
  // info
  std::string face;
  int size = 0;
  int bold = 0;
  int italic = 0;
  int unicode = 1;
  int stretchH = 100;
  int smooth = 0;
  int aa = 1;
  std::array<int, 4> padding{};  // up, right, down, left
  std::array<int, 2> spacing{};  // horizontal, vertical
  // common
  int lineHeight = 0;
  int base = 0;
  int scaleW = 0;
  int scaleH = 0;
  int packed = 0;
  // the one page, by its exact file name
  std::string pageFile;
  std::vector<BmFontChar> chars;
};

// The content for one font's results, naming the atlas `pngFileName`: every
// character with a cell, at the advances `advance` sets and on the baseline
// every bitmap font we write shares.
BmFontContent DescribeBmFont(const FontResult& result, const Geometry& geometry,
                             AdvanceRule advance, std::string_view pngFileName);

// The face: the font's file name without ".ttf". It is only informative, so
// what a form would have to escape or could not hold is replaced, the same in
// every form: '"' by '\'', a control character (C0, DEL, C1) or a byte that
// is not UTF-8 by '?'.
std::string BmFontFace(std::string_view file);

}  // namespace cellfont
