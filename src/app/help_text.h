#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

namespace cellfont {

// The width --help is laid out for: the terminal's, when standard output is a
// terminal narrower than 80 columns (40 at the least); 80 otherwise (a pipe,
// help2man).
int HelpWidth();

// The help of `app` for `width` columns: the usage line first, then
// `description`, one entry per option (its names and value, then what it does,
// wrapped in a column of its own), then `footer`. The lines of a paragraph of
// the description and the footer (up to a blank line) are joined and wrapped
// at spaces; a line that starts with two spaces (a command to copy) and a
// heading ("Examples:") are kept whole. An option is one line where
// its words fit beside its names; a longer name puts them below it, indented.
std::string HelpText(const CLI::App& app, std::string_view description, std::string_view footer,
                     int width);

}  // namespace cellfont
