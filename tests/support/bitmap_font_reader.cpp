/*
 * Turns bitmap fonts, atlas images and font descriptors into plain pixel grids and maps that tests
 * can compare. One path renders each mapped character with FreeType and copies its ink into a
 * fixed-size cell; the other unpacks PSF bytes by hand, first all the bitmaps, then the Unicode
 * table that hands them out to code points. Both yield row-major grids with one byte per pixel,
 * the form AtlasCell also cuts from a PNG. The two font readers report failure through the
 * result's error string, so callers check it before trusting the glyphs: a FreeType failure midway
 * leaves the earlier ones in the map.
 */
#include "support/bitmap_font_reader.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <sstream>

#include "support/test_support.h"

namespace cellfont::testing {
namespace {

struct LibraryCloser {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryCloser>;
using FaceHandle = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceCloser>;

bool BitmapInk(const FT_Bitmap& bitmap, unsigned x, unsigned y) {
  // The cast keeps the product signed: FreeType's pitch may be negative, and multiplying it by an
  // unsigned y would wrap.
  const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
  // Mono rows pack eight pixels to a byte, leftmost in the high bit: x = 10 tests byte 1 with mask
  // 0x20.
  if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) return (row[x / 8] & (0x80u >> (x % 8))) != 0;
  return row[x] != 0;  // 8-bit gray
}

CellGlyph SetInCell(const FT_GlyphSlot slot, int cellWidth, int cellHeight, int baseline) {
  CellGlyph glyph;
  // FreeType gives advances in 1/64 pixel, so 512 becomes 8.
  glyph.advance = static_cast<int>(slot->advance.x / 64);
  glyph.pixels.assign(static_cast<size_t>(cellWidth * cellHeight), 0);
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    for (unsigned x = 0; x < bitmap.width; ++x) {
      if (!BitmapInk(bitmap, x, y)) continue;
      const int cellX = slot->bitmap_left + static_cast<int>(x);
      // bitmap_top counts upward from the baseline while cell rows count downward: with baseline
      // 12 and top 9, the bitmap's first row lands in cell row 3.
      const int cellY = baseline - slot->bitmap_top + static_cast<int>(y);
      if (cellX < 0 || cellY < 0 || cellX >= cellWidth || cellY >= cellHeight) {
        ++glyph.inkOutside;
      } else {
        glyph.pixels[static_cast<size_t>(cellY * cellWidth + cellX)] = 1;
      }
    }
  }
  return glyph;
}

// Starts at the last, most significant byte, so bytes 34 12 give 0x1234. The caller ensures that
// `size` bytes exist at `at`.
uint32_t LittleEndian(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

CellPixels PsfGlyph(const std::string& bytes, size_t at, int width, int height) {
  // Each row is padded to whole bytes: 12 pixels take 2.
  const int rowBytes = (width + 7) / 8;
  CellPixels pixels(static_cast<size_t>(width * height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto byte =
          static_cast<unsigned char>(bytes[at + static_cast<size_t>(y * rowBytes + x / 8)]);
      pixels[static_cast<size_t>(y * width + x)] = (byte & (0x80u >> (x % 8))) != 0;
    }
  }
  return pixels;
}

// PSF 2's table: per glyph, UTF-8 code points, then sequences after 0xFE, ended by 0xFF.
void ReadPsf2Table(const std::string& bytes, size_t at, const std::vector<CellPixels>& glyphs,
                   PsfFont& font) {
  // Table entries carry no glyph number; only their order ties them to the bitmaps, so `at` runs
  // on from one glyph to the next.
  for (const CellPixels& glyph : glyphs) {
    bool inSequence = false;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) != 0xFF) {
      const auto lead = static_cast<unsigned char>(bytes[at]);
      if (lead == 0xFE) {
        // Stays set until the glyph's entry ends, so code points that only form part of a sequence
        // are decoded but not mapped.
        inSequence = true;
        ++at;
        continue;
      }
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      // The mask strips the length bits from the lead byte: E2 94 80 has length 3, leaves 2 under
      // mask 0x0F, and grows to 0x2500.
      uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
      for (int k = 1; k < length; ++k) {
        codePoint = (codePoint << 6) |
                    (static_cast<unsigned char>(bytes[at + static_cast<size_t>(k)]) & 0x3F);
      }
      at += static_cast<size_t>(length);
      // emplace keeps the first glyph when a code point appears again.
      if (!inSequence) font.glyphs.emplace(codePoint, glyph);
    }
    // Steps over the 0xFF terminator; once the bytes run out, the remaining glyphs simply get no
    // code points.
    ++at;
  }
}

// PSF 1's table: per glyph, 16-bit code points, sequences after 0xFFFE, ended by 0xFFFF.
void ReadPsf1Table(const std::string& bytes, size_t at, const std::vector<CellPixels>& glyphs,
                   PsfFont& font) {
  for (const CellPixels& glyph : glyphs) {
    bool inSequence = false;
    for (; at + 1 < bytes.size(); at += 2) {
      const uint32_t value = LittleEndian(bytes, at, 2);
      if (value == 0xFFFF) break;
      // Set before the test below, so the marker itself is not stored as a code point.
      if (value == 0xFFFE) inSequence = true;
      if (!inSequence) font.glyphs.emplace(value, glyph);
    }
    at += 2;
  }
}

}  // namespace

FreeTypeBitmapFont ReadWithFreeType(const std::filesystem::path& path, int cellWidth,
                                    int cellHeight, int baseline) {
  FreeTypeBitmapFont font;
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) {
    font.error = "FreeType does not start";
    return font;
  }
  const LibraryHandle library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (const FT_Error error = FT_New_Face(rawLibrary, path.c_str(), 0, &rawFace); error != 0) {
    font.error = "FT_New_Face failed with error " + std::to_string(error);
    return font;
  }
  // Declared after the library handle so that it is destroyed first: FT_Done_FreeType also
  // discards the library's faces, and closing one afterwards would touch freed memory.
  const FaceHandle face(rawFace);
  // The strike must be selected before the metrics are read and glyphs loaded, since both depend
  // on the active size.
  if (face->num_fixed_sizes < 1 || FT_Select_Size(rawFace, 0) != 0) {
    font.error = "no strike to select";
    return font;
  }
  if (FT_Select_Charmap(rawFace, FT_ENCODING_UNICODE) != 0) {
    font.error = "no Unicode character map";
    return font;
  }
  font.family = face->family_name != nullptr ? face->family_name : "";
  font.ascent = static_cast<int>(face->size->metrics.ascender / 64);
  // FreeType's descender is negative below the baseline, so -192 becomes 3.
  font.descent = static_cast<int>(-face->size->metrics.descender / 64);
  font.pixelHeight = face->available_sizes[0].height;
  FT_UInt glyphIndex = 0;
  // The end is marked by a glyph index of 0, not by the returned code.
  for (FT_ULong code = FT_Get_First_Char(rawFace, &glyphIndex); glyphIndex != 0;
       code = FT_Get_Next_Char(rawFace, code, &glyphIndex)) {
    // Every load reuses the face's single glyph slot, so SetInCell has to copy the pixels out
    // before the next one.
    if (const FT_Error error = FT_Load_Glyph(rawFace, glyphIndex, FT_LOAD_RENDER); error != 0) {
      font.error = "glyph of code " + std::to_string(code) + " fails with " + std::to_string(error);
      return font;
    }
    font.glyphs.emplace(static_cast<uint32_t>(code),
                        SetInCell(face->glyph, cellWidth, cellHeight, baseline));
  }
  return font;
}

CellPixels AtlasCell(const DecodedPng& atlas, const Geometry& geometry, int index) {
  const CellCorner corner = geometry.CellInAtlas(index);
  CellPixels pixels;
  for (int y = 0; y < geometry.cellHeight; ++y) {
    for (int x = 0; x < geometry.cellWidth; ++x) {
      const uint8_t* rgba = &atlas.rows.at(static_cast<size_t>(corner.y + y))
                                 .at(4 * static_cast<size_t>(corner.x + x));
      // All four channels must be full, so half-transparent white or gray edges count as no ink.
      pixels.push_back(rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 255 && rgba[3] == 255);
    }
  }
  return pixels;
}

std::string CellPicture(const CellPixels& pixels, int cellWidth) {
  std::string picture;
  for (size_t i = 0; i < pixels.size(); ++i) {
    picture += pixels[i] != 0 ? '#' : '.';
    if ((i + 1) % static_cast<size_t>(cellWidth) == 0) picture += '\n';
  }
  return picture;
}

PsfFont ReadPsf(const std::filesystem::path& path) {
  PsfFont font;
  const std::string bytes = ReadFile(path);
  size_t glyphsAt = 0;
  uint32_t count = 0;
  bool hasTable = false;
  // The size test covers the whole 32-byte header, so the field reads below stay inside the file.
  const bool psf2 = bytes.size() >= 32 && bytes.compare(0, 4, "\x72\xB5\x4A\x86") == 0;
  const bool psf1 = bytes.size() >= 4 && bytes.compare(0, 2, "\x36\x04") == 0;
  if (psf2) {
    glyphsAt = LittleEndian(bytes, 8, 4);
    hasTable = (LittleEndian(bytes, 12, 4) & 1) != 0;
    count = LittleEndian(bytes, 16, 4);
    font.height = static_cast<int>(LittleEndian(bytes, 24, 4));
    font.width = static_cast<int>(LittleEndian(bytes, 28, 4));
  } else if (psf1) {
    const auto mode = static_cast<unsigned char>(bytes[2]);
    glyphsAt = 4;
    count = (mode & 1) != 0 ? 512 : 256;
    hasTable = (mode & 2) != 0;
    font.height = static_cast<unsigned char>(bytes[3]);
    font.width = 8;
  } else {
    font.error = "not a PSF file";
    return font;
  }
  // Computed from the dimensions: 12 × 24 gives 2 bytes a row and 48 a glyph.
  const size_t glyphBytes = static_cast<size_t>((font.width + 7) / 8 * font.height);
  // The table follows the last bitmap: 256 PSF 1 glyphs of 16 bytes put it at 4 + 4096 = 4100.
  const size_t tableAt = glyphsAt + count * glyphBytes;
  if (!hasTable || tableAt > bytes.size()) {
    font.error = hasTable ? "cut short" : "no Unicode table";
    return font;
  }
  std::vector<CellPixels> glyphs;
  for (uint32_t i = 0; i < count; ++i) {
    glyphs.push_back(PsfGlyph(bytes, glyphsAt + i * glyphBytes, font.width, font.height));
  }
  if (psf2) {
    ReadPsf2Table(bytes, tableAt, glyphs, font);
  } else {
    ReadPsf1Table(bytes, tableAt, glyphs, font);
  }
  return font;
}

TextDescriptor ReadTextDescriptor(const std::filesystem::path& path) {
  // The value after `key=` on the line, or -1.
  const auto value = [](const std::string& line, const std::string& key) {
    // The leading space makes the key match as a whole word, so "base" does not match inside a
    // longer key; the 2 skips that space and the equals sign.
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size() + 2));
  };
  TextDescriptor descriptor;
  std::istringstream lines(ReadFile(path));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("common ")) descriptor.base = value(line, "base");
    // The trailing space keeps a "chars count=" line out. A repeated id keeps its last advance.
    if (line.starts_with("char ")) descriptor.advances[value(line, "id")] = value(line, "xadvance");
  }
  return descriptor;
}

}  // namespace cellfont::testing
