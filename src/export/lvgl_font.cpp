/*
 * Turns the measured cells of one font into the text of a C source file that holds an LVGL font.
 * LvglFontOf gathers glyphs, packed pixels and character maps into an LvglFont, LvglFontFits
 * checks its plain ints against LVGL's narrower fields, and the Append functions then print the
 * tables. What ties the tables together is a glyph's position in `glyphs`: its id is that position
 * plus one, in the descriptor table and in the maps alike, so the order must not change once
 * CmapsOf has run. The sink hands LvglFontSource to the shared C font writer as a callback.
 */
#include "export/lvgl_font.h"

#include "export/c_font_file.h"
#include "export/c_text.h"
#include "export/cell_metrics.h"
#include "export/gfx_font.h"

namespace cellfont {
namespace {

constexpr int kSubpixels = 16;  // adv_w counts 1/16 pixels
// These limits follow from field widths in bits. Twelve bits hold up to 4095 sixteenths, so the
// widest whole-pixel advance that fits is 255 px (4080); 256 px would need 4096.
constexpr int kMaxBitmapIndex = (1 << 20) - 1;
constexpr int kMaxAdvW = (1 << 12) - 1;
constexpr int kMaxBox = 255;
constexpr int kMinOffset = -128;
constexpr int kMaxOffset = 127;
constexpr int kMaxCmaps = (1 << 9) - 1;
constexpr int kMaxUint16 = 65535;
constexpr int kGlyphDscBytes = 8;  // a 32-bit word of bit fields, four 8-bit fields
constexpr int kCmapBytes = 20;     // on a 32-bit target, padded
constexpr int kListEntryBytes = 2;
// A run of consecutive codes at least this long gets a map of its own: a map
// costs as much as ten codes in a sparse map's list.
constexpr int kMinRangeRun = kCmapBytes / kListEntryBytes;
constexpr int kBytesPerLine = 12;

// The level of a pixel at `bpp` bits: the ink at 1, else the coverage
// quantised to the nearest of the 2^bpp levels.
int PixelLevel(const FontResult& result, const Geometry& geometry, int bpp, int index, int x,
               int y) {
  if (bpp == 1) return IsAtlasInk(result, geometry, index, x, y) ? 1 : 0;
  const int top = (1 << bpp) - 1;
  // Adding 127 before the division by 255 rounds to the nearest level instead of down. At 2 bits
  // `top` is 3: coverage 42 gives (126 + 127) / 255 = 0, coverage 43 gives (129 + 127) / 255 = 1,
  // and 255 gives 3. At 8 bits each coverage maps to itself.
  return (AtlasCoverage(result, geometry, index, x, y) * top + 127) / 255;
}

// Consecutive glyphs (ids first to first + count − 1) whose codes follow each other.
struct Run {
  size_t first = 0;
  int count = 0;
};

std::vector<Run> RunsOf(const std::vector<LvglGlyph>& glyphs) {
  std::vector<Run> runs;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // A non-empty `runs` means i is at least 1, so glyphs[i - 1] exists. The cap on the count
    // keeps a range map's length within 16 bits; a longer stretch goes on in a new run.
    if (!runs.empty() && glyphs[i - 1].code + 1 == glyphs[i].code &&
        runs.back().count < kMaxUint16) {
      ++runs.back().count;
    } else {
      runs.push_back({.first = i, .count = 1});
    }
  }
  return runs;
}

LvglCmap RangeMap(const std::vector<LvglGlyph>& glyphs, const Run& run) {
  // The + 1 skips the reserved id 0: a run that starts at glyphs[0] starts at id 1.
  return {.rangeStart = glyphs[run.first].code,
          .rangeLength = run.count,
          .glyphIdStart = static_cast<int>(run.first) + 1};
}

// Long runs get a range map each; the short runs between them share sparse
// maps, as long as their span and list fit 16 bits. A sparse map never spans
// a range map's codes, which LVGL would then look up in the sparse map alone.
std::vector<LvglCmap> CmapsOf(const std::vector<LvglGlyph>& glyphs) {
  std::vector<LvglCmap> cmaps;
  // These runs are neighbours in `glyphs`, since a long run between them forces a flush. That
  // matters because a sparse map stores only its first glyph id, and the nth code of its list
  // stands for the nth id from there.
  std::vector<Run> pending;  // short runs not yet in a map
  const auto flush = [&] {
    // A lone short run is cheaper as a range map, which needs no code list.
    if (pending.size() == 1) cmaps.push_back(RangeMap(glyphs, pending.front()));
    if (pending.size() > 1) {
      const Run& first = pending.front();
      // For example, codes 32, 33 and 40 as the first three glyphs give rangeStart 32, offsets 0,
      // 1 and 8, rangeLength 9 and glyphIdStart 1, so code 40 leads to id 3.
      LvglCmap sparse{.rangeStart = glyphs[first.first].code,
                      .glyphIdStart = static_cast<int>(first.first) + 1};
      for (const Run& run : pending) {
        for (int i = 0; i < run.count; ++i) {
          sparse.codes.push_back(glyphs[run.first + static_cast<size_t>(i)].code -
                                 sparse.rangeStart);
        }
      }
      // The last offset is taken as the largest, which holds only while the glyphs come in
      // ascending order of code.
      sparse.rangeLength = sparse.codes.back() + 1;
      cmaps.push_back(std::move(sparse));
    }
    pending.clear();
  };
  int pendingCodes = 0;
  for (const Run& run : RunsOf(glyphs)) {
    if (run.count >= kMinRangeRun) {
      // The waiting short runs go out first, which keeps the maps in glyph order and stops a later
      // short run from joining them across this range.
      flush();
      cmaps.push_back(RangeMap(glyphs, run));
      continue;
    }
    const int lastCode = glyphs[run.first + static_cast<size_t>(run.count) - 1].code;
    // The largest offset let through is 65534, which makes rangeLength 65535, the most 16 bits
    // hold. The second test bounds the length of the code list in the same way.
    if (!pending.empty() && (lastCode - glyphs[pending.front().first].code >= kMaxUint16 ||
                             pendingCodes + run.count > kMaxUint16)) {
      flush();
    }
    // Either flush above may have emptied `pending` while the count kept its old value, so the
    // count restarts here, before this run is added.
    if (pending.empty()) pendingCodes = 0;
    pending.push_back(run);
    pendingCodes += run.count;
  }
  // Short runs after the last long one are still waiting here and would otherwise get no map.
  flush();
  return cmaps;
}

// A field that holds `low` to `high`; its error names what does not fit.
bool FieldFits(int value, int low, int high, const std::string& what, std::string& error) {
  // `error` is written only on failure, so in a chain of && it keeps the message of the first
  // figure that does not fit.
  if (value >= low && value <= high) return true;
  error = what + " is " + std::to_string(value) + ", outside the " + std::to_string(low) + ".." +
          std::to_string(high) + " an LVGL font holds";
  return false;
}

// C has no empty array: a font without ink keeps one byte that no glyph reads.
std::vector<uint8_t> StoredBitmap(const LvglFont& font) {
  // The printed table and the byte counts both go through here, so they agree on the size of an
  // inkless font's bitmap.
  return font.bitmap.empty() ? std::vector<uint8_t>{0} : font.bitmap;
}

int SparseCodes(const LvglFont& font) {
  int codes = 0;
  for (const LvglCmap& cmap : font.cmaps) codes += static_cast<int>(cmap.codes.size());
  return codes;
}

// "1 character map", "2 character maps".
std::string Counted(size_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string LevelsText(int bpp) {
  if (bpp == 1) return "1 bit per pixel, the ink";
  return std::to_string(bpp) + " bits per pixel, the coverage quantised to " +
         std::to_string(1 << bpp) + " levels";
}

std::string HeaderComment(const FontResult& result, const Geometry& geometry, const LvglFont& font,
                          const std::string& name) {
  // The codes are read only when there are glyphs, as front() and back() of an empty vector are
  // undefined.
  std::string range = "none";
  if (!font.glyphs.empty()) {
    range = CodeText(font.glyphs.front().code) + " to " + CodeText(font.glyphs.back().code);
  }
  return "// " + name + ": an LVGL font (LVGL 8 and 9) made by cellfont.\n" +  //
         "// Font file \"" + CommentText(result.file) + "\", cell " + geometry.CellText() +
         ", best size " + std::to_string(result.bestSize) + " px;\n" +     //
         "// " + RenderingText(result.hinting, geometry.render) + ";\n" +  //
         "// " + LevelsText(font.bpp) + ".\n" +                            //
         "// Characters " + range + ", " + Counted(font.glyphs.size(), "glyph") + " in " +
         Counted(font.cmaps.size(), "character map") + ".\n" +  //
         "// " + std::to_string(LvglFlashBytes(font)) +
         " bytes of flash on a 32-bit target: " + std::to_string(StoredBitmap(font).size()) +
         " of bitmaps, " + Counted(font.glyphs.size() + 1, "glyph descriptor") + " of " +
         std::to_string(kGlyphDscBytes) + ", " + Counted(font.cmaps.size(), "character map") +
         " of " + std::to_string(kCmapBytes) + ", " +
         std::to_string(SparseCodes(font) * kListEntryBytes) + " of code lists.\n" +  //
         "// Use it with LV_FONT_DECLARE(" + name + ") and lv_obj_set_style_text_font(obj, &" +
         name + ", 0).\n\n";
}

// LVGL's header as the converter's files include it; written as plain
// strings so that no line of ours starts with an include.
constexpr char kIncludes[] =
    "#ifdef LV_LVGL_H_INCLUDE_SIMPLE\n"
    "#include \"lvgl.h\"\n"
    "#else\n"
    "#include \"lvgl/lvgl.h\"\n"
    "#endif\n\n"
    "#if LVGL_VERSION_MAJOR < 8\n"
    "#error \"this font is for LVGL 8 and 9\"\n"
    "#endif\n\n";

void AppendBitmap(const LvglFont& font, const std::string& name, std::string& text) {
  text += "static LV_ATTRIBUTE_LARGE_CONST const uint8_t " + name + "_bitmap[] = {";
  const std::vector<uint8_t> bytes = StoredBitmap(font);
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += i % kBytesPerLine == 0 ? "\n    " : " ";
    text += HexConstant(bytes[i]);
    if (i + 1 < bytes.size()) text += ',';
  }
  text += "\n};\n\n";
}

std::string GlyphDsc(const LvglGlyph& g) {
  return "{.bitmap_index = " + std::to_string(g.bitmapIndex) +
         ", .adv_w = " + std::to_string(g.advW) + ", .box_w = " + std::to_string(g.boxW) +
         ", .box_h = " + std::to_string(g.boxH) + ", .ofs_x = " + std::to_string(g.ofsX) +
         ", .ofs_y = " + std::to_string(g.ofsY) + "}";
}

void AppendGlyphs(const LvglFont& font, const std::string& name, std::string& text) {
  text += "static const lv_font_fmt_txt_glyph_dsc_t " + name + "_glyph_dsc[] = {\n";
  // A value-initialised LvglGlyph prints as all zeros. This entry shifts the others by one, which
  // the + 1 in the maps' glyphIdStart counts on.
  text += "    " + GlyphDsc({}) + ",  // id 0: no glyph\n";
  for (size_t i = 0; i < font.glyphs.size(); ++i) {
    // The comma has to stand before the // comment, which would swallow it otherwise.
    text += "    " + GlyphDsc(font.glyphs[i]) + (i + 1 < font.glyphs.size() ? ", " : "  ") + "// " +
            GlyphComment(font.glyphs[i].code) + "\n";
  }
  text += "};\n\n";
}

void AppendCmaps(const LvglFont& font, const std::string& name, std::string& text) {
  // The lists are written before the map table because C needs a name declared before an
  // initialiser uses it. Each list is numbered by its map's index, so the numbers skip the range
  // maps, and the loop below rebuilds the same names.
  for (size_t i = 0; i < font.cmaps.size(); ++i) {
    const LvglCmap& cmap = font.cmaps[i];
    if (cmap.codes.empty()) continue;
    text += "static const uint16_t " + name + "_unicode_list_" + std::to_string(i) + "[] = {";
    for (size_t c = 0; c < cmap.codes.size(); ++c) {
      text += c % kBytesPerLine == 0 ? "\n    " : " ";
      text += HexConstant(cmap.codes[c]) + (c + 1 < cmap.codes.size() ? "," : "");
    }
    text += "\n};\n\n";
  }
  text += "static const lv_font_fmt_txt_cmap_t " + name + "_cmaps[] = {\n";
  for (size_t i = 0; i < font.cmaps.size(); ++i) {
    const LvglCmap& cmap = font.cmaps[i];
    // An empty `codes` is the mark of a range map. A sparse map joins at least two runs, so its
    // list is never empty.
    const bool sparse = !cmap.codes.empty();
    text += "    {.range_start = " + std::to_string(cmap.rangeStart) +
            ", .range_length = " + std::to_string(cmap.rangeLength) +
            ", .glyph_id_start = " + std::to_string(cmap.glyphIdStart) +
            ",\n     .unicode_list = " +
            (sparse ? name + "_unicode_list_" + std::to_string(i) : "NULL") +
            ", .glyph_id_ofs_list = NULL, .list_length = " + std::to_string(cmap.codes.size()) +
            ",\n     .type = " +
            (sparse ? "LV_FONT_FMT_TXT_CMAP_SPARSE_TINY" : "LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY") +
            "}" + (i + 1 < font.cmaps.size() ? "," : "") + "\n";
  }
  // C has no empty array: a font without glyphs keeps one map of no code.
  if (font.cmaps.empty()) {
    text +=
        "    {.range_start = 0, .range_length = 0, .glyph_id_start = 0, .unicode_list = NULL,\n"
        "     .glyph_id_ofs_list = NULL, .list_length = 0,\n"
        "     .type = LV_FONT_FMT_TXT_CMAP_FORMAT0_TINY}\n";
  }
  text += "};\n\n";
}

void AppendDescriptors(const LvglFont& font, const std::string& name, std::string& text) {
  // LVGL 8 writes its last lookup into this cache, so it cannot be const, and LVGL 9 has no such
  // type. The version test is left to the firmware's compiler, so one file serves both.
  text += "#if LVGL_VERSION_MAJOR == 8\nstatic lv_font_fmt_txt_glyph_cache_t " + name +
          "_cache;\n#endif\n\n";
  // For a font without glyphs cmap_num is 0, so LVGL does not search the placeholder map that
  // AppendCmaps writes.
  text += "static const lv_font_fmt_txt_dsc_t " + name + "_dsc = {\n" +  //
          "    .glyph_bitmap = " + name + "_bitmap,\n" +                 //
          "    .glyph_dsc = " + name + "_glyph_dsc,\n" +                 //
          "    .cmaps = " + name + "_cmaps,\n" +                         //
          "    .kern_dsc = NULL,\n" +                                    //
          "    .kern_scale = 0,\n" +                                     //
          "    .cmap_num = " + std::to_string(font.cmaps.size()) + ",\n" +
          "    .bpp = " + std::to_string(font.bpp) + ",\n" +  //
          "    .kern_classes = 0,\n" +                        //
          "    .bitmap_format = 0,\n" +                       //
          "#if LVGL_VERSION_MAJOR == 8\n    .cache = &" + name + "_cache,\n#endif\n};\n\n";
  // A negative position lies below the baseline. With no rows there, the underline moves up to
  // stay within the cell.
  const int underline = font.baseLine > 0 ? -1 : 0;
  // This is the one symbol of the file that is not static, so it is the name other sources link
  // to.
  text += "const lv_font_t " + name + " = {\n" +                             //
          "    .get_glyph_dsc = lv_font_get_glyph_dsc_fmt_txt,\n" +          //
          "    .get_glyph_bitmap = lv_font_get_bitmap_fmt_txt,\n" +          //
          "    .line_height = " + std::to_string(font.lineHeight) + ",\n" +  //
          "    .base_line = " + std::to_string(font.baseLine) + ",\n" +      //
          "    .subpx = LV_FONT_SUBPX_NONE,\n" +                             //
          "    .underline_position = " + std::to_string(underline) + ",\n" +
          "    .underline_thickness = 1,\n" +  //
          "    .dsc = &" + name + "_dsc,\n};\n";
}

}  // namespace

// 1 is left out because PixelLevel treats it as the ink test rather than as a number of gray
// levels.
bool IsLvglGrayBpp(int bpp) { return bpp == 2 || bpp == 4 || bpp == 8; }

LvglFont LvglFontOf(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                    int bpp) {
  LvglFont font{.bpp = bpp, .lineHeight = geometry.cellHeight};
  // A cell 16 rows high with its baseline at 12 leaves 4 rows below it.
  font.baseLine = geometry.cellHeight - Baseline(result, geometry);
  for (int index = 0; index < geometry.cellCount; ++index) {
    // A skipped cell takes no glyph id, so from here on cell index and glyph position can differ.
    if (!HasGlyph(result, geometry, index)) continue;
    // The box and the packing share this function, so a faint pixel that rounds to level 0 neither
    // widens the box nor appears in it.
    const auto level = [&](int x, int y) { return PixelLevel(result, geometry, bpp, index, x, y); };
    LvglGlyph& glyph = font.glyphs.emplace_back();
    glyph.code = geometry.codes[index];
    // Read before this glyph's pixels are appended, so it is the byte where they will start.
    glyph.bitmapIndex = static_cast<int>(font.bitmap.size());
    glyph.advW = Advance(result, geometry, advance, index) * kSubpixels;
    const GlyphBox box = BoxWhere(geometry, [&](int x, int y) { return level(x, y) > 0; });
    // A blank character such as a space keeps its code and advance, while its box stays 0 by 0 and
    // adds nothing to the bitmap.
    if (box.empty()) continue;
    const PenOffset offset = OffsetFromPen(result, geometry, advance, box);
    glyph.boxW = box.width();
    glyph.boxH = box.height();
    glyph.ofsX = offset.x;
    // offset.y counts downwards to the box's top, so adding the height reaches its lower edge and
    // the minus turns the axis up. A top at -9 with 11 rows gives -2: two rows hang below the
    // baseline.
    glyph.ofsY = -(offset.y + box.height());
    AppendBoxBits(box, bpp, level, font.bitmap);
  }
  font.cmaps = CmapsOf(font.glyphs);
  return font;
}

int LvglFlashBytes(const LvglFont& font) {
  // For 1000 bitmap bytes, 95 glyphs and one range map this is 1000 + 8 * 96 + 20 + 0 = 1788.
  return static_cast<int>(StoredBitmap(font).size()) +
         kGlyphDscBytes * static_cast<int>(font.glyphs.size() + 1) +
         kCmapBytes * static_cast<int>(font.cmaps.size()) + kListEntryBytes * SparseCodes(font);
}

bool LvglFontFits(const LvglFont& font, std::string& error) {
  for (const LvglGlyph& g : font.glyphs) {
    const std::string code = CodeText(g.code) + "'s ";
    if (!FieldFits(g.bitmapIndex, 0, kMaxBitmapIndex, code + "bitmap index", error) ||
        !FieldFits(g.advW, 0, kMaxAdvW, code + "advance in 1/16 px", error) ||
        !FieldFits(g.boxW, 0, kMaxBox, code + "box width", error) ||
        !FieldFits(g.boxH, 0, kMaxBox, code + "box height", error) ||
        !FieldFits(g.ofsX, kMinOffset, kMaxOffset, code + "x offset", error) ||
        !FieldFits(g.ofsY, kMinOffset, kMaxOffset, code + "y offset", error)) {
      return false;
    }
  }
  // The limit is one below the 16-bit maximum, so the descriptor table, with its entry for id 0,
  // has at most 65535 entries.
  return FieldFits(static_cast<int>(font.glyphs.size()), 0, kMaxUint16 - 1, "the glyph count",
                   error) &&
         FieldFits(static_cast<int>(font.cmaps.size()), 0, kMaxCmaps, "the count of character maps",
                   error);
}

bool LvglFontSource(const FontResult& result, const Geometry& geometry, AdvanceRule advance,
                    int bpp, const std::string& name, std::string& source, std::string& error) {
  const LvglFont font = LvglFontOf(result, geometry, advance, bpp);
  // `source` is assigned only after this check, so a font that does not fit leaves the caller's
  // string as it was.
  if (!LvglFontFits(font, error)) return false;
  source = HeaderComment(result, geometry, font, name) + kIncludes;
  // The order matters to the C compiler: the descriptors written last refer by name to the bitmap,
  // the glyph table and the maps.
  AppendBitmap(font, name, source);
  AppendGlyphs(font, name, source);
  AppendCmaps(font, name, source);
  AppendDescriptors(font, name, source);
  return true;
}

bool LvglFontSink::Take(const FontResult& result, const WrittenResult& written) {
  return WriteCFontBesideAtlas(
      result, written, geometry_, ".c", names_, events_,
      [&](const std::string& name, std::string& source, std::string& error) {
        return LvglFontSource(result, geometry_, advance_, bpp_, name, source, error);
      });
}

}  // namespace cellfont
