#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagefont/font.h"

namespace cellfont::testing {

// One pixel of a made-up glyph, relative to the pen (whose y is the top of the line).
struct Dot {
  int x;
  int y;
  int coverage;
};

// A made-up glyph: its coverage dots and its advance.
struct FakeGlyphShape {
  std::vector<Dot> dots;
  float advance = 8.0f;
};

// The glyphs of a made-up font at one pixel size, by character code.
using FakeGlyphs = std::map<int, FakeGlyphShape>;
using FakeFontMaker = std::function<FakeGlyphs(int size)>;

// Makes fonts opened through `loaders` as `path` (e.g. "fonts/x.ttf") come from
// `maker` instead of a file; each font made is noted in `made` when given.
void RegisterFakeFont(FontLoaderChain& loaders, const std::string& path, FakeFontMaker maker,
                      std::vector<std::weak_ptr<TFont>>* made = nullptr);

// Dots filling the rectangle (x, y, w, h) with one coverage.
std::vector<Dot> Block(int x, int y, int w, int h, int coverage);

}  // namespace cellfont::testing
