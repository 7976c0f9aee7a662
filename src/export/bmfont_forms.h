#pragma once

#include <optional>
#include <string>

#include "export/bmfont_content.h"

namespace cellfont {

// The three forms of a BMFont descriptor, each written from the same content.
// The text and XML forms return nothing, with the reason in `error`, for an
// atlas name they cannot carry (see BmFontDescriptor in bmfont.h).

std::optional<std::string> BmFontTextForm(const BmFontContent& content, std::string& error);
std::optional<std::string> BmFontXmlForm(const BmFontContent& content, std::string& error);
std::string BmFontBinaryForm(const BmFontContent& content);

}  // namespace cellfont
