/*
 * Turns free text into identifiers that C and C++ both accept and keeps the names of one run
 * apart. CIdentifier reduces the text to letters, digits and single underscores, and NeedsPrefix
 * decides whether what is left can stand alone. CNameRegistry::Unused only looks names up in
 * taken_ and records nothing, so a caller has to Take the name it was given before it asks for the
 * next, or two fonts can get the same one.
 */
#include "export/c_names.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "text/utf8.h"

namespace cellfont {
namespace {

// The keywords of C23 and C++20 that an identifier made of letters, digits
// and single '_'s, not starting with '_', could spell.
constexpr std::string_view kKeywords[] = {
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char16_t",
    "char32_t",
    "char8_t",
    "class",
    "co_await",
    "co_return",
    "co_yield",
    "compl",
    "concept",
    "const",
    "const_cast",
    "consteval",
    "constexpr",
    "constinit",
    "continue",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "typeof",
    "typeof_unqual",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
};

bool IsAsciiLetterOrDigit(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The empty test comes first because front() needs at least one character.
bool NeedsPrefix(const std::string& name) {
  return name.empty() || (name.front() >= '0' && name.front() <= '9') ||
         std::ranges::find(kKeywords, name) != std::end(kKeywords);
}

}  // namespace

std::string CIdentifier(std::string_view text) {
  std::string name;
  while (!text.empty()) {
    const std::optional<Utf8Char> next = DecodeUtf8(text);
    const char32_t c = next ? next->codePoint : U'_';
    if (IsAsciiLetterOrDigit(c)) {
      name += static_cast<char>(c);
    } else if (!name.empty() && name.back() != '_') {
      // A '_' in the text comes this way too, so "a__b" and "a-.b" both give "a_b", and nothing is
      // added while the name is still empty.
      name += '_';
    }
    // A byte that does not decode is dropped alone, so every pass shortens the text and the loop
    // ends.
    text.remove_prefix(next ? next->length : 1);
  }
  return NeedsPrefix(name) ? "font_" + name : name;
}

std::string CNameRegistry::Unused(const std::string& wanted) const {
  std::string candidate = wanted;
  // With "a" and "a_2" taken, n reaches 3 and "a_3" is returned. The suffix always goes on
  // `wanted`, not on the last candidate.
  for (int n = 2; taken_.contains(candidate); ++n) candidate = wanted + "_" + std::to_string(n);
  return candidate;
}

}  // namespace cellfont
