#include <cstdint>

#include "export/bmfont_forms.h"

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

// Little-endian fields of the block under construction.
class Block {
 public:
  void U8(int value) { bytes_ += static_cast<char>(value & 0xFF); }
  void U16(int value) {
    U8(value);
    U8(value >> 8);
  }
  void U32(int value) {
    U16(value);
    U16(value >> 16);
  }
  // The text and the zero byte that ends it.
  void Text(const std::string& text) {
    bytes_ += text;
    U8(0);
  }

  // The block: its type, its size without this header, its fields.
  std::string Framed(uint8_t type) const {
    Block header;
    header.U8(type);
    header.U32(static_cast<int>(bytes_.size()));
    return header.bytes_ + bytes_;
  }

 private:
  std::string bytes_;
};

std::string InfoBlock(const BmFontContent& content) {
  Block block;
  block.U16(content.size);
  block.U8((content.smooth != 0 ? kSmoothFlag : 0) | (content.unicode != 0 ? kUnicodeFlag : 0) |
           (content.italic != 0 ? kItalicFlag : 0) | (content.bold != 0 ? kBoldFlag : 0));
  block.U8(0);  // the character set: none, the codes are Unicode
  block.U16(content.stretchH);
  block.U8(content.aa);
  for (const int padding : content.padding) block.U8(padding);
  for (const int spacing : content.spacing) block.U8(spacing);
  block.U8(0);  // no outline
  block.Text(content.face);
  return block.Framed(kInfoBlock);
}

std::string CommonBlock(const BmFontContent& content) {
  Block block;
  block.U16(content.lineHeight);
  block.U16(content.base);
  block.U16(content.scaleW);
  block.U16(content.scaleH);
  block.U16(1);  // pages
  block.U8(content.packed != 0 ? kPackedFlag : 0);
  for (int channel = 0; channel < 4; ++channel) block.U8(kGlyphChannel);  // alpha, red, green, blue
  return block.Framed(kCommonBlock);
}

std::string PagesBlock(const BmFontContent& content) {
  Block block;
  block.Text(content.pageFile);
  return block.Framed(kPagesBlock);
}

std::string CharsBlock(const BmFontContent& content) {
  Block block;
  for (const BmFontChar& c : content.chars) {
    block.U32(c.id);
    block.U16(c.x);
    block.U16(c.y);
    block.U16(c.width);
    block.U16(c.height);
    block.U16(c.xoffset);
    block.U16(c.yoffset);
    block.U16(c.xadvance);
    block.U8(c.page);
    block.U8(c.chnl);
  }
  return block.Framed(kCharsBlock);
}

}  // namespace

std::string BmFontBinaryForm(const BmFontContent& content) {
  return std::string("BMF") + kVersion + InfoBlock(content) + CommonBlock(content) +
         PagesBlock(content) + CharsBlock(content);
}

}  // namespace cellfont
