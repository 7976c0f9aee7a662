#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "batch/geometry.h"
#include "support/png_reader.h"

namespace cellfont::testing {

// A cell's pixels, top row first: 1 for ink, 0 for none.
using CellPixels = std::vector<uint8_t>;

// A glyph of a bitmap font as FreeType reads it, set in a cell the way a
// terminal sets it: the pen at the cell's left edge on the baseline.
struct CellGlyph {
  int advance = 0;     // in pixels
  CellPixels pixels;   // the glyph's ink, placed by its left and top bearing
  int inkOutside = 0;  // ink pixels that fell outside the cell
};

// A bitmap font file as FreeType reads it: its first strike, every character
// of its Unicode character map.
struct FreeTypeBitmapFont {
  std::string error;  // why FreeType did not read it; empty when it did
  std::string family;
  int ascent = 0;   // of the strike, in pixels
  int descent = 0;  // positive, in pixels
  int pixelHeight = 0;
  std::map<uint32_t, CellGlyph> glyphs;  // by character code
};

// Reads `path` and sets every glyph in a `cellWidth` × `cellHeight` cell whose
// baseline lies `baseline` rows below its top.
FreeTypeBitmapFont ReadWithFreeType(const std::filesystem::path& path, int cellWidth,
                                    int cellHeight, int baseline);

// The cell of the character at `index` of geometry.codes in an RGBA atlas PNG:
// ink where a pixel is opaque white.
CellPixels AtlasCell(const DecodedPng& atlas, const Geometry& geometry, int index);

// The cell drawn as text rows of '#' and '.', to show where two cells differ.
std::string CellPicture(const CellPixels& pixels, int cellWidth);

// A console font (PSF 1 or 2) with its Unicode table: the glyph of each code.
struct PsfFont {
  std::string error;  // why it could not be read; empty when it was
  int width = 0;
  int height = 0;
  std::map<uint32_t, CellPixels> glyphs;  // by code point; the same glyph may serve several
};

PsfFont ReadPsf(const std::filesystem::path& path);

// What a text BMFont descriptor says of the line and its characters: the
// "common" line's base (-1 without one) and each "char" line's xadvance by id.
struct TextDescriptor {
  int base = -1;
  std::map<int, int> advances;
};
TextDescriptor ReadTextDescriptor(const std::filesystem::path& path);

}  // namespace cellfont::testing
