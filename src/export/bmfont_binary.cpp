#include <cstdint>
#include <string>
#include <string_view>

#include "export/bmfont_forms.h"
#include "export/field_range.h"
#include "text/char_list.h"

namespace cellfont {
namespace {

constexpr char kVersion = 3;
// The block types of the binary form.
constexpr uint8_t kInfoBlock = 1;
constexpr uint8_t kCommonBlock = 2;
constexpr uint8_t kPagesBlock = 3;
constexpr uint8_t kCharsBlock = 4;
// The info block's flags, counted from the highest bit as the format counts them.
constexpr uint8_t kSmoothFlag = 0x80;
constexpr uint8_t kUnicodeFlag = 0x40;
constexpr uint8_t kItalicFlag = 0x20;
constexpr uint8_t kBoldFlag = 0x10;
constexpr uint8_t kPackedFlag = 0x01;
// What each channel of the atlas holds: the glyph, in every channel.
constexpr uint8_t kGlyphChannel = 0;

constexpr long long kU8 = 0xFF;
constexpr long long kU16 = 0xFFFF;
constexpr long long kU32 = 0xFFFFFFFF;
constexpr long long kS16Low = -0x8000;
constexpr long long kS16High = 0x7FFF;

// Little-endian fields of the block under construction. Each field is named,
// so that a value it cannot hold is refused by name rather than wrapped: the
// first such value is kept in `error`, and the bytes are then of no use.
class Block {
 public:
  explicit Block(std::string& error) : error_(error) {}

  void U8(long long value, std::string_view what) { Field(value, 0, kU8, what, 1); }
  void U16(long long value, std::string_view what) { Field(value, 0, kU16, what, 2); }
  void S16(long long value, std::string_view what) { Field(value, kS16Low, kS16High, what, 2); }
  void U32(long long value, std::string_view what) { Field(value, 0, kU32, what, 4); }
  // The text and the zero byte that ends it.
  void Text(const std::string& text) {
    bytes_ += text;
    Bytes(0, 1);
  }

  // The block: its type, its size without this header, its fields.
  std::string Framed(uint8_t type) const {
    Block header(error_);
    header.U8(type, "the block type");
    header.U32(static_cast<long long>(bytes_.size()), "a block's size");
    return header.bytes_ + bytes_;
  }

 private:
  void Field(long long value, long long low, long long high, std::string_view what, int bytes) {
    if (error_.empty() && !FieldFits(value, low, high, what, "a binary BMFont", error_)) return;
    Bytes(value, bytes);
  }
  void Bytes(long long value, int count) {
    for (int i = 0; i < count; ++i) bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  std::string& error_;
  std::string bytes_;
};

std::string InfoBlock(const BmFontContent& content, std::string& error) {
  Block block(error);
  block.S16(content.size, "the size");
  block.U8((content.smooth != 0 ? kSmoothFlag : 0) | (content.unicode != 0 ? kUnicodeFlag : 0) |
               (content.italic != 0 ? kItalicFlag : 0) | (content.bold != 0 ? kBoldFlag : 0),
           "the flags");
  block.U8(0, "the character set");  // none, the codes are Unicode
  block.U16(content.stretchH, "the stretch");
  block.U8(content.aa, "the supersampling");
  for (const int padding : content.padding) block.U8(padding, "the padding");
  for (const int spacing : content.spacing) block.U8(spacing, "the spacing");
  block.U8(0, "the outline");  // none
  block.Text(content.face);
  return block.Framed(kInfoBlock);
}

std::string CommonBlock(const BmFontContent& content, std::string& error) {
  Block block(error);
  block.U16(content.lineHeight, "the line height");
  block.U16(content.base, "the base");
  block.U16(content.scaleW, "the atlas width");
  block.U16(content.scaleH, "the atlas height");
  block.U16(1, "the pages");
  block.U8(content.packed != 0 ? kPackedFlag : 0, "the flags");
  for (int channel = 0; channel < 4; ++channel) {
    block.U8(kGlyphChannel, "a channel");  // alpha, red, green, blue
  }
  return block.Framed(kCommonBlock);
}

std::string PagesBlock(const BmFontContent& content, std::string& error) {
  Block block(error);
  block.Text(content.pageFile);
  return block.Framed(kPagesBlock);
}

std::string CharsBlock(const BmFontContent& content, std::string& error) {
  Block block(error);
  for (const BmFontChar& c : content.chars) {
    const std::string code = CodePointName(c.id) + "'s ";
    block.U32(c.id, code + "id");
    block.U16(c.x, code + "x");
    block.U16(c.y, code + "y");
    block.U16(c.width, code + "width");
    block.U16(c.height, code + "height");
    block.S16(c.xoffset, code + "x offset");
    block.S16(c.yoffset, code + "y offset");
    block.S16(c.xadvance, code + "advance");
    block.U8(c.page, code + "page");
    block.U8(c.chnl, code + "channel");
  }
  return block.Framed(kCharsBlock);
}

}  // namespace

bool BmFontBinaryForm(const BmFontContent& content, std::string& bytes, std::string& error) {
  error.clear();
  bytes = std::string("BMF") + kVersion + InfoBlock(content, error) + CommonBlock(content, error) +
          PagesBlock(content, error) + CharsBlock(content, error);
  return error.empty();
}

}  // namespace cellfont
