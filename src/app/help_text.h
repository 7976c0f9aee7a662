#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

namespace cellfont {

// The width --help is laid out for: the terminal's, when standard output is a
// terminal narrower than 80 columns; 80 otherwise (a pipe, help2man).
int HelpWidth();

// `text` laid out for `width` columns: the lines of each paragraph (up to a
// blank line) joined and wrapped at spaces, each line indented by `indent`;
// a line that starts with two spaces (a command to copy) and a heading
// ("Examples:") are kept whole.
std::string WrapText(std::string_view text, int width, int indent = 0);

// The help of `app` for `width` columns: the usage line first, then
// `description`, one entry per option (its names and value, then what it does,
// wrapped in a column of its own), then `footer`. An option is one line where
// its words fit beside its names; a longer name puts them below it, indented.
std::string HelpText(const CLI::App& app, std::string_view description, std::string_view footer,
                     int width);

}  // namespace cellfont
