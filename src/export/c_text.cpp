/*
 * Words the rendering settings, code points and byte values that go into the C font files. Hex
 * makes the digits for CodeText, CommentText and HexConstant, each of which picks the number of
 * digits, and GlyphComment builds on CodeText. The functions keep no state between calls.
 */
#include "export/c_text.h"

namespace cellfont {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string RenderingText(Hinting hinting, RenderMode render) {
  std::string text = "hinting " + std::string(HintingName(hinting));
  switch (hinting) {
    case Hinting::kAuto:
      text += " (FreeType's auto-hinter)";
      break;
    case Hinting::kNative:
      text += " (the font's own hinting)";
      break;
    case Hinting::kLight:
      text += " (FreeType's light hinting)";
      break;
    case Hinting::kNone:
      text += " (unhinted outlines)";
      break;
  }
  text += ", render " + std::string(RenderModeName(render));
  switch (render) {
    case RenderMode::kThreshold:
      return text + " (ink where the coverage is above 128)";
    case RenderMode::kMono:
      return text + " (FreeType's monochrome rasteriser)";
    case RenderMode::kGray:
      return text + " (the atlas keeps the coverage; ink here where it is above 128)";
  }
  // Reached only when `render` is none of the values above; the text then has no explanation in
  // brackets.
  return text;
}

std::string Hex(unsigned value, int digits) {
  std::string hex(static_cast<size_t>(digits), '0');
  // Digits are filled from the last to the first, four bits at a time. Places left over keep their
  // '0', and higher bits than `digits` can hold are dropped: Hex(0x1234, 2) gives "34".
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    hex[static_cast<size_t>(i)] = kHexDigits[value & 0xF];
  }
  return hex;
}

std::string CodeText(int code) {
  return "U+" + Hex(static_cast<unsigned>(code), code > 0xFFFF ? 6 : 4);
}

std::string CommentText(std::string_view name) {
  std::string text;
  for (const char c : name) {
    // Where char is signed, a byte such as 0xE9 would be negative; unsigned, it compares as 233
    // and becomes "\xE9".
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte <= 0x7E ? std::string(1, c) : "\\x" + Hex(byte, 2);
  }
  return text;
}

std::string HexConstant(int value) {
  return "0x" + Hex(static_cast<unsigned>(value), value > 0xFF ? 4 : 2);
}

std::string GlyphComment(int code) {
  // The limits also keep the cast to char below exact, since only codes 0x21 to 0x7E get that far.
  const bool shown = code > ' ' && code < 0x7F && code != '\\' && code != '?';
  return CodeText(code) + (shown ? std::string(" '") + static_cast<char>(code) + "'" : "");
}

}  // namespace cellfont
