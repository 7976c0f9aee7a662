#pragma once

#include <string>

#include "export/bmfont_content.h"

namespace cellfont {

// The three forms of a BMFont descriptor, each written from the same content,
// each in a file of its own. The text and XML forms are false, with the reason
// in `error`, for an atlas name they cannot carry (see BmFontDescriptor in
// bmfont.h).

// Text lines, LF line ends (bmfont_text.cpp).
[[nodiscard]] bool BmFontTextForm(const BmFontContent& content, std::string& text,
                                  std::string& error);
// XML (bmfont_xml.cpp).
[[nodiscard]] bool BmFontXmlForm(const BmFontContent& content, std::string& xml,
                                 std::string& error);
// The binary file of version 3 (bmfont_binary.cpp). False, with the first
// value a field cannot hold named in `error`, rather than a wrapped number.
[[nodiscard]] bool BmFontBinaryForm(const BmFontContent& content, std::string& bytes,
                                    std::string& error);

}  // namespace cellfont
