/*
 * Turns the arguments into a checked CommandLine, or into an EarlyExit that carries the status and
 * text of help, version or a usage error. ParseCommandLine lets CLI11 collect many values as plain
 * text and reads them itself afterwards, so that refusals are worded here and leave through
 * UsageError as one line with status 2. ResolveProgramConfig then joins the CommandLine with the
 * terminal, display and processors of the environment to settle progress, window and job count.
 * PrepareGivenFolders checks the chosen folders on disk and creates nothing.
 */
#include "app/command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/geometry_options.h"
#include "app/help_text.h"
#include "export/lvgl_font.h"
#include "text/char_list.h"
#include "text/file_pattern.h"
#include "text/names.h"
#include "text/value_names.h"

namespace cellfont {
namespace {

// Serves both the CLI11 app and HelpText. The defaults are spelled out as prose here and in the
// option help, so a changed default has to be changed in these texts by hand.
constexpr const char* kDescription =
    "Turns every TrueType font of a folder into a bitmap font: the best pixel size (12 to 18\n"
    "by default) whose glyphs fit a cell (16x16 by default), written as a PNG atlas and a width\n"
    "table, with a report line per font on standard output.\n"
    "\n"
    "Fonts are the entries of the fonts folder whose names end in .ttf, in any letter case,\n"
    "in listing order (with -r and --include, those of its sub-folders and other names too).\n"
    "\n"
    "Without any argument the folders \"fonts\" and \"output\" beside the program are used\n"
    "(\"output\" must exist), as by a program without a command line; with any argument,\n"
    "those of the current directory (\"output\" made when missing).";

constexpr const char* kFooter =
    "Report lines (\"<file> Best <x>,<y>: <fringe>\") and every line the program writes end in\n"
    "CR LF. Result files: output/<fringe>_<name>.txt (widths) and .png (atlas).\n"
    "\n"
    "Exit status: 0 the folder was walked (or Escape ended the run); 1 a result file or a\n"
    "report line could not be written, or a font could not be measured; 2 a usage error;\n"
    "128+n stopped by signal n (130 SIGINT, 143 SIGTERM, 129 SIGHUP); 255 the atlas bytes\n"
    "could not be written (\"Error writing to stream\").\n"
    "\n"
    "Examples:\n"
    "Measure ~/fonts for 8x16 console cells with both cores into ./output and list the fonts\n"
    "with fewer than 100 fringe pixels:\n"
    "  $ cellfont --fonts ~/fonts --cell 8x16 -j 2 | tr -d '\\r' | awk '$NF < 100'";

// The command stays one line, however wide, so that a reader of the help
// (help2man) keeps it whole and a user copies it whole.
constexpr const char* kCollectionExample =
    "Choose among a collection of fonts, such as the system's: walk every sub-folder, take\n"
    "TrueType and OpenType files (of a collection, *.ttc, the first font), give results only\n"
    "for fonts that map printable ASCII, and write out/index.html to compare them:\n"
    "  $ cellfont -r --fonts /usr/share/fonts/truetype --include '*.ttf' --include '*.otf' "
    "--require-chars 32-126 --preview --output out\n"
    "\n"
    "Report lines name each font by its path below the fonts folder. With --verbose each\n"
    "font's line ends with how many of the measured characters it maps (\"; maps 95/145\").\n"
    "A file FreeType cannot read is measured with the built-in font, and a line on standard\n"
    "error says so.";

constexpr const char* kSummaryNote =
    "--summary FILE is one JSON object, replaced whole once the run is over (none\n"
    "after a run cut short, or one that could not start measuring): \"program\",\n"
    "\"version\", \"options\" (the options in force), \"fonts\" (one object per font, in\n"
    "listing order: \"name\" below the fonts folder, \"path\", \"verdict\" (\"result\", \"no\n"
    "result\", or \"error\" when a line on standard error is about the font), \"reason\",\n"
    "\"best_size\", \"ink_extent\" [x, y] and \"fringe\" as in its report line, \"hinting\",\n"
    "\"shift\" [x, y], \"mapped\" of \"measured\" characters, \"files\" [{\"path\"}] written\n"
    "for it) and \"files\" (those written after the run: index.html). A name or path\n"
    "that is not UTF-8 reads with U+FFFD for each stray byte; its exact bytes follow\n"
    "in lower-case hex under the same key with \"_bytes\" added (\"name_bytes\",\n"
    "\"path_bytes\").";

// Error texts from the library may span lines, while a usage error is one line. "a\nb\n" becomes
// "a b": the inner break turns into a space and the last one is trimmed.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Inclusive, and also quoted in the refusal, so the check and its message cannot drift apart.
constexpr int kMaxJobs = 256;
constexpr int kMaxFontTimeLimit = 86400;  // a day, in seconds
// --require-chars all: every character the run measures.
constexpr std::string_view kEveryMeasuredChar = "all";

// Decimal digits alone, from 0 to `max`; nothing for any other text.
std::optional<int> ParseWholeNumber(const std::string& text, int max) {
  // The length test keeps std::stoi from overflowing, since it would throw on a number too large
  // for int. With max 256, "1000" and also "0001" are refused for having four digits, while "007"
  // passes as 7. Signs and spaces fail the digit test.
  if (text.empty() || text.size() > std::to_string(max).size() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int number = std::stoi(text);
  // A text of permitted length can still be too large: "999" gets this far with max 256 and is
  // refused here.
  return number <= max ? std::optional<int>(number) : std::nullopt;
}

// The option a CLI11 message starts with ("--fonts: ..."), or "".
std::string OptionOf(const std::string& message) {
  const size_t colon = message.find(':');
  // "--fonts: 1 required" gives "--fonts". A message that starts otherwise gives "" even when it
  // has a colon, and UsageSentence then falls through to its other wordings.
  return message.starts_with('-') && colon != std::string::npos ? message.substr(0, colon) : "";
}

// The edits (insertions, deletions, substitutions) that turn `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the usual distance table is enough. Before pass i, row[j] holds the edits from the
  // first i - 1 characters of a to the first j of b; after it, those from the first i.
  std::vector<size_t> row(b.size() + 1);
  // From an empty a, reaching j characters takes j insertions.
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The old row[j - 1] is overwritten before it is needed for a substitution, so it is carried
    // along in diagonal.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // row[j] is still the previous row's value (a deletion), row[j - 1] already this row's (an
      // insertion). For "ab" to "b" the row goes from 0 1 to 1 1 to 2 1, so the distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The long option nearest to an unknown "--name" (its value after '=' aside),
// when two edits or fewer make it; else "".
std::string NearestOption(const std::string& given, const CLI::App& app) {
  // Short options and bare words get no suggestion; with so few letters, two edits would match
  // nearly anything.
  if (!given.starts_with("--")) return {};
  const std::string name = given.substr(0, given.find('='));
  constexpr size_t kMaxEdits = 2;
  std::string nearest;
  // Starting one above the limit makes the strict comparison below enforce it: three edits are not
  // fewer than 3. On a tie the option listed first stays, as for "--font", which is one edit from
  // both "--fonts" and "--fnt".
  size_t fewest = kMaxEdits + 1;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& longName : option->get_lnames()) {
      const size_t edits = EditDistance(name, "--" + longName);
      if (edits < fewest) {
        fewest = edits;
        nearest = "--" + longName;
      }
    }
  }
  return nearest;
}

// A usage error in our own words, naming the option or argument.
std::string UsageSentence(const CLI::ParseError& error, const CLI::App& app) {
  // The exception's type picks the wording, and its message supplies the option's name. An error
  // that matches none of the cases keeps the library's own text, which UsageError then puts on one
  // line.
  const std::string message = error.what();
  const std::string option = OptionOf(message);
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // The arguments CLI11 could not place. The first is the one named, as later ones are often
    // just the consequence of it, such as the value of a misspelt option.
    const std::vector<std::string> extras = app.remaining();
    const std::string first = extras.empty() ? message : extras.front();
    if (const std::string nearest = NearestOption(first, app); !nearest.empty()) {
      return first + ": did you mean " + nearest + "?";
    }
    // Reached by a bare word such as a folder path, hence the hint about --fonts.
    return first + ": not an option of cellfont (the fonts folder is given as --fonts DIR)";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // "Could not convert: --verbose = maybe": a flag given a value.
    const size_t start = message.find("--");
    // If no "--" was found, start is npos and this search fails too, so one test of both is
    // enough. The message above yields "--verbose takes no value".
    const size_t end = message.find(" =", start);
    if (start != std::string::npos && end != std::string::npos) {
      return message.substr(start, end - start) + " takes no value";
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && !option.empty()) {
    // A repeated option and one without its value arrive as the same exception type, so the
    // library's wording has to tell them apart. If that wording changed, a repeated option would
    // be reported as needing a value.
    if (message.find("At Most") != std::string::npos) return option + " is given more than once";
    return option + " needs a value";
  }
  return message;
}

// Status 2 is the usage error that the help text documents. The text goes to standard error and
// leaves standard output empty.
EarlyExit UsageError(const std::string& what) {
  return EarlyExit{.status = 2, .out = {}, .err = Message(OneLine(what) + "; try --help")};
}

// False, with "<option> <folder>: <what>" in `error` for a folder the user
// gave, "<folder>: <what>" for the default one, named without an option the
// user did not type.
bool RefuseFolder(const std::string& option, bool given, const std::filesystem::path& folder,
                  const std::string& what, std::string& error) {
  // Gives "--fonts /x: no such folder" for a typed folder and "fonts: no such folder" for the
  // default. The result is false in both cases, so a caller can return this call directly.
  error = (given ? option + " " : std::string()) + folder.string() + ": " + what;
  return false;
}

// Whether a missing folder could be made there; false with why not in
// `error`: its parent is missing, is no folder or may not be written.
[[nodiscard]] bool FolderMakeable(const std::filesystem::path& folder, std::string& error) {
  // A trailing slash leaves the path without a file name: "a/out/" is first cut to "a/out", whose
  // parent is "a". Without this step the parent would come out as "a/out", the missing folder
  // itself.
  const std::filesystem::path named = folder.has_filename() ? folder : folder.parent_path();
  // A bare name such as "out" has no parent path and would be made in the current directory.
  const std::filesystem::path parent =
      named.has_parent_path() ? named.parent_path() : std::filesystem::path(".");
  struct stat status {};
  int refusal = 0;
  if (stat(parent.c_str(), &status) != 0) {
    refusal = errno;
  } else if (!S_ISDIR(status.st_mode)) {
    // stat succeeded, so errno says nothing here and the reason has to be set by hand.
    refusal = ENOTDIR;
  } else if (faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    // Making an entry takes both write and search permission on the parent. AT_EACCESS asks for
    // the effective user, the one mkdir is judged by, where a plain check would use the real one.
    refusal = errno;
  }
  if (refusal == 0) return true;
  error = std::strerror(refusal);
  return false;
}

// The LVGL font's bits per pixel: 1 for a threshold or mono atlas, which
// holds nothing between ink and paper; for a gray one, the value given or 4.
bool ReadLvglBpp(bool given, const std::string& value, CommandLine& commandLine,
                 std::string& error) {
  const bool gray = commandLine.geometry.render == RenderMode::kGray;
  // Reads the render mode, so the geometry options must have been applied to commandLine before
  // this function is called.
  commandLine.outputs.lvglBpp = gray ? kDefaultLvglGrayBpp : 1;
  if (!given) return true;
  // Giving a depth implies --lvgl. It is set before the value is checked, which does no harm
  // because ParseCommandLine drops the CommandLine on a refusal.
  commandLine.outputs.lvgl = true;
  // A text longer than one character becomes 0, so "16" is refused as a whole and not read as 1.
  const int bpp = value.size() == 1 ? value[0] - '0' : 0;
  if (!IsLvglGrayBpp(bpp)) {
    error = "--lvgl-bpp " + value + ": not 2, 4 or 8";
    return false;
  }
  // Tested after the value itself, so "--lvgl-bpp 3" is told about the 3 whatever the render mode,
  // and "--lvgl-bpp 4" with a threshold atlas is told that it needs gray.
  if (!gray) {
    error = "--lvgl-bpp " + value + ": needs --render gray; a " +
            std::string(RenderModeName(commandLine.geometry.render)) + " atlas has 1 bit per pixel";
    return false;
  }
  commandLine.outputs.lvglBpp = bpp;
  return true;
}

}  // namespace

// Works in three stages: declare the options, let CLI11 parse, then check the collected texts in a
// fixed order. The first fault found ends the call, so a user sees one error at a time.
std::variant<CommandLine, EarlyExit> ParseCommandLine(int argc, const char* const* argv) {
  CommandLine commandLine;
  CLI::App app(kDescription, "cellfont");
  // The help strings state the defaults themselves. This has to come before the options are added,
  // because each takes over these settings when it is created.
  app.option_defaults()->always_capture_default(false);
  // CLI11 writes into these variables by reference during the parse, so they must live at least
  // until app.parse returns.
  std::string fonts, output;
  std::string jobs;
  bool version = false;
  app.add_option("--fonts", fonts,
                 "Folder of the fonts to measure (default: fonts in the current directory; "
                 "without any argument, beside the program)")
      ->type_name("DIR");
  app.add_option("--output", output,
                 "Folder for the results, made when missing (default: output in the current "
                 "directory; without any argument, beside the program, where it must exist)")
      ->type_name("DIR");
  app.add_flag("--headless", commandLine.headless, "Show no window, even where a display is there");
  // Taken as text and read later by ParseWholeNumber, so that the range is enforced and a refusal
  // names it.
  app.add_option("-j,--jobs", jobs,
                 "Fonts measured at once; 0: one per processor (default: one per processor when "
                 "headless, 1 with the window)")
      ->type_name("N");
  std::string fontTimeLimit;
  app.add_option("--font-time-limit", fontTimeLimit,
                 "Give up a font still being measured after this many seconds, 0 for no limit "
                 "(default: 10)")
      ->type_name("SECONDS");
  app.add_flag("-v,--verbose", commandLine.verbose,
               "After each font, a line on standard error with its figures per size and why it "
               "gave what it gave");
  app.add_flag("--no-progress", commandLine.noProgress,
               "No progress line (shown only when standard error is a terminal)");
  app.add_flag("--fnt", commandLine.outputs.fnt,
               "Also write a BMFont descriptor (.fnt) beside each atlas");
  std::string fntForm;
  app.add_option("--fnt-format", fntForm,
                 "The form of the BMFont descriptor: text (the default), xml or binary; "
                 "implies --fnt")
      ->type_name(HelpChoices(kBmFontFormNames));
  app.add_flag("--bdf", commandLine.outputs.bdf, "Also write a BDF font (.bdf) beside each atlas");
  app.add_flag("--gfx", commandLine.outputs.gfx,
               "Also write a GFX font header (.h) for microcontroller displays beside each atlas");
  app.add_flag("--lvgl", commandLine.outputs.lvgl,
               "Also write an LVGL font (.c) for LVGL 8 and 9 beside each atlas");
  std::string lvglBpp;
  app.add_option("--lvgl-bpp", lvglBpp,
                 "Bits per pixel of the LVGL font with --render gray: 2, 4 (the default) or 8, "
                 "the coverage quantised to the nearest level; implies --lvgl")
      ->type_name("2|4|8");
  app.add_flag("--preview", commandLine.outputs.preview,
               "After the run, write index.html in the output folder to compare the results");
  app.add_option("--summary", commandLine.outputs.summary,
                 "After the run, write a JSON account of it to FILE (- for standard output, "
                 "which then has no report lines): the options, and per font its verdict, "
                 "figures and files written (see below)")
      ->type_name("FILE");
  GeometryOptions geometry;
  // The callback stores the text when the option is met, so an optional left empty means the
  // option was not given, which differs from an empty value. It holds a reference into geometry,
  // which must therefore outlive the parse.
  const auto addGeometryOption = [&](const char* name, std::optional<std::string>& value,
                                     const std::string& type, const std::string& help) {
    app.add_option_function<std::string>(
           name, [&value](const std::string& text) { value = text; }, help)
        ->type_name(type);
  };
  addGeometryOption("--cell", geometry.cell, "WxH",
                    "Cell width and height in pixels, each 4 to 64 (default: 16x16)");
  addGeometryOption("--sizes", geometry.sizes, "A-B",
                    "Pixel sizes tried, a range A-B or one size N, 1 to 255 (default: 12-18; for "
                    "another cell, 3H/4 to 9H/8 of its height H)");
  addGeometryOption("--chars", geometry.chars, "LIST",
                    "Characters to measure, each with a cell: codes and ranges, decimal or U+hex "
                    "(32-126,U+B0,U+2500-U+257F), or @FILE for every character of a UTF-8 text "
                    "file of at most 4 MB (default: codes 32 to 176, of which 32 to 175 have "
                    "cells)");
  addGeometryOption("--columns", geometry.columns, "N",
                    "Cells per atlas row, 1 to 256 (default: 12)");
  addGeometryOption("--max-fringe", geometry.maxFringe, "N",
                    "A best size yields results with fewer than N fringe pixels (default: 500, "
                    "scaled to the pixels measured for another cell or character set)");
  addGeometryOption("--hinting", geometry.hinting, HelpChoices(kHintingNames),
                    "How glyphs are hinted: auto (FreeType's auto-hinter, the default), native "
                    "(the font's own), light or none; a comma list tries each and keeps the one "
                    "with the fewest fringe pixels");
  addGeometryOption("--render", geometry.render, HelpChoices(kRenderModeNames),
                    "What the atlas pixels are: threshold (coverage above 128, the default), mono "
                    "(FreeType's monochrome rasteriser) or gray (the coverage as alpha)");
  addGeometryOption("--select", geometry.selection, HelpChoices(kSelectionNames),
                    "How the best size is chosen: specified (the default: a size that reaches "
                    "further with less fringe replaces the best) or crispest (of the sizes the "
                    "font loads at as asked, the one with the least fringe, the larger on a tie; "
                    "for pixel and bitmap fonts)");
  addGeometryOption("--advance", geometry.advance, HelpChoices(kAdvanceRuleNames),
                    "How far the exported glyphs advance: ink (the default: the ink's width and "
                    "one pixel; a character without ink, the font's own advance), cell (the "
                    "cell's width, a character-cell font for terminals and consoles) or font "
                    "(the font's own advance of each glyph at the best size, rounded)");
  addGeometryOption("--place", geometry.place, HelpChoices(kPlaceRuleNames),
                    "Where the glyphs sit in their cells: font (the default: the pen at the "
                    "cell's top-left corner, the baseline the font's ascent below it) or fit "
                    "(at each size, shifted by the least that brings every measured character's "
                    "ink inside the cell; for pixel fonts whose line is not their cell)");
  // A collection of fonts: sub-folders, other file names, characters a font must have.
  std::string requiredChars;
  app.add_flag("-r,--recursive", commandLine.recursive,
               "Walk the sub-folders of the fonts folder too; results go to the same "
               "sub-folders of the output folder");
  // Without allow_extra_args(false) a list option would also swallow the words that follow it. As
  // it stands, "--include a b" takes a as the pattern, and b is reported as a stray argument.
  app.add_option("--include", commandLine.includePatterns,
                 "Take the files whose names match this shell pattern, letter case aside; "
                 "repeatable (default: *.ttf)")
      ->type_name("PATTERN")
      ->allow_extra_args(false);
  app.add_option("--require-chars", requiredChars,
                 "Give results only for fonts that map every one of these characters: codes "
                 "and ranges, decimal or U+hex (e.g. 32-126), @FILE for every character of a "
                 "UTF-8 text file, or all for every measured character")
      ->type_name("LIST");
  app.add_flag("--version", version, "Print the version and exit");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Help arrives as an exception that is itself a kind of ParseError, so its handler has to
    // stand before the general one, or --help would end as a usage error.
    return EarlyExit{
        .status = 0,
        .out = HelpText(app, kDescription,
                        std::string(kFooter) + "\n\n" + kCollectionExample + "\n\n" + kSummaryNote,
                        HelpWidth()),
        .err = {}};
  } catch (const CLI::ParseError& error) {
    return UsageError(UsageSentence(error, app));
  }
  // Checked once the parse has succeeded but before values are read: "--version --jobs x" prints
  // the version, while an unknown option beside --version is still an error.
  if (version) return EarlyExit{.status = 0, .out = "cellfont " CELLFONT_VERSION "\n", .err = {}};
  if (app.count("--fonts") > 0) {
    // Only the count tells an empty value from an absent option, since the string is empty in both
    // cases.
    if (fonts.empty()) return UsageError("--fonts needs a folder");
    commandLine.fontsFolder = fonts;
    commandLine.fontsGiven = true;
  }
  if (app.count("--output") > 0) {
    if (output.empty()) return UsageError("--output needs a folder");
    commandLine.outputFolder = output;
    commandLine.outputGiven = true;
  }
  // Any argument makes the program a command-line tool: the folders not given
  // are those of the current directory.
  if (argc > 1) {
    commandLine.inProgramFolder = false;
    // fontsGiven and outputGiven stay false for these defaults, which is how RefuseFolder knows
    // not to name an option.
    if (!commandLine.fontsFolder) commandLine.fontsFolder = "fonts";
    if (!commandLine.outputFolder) commandLine.outputFolder = "output";
  }
  if (app.count("--summary") > 0 && commandLine.outputs.summary.empty()) {
    return UsageError("--summary needs a file name (- for standard output)");
  }
  if (app.count("--jobs") > 0) {
    // Zero is a valid answer here and stays zero; ResolveProgramConfig turns it into the number of
    // processors.
    commandLine.jobs = ParseWholeNumber(jobs, kMaxJobs);
    if (!commandLine.jobs) {
      return UsageError("--jobs " + jobs + ": not a whole number from 0 to " +
                        std::to_string(kMaxJobs));
    }
  }
  if (app.count("--font-time-limit") > 0) {
    const std::optional<int> seconds = ParseWholeNumber(fontTimeLimit, kMaxFontTimeLimit);
    if (!seconds) {
      return UsageError("--font-time-limit " + fontTimeLimit + ": not a whole number from 0 to " +
                        std::to_string(kMaxFontTimeLimit));
    }
    commandLine.fontTimeLimit = std::chrono::seconds(*seconds);
  }
  if (app.count("--fnt-format") > 0) {
    const std::optional<BmFontForm> form = BmFontFormNamed(fntForm);
    if (!form) {
      return UsageError("--fnt-format " + fntForm + ": not " +
                        NamesJoined(kBmFontFormNames, ", ", " or "));
    }
    commandLine.outputs.fnt = true;
    commandLine.outputs.fntForm = *form;
  }
  std::string error;
  // The order matters for what follows: the LVGL depth needs the render mode, and --require-chars
  // all needs the measured codes, both of which are filled in here.
  if (!GeometryFromOptions(geometry, commandLine.geometry, error) ||
      !AdvanceFromOptions(geometry, commandLine.outputs.advance, error)) {
    return UsageError(error);
  }
  if (!ReadLvglBpp(app.count("--lvgl-bpp") > 0, lvglBpp, commandLine, error)) {
    return UsageError(error);
  }
  for (const std::string& pattern : commandLine.includePatterns) {
    if (!CheckFilePattern(pattern, error)) return UsageError("--include " + pattern + ": " + error);
  }
  if (app.count("--require-chars") > 0) {
    if (requiredChars == kEveryMeasuredChar) {
      // Compared before the text is read as a list. With "--chars 32-126 --require-chars all", the
      // codes 32 to 126 are both measured and required.
      commandLine.requiredCodes = commandLine.geometry.codes;
    } else if (!ReadCharsValue("--require-chars", requiredChars, commandLine.requiredCodes,
                               error)) {
      return UsageError(error);
    }
  }
  return commandLine;
}

// Expects a CommandLine that ParseCommandLine accepted and reports no errors. note is written in
// one case, when several jobs take the window away, and is otherwise left as the caller passed it.
ProgramConfig ResolveProgramConfig(const CommandLine& commandLine,
                                   const RunEnvironment& environment, std::string& note) {
  ProgramConfig program;
  RunConfig& config = program.run;
  // A folder that is not set leaves the one RunConfig starts with, which is the case of a run
  // without arguments.
  if (commandLine.fontsFolder) config.fontsFolder = *commandLine.fontsFolder;
  if (commandLine.outputFolder) config.outputFolder = *commandLine.outputFolder;
  // ParseCommandLine sets the output folder as soon as there is one argument, so this is false
  // just for a bare start, where "output" must already exist.
  config.makeOutputFolder = commandLine.outputFolder.has_value();
  program.verbose = commandLine.verbose;
  program.outputs = commandLine.outputs;
  program.geometry = commandLine.geometry;
  config.selection.recursive = commandLine.recursive;
  // An empty list would replace the default pattern with nothing, so it is not copied.
  if (!commandLine.includePatterns.empty()) {
    config.selection.patterns = commandLine.includePatterns;
  }
  config.requiredCodes = commandLine.requiredCodes;
  config.fontTimeLimit = commandLine.fontTimeLimit;
  config.sayWhenNoFont = !commandLine.inProgramFolder;
  // The progress line and the verbose trace both go to standard error, so the trace switches the
  // line off.
  program.progress =
      environment.stderrIsTerminal && !commandLine.verbose && !commandLine.noProgress;
  // The trace gives every figure of every size, so nothing may stop early.
  config.measureEveryCharacter = commandLine.verbose;
  config.headless = commandLine.headless || !environment.displayAvailable;

  // Guards against a count of 0 or less from the environment, which would leave the run without a
  // job.
  const int processors = std::max(1, environment.processors);
  if (commandLine.jobs) {
    // On 8 processors, "--jobs 0" gives 8 and "--jobs 3" gives 3. Without the option the count is
    // 8 when headless and 1 with the window.
    config.jobs = *commandLine.jobs == 0 ? processors : *commandLine.jobs;
  } else {
    config.jobs = config.headless ? processors : 1;
  }
  // Has to follow the job count, which in turn depended on headless as first decided. A run that
  // was headless already gets no note, and "--jobs 0" on a single processor keeps the window.
  if (!config.headless && config.jobs > 1) {
    config.headless = true;
    note = Message(std::to_string(config.jobs) +
                   " jobs run headless: the window shows one font at a time");
  }
  return program;
}

// With no arguments both folders are unset, so nothing is checked and the result is true.
// Otherwise the first folder refused ends the check, with its reason in error.
bool PrepareGivenFolders(const CommandLine& commandLine, std::string& error) {
  namespace fs = std::filesystem;
  // Passing an error code makes the filesystem calls return false on failure where they would
  // otherwise throw.
  std::error_code why;
  if (const auto& fonts = commandLine.fontsFolder) {
    if (!fs::is_directory(*fonts, why)) {
      return RefuseFolder("--fonts", commandLine.fontsGiven, *fonts,
                          fs::exists(*fonts, why) ? "not a folder" : "no such folder", error);
    }
  }
  if (const auto& output = commandLine.outputFolder) {
    // An existing output must be a folder, and a missing one must have a parent that can take it.
    // Just one level may be missing: for "a/b" with no "a", the refusal gives the system's reason
    // for "a".
    if (fs::exists(*output, why)) {
      if (!fs::is_directory(*output, why)) {
        return RefuseFolder("--output", commandLine.outputGiven, *output, "not a folder", error);
      }
    } else if (std::string whyNot; !FolderMakeable(*output, whyNot)) {
      // The run makes it only once the fonts are listed, so that a run that
      // cannot list them writes nothing.
      return RefuseFolder("--output", commandLine.outputGiven, *output, "cannot make it: " + whyNot,
                          error);
    }
  }
  return true;
}

}  // namespace cellfont
