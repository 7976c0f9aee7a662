#include "app/help_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace cellfont {
namespace {

constexpr int kHelpWidth = 80;
// Narrower than this, the help stays readable no more.
constexpr int kNarrowestHelp = 40;
// Where an option's words start; help2man takes words on the line below an
// option for its description when they are indented by 20 or more.
constexpr int kWordsColumn = 24;
// Below this width, every option's words go below its names, indented less
// (only the help of 80 columns is read by help2man).
constexpr int kWidthForWordsBeside = 64;
constexpr int kWordsBelowColumn = 8;

// The words of `lines` wrapped at `width` columns, each line indented by `indent`.
void AppendWrapped(const std::string& lines, int width, int indent, std::string& out) {
  const std::string margin(static_cast<size_t>(indent), ' ');
  const size_t room = static_cast<size_t>(std::max(1, width - indent));
  std::string line;
  size_t start = 0;
  while (start < lines.size()) {
    const size_t end = std::min(lines.find_first_of(" \n", start), lines.size());
    if (end > start) {
      const std::string_view word(lines.data() + start, end - start);
      if (!line.empty() && line.size() + 1 + word.size() > room) {
        out += margin + line + "\n";
        line.clear();
      }
      line += (line.empty() ? "" : " ") + std::string(word);
    }
    start = end + 1;
  }
  if (!line.empty()) out += margin + line + "\n";
}

// An option's names and value as the completion and help2man read them:
// "-j,--jobs N", and " ..." after the value of an option that may be repeated.
std::string OptionHead(const CLI::Option& option) {
  std::string head = option.get_name(false, true);
  if (const std::string value = option.get_type_name(); !value.empty()) head += " " + value;
  if (option.get_expected_max() == CLI::detail::expected_max_vector_size) head += " ...";
  return head;
}

// "Examples:": a word and a colon, a heading that stays on a line of its own.
bool IsHeading(std::string_view line) {
  return line.ends_with(':') && line.find(' ') == std::string_view::npos;
}

// `text` laid out for `width` columns, as HelpText says.
std::string WrapText(std::string_view text, int width) {
  std::string out;
  std::string paragraph;
  const auto flush = [&] {
    AppendWrapped(paragraph, width, 0, out);
    paragraph.clear();
  };
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    if (line.empty()) {
      flush();
      out += "\n";
    } else if (line.starts_with("  ") || IsHeading(line)) {
      flush();
      out += std::string(line) + "\n";
    } else {
      paragraph += std::string(line) + "\n";
    }
    start = end + 1;
  }
  flush();
  return out;
}

}  // namespace

int HelpWidth() {
  winsize size{};
  if (isatty(STDOUT_FILENO) == 0 || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 ||
      size.ws_col == 0) {
    return kHelpWidth;
  }
  return std::clamp(static_cast<int>(size.ws_col), kNarrowestHelp, kHelpWidth);
}

std::string HelpText(const CLI::App& app, std::string_view description, std::string_view footer,
                     int width) {
  const int column = width >= kWidthForWordsBeside ? kWordsColumn : kWordsBelowColumn;
  std::string out = "Usage: " + app.get_name() + " [OPTIONS]\n\n";
  out += WrapText(description, width);
  out += "\nOptions:\n";
  for (const CLI::Option* option : app.get_options()) {
    const std::string head = "  " + OptionHead(*option);
    std::string words;
    AppendWrapped(option->get_description(), width, column, words);
    const bool beside =
        width >= kWidthForWordsBeside && static_cast<int>(head.size()) + 2 <= column;
    if (words.empty()) {
      out += head + "\n";
    } else if (beside) {
      out += head + words.substr(head.size());
    } else {
      out += head + "\n" + words;
    }
  }
  out += "\n" + WrapText(footer, width);
  return out;
}

}  // namespace cellfont
