/*
 * Compares fonts loaded through TFreeTypeFont and TFreeTypeFontLoader with a separate FreeType
 * face that the test support opens on the same file. Most comparisons translate a glyph index:
 * index i of the font under test is glyph i + 1 of the reference. The first half loads through
 * LoadFont, which reads into a new buffer and makes a new face at each call; the loader tests at
 * the end reuse one loader, because the face and the bytes it keeps from one load to the next are
 * what they examine. Between them stand the tests of sources, blocking reads, size limits and
 * shrinking files.
 */
#include "imagefont/freetype_font.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include FT_MODULE_H

#include "support/freetype_reference.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::ExpectGlyphAsFreeType;
using testing::FixturePath;
using testing::FloorOf64ths;
using testing::kDejaVuSans;
using testing::kMisakiGothic;
using testing::kProggyTiny;
using testing::kTerminus;
using testing::PixelsOf;
using testing::ReferenceFace;
using testing::ReferenceGlyph;
using testing::TempDir;

// A bitmap-only face with strikes of 10, 11, 13 and 16 pixels, which the tests below count on, and
// a second face without a charmap, whose glyphs can be reached by index only.
const std::string kStrikes = FixturePath("strikes.otb").string();
const std::string kStrikesNoCmap = FixturePath("strikes_nocmap.otb").string();

// The library the tests' fonts are made with.
const FreeTypeLibraryRef& Library() {
  // Made at the first call and kept until the process ends. C++ lets just one thread initialise a
  // local static, which matters here because the blocking tests call LoadFont from a thread of
  // their own.
  static const FreeTypeLibraryRef library = [] {
    FreeTypeLibraryRef made;
    std::string error;
    EXPECT_TRUE(TFreeTypeLibrary::Create(made, error)) << error;
    return made;
  }();
  return library;
}

// Goes round the loader: the source is read into a new buffer, a face is made over it and one size
// of it opened, so no call sees what an earlier one kept. Gives null when the read fails, when
// FreeType rejects the bytes or when the face offers no such size.
std::shared_ptr<TFreeTypeFont> LoadFont(const FontSource& src, int size, int style = 0) {
  auto bytes = std::make_shared<FontBytes>();
  if (!ReadFontSource(src, *bytes).IsRead()) return nullptr;
  return TFreeTypeFont::Load(TFreeTypeFace::FromBytes(Library(), std::move(bytes)), size, style);
}

// A failed load is reported here with its source and size, but does not end the test: the caller
// still gets null and has to assert on it before using the font.
std::shared_ptr<TFreeTypeFont> LoadOrFail(const FontSource& src, int size, int style = 0) {
  auto font = LoadFont(src, size, style);
  EXPECT_NE(font, nullptr) << src.text() << " at " << size;
  return font;
}

// The file as it is on disk, to compare with the bytes a font holds.
FontBytes BytesOf(const fs::path& path) {
  const std::string data = testing::ReadFile(path);
  return {data.begin(), data.end()};
}

// The size limit test copies to over.ttf twice. Without overwrite_existing the second copy would
// throw instead of putting the whole font back before the file is resized again.
void CopyFile(const std::string& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Makes a folder the working directory while it lives.
class WorkingDirectory {
 public:
  // The old folder is stored before the body leaves it, so that the destructor can return there.
  // The working directory belongs to the whole process; an object declared after its TempDir is
  // destroyed first and so steps out before the folder goes.
  explicit WorkingDirectory(const fs::path& path) : previous_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// ---- Sizes and metrics ----

// The font's first glyphs stand as FreeType places them below the top of the
// line: its ascender in whole pixels above the baseline.
void ExpectGlyphsPlacedByTheAscent(TFreeTypeFont& font, const ReferenceFace& ref, bool smooth) {
  const int ascent = FloorOf64ths(ref.metrics().ascender);
  int inked = 0;
  // Takes at most the first eight glyphs and leaves out the last index, which would be FreeType's
  // glyph num_glyphs and does not exist. With a count of 3, indexes 0 and 1 are compared with
  // FreeType's glyphs 1 and 2.
  for (int index = 0; index < std::min(font.CountGlyphs() - 1, 8); ++index) {
    const ReferenceGlyph expected = ref.TryLoad(static_cast<FT_UInt>(index + 1));
    // A glyph without rows says nothing about where the ascent puts ink, so the check counts those
    // that have some and fails if there was none.
    if (expected.rows > 0) ++inked;
    ExpectGlyphAsFreeType(*font.LoadGlyph(index), expected, ascent, smooth);
  }
  EXPECT_GT(inked, 0) << "no glyph shows where the ascent puts it";
}

TEST(SourceFontMetrics, EqualFreeTypeSizeMetricsFloored) {
  // The sizes listed for kStrikes are strikes it has, since the reference opens exactly the size
  // it is given. Requests that fall between strikes have their own test below.
  const struct {
    std::string path;
    int size;
  } cases[] = {{kDejaVuSans, 6},  {kDejaVuSans, 12}, {kDejaVuSans, 15}, {kDejaVuSans, 18},
               {kDejaVuSans, 41}, {kStrikes, 10},    {kStrikes, 11},    {kStrikes, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " at " + std::to_string(c.size));
    const auto font = LoadOrFail(c.path, c.size, SMOOTHFONT);
    ASSERT_NE(font, nullptr);
    const ReferenceFace ref(c.path, c.size);
    EXPECT_EQ(font->Height(), FloorOf64ths(ref.metrics().height));
    ExpectGlyphsPlacedByTheAscent(*font, ref, true);
    // The count is FreeType's own and includes its glyph 0, although the font's indexes begin at
    // glyph 1. That is why the last valid index has no glyph behind it.
    EXPECT_EQ(font->CountGlyphs(), ref.face()->num_glyphs);
    EXPECT_EQ(font->Style(), SMOOTHFONT);
  }
}

TEST(SourceFontMetrics, NoPixelSizeGivesNull) {
  // A scalable face has no smallest strike to miss, so here it is the size itself that is refused.
  EXPECT_EQ(LoadFont(kDejaVuSans, 0, 0), nullptr);
  EXPECT_EQ(LoadFont(kDejaVuSans, -5, 0), nullptr);
  // Below the smallest strike (10) of a bitmap-only face.
  EXPECT_EQ(LoadFont(kStrikes, 9, 0), nullptr);
}

// A request of 15 passes over 16 and takes 13, so TookSizeAsAsked is false; a request of 13 takes
// the same strike and makes it true. A request above the largest strike, 18, falls back to 16.
TEST(SourceFontMetrics, FixedStrikesTakeTheLargestAtOrBelowTheRequest) {
  const struct {
    int request;
    int strike;
  } cases[] = {{18, 16}, {16, 16}, {15, 13}, {14, 13}, {13, 13}, {12, 11}, {11, 11}, {10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("request " + std::to_string(c.request));
    const auto font = LoadOrFail(kStrikes, c.request);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->sizeMetrics().y_ppem, c.strike);
    EXPECT_EQ(font->TookSizeAsAsked(), c.request == c.strike);
    // Opened at the strike, not at the request: the metrics and glyphs must be those of the size
    // really taken.
    const ReferenceFace ref(kStrikes, c.strike);
    EXPECT_EQ(font->Height(), FloorOf64ths(ref.metrics().height));
    ExpectGlyphsPlacedByTheAscent(*font, ref, false);
  }
}

// ---- Character codes ----

TEST(SourceFontChars, GlyphIndexIsFreeTypesLessOne) {
  const auto font = LoadOrFail(kDejaVuSans, 16);
  ASSERT_NE(font, nullptr);
  const ReferenceFace ref(kDejaVuSans, 16);
  for (const int code : {0x20, 0x41, 0x7A, 0xE9, 0x416}) {
    // A glyph above 1 gives an index above 0, so a lookup that answers 0 or −1 cannot pass by
    // chance.
    ASSERT_GT(ref.GlyphOf(static_cast<FT_ULong>(code)), 1u);
    EXPECT_EQ(font->CharToGlyph(code),
              static_cast<int>(ref.GlyphOf(static_cast<FT_ULong>(code))) - 1)
        << code;
  }
  // Asked again, and on both sides of the first 256 codes, which the face
  // remembers once looked up, the same.
  for (int code = -1; code <= 300; ++code) {
    // Code −1 needs its own branch, as the cast to FT_ULong would turn it into a huge code. An
    // unmapped code needs none: FreeType answers 0, and 0 − 1 is the −1 expected.
    const int expected =
        code < 0 ? -1 : static_cast<int>(ref.GlyphOf(static_cast<FT_ULong>(code))) - 1;
    EXPECT_EQ(font->CharToGlyph(code), expected) << code;
    EXPECT_EQ(font->CharToGlyph(code), expected) << code;
  }
  // Codes the charmap lacks map to FreeType's missing glyph 0: no glyph.
  for (const int code : {0xFFFF, 0xE000}) {
    ASSERT_EQ(ref.GlyphOf(static_cast<FT_ULong>(code)), 0u);
    EXPECT_EQ(font->CharToGlyph(code), -1) << code;
  }
}

TEST(SourceFontChars, FaceWithoutCharmapMapsNothingButHasGlyphs) {
  const auto mapped = LoadOrFail(kStrikes, 13);
  const auto unmapped = LoadOrFail(kStrikesNoCmap, 13);
  ASSERT_NE(mapped, nullptr);
  ASSERT_NE(unmapped, nullptr);
  // Index 0 is a real glyph, FreeType's glyph 1; only a negative index means that the code is not
  // mapped.
  EXPECT_EQ(mapped->CharToGlyph('A'), 0);
  EXPECT_EQ(mapped->CharToGlyph('B'), 1);
  EXPECT_EQ(mapped->CharToGlyph('C'), -1);
  // Shows that the fixture really has no charmap selected. Otherwise the −1 answers below could
  // come from codes that are just absent.
  ASSERT_EQ(unmapped->face()->charmap, nullptr);
  for (const int code : {0x00, 0x20, 0x41, 0x42, 0xE9})
    EXPECT_EQ(unmapped->CharToGlyph(code), -1) << code;
  // Glyphs can still be taken by index from such a face, which DrawnGlyphs below relies on when no
  // code gives it anything.
  ASSERT_EQ(unmapped->CountGlyphs(), 3);
  EXPECT_NE(unmapped->LoadGlyph(0)->Pixels(), nullptr);
}

// ---- Glyphs ----

TEST(SourceFontGlyphs, ScalableGlyphsEqualFreeTypesWithAndWithoutSmoothing) {
  // Latin and Cyrillic letters, accents, a digit, punctuation and at the end a space, so that the
  // comparison also meets a glyph without a pixmap.
  const std::u32string text = U"AgjQW@1é,ЖÅ ";
  for (const int size : {12, 16, 18}) {
    for (const bool smooth : {false, true}) {
      SCOPED_TRACE("size " + std::to_string(size) + (smooth ? " smooth" : ""));
      const auto font = LoadOrFail(kDejaVuSans, size, smooth ? SMOOTHFONT : 0);
      ASSERT_NE(font, nullptr);
      const ReferenceFace ref(kDejaVuSans, size);
      for (const char32_t ch : text) {
        SCOPED_TRACE("char " + std::to_string(ch));
        const int index = font->CharToGlyph(static_cast<int>(ch));
        ASSERT_GE(index, 0);
        const auto glyph = font->LoadGlyph(index);
        ASSERT_NE(glyph, nullptr);
        ExpectGlyphAsFreeType(*glyph, ref.Load(static_cast<FT_UInt>(index + 1)), ref.ascend(),
                              smooth);
      }
    }
  }
}

TEST(SourceFontGlyphs, SpaceHasAdvanceButNoPixmapEvenWhenSmooth) {
  for (const int style : {0, static_cast<int>(SMOOTHFONT)}) {
    const auto font = LoadOrFail(kDejaVuSans, 16, style);
    ASSERT_NE(font, nullptr);
    const auto space = font->LoadGlyph(font->CharToGlyph(' '));
    // Starting at −1 makes a GetRect that leaves its arguments alone fail the check for width 0.
    int x = -1, y = -1, w = -1, h = -1;
    space->GetRect(x, y, w, h);
    EXPECT_EQ(space->Pixels(), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_GT(space->Advance(), 0.0f);
    const ReferenceFace ref(kDejaVuSans, 16);
    ExpectGlyphAsFreeType(*space, ref.Load(ref.GlyphOf(' ')), ref.ascend(), style != 0);
  }
}

// The advance the exports give a character without ink: FreeType's, rounded.
// A scalable font takes every size as asked.
TEST(SourceFontGlyphs, RoundedAdvanceIsFreeTypesToTheNearestPixel) {
  for (const int size : {7, 12, 13, 16}) {
    SCOPED_TRACE(size);
    const auto font = LoadOrFail(kDejaVuSans, size);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->TookSizeAsAsked());
    const ReferenceFace ref(kDejaVuSans, size);
    for (const int code : {int{' '}, int{'i'}, int{'W'}, 0xA0}) {
      // The advance is in 64ths of a pixel, and adding 32, half a pixel, before the division
      // rounds it to the nearest one: 351 gives 383 / 64 = 5, while 352, exactly five and a half,
      // gives 384 / 64 = 6.
      const long advance = ref.Load(ref.GlyphOf(code)).advance;
      const auto glyph = font->LoadGlyph(font->CharToGlyph(code));
      EXPECT_EQ(glyph->RoundedAdvance(), static_cast<int>((advance + 32) / 64)) << code;
    }
  }
}

TEST(SourceFontGlyphs, AntialiasedGlyphHasIntermediateLevels) {
  // Loaded with style 0: the grey levels are there without SMOOTHFONT.
  const auto font = LoadOrFail(kDejaVuSans, 16);
  ASSERT_NE(font, nullptr);
  const auto pixels = PixelsOf(font->LoadGlyph(font->CharToGlyph('O'))->Pixels());
  const std::set<uint8_t> levels(pixels.begin(), pixels.end());
  EXPECT_TRUE(levels.count(0) && levels.count(255));
  // More than four distinct values cannot come from a 1-bit or a 2-bit glyph, which have two and
  // four levels.
  EXPECT_GT(levels.size(), 4u);
}

// Strike 10 holds 2-bit, 11 4-bit and 13/16 1-bit glyphs; each level is spread over 0..255.
TEST(SourceFontGlyphs, BitmapStrikesSpreadTheirLevelsOverFullCoverage) {
  const struct {
    int size;
    int pixelMode;
    int levels;
  } cases[] = {{10, FT_PIXEL_MODE_GRAY2, 4},
               {11, FT_PIXEL_MODE_GRAY4, 16},
               {13, FT_PIXEL_MODE_MONO, 2},
               {16, FT_PIXEL_MODE_MONO, 2}};
  for (const auto& c : cases) {
    for (const bool smooth : {false, true}) {
      SCOPED_TRACE("strike " + std::to_string(c.size) + (smooth ? " smooth" : ""));
      const auto font = LoadOrFail(kStrikes, c.size, smooth ? SMOOTHFONT : 0);
      ASSERT_NE(font, nullptr);
      const ReferenceFace ref(kStrikes, c.size);
      for (const int ch : {'A', 'B'}) {
        const auto glyph = font->LoadGlyph(font->CharToGlyph(ch));
        const ReferenceGlyph expected = ref.Load(ref.GlyphOf(static_cast<FT_ULong>(ch)));
        // Makes sure that the strike holds the depth the table names, as the number of levels
        // expected below depends on it.
        ASSERT_EQ(expected.pixelMode, c.pixelMode);
        // A fatal failure inside the helper would only leave the helper. Wrapped like this it ends
        // the test before the glyph's pixels are used below.
        ASSERT_NO_FATAL_FAILURE(ExpectGlyphAsFreeType(*glyph, expected, ref.ascend(), smooth));

        const auto pixels = PixelsOf(glyph->Pixels());
        std::set<int> levels(pixels.begin(), pixels.end());
        std::set<int> wanted;
        // Spreads the levels evenly so that the highest reaches 255: four levels give 0, 85, 170
        // and 255, sixteen give the multiples of 17, two give 0 and 255. The sets must be equal,
        // so each glyph has to use every level of its strike.
        for (int level = 0; level < c.levels; ++level) wanted.insert(level * 255 / (c.levels - 1));
        EXPECT_EQ(levels, wanted);
      }
    }
  }
}

TEST(SourceFontGlyphs, SameGlyphIsRenderedOnceAndShared) {
  const auto font = LoadOrFail(kDejaVuSans, 16);
  ASSERT_NE(font, nullptr);
  const int index = font->CharToGlyph('A');
  const auto first = font->LoadGlyph(index);
  // Compares pointers, not pixels: the second call must return the very object of the first.
  // Loading B in between shows that more than the latest glyph is kept.
  EXPECT_EQ(font->LoadGlyph(index), first);
  EXPECT_NE(font->LoadGlyph(font->CharToGlyph('B')), first);
  EXPECT_EQ(font->LoadGlyph(index), first);
  // Another font object has a cache of its own.
  const auto other = LoadOrFail(kDejaVuSans, 16);
  EXPECT_NE(other->LoadGlyph(index), first);
}

// A FreeType library whose allocations fail while `starved` is set, made as
// FT_Init_FreeType makes one, so that FT_Done_FreeType frees it alike.
class StarvableLibrary {
 public:
  StarvableLibrary() {
    // Taken from malloc because FT_Done_FreeType frees the memory record itself as well as the
    // library.
    auto* memory = static_cast<FT_Memory>(std::malloc(sizeof(FT_MemoryRec_)));
    // The callbacks are plain functions that get nothing but this record, so the address of the
    // flag travels in it. The object must therefore stay where it is while anything still
    // allocates through the library.
    memory->user = &starved_;
    memory->alloc = [](FT_Memory self, long size) -> void* {
      return *static_cast<bool*>(self->user) ? nullptr : std::malloc(static_cast<size_t>(size));
    };
    memory->free = [](FT_Memory, void* block) { std::free(block); };
    // A refused realloc leaves the old block as it was, so FreeType still owns it and can free it
    // while starved; the free callback never looks at the flag.
    memory->realloc = [](FT_Memory self, long, long size, void* block) -> void* {
      return *static_cast<bool*>(self->user) ? nullptr
                                             : std::realloc(block, static_cast<size_t>(size));
    };
    FT_Library raw = nullptr;
    // On failure the record is still ours to free, and library_ stays null, which the test asserts
    // on before using it.
    if (FT_New_Library(memory, &raw) != 0) {
      std::free(memory);
      return;
    }
    // FT_New_Library makes a library without modules, and without font drivers no face could be
    // opened. The default properties are applied to modules, so they have to come after them.
    FT_Add_Default_Modules(raw);
    FT_Set_Default_Properties(raw);
    library_ = std::make_shared<TFreeTypeLibrary>(raw);
  }
  const FreeTypeLibraryRef& get() const { return library_; }
  void Starve(bool starved) { starved_ = starved; }

 private:
  // Declared before library_ and so destroyed after it: the flag that the library's callbacks
  // point to is still there when the library goes.
  bool starved_ = false;
  FreeTypeLibraryRef library_;
};

// A glyph FreeType had no memory for is no glyph that fails: the shortage is
// thrown, nothing is kept of the glyph, and with memory again it loads as usual.
TEST(SourceFontGlyphs, AGlyphWithoutMemoryThrowsAndLoadsLater) {
  for (const Hinting hinting : {Hinting::kAuto, Hinting::kNative}) {
    StarvableLibrary library;
    ASSERT_NE(library.get(), nullptr);
    const auto face =
        TFreeTypeFace::FromBytes(library.get(), std::make_shared<FontBytes>(BytesOf(kDejaVuSans)));
    ASSERT_NE(face, nullptr);
    const auto font =
        TFreeTypeFont::Load(face, 16, SMOOTHFONT, kDefaultGlyphWindow, {.hinting = hinting});
    ASSERT_NE(font, nullptr);
    const int index = font->CharToGlyph('A');
    // Memory runs out only once the face, the size and the index are ready, so that loading the
    // glyph is the one step left to fail.
    library.Starve(true);
    EXPECT_THROW(font->LoadGlyph(index), std::bad_alloc);
    library.Starve(false);
    // The shortage must not be remembered as a failure of the glyph, or the load after it would
    // give an empty glyph for good.
    EXPECT_FALSE(font->GlyphFailedToLoad(index));
    const auto glyph = font->LoadGlyph(index);
    ASSERT_NE(glyph, nullptr);
    EXPECT_NE(glyph->Pixels(), nullptr);
    EXPECT_FALSE(font->GlyphFailedToLoad(index));
  }
}

TEST(SourceFontGlyphs, GlyphThatFailsToLoadStaysEmpty) {
  for (const int style : {0, static_cast<int>(SMOOTHFONT)}) {
    const auto font = LoadOrFail(kDejaVuSans, 16, style);
    ASSERT_NE(font, nullptr);
    // Source index CountGlyphs()−1 is FreeType glyph num_glyphs, which does not exist.
    const int index = font->CountGlyphs() - 1;
    // An index inside the range gives a glyph object even when FreeType cannot load it; null is
    // kept for indexes outside the range, as the next test shows. The empty glyph is also stored,
    // so asking again below returns the same object and not a new one.
    const auto glyph = font->LoadGlyph(index);
    ASSERT_NE(glyph, nullptr);
    int x = -1, y = -1, w = -1, h = -1;
    glyph->GetRect(x, y, w, h);
    EXPECT_EQ(glyph->Pixels(), nullptr);
    EXPECT_EQ(glyph->Advance(), 0.0f);
    EXPECT_EQ((std::vector{x, y, w, h}), (std::vector{0, 0, 0, 0}));
    EXPECT_EQ(font->LoadGlyph(index), glyph);
    // The face still works after the failed load.
    EXPECT_NE(font->LoadGlyph(font->CharToGlyph('A'))->Pixels(), nullptr);
  }
}

TEST(SourceFontGlyphs, IndexOutsideTheFontGivesNull) {
  const auto font = LoadOrFail(kStrikes, 13);
  ASSERT_NE(font, nullptr);
  // The two nearest indexes outside the range. CountGlyphs() − 1 still counts as inside, though
  // nothing can be loaded for it.
  EXPECT_EQ(font->LoadGlyph(-1), nullptr);
  EXPECT_EQ(font->LoadGlyph(font->CountGlyphs()), nullptr);
}

// ---- Sources: files, names, streams ----

TEST(SourceFontFiles, FilesThatAreNoFontGiveNull) {
  const TempDir dir;
  const fs::path text = dir.path() / "notes.ttf";
  std::ofstream(text) << "not a font at all\n";
  const fs::path empty = dir.path() / "empty.ttf";
  std::ofstream{empty};
  // These fail at two different steps: the text file is read and then rejected by FreeType, while
  // the empty file, the missing one and the folder give no bytes to try.
  for (const fs::path& path : {text, empty, dir.path() / "missing.ttf", dir.path()}) {
    EXPECT_EQ(LoadFont(path.string(), 16, 0), nullptr) << path;
  }
}

TEST(SourceFontFiles, NameBeyondLatin1Opens) {
  const TempDir dir;
  const fs::path renamed = dir.path() / "шрифт.ttf";
  CopyFile(kDejaVuSans, renamed);
  const auto font = LoadOrFail(FontSource::File(renamed.string()), 16);
  ASSERT_NE(font, nullptr);
  const ReferenceFace ref(kDejaVuSans, 16);
  const int index = font->CharToGlyph('A');
  ExpectGlyphAsFreeType(*font->LoadGlyph(index), ref.Load(static_cast<FT_UInt>(index + 1)),
                        ref.ascend(), false);
}

TEST(SourceFontFiles, PlainFileSourceIgnoresDoubleColons) {
  const TempDir dir;
  const fs::path odd = dir.path() / "a::b.ttf";
  CopyFile(kDejaVuSans, odd);
  // The plain constructor takes text with a protocol before the double colon as a stream, and
  // FontSource::File takes the same text as a path. A file whose name may hold double colons
  // therefore has to be opened through File.
  EXPECT_TRUE(FontSource(odd.string()).IsStream());
  // As a stream its protocol is the folder part, which nothing reads.
  EXPECT_EQ(LoadFont(odd.string(), 16, 0), nullptr);
  const auto font = LoadOrFail(FontSource::File(odd.string()), 16);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->bytes(), BytesOf(kDejaVuSans));
}

TEST(SourceFontFiles, DoubleColonsAtTheStartNameAFile) {
  const TempDir dir;
  CopyFile(kDejaVuSans, dir.path() / "::font.ttf");
  // The colons must be the first characters of the source, and an absolute path would put the
  // folder before them. So the file is named relative to the working directory.
  const WorkingDirectory inside(dir.path());
  EXPECT_FALSE(FontSource("::font.ttf").IsStream());
  const auto font = LoadOrFail("::font.ttf", 16);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->bytes(), BytesOf(kDejaVuSans));
}

TEST(SourceFontStreams, FileStreamGivesTheSameFont) {
  const auto streamed = LoadOrFail("file::" + std::string(kDejaVuSans), 16, SMOOTHFONT);
  const auto direct = LoadOrFail(kDejaVuSans, 16, SMOOTHFONT);
  ASSERT_NE(streamed, nullptr);
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(streamed->bytes(), BytesOf(kDejaVuSans));
  EXPECT_EQ(streamed->Height(), direct->Height());
  EXPECT_EQ(streamed->sizeMetrics().ascender, direct->sizeMetrics().ascender);
  EXPECT_EQ(streamed->sizeMetrics().descender, direct->sizeMetrics().descender);
  EXPECT_EQ(streamed->CountGlyphs(), direct->CountGlyphs());
  for (const int ch : {0x41, 0x67, 0xE9}) {
    const int index = streamed->CharToGlyph(ch);
    // Both fonts must agree on the index first, as the same index is then used to load from each.
    ASSERT_EQ(index, direct->CharToGlyph(ch));
    const auto a = streamed->LoadGlyph(index);
    const auto b = direct->LoadGlyph(index);
    int ax, ay, aw, ah, bx, by, bw, bh;
    a->GetRect(ax, ay, aw, ah);
    b->GetRect(bx, by, bw, bh);
    EXPECT_EQ((std::vector{ax, ay, aw, ah}), (std::vector{bx, by, bw, bh}));
    EXPECT_EQ(a->Advance(), b->Advance());
    EXPECT_EQ(PixelsOf(a->Pixels()), PixelsOf(b->Pixels()));
  }
}

TEST(SourceFontStreams, UnreadableStreamsGiveNothing) {
  const TempDir dir;
  const fs::path text = dir.path() / "notes.txt";
  std::ofstream(text) << "not a font";
  const fs::path empty = dir.path() / "empty.ttf";
  std::ofstream{empty};
  FontBytes bytes;
  // The reader does not judge what it reads: text that is no font still counts as read, and
  // FreeType rejects it later.
  EXPECT_TRUE(ReadFontStream("file::" + text.string(), bytes).IsRead());
  EXPECT_EQ(bytes, (FontBytes{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'}));
  // Three sources whose protocol is known but whose path holds nothing to read, then one with a
  // protocol that is not served and one with an empty protocol. LoadFont takes the last another
  // way: colons at the start make it a file name, and there is no such file.
  for (const std::string& source :
       {"file::" + (dir.path() / "missing.ttf").string(), "file::" + dir.path().string(),
        "file::" + empty.string(), "http::" + std::string(kDejaVuSans),
        "::" + std::string(kDejaVuSans)}) {
    EXPECT_EQ(ReadFontStream(source, bytes).status, FontFileRead::Status::kNotAFontFile) << source;
    // At the first of these sources the buffer still holds the text read above, so finding it
    // empty shows that a failed read clears it.
    EXPECT_TRUE(bytes.empty()) << source;
    EXPECT_EQ(LoadFont(source, 16, 0), nullptr) << source;
  }
  // Bytes that are there but no font.
  EXPECT_EQ(LoadFont("file::" + text.string(), 16, 0), nullptr);
}

// ---- Reading files: our own buffer, never blocking ----

// Runs `load` on a thread of its own. When it has not returned within seconds
// it is reported as blocked on the FIFO and set free by writers that open and
// close the FIFO until it returns.
template <class Load>
auto WithoutBlockingOn(const fs::path& fifo, Load load) {
  std::packaged_task<decltype(load())()> task(std::move(load));
  // Taken before the task moves into the thread, since the moved-from task has no result to give.
  auto result = task.get_future();
  std::thread thread(std::move(task));
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked reading " << fifo;
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      // Opening the FIFO to write lets a reader stuck in open go on, and closing it gives that
      // reader the end of the file. With O_NONBLOCK the call fails at once when there is no
      // reader, instead of blocking this thread too. It is repeated because the load may open the
      // FIFO more than once.
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
    }
  }
  // Joined before get(), which rethrows what the load threw: leaving with the thread still
  // joinable would end the program.
  thread.join();
  return result.get();
}

// What reading the file at `path` gives: its status and its bytes.
std::pair<FontFileRead::Status, FontBytes> ReadWhole(const fs::path& path) {
  FontBytes bytes;
  const FontFileRead read = ReadFontFile(path.string(), bytes);
  return {read.status, bytes};
}

// A listening Unix socket at `path`, closed when the object goes.
class UnixSocket {
 public:
  explicit UnixSocket(const fs::path& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. One byte less than its size is copied into a zeroed
    // structure, so the path stays terminated whatever its length.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // It is bind that makes the entry at the path. Closing the descriptor does not remove it, so
    // it goes with the temporary folder.
    EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  }
  ~UnixSocket() { close(fd_); }

 private:
  int fd_;
};

TEST(SourceFontReading, AnythingButARegularFileIsUnreadableWithoutBlocking) {
  const TempDir dir;
  const fs::path fifo = dir.path() / "f.ttf";
  // Nothing writes to this FIFO unless a read is found blocked, so an ordinary open for reading
  // would wait without end.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = dir.path() / "folder.ttf";
  fs::create_directory(folder);
  const fs::path socketPath = dir.path() / "s.ttf";
  const UnixSocket listening(socketPath);
  for (const fs::path& path : {fifo, folder, socketPath}) {
    for (const FontSource& src :
         {FontSource::File(path.string()), FontSource("file::" + path.string())}) {
      SCOPED_TRACE(src.text());
      const auto [status, bytes] = WithoutBlockingOn(fifo, [&] { return ReadWhole(path); });
      EXPECT_EQ(status, FontFileRead::Status::kNotAFontFile);
      EXPECT_TRUE(bytes.empty());
      EXPECT_EQ(WithoutBlockingOn(fifo, [&] { return LoadFont(src, 16); }), nullptr);
      TFreeTypeFontLoader loader;
      EXPECT_EQ(WithoutBlockingOn(fifo, [&] { return loader.LoadFont(src, 16, 0, {}); }), nullptr);
      // The load gives null for several reasons; the loader's last read shows that here it stopped
      // before FreeType had any bytes to look at.
      EXPECT_FALSE(loader.lastRead().IsRead());
    }
  }
}

// Sparse files: only what is read costs anything.
TEST(SourceFontReading, FilesOverTheSizeLimitAreUnreadableUnread) {
  const TempDir dir;
  const auto paddedFont = [&](const std::string& name, uintmax_t size) {
    const fs::path path = dir.path() / name;
    CopyFile(kDejaVuSans, path);
    // Growing a file this way writes no data: the added part reads as zeros and takes hardly any
    // disk space, even at several gigabytes.
    fs::resize_file(path, size);
    return path.string();
  };
  // A font's tables are found by offset: zeros after them change nothing.
  const auto font = LoadOrFail(paddedFont("at_limit.ttf", kMaxFontBytes), 16);
  ASSERT_NE(font, nullptr);
  // A file of exactly the limit is still accepted, and read to its last byte.
  EXPECT_EQ(font->bytes().size(), static_cast<size_t>(kMaxFontBytes));
  EXPECT_NE(font->LoadGlyph(font->CharToGlyph('A'))->Pixels(), nullptr);

  // The first size past the limit, and 5 GiB, which does not fit in 32 bits: cut down to them it
  // would look like 1 GiB.
  for (const uintmax_t size : {uintmax_t{kMaxFontBytes} + 1, uintmax_t{5} << 30}) {
    SCOPED_TRACE(size);
    const std::string over = paddedFont("over.ttf", size);
    FontBytes bytes;
    EXPECT_EQ(ReadFontFile(over, bytes).status, FontFileRead::Status::kNotAFontFile);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadFontStream("file::" + over, bytes).status, FontFileRead::Status::kNotAFontFile);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(LoadFont(over, 16), nullptr);
    EXPECT_EQ(LoadFont("file::" + over, 16), nullptr);
  }
}

// A memory-mapped face would fault on the pages the file lost (SIGBUS) and end
// the program; the test runs in a child process of its own to see that.
TEST(SourceFontReadingDeathTest, FontsKeepTheirGlyphsWhenTheFileShrinks) {
  // The child reports through its exit code, since failures recorded in it do not reach the
  // parent: 0 when every comparison held, 1 when one failed, 2 when a font did not load. Death by
  // a signal matches none of these and fails the test too.
  EXPECT_EXIT(
      {
        const TempDir dir;
        const fs::path path = dir.path() / "shrinking.ttf";
        CopyFile(kDejaVuSans, path);
        TFreeTypeFontLoader loader;
        const auto plain = LoadOrFail(FontSource::File(path.string()), 16, SMOOTHFONT);
        const auto streamed = LoadOrFail("file::" + path.string(), 16, SMOOTHFONT);
        const auto first = loader.LoadFont(FontSource::File(path.string()), 15, SMOOTHFONT, {});
        fs::resize_file(path, 100);
        // The loader's next size comes from the face it kept, read before the file shrank.
        const auto second = loader.LoadFont(FontSource::File(path.string()), 16, SMOOTHFONT, {});
        const ReferenceFace ref15(kDejaVuSans, 15);
        const ReferenceFace ref16(kDejaVuSans, 16);
        for (const auto& [font, ref] : {std::pair{std::shared_ptr<TFont>(plain), &ref16},
                                        std::pair{std::shared_ptr<TFont>(streamed), &ref16},
                                        std::pair{first, &ref15}, std::pair{second, &ref16}}) {
          if (!font) std::exit(2);
          // The test asked for no glyph before the file shrank, so the outlines drawn here have to
          // come from bytes already in memory.
          for (int code = 32; code <= 176; ++code) {
            const int index = font->CharToGlyph(code);
            if (index < 0) continue;
            ExpectGlyphAsFreeType(*font->LoadGlyph(index),
                                  ref->Load(static_cast<FT_UInt>(index + 1)), ref->ascend(), true);
          }
        }
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Lifetime and loader ----

TEST(SourceFontLifetime, FaceGoesWithTheLastReferenceToTheFont) {
  for (const std::string& source :
       {std::string(kDejaVuSans), "file::" + std::string(kDejaVuSans)}) {
    bool released = false;
    auto font = LoadOrFail(source, 16);
    ASSERT_NE(font, nullptr);
    FT_Face face = font->face();
    // FreeType calls the finalizer while it destroys a face and passes it the face, so the flag
    // shows the moment the face really goes, which the shared pointers alone would not prove.
    face->generic.data = &released;
    face->generic.finalizer = [](void* object) {
      *static_cast<bool*>(static_cast<FT_Face>(object)->generic.data) = true;
    };
    const auto glyph = font->LoadGlyph(font->CharToGlyph('A'));
    auto second = font;
    font.reset();
    // The copy still refers to the font, so dropping the first pointer must leave the face open.
    EXPECT_FALSE(released);
    second.reset();
    EXPECT_TRUE(released) << source;
    EXPECT_NE(glyph->Pixels(), nullptr);  // glyphs handed out outlive their font
  }
}

TEST(FreeTypeFontLoader, DeclinesEmptyTextAndOtherwiseLoads) {
  TFreeTypeFontLoader loader;
  // The empty text is declined both as the plain constructor reads it and as a file path.
  EXPECT_EQ(loader.LoadFont("", 16, 0, {}), nullptr);
  EXPECT_EQ(loader.LoadFont(FontSource::File(""), 16, 0, {}), nullptr);
  const auto font = loader.LoadFont(kDejaVuSans, 17, SMOOTHFONT, {});
  ASSERT_NE(font, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TFreeTypeFont>(font), nullptr);
  EXPECT_EQ(font->Style(), SMOOTHFONT);
  // The height is in 64ths of a pixel; shifting by 6 divides by 64 and drops the fraction, so 1279
  // gives 19.
  EXPECT_EQ(font->Height(), ReferenceFace(kDejaVuSans, 17).metrics().height >> 6);
}

// What the loader read last tells a file FreeType rejects from one there was
// no font file to read in and from a failure of the system.
TEST(FreeTypeFontLoader, SaysWhatTheLastReadGave) {
  const TempDir dir;
  const fs::path text = dir.path() / "notes.ttf";
  std::ofstream(text) << "not a font";
  TFreeTypeFontLoader loader;
  const auto load = [&](const fs::path& path) {
    return loader.LoadFont(FontSource::File(path.string()), 16, 0, {});
  };
  EXPECT_EQ(load(dir.path() / "missing.ttf"), nullptr);
  EXPECT_EQ(loader.lastRead().status, FontFileRead::Status::kNotAFontFile);
  // Null as for the missing file, but this time the read succeeded and it was FreeType that
  // refused. Only lastRead tells the two apart.
  EXPECT_EQ(load(text), nullptr);
  EXPECT_EQ(loader.lastRead().status, FontFileRead::Status::kRead);
  {
    // No file descriptor left: the open fails with EMFILE.
    rlimit previous{};
    getrlimit(RLIMIT_NOFILE, &previous);
    rlimit lowered = previous;
    // Only the soft limit is lowered, because a process may raise that again up to its hard limit
    // without privileges. The low value also keeps the loop that uses up the descriptors short.
    lowered.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> taken;
    for (int fd; (fd = dup(STDERR_FILENO)) >= 0;) taken.push_back(fd);
    // The loader last read another file, so it has no face to answer from and must open this one.
    const auto font = load(kDejaVuSans);
    // The descriptors and the limit are given back before the checks, so that a failing check
    // cannot leave the following tests without descriptors.
    for (const int fd : taken) close(fd);
    setrlimit(RLIMIT_NOFILE, &previous);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(loader.lastRead().status, FontFileRead::Status::kSystemError);
    EXPECT_EQ(loader.lastRead().error, EMFILE);
  }
  // The same loader recovers: the system error is not kept as an answer for this file.
  EXPECT_NE(load(kDejaVuSans), nullptr);
  EXPECT_TRUE(loader.lastRead().IsRead());
}

// Font after font, the loader reads into the same bytes, but never into bytes
// that a face still reads.
TEST(FreeTypeFontLoader, ReadsTheNextFileIntoBytesNoFaceReadsAnyMore) {
  TFreeTypeFontLoader loader;
  const auto load = [&](const char* path) {
    return std::dynamic_pointer_cast<TFreeTypeFont>(
        loader.LoadFont(FontSource::File(path), 16, SMOOTHFONT, {}));
  };
  auto first = load(kDejaVuSans);
  ASSERT_NE(first, nullptr);
  const FT_Byte* const memory = first->bytes().data();
  // The bytes have two holders, the font and the face the loader kept, and both must let go before
  // the loader may read into them again.
  first.reset();
  loader.ForgetFace();

  const auto second = load(kProggyTiny);
  ASSERT_NE(second, nullptr);
  // The second file is smaller than the first, so it fits the memory already there and the address
  // stays the same.
  EXPECT_EQ(second->bytes().data(), memory);
  EXPECT_EQ(second->bytes(), BytesOf(kProggyTiny));

  // The second font's face is alive: the third file goes elsewhere.
  loader.ForgetFace();
  const auto third = load(kTerminus);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third->bytes().data(), second->bytes().data());
  // The second font's bytes are compared again after the third read, and a glyph is drawn from
  // them below: reading over them would show in either.
  EXPECT_EQ(second->bytes(), BytesOf(kProggyTiny));
  EXPECT_EQ(third->bytes(), BytesOf(kTerminus));
  const ReferenceFace ref(kProggyTiny, 16);
  const int index = second->CharToGlyph('A');
  ExpectGlyphAsFreeType(*second->LoadGlyph(index), ref.Load(static_cast<FT_UInt>(index + 1)),
                        ref.ascend(), true);
}

// ---- One face for every size ----

// The glyphs the program draws from a font: those of codes 32..176, or every
// glyph of a face that maps no code.
std::vector<int> DrawnGlyphs(const TFont& font) {
  // A set, because several codes may share one glyph, and each glyph is to be compared once and in
  // ascending order.
  std::set<int> indices;
  for (int code = 32; code <= 176; ++code) {
    if (const int index = font.CharToGlyph(code); index >= 0) indices.insert(index);
  }
  if (indices.empty()) {
    for (int index = 0; index < font.CountGlyphs(); ++index) indices.insert(index);
  }
  return {indices.begin(), indices.end()};
}

// Returns the font as a TFreeTypeFont, so that tests can look at its face and bytes. A failed load
// is reported but gives null, as in LoadOrFail.
std::shared_ptr<TFreeTypeFont> LoadThrough(TFreeTypeFontLoader& loader, const FontSource& src,
                                           int size, int style = SMOOTHFONT) {
  auto font = std::dynamic_pointer_cast<TFreeTypeFont>(loader.LoadFont(src, size, style, {}));
  EXPECT_NE(font, nullptr) << src.text() << " at " << size;
  return font;
}

// Sizes 12..18 from one face, glyph by glyph against a fresh face per size: the
// sizes one after another as the program opens them, and all open at once with
// their glyphs loaded in a scrambled order of sizes.
TEST(SourceFontSharedFace, EverySizeEqualsAFreshFaceInAnyOrder) {
  const std::string paths[] = {kProggyTiny, kTerminus, kMisakiGothic,
                               kDejaVuSans, kStrikes,  kStrikesNoCmap};
  constexpr int kSizes = 7;
  for (const std::string& path : paths) {
    std::vector<std::unique_ptr<ReferenceFace>> refs;
    for (int size = 12; size < 12 + kSizes; ++size) {
      // A reference has a face of its own for each size, opened at the size the file can really
      // give. For kStrikes a request of 12 is thus compared with strike 11, and 17 with 16.
      refs.push_back(
          std::make_unique<ReferenceFace>(path, ReferenceFace::LargestAcceptedSize(path, size)));
    }
    int rendered = 0;
    const auto expectSame = [&](TFreeTypeFont& font, int sizeIndex, int index) {
      const ReferenceFace& ref = *refs[static_cast<size_t>(sizeIndex)];
      SCOPED_TRACE("size " + std::to_string(12 + sizeIndex) + " glyph " + std::to_string(index));
      // Compared failures too: the last index of a face is past FreeType's glyphs.
      const ReferenceGlyph expected = ref.TryLoad(static_cast<FT_UInt>(index + 1));
      // Two failed loads also count as equal, so the glyphs FreeType did load are counted, and the
      // total is checked at the end.
      if (expected.error == 0) ++rendered;
      ASSERT_NO_FATAL_FAILURE(
          ExpectGlyphAsFreeType(*font.LoadGlyph(index), expected, ref.ascend(), true));
    };
    const auto expectMetrics = [&](const TFreeTypeFont& font, int sizeIndex) {
      const ReferenceFace& ref = *refs[static_cast<size_t>(sizeIndex)];
      EXPECT_EQ(font.Height(), FloorOf64ths(ref.metrics().height));
      EXPECT_EQ(font.sizeMetrics().ascender, ref.metrics().ascender);
      EXPECT_EQ(font.sizeMetrics().descender, ref.metrics().descender);
      EXPECT_EQ(font.sizeMetrics().y_ppem, ref.metrics().y_ppem);
    };
    {
      SCOPED_TRACE(path + " sizes one after another");
      TFreeTypeFontLoader loader;
      FT_Face face = nullptr;
      for (int s = 0; s < kSizes; ++s) {
        const auto font = LoadThrough(loader, FontSource::File(path), 12 + s);
        ASSERT_NE(font, nullptr);
        if (face == nullptr) face = font->face();
        // The font of the previous round is gone by now, so only the loader can have kept the face
        // that this size shares.
        EXPECT_EQ(font->face(), face);
        expectMetrics(*font, s);
        for (const int index : DrawnGlyphs(*font)) expectSame(*font, s, index);
      }
    }
    {
      SCOPED_TRACE(path + " sizes interleaved");
      TFreeTypeFontLoader loader;
      std::vector<std::shared_ptr<TFreeTypeFont>> fonts;
      for (int s = 0; s < kSizes; ++s) {
        fonts.push_back(LoadThrough(loader, FontSource::File(path), 12 + s));
        ASSERT_NE(fonts.back(), nullptr);
        EXPECT_EQ(fonts.back()->face(), fonts.front()->face());
      }
      const std::vector<int> indices = DrawnGlyphs(*fonts.front());
      for (size_t i = 0; i < indices.size(); ++i) {
        for (int step = 0; step < kSizes; ++step) {
          // Steps of 3 modulo 7 reach every size once: glyph 0 goes through 0, 3, 6, 2, 5, 1, 4,
          // glyph 1 starts at 1. Each load follows one at another size, so a font that did not
          // make its own size the active one on the shared face would draw the wrong size.
          const int s = static_cast<int>((step * 3 + i) % kSizes);
          expectSame(*fonts[static_cast<size_t>(s)], s, indices[i]);
        }
      }
      // Checked after the glyphs, to show that working at the other sizes left each font's metrics
      // alone.
      for (int s = 0; s < kSizes; ++s) expectMetrics(*fonts[static_cast<size_t>(s)], s);
    }
    // At least two glyphs, at seven sizes, in both passes: 2 * 7 * 2 = 28. Without this a file
    // whose glyphs all failed would pass unnoticed.
    EXPECT_GE(rendered, 2 * kSizes * 2) << path;
  }
}

// Marks `released` when the face goes.
void WatchRelease(FT_Face face, bool& released) {
  // The flag's address is stored in the face itself, and FreeType hands the face to the finalizer
  // as it destroys it.
  face->generic.data = &released;
  face->generic.finalizer = [](void* object) {
    *static_cast<bool*>(static_cast<FT_Face>(object)->generic.data) = true;
  };
}

TEST(SourceFontSharedFace, LoaderKeepsTheLastSourcesFaceUntilForgotten) {
  TFreeTypeFontLoader loader;
  const FontSource file = FontSource::File(kDejaVuSans);
  auto small = LoadThrough(loader, file, 12);
  const auto large = LoadThrough(loader, file, 13);
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small->face(), large->face());

  // Another source, or the same text read another way, is another face.
  const std::string streamText = "file::" + std::string(kDejaVuSans);
  const auto streamed = LoadThrough(loader, streamText, 12);
  ASSERT_NE(streamed, nullptr);
  EXPECT_NE(streamed->face(), small->face());
  // Read as a path, the text that has just opened as a stream names no file. The loader must not
  // answer with the stream's face because the characters are the same.
  EXPECT_EQ(loader.LoadFont(FontSource::File(streamText), 12, 0, {}), nullptr);  // no such file
  auto again = LoadThrough(loader, file, 14);
  ASSERT_NE(again, nullptr);
  // The loader keeps one face, that of the last source. The other sources in between replaced it,
  // so this file is read anew although fonts of its first face are still open.
  EXPECT_NE(again->face(), small->face());

  // The kept face goes once forgotten and its last font is gone.
  bool released = false;
  WatchRelease(again->face(), released);
  const auto glyph = again->LoadGlyph(again->CharToGlyph('A'));
  loader.ForgetFace();
  // Forgetting drops the loader's hold only; the font still needs its face.
  EXPECT_FALSE(released);
  const auto fresh = LoadThrough(loader, file, 14);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh->face(), again->face());
  EXPECT_EQ(fresh->bytes(), BytesOf(kDejaVuSans));
  EXPECT_FALSE(released);
  // Makes certain that the reset below drops the last reference, so that the release can be put
  // down to it.
  EXPECT_EQ(again.use_count(), 1);
  again.reset();
  EXPECT_TRUE(released);
  EXPECT_NE(glyph->Pixels(), nullptr);

  // A font's face stays while any font of it lives, whatever the loader keeps.
  bool smallReleased = false;
  WatchRelease(small->face(), smallReleased);
  small.reset();
  // Drawn after the other font of this face has gone, so the face must still work and not merely
  // be unreleased.
  EXPECT_TRUE(large->LoadGlyph(large->CharToGlyph('B'))->Pixels() != nullptr);
  EXPECT_FALSE(smallReleased);
}

TEST(SourceFontSharedFace, FontsOutliveTheirLoaderAndItsLibrary) {
  std::shared_ptr<TFont> font;
  {
    TFreeTypeFontLoader loader;
    // Once the block ends, this pointer is all that is left. The glyphs below are first drawn
    // then, so the font must itself keep its face, its bytes and the library alive.
    font = loader.LoadFont(kDejaVuSans, 16, SMOOTHFONT, {});
  }
  ASSERT_NE(font, nullptr);
  const ReferenceFace ref(kDejaVuSans, 16);
  for (const int code : {0x41, 0x67, 0xE9}) {
    const int index = font->CharToGlyph(code);
    ExpectGlyphAsFreeType(*font->LoadGlyph(index), ref.Load(static_cast<FT_UInt>(index + 1)),
                          ref.ascend(), true);
  }
}

}  // namespace
}  // namespace cellfont
