#pragma once

#include <string>
#include <string_view>

namespace cellfont {

// Font file names are untrusted bytes: these make any of them safe to show in
// a page, and keep the bytes exact where the page must find the file again.

// The text with every invalid UTF-8 sequence and every control character
// (C0, DEL, C1) replaced by U+FFFD, so that it reads the same everywhere.
std::string ShowableUtf8(std::string_view text);

// Showable text for HTML element content and double- or single-quoted
// attribute values: & < > " ' become character references.
std::string HtmlEscaped(std::string_view text);

// A JSON string literal of the showable text that can sit inside a <script>
// element: besides JSON's own escapes, < > & and U+2028, U+2029 are written as
// \u escapes, so neither "</script>" nor "<!--" can appear in it.
std::string ScriptJsonString(std::string_view text);

// A relative URL naming the file of that exact name in the page's folder:
// every byte but ASCII letters, digits and - . _ ~ is percent-encoded.
std::string FileNameUrl(std::string_view fileName);

// A relative URL naming the file at that exact path below the page's folder
// ("sub/dir/0_foo.png"): each part between slashes as FileNameUrl writes it.
std::string FilePathUrl(std::string_view relativePath);

}  // namespace cellfont
