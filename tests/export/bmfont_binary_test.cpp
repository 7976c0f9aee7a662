/*
 * Checks the binary BMFont descriptor field by field. BinaryReader moves through the bytes from
 * front to back, so the checks must stand in the order of the fields, and a field left unread
 * would shift those after it. NextBlock takes the type and size that precede each block's content.
 * Expected values are written out here or come from what the font's text form says. Later cases
 * try names with awkward bytes and numbers at and beyond the limits of their fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/bmfont.h"
#include "export/bmfont_content.h"
#include "support/case_name.h"
#include "support/made_up_result.h"

namespace cellfont {
namespace {

// The binary form read field by field, as its format describes it.
class BinaryReader {
 public:
  explicit BinaryReader(std::string bytes) : bytes_(std::move(bytes)) {}

  int U8() { return Byte(at_++); }
  int U16() { return U8() | U8() << 8; }
  // The cast brings the sign back: 0xFFFF reads as -1, not 65535.
  int S16() { return static_cast<int16_t>(U16()); }
  int32_t S32() {
    return static_cast<int32_t>(static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16);
  }
  // Moves past the zero byte without returning it, so the next read starts at the following field.
  std::string Zeroed() {
    const size_t end = bytes_.find('\0', at_);
    EXPECT_NE(end, std::string::npos) << "a string without its zero byte";
    std::string text = bytes_.substr(at_, end - at_);
    at_ = end + 1;
    return text;
  }
  size_t at() const { return at_; }
  size_t size() const { return bytes_.size(); }

 private:
  // A read past the end fails the test and gives 0, so a descriptor that is too short is reported
  // without touching memory outside the string.
  int Byte(size_t i) const {
    EXPECT_LT(i, bytes_.size()) << "read past the end";
    return i < bytes_.size() ? static_cast<unsigned char>(bytes_[i]) : 0;
  }
  std::string bytes_;
  size_t at_ = 0;
};

struct Block {
  int type = 0;
  size_t start = 0;
  int size = 0;
};

// `start` is taken after the type and the size, because the size counts the content alone and not
// these five bytes.
Block NextBlock(BinaryReader& reader) {
  Block block;
  block.type = reader.U8();
  block.size = reader.S32();
  block.start = reader.at();
  return block;
}

const Geometry kGeometry = Geometry::Default();

// The made-up result, with a 'B' 16 pixels wide.
FontResult MadeUpResult(const std::string& file) {
  // 16 is the full width of the cell, so the advance of 'B' reaches beyond its own cell.
  FontResult result = testing::MadeUpResult(file);
  result.widths[kGeometry.IndexOf('B')] = 16;
  return result;
}

std::string Binary(const FontResult& result, const std::string& png) {
  std::string bytes;
  std::string error;
  EXPECT_TRUE(BmFontDescriptor(BmFontForm::kBinary, result, kGeometry, AdvanceRule::kInk, png,
                               bytes, error))
      << error;
  return bytes;
}

TEST(BmFontBinaryTest, WritesTheBlocksOfVersion3WithTheContentOfTheTextForm) {
  const FontResult result = MadeUpResult("Made Up.ttf");
  const BmFontContent content =
      DescribeBmFont(result, kGeometry, AdvanceRule::kInk, "42_made up.png");
  BinaryReader reader(Binary(result, "42_made up.png"));
  EXPECT_EQ(reader.U8(), 'B');
  EXPECT_EQ(reader.U8(), 'M');
  EXPECT_EQ(reader.U8(), 'F');
  EXPECT_EQ(reader.U8(), 3);

  const Block info = NextBlock(reader);
  EXPECT_EQ(info.type, 1);
  EXPECT_EQ(reader.S16(), 15);                            // size
  EXPECT_EQ(reader.U8(), 0x40);                           // unicode alone
  EXPECT_EQ(reader.U8(), 0);                              // no character set
  EXPECT_EQ(reader.U16(), 100);                           // stretchH
  EXPECT_EQ(reader.U8(), 1);                              // aa
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reader.U8(), 0);  // padding, spacing
  EXPECT_EQ(reader.U8(), 0);                              // outline
  EXPECT_EQ(reader.Zeroed(), "Made Up");
  // The size depends on the name: 14 bytes of fixed fields, 7 for "Made Up" and its zero byte make
  // 22.
  EXPECT_EQ(reader.at() - info.start, static_cast<size_t>(info.size));

  const Block common = NextBlock(reader);
  EXPECT_EQ(common.type, 2);
  // Five numbers of two bytes, one byte of flags and four channel bytes.
  EXPECT_EQ(common.size, 15);
  EXPECT_EQ(reader.U16(), 13);   // lineHeight: ink rows 0..11 and one of spacing
  EXPECT_EQ(reader.U16(), 10);   // base: under the 'H'
  EXPECT_EQ(reader.U16(), 192);  // scaleW
  EXPECT_EQ(reader.U16(), 192);  // scaleH
  EXPECT_EQ(reader.U16(), 1);    // pages
  EXPECT_EQ(reader.U8(), 0);     // not packed
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(reader.U8(), 0) << "the glyph";

  const Block pages = NextBlock(reader);
  EXPECT_EQ(pages.type, 3);
  EXPECT_EQ(reader.Zeroed(), "42_made up.png");
  EXPECT_EQ(reader.at() - pages.start, static_cast<size_t>(pages.size));

  const Block chars = NextBlock(reader);
  EXPECT_EQ(chars.type, 4);
  // A character takes 4 bytes for its code, seven fields of two bytes and two single bytes, 20 in
  // all. The loop below relies on this size, so a wrong one ends the test here.
  ASSERT_EQ(chars.size, 20 * 144);
  for (const BmFontChar& c : content.chars) {
    SCOPED_TRACE("code " + std::to_string(c.id));
    EXPECT_EQ(reader.U16() | reader.U16() << 16, c.id);
    // The atlas has 12 cells of 16 pixels in a row. 'B' is 66, and 66 - 32 = 34 lies in column 10
    // and row 2, so at 160, 32.
    EXPECT_EQ(reader.U16(), 16 * ((c.id - 32) % 12));
    EXPECT_EQ(reader.U16(), 16 * ((c.id - 32) / 12));
    EXPECT_EQ(reader.U16(), 16);
    EXPECT_EQ(reader.U16(), 16);
    EXPECT_EQ(reader.S16(), 0);
    EXPECT_EQ(reader.S16(), 0);
    EXPECT_EQ(reader.S16(), result.widths[kGeometry.IndexOf(c.id)] + 1);
    EXPECT_EQ(reader.U8(), 0);
    EXPECT_EQ(reader.U8(), 15);
  }
  EXPECT_EQ(reader.at(), reader.size()) << "nothing after the chars";
}

// A zero byte ends each name, and no file name holds one: every name is
// carried byte for byte, the hostile ones too.
class BmFontBinaryNameTest : public ::testing::TestWithParam<std::string> {};

TEST_P(BmFontBinaryNameTest, CarriesTheExactAtlasNameAndAFaceWithoutControls) {
  const std::string png = "175_" + GetParam() + ".png";
  const std::string bytes = Binary(MadeUpResult(GetParam() + ".ttf"), png);
  BinaryReader reader(bytes);
  reader.S32();  // "BMF" and the version
  std::vector<std::string> blockTexts;
  // Steps from block to block by the sizes they declare. One wrong size would throw off the blocks
  // after it, and the walk would not end with four.
  while (reader.at() < reader.size()) {
    const Block block = NextBlock(reader);
    blockTexts.push_back(bytes.substr(block.start, static_cast<size_t>(block.size)));
    for (int skip = 0; skip < block.size; ++skip) reader.U8();
  }
  ASSERT_EQ(blockTexts.size(), 4u);
  EXPECT_EQ(blockTexts[2], png + '\0');
  // The face follows the 14 bytes of fixed fields in the first block.
  const std::string face = blockTexts[0].substr(14);
  EXPECT_EQ(face, BmFontFace(GetParam()) + '\0');
  // Leaves out the zero byte at the end. The cast matters where char is signed, as bytes from 0x80
  // up would otherwise be negative and fail the check.
  for (const char c : face.substr(0, face.size() - 1)) {
    EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "a control character in the face";
  }
}

INSTANTIATE_TEST_SUITE_P(Names, BmFontBinaryNameTest,
                         ::testing::Values("plain", "say \"hi\"", "\"x", "line\nbreak", "cr\r",
                                           "tab\there", "<b>&amp;", "\xFF\xFE not UTF-8",
                                           "ctl\x01\x7F"),
                         [](const auto& info) {
                           return testing::CaseName(info.index, std::string(info.param));
                         });

// Each field has a fixed width. A value it cannot hold is refused by name,
// never wrapped into another number; the largest it holds is written.
struct FieldCase {
  std::string name;
  // A plain function pointer, so the lambdas of the table may capture nothing; they reach
  // kGeometry because it is a constant of the namespace.
  void (*change)(FontResult& result);
  std::string error;  // empty: written, and read back as the text form says
};

const std::vector<FieldCase> kFieldCases = {
    {"SpaceAdvanceBeyondInt16",
     [](FontResult& r) {
       r.blankAdvances.assign(r.widths.size(), 0);
       // This advance is used as it stands, without the blank column that is added to an ink
       // width, so the error names 53247 itself.
       r.blankAdvances[kGeometry.IndexOf(' ')] = 53247;
     },
     "U+0020's advance is 53247, outside the -32768..32767 a binary BMFont holds"},
    {"LargestAdvance", [](FontResult& r) { r.widths[kGeometry.IndexOf('B')] = 32766; }, ""},
    {"AdvanceOneBeyond", [](FontResult& r) { r.widths[kGeometry.IndexOf('B')] = 32767; },
     "U+0042's advance is 32768, outside the -32768..32767 a binary BMFont holds"},
    {"SizeBeyondInt16", [](FontResult& r) { r.bestSize = 32768; },
     "the size is 32768, outside the -32768..32767 a binary BMFont holds"},
    {"LineHeightBeyondUint16", [](FontResult& r) { r.bestMaxInkY = 65534; },
     "the line height is 65536, outside the 0..65535 a binary BMFont holds"},
};

// GoogleTest calls this to show a case by its name in messages.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class BmFontBinaryFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(BmFontBinaryFieldTest, RefusesAValueItsFieldCannotHold) {
  FontResult result = MadeUpResult("Made Up.ttf");
  GetParam().change(result);
  std::string bytes, error;
  const bool written = BmFontDescriptor(BmFontForm::kBinary, result, kGeometry, AdvanceRule::kInk,
                                        "1_made up.png", bytes, error);
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(written, GetParam().error.empty());
  if (!written) return;
  // Written: each character's advance reads back as the text form has it.
  std::string text;
  ASSERT_TRUE(BmFontDescriptor(BmFontForm::kText, result, kGeometry, AdvanceRule::kInk,
                               "1_made up.png", text, error));
  BinaryReader reader(bytes);
  reader.S32();
  // Passes over the info, common and pages blocks; the NextBlock after the loop takes the header
  // of the chars block and leaves the reader at the first character.
  for (int block = 0; block < 3; ++block) {
    const Block skipped = NextBlock(reader);
    for (int i = 0; i < skipped.size; ++i) reader.U8();
  }
  NextBlock(reader);
  for (int index = 0; index < kGeometry.cellCount; ++index) {
    const int id = reader.S32();
    // Position, size and offsets come before the advance, two bytes each.
    for (int field = 0; field < 6; ++field) reader.U16();
    // The space at the end makes the code match as a whole and not as the start of a longer one.
    const std::string advance = "char id=" + std::to_string(id) + " ";
    const size_t line = text.find(advance);
    ASSERT_NE(line, std::string::npos);
    // 9 is the length of "xadvance=". Searching from this character's line finds its own advance,
    // and stoi stops at the first character that is no digit.
    const size_t at = text.find("xadvance=", line) + 9;
    EXPECT_EQ(reader.S16(), std::stoi(text.substr(at))) << "code " << id;
    // The page and the channel, one byte each, complete the 20 bytes, so the next turn starts on a
    // code.
    reader.U16();
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, BmFontBinaryFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace cellfont
