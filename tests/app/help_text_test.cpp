/*
 * Builds a small command-line app with CLI11, renders its help at four widths and checks the text
 * the way its readers take it in. Lines splits the help for checks on single lines, while Words
 * flattens it so that phrases compare equal wherever the wrapping broke them. Each option's entry
 * is then cut out of the help by position, so its first line has to be found before its
 * description can be checked.
 */
#include "app/help_text.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace cellfont {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The words of `text`, one space between each.
std::string Words(const std::string& text) {
  std::istringstream stream(text);
  std::string words;
  for (std::string word; stream >> word;) words += (words.empty() ? "" : " ") + word;
  return words;
}

// At 89 characters this is wider than the largest width tried, 80, so it overflows in each case
// and shows that a command is left unwrapped.
constexpr const char* kCommand =
    "  $ tool --first-option value --second-option value --third-option value | sort | uniq -c";

struct HelpCase {
  int width;
  bool besideWhereTheyFit;  // short options keep their words on their line
};

// What the bash completion and help2man read from the help holds at every
// width: the usage first, option lines they recognise, and every word of the
// descriptions in order; no line is wider than the width but a command to copy.
TEST(HelpText, WrapsToTheWidthAndKeepsWhatItsReadersTakeFromIt) {
  CLI::App app("A tool that measures things and writes what it found into a folder of files.",
               "tool");
  std::string folder, form;
  std::vector<std::string> patterns;
  bool quiet = false;
  app.add_option("--folder", folder, "Folder of the things (default: things beside the tool)")
      ->type_name("DIR");
  app.add_option("--form", form,
                 "The form of what is written: text (the default), xml or binary, each with its "
                 "own extension beside what it describes")
      ->type_name("text|xml|binary");
  app.add_option("--include", patterns, "Take the names this pattern matches; repeatable")
      ->type_name("PATTERN");
  app.add_flag("-q,--quiet", quiet, "Say nothing");
  const std::string footer =
      std::string(
          "Exit status: 0 when all went well, 1 when a thing could not be measured, "
          "2 a usage error.\n\nExamples:\nMeasure the things:\n") +
      kCommand;
  // One to six spaces, the option's names as one word, an optional value type, an optional " ..."
  // and then two spaces or the end of the line. "-q,--quiet" has no space in it, so the first
  // group holds both names and still ends with "--quiet".
  const std::regex optionLine(R"(^ {1,6}(-[^ ]+)( [^ ]+)?( \.\.\.)?(  |$))");

  for (const HelpCase c :
       {HelpCase{80, true}, HelpCase{64, true}, HelpCase{50, false}, HelpCase{40, false}}) {
    SCOPED_TRACE(c.width);
    const std::string help = HelpText(app, app.get_description(), footer, c.width);
    const std::vector<std::string> lines = Lines(help);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Usage: tool [OPTIONS]");
    for (const std::string& line : lines) {
      if (line == kCommand) continue;
      EXPECT_LE(static_cast<int>(line.size()), c.width) << line;
      EXPECT_FALSE(line.ends_with(' ')) << line;
    }
    EXPECT_NE(help.find("\n" + std::string(kCommand) + "\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\nExamples:\nMeasure the things:\n"), std::string::npos) << help;
    // Compared as words because a line break may fall at a different place in this paragraph at
    // each width.
    EXPECT_NE(Words(help).find(Words(footer.substr(0, footer.find("Examples:")))),
              std::string::npos);
    EXPECT_NE(Words(help).find(app.get_description()), std::string::npos);

    // Each option: a line the readers recognise, then its words in order.
    for (const CLI::Option* option : app.get_options()) {
      // CLI11 gives an app its own --help flag, so that option is checked here along with the four
      // added above.
      const std::string name = option->get_lnames().front();
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        std::smatch match;
        return std::regex_search(l, match, optionLine) && match[1].str().ends_with("--" + name);
      });
      ASSERT_NE(line, lines.end()) << name << "\n" << help;
      const size_t at = help.find(*line);
      // The search starts at this option's own line, past the newline before it, so it finds the
      // following option. The last option has none after it, and its entry ends at the next blank
      // line instead.
      const size_t next = help.find("\n  -", at);
      const std::string entry =
          help.substr(at, next == std::string::npos ? help.find("\n\n", at) - at : next - at);
      EXPECT_TRUE(Words(entry).ends_with(Words(option->get_description()))) << entry;
      const bool oneLine = entry.find('\n') == std::string::npos;
      if (name == "quiet") {
        EXPECT_EQ(oneLine, c.besideWhereTheyFit) << entry;
      }
      if (name == "include") {
        EXPECT_TRUE(line->ends_with("--include PATTERN ...")) << *line;
      }
    }
  }
}

}  // namespace
}  // namespace cellfont
