/*
 * Checks the way from argument strings to the settings of a run. Parse hands arguments to
 * ParseCommandLine, which gives either a CommandLine or an EarlyExit with a status and texts;
 * Parsed unwraps the first for tests that expect success. ResolveProgramConfig then joins a parsed
 * line with a RunEnvironment the test makes up, so the results do not depend on the machine, and
 * PrepareGivenFolders is tried on a temporary folder. Tests with many cases keep them in a table
 * run by one loop, where SCOPED_TRACE tells which row failed.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;

// The arguments after the program's name, parsed.
std::variant<CommandLine, EarlyExit> Parse(const std::vector<std::string>& args) {
  // Element 0 takes the place of the program's name, as in main. The pointers borrow from `args`,
  // which must live through the call, and the count alone marks the end, as no null pointer
  // follows the last argument.
  std::vector<const char*> argv = {"cellfont"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The CommandLine of arguments that should be accepted. ADD_FAILURE records an early end without
// stopping the test, so a default CommandLine is returned there; going on to std::get would throw
// on the other alternative.
CommandLine Parsed(const std::vector<std::string>& args) {
  auto parsed = Parse(args);
  if (const auto* early = std::get_if<EarlyExit>(&parsed)) {
    ADD_FAILURE() << "ended early: " << early->err;
    return {};
  }
  return std::get<CommandLine>(parsed);
}

// ---------------------------------------------------------------- arguments

TEST(ParseCommandLine, WithoutArgumentsTheProgramWorksInItsOwnFolder) {
  const CommandLine none = Parsed({});
  // With no arguments at all both folders stay unset, and the flag alone tells where to work.
  EXPECT_TRUE(none.inProgramFolder);
  EXPECT_FALSE(none.fontsFolder);
  EXPECT_FALSE(none.outputFolder);
  // Any argument: the folders not given are those of the current directory.
  const CommandLine any = Parsed({"-v"});
  EXPECT_FALSE(any.inProgramFolder);
  // An empty optional never equals a path, so this also fails when the folder was left unset.
  EXPECT_EQ(any.fontsFolder, fs::path("fonts"));
  EXPECT_EQ(any.outputFolder, fs::path("output"));
}

// Each row pairs arguments with a predicate on the result, so one row can check several fields
// together, including those that must stay unset.
TEST(ParseCommandLine, EachOptionSetsItsPart) {
  struct Case {
    std::vector<std::string> args;
    // A plain function pointer is enough because the lambdas capture nothing; a row can judge only
    // the CommandLine passed in.
    bool (*holds)(const CommandLine&);
  };
  const Case cases[] = {
      {{"--fonts", "in", "--output", "/abs/out"},
       [](const CommandLine& c) {
         return c.fontsFolder == fs::path("in") && c.outputFolder == fs::path("/abs/out");
       }},
      {{"--headless"}, [](const CommandLine& c) { return c.headless; }},
      {{"-j", "0"}, [](const CommandLine& c) { return c.jobs == 0; }},
      {{"--jobs", "256"}, [](const CommandLine& c) { return c.jobs == 256; }},
      {{"-v"}, [](const CommandLine& c) { return c.verbose && !c.jobs; }},
      {{"--verbose", "--no-progress"},
       [](const CommandLine& c) { return c.verbose && c.noProgress; }},
      {{"--fnt"},
       [](const CommandLine& c) {
         // --fnt by itself means the text form and does not bring the BDF output with it.
         return c.outputs.fnt && c.outputs.fntForm == BmFontForm::kText && !c.outputs.bdf;
       }},
      {{"--fnt-format", "xml"},
       [](const CommandLine& c) { return c.outputs.fnt && c.outputs.fntForm == BmFontForm::kXml; }},
      {{"--fnt-format", "binary", "--fnt"},
       [](const CommandLine& c) {
         // Naming a form already asks for the file, and a --fnt that follows must not set the form
         // back to text.
         return c.outputs.fnt && c.outputs.fntForm == BmFontForm::kBinary;
       }},
      {{"--bdf", "--preview"},
       [](const CommandLine& c) { return c.outputs.bdf && c.outputs.preview && !c.outputs.fnt; }},
      {{"--summary", "-"}, [](const CommandLine& c) { return c.outputs.summary == "-"; }},
      // The LVGL font: 1 bit per pixel from an atlas of ink, 4 or as given from a gray one.
      {{"--lvgl"},
       [](const CommandLine& c) {
         return c.outputs.lvgl && c.outputs.lvglBpp == 1 && !c.outputs.gfx;
       }},
      {{"--lvgl", "--render", "mono"}, [](const CommandLine& c) { return c.outputs.lvglBpp == 1; }},
      {{"--lvgl", "--render", "gray"},
       [](const CommandLine& c) { return c.outputs.lvgl && c.outputs.lvglBpp == 4; }},
      {{"--lvgl-bpp", "8", "--render", "gray"},
       [](const CommandLine& c) { return c.outputs.lvgl && c.outputs.lvglBpp == 8; }},
      {{"--render", "gray", "--lvgl-bpp", "2", "--lvgl"},
       [](const CommandLine& c) { return c.outputs.lvgl && c.outputs.lvglBpp == 2; }},
      {{"--cell", "8x16", "--columns", "16"},
       [](const CommandLine& c) {
         return c.geometry.cellWidth == 8 && c.geometry.cellHeight == 16 &&
                c.geometry.columns == 16;
       }},
      {{"-r"}, [](const CommandLine& c) { return c.recursive && c.includePatterns.empty(); }},
      {{"--recursive", "--include", "*.otf", "--include", "*.TTC"},
       [](const CommandLine& c) {
         // --include may be repeated: the patterns gather in the order given, with their letter
         // case kept.
         return c.recursive && c.includePatterns == std::vector<std::string>{"*.otf", "*.TTC"};
       }},
      {{"--require-chars", "U+41-U+43,32"},
       [](const CommandLine& c) {
         // The codes come out in ascending order, whatever the order of the list: U+41-U+43 gives
         // 65 to 67, and the 32 written after it stands first.
         return c.requiredCodes == std::vector<int>{32, 65, 66, 67};
       }},
  };
  for (const Case& c : cases) {
    // The trace shows just the first argument, so the three rows that begin with --lvgl read alike
    // in a failure.
    SCOPED_TRACE(c.args.front());
    EXPECT_TRUE(c.holds(Parsed(c.args)));
  }
  // Nothing asked: nothing beyond the result files, the default geometry.
  const CommandLine plain = Parsed({"--headless"});
  // All the optional parts are tested in one negated expression: a single one that is set makes it
  // fail. --headless is passed because a line without arguments would select the program's own
  // folder instead.
  EXPECT_FALSE(plain.verbose || plain.noProgress || plain.outputs.fnt || plain.outputs.bdf ||
               plain.outputs.preview || plain.recursive || plain.jobs || plain.outputs.lvgl ||
               !plain.outputs.summary.empty());
  EXPECT_EQ(plain.geometry.codes, Geometry::Default().codes);
  EXPECT_TRUE(plain.requiredCodes.empty());
}

// ---------------------------------------------------------------- usage errors

// Each usage error is one sentence of our own that names the option or
// argument, and ends the program with status 2 before anything is read.
TEST(ParseCommandLine, UsageErrorsNameTheOptionInOurOwnWords) {
  // Unknown options and stray words share this ending. In the row with `--include *.otf *.ttc` the
  // second pattern is a stray word, since --include takes one value each time it is given.
  const std::string notAnOption =
      ": not an option of cellfont (the fonts folder is given as --fonts DIR)";
  struct Case {
    std::vector<std::string> args;
    std::string err;  // without "cellfont: " and "; try --help"
  };
  // A short option is reported by its long name: `-j x` gives "--jobs x". The number rows sit
  // close to the limits, such as 257 jobs where 256 is the most. The rows that test the range of
  // --lvgl-bpp pass --render gray as well, because without a gray atlas even a good depth such as
  // 4 is refused, with a different message. A depth of 1 is refused too, although it is what
  // --lvgl gives for an atlas of ink.
  const Case cases[] = {
      {{"--bogus"}, "--bogus" + notAnOption},
      {{"stray"}, "stray" + notAnOption},
      {{"-j", "2", "-q"}, "-q" + notAnOption},
      {{"--fonts", "fonts", "--output", "new", "--nope"}, "--nope" + notAnOption},
      {{"--include", "*.otf", "*.ttc"}, "*.ttc" + notAnOption},
      {{"--fonts"}, "--fonts needs a value"},
      {{"--output"}, "--output needs a value"},
      {{"--fnt-format"}, "--fnt-format needs a value"},
      {{"--include"}, "--include needs a value"},
      {{"--require-chars"}, "--require-chars needs a value"},
      {{"--fonts", ""}, "--fonts needs a folder"},
      {{"--output", ""}, "--output needs a folder"},
      {{"--summary"}, "--summary needs a value"},
      {{"--summary", ""}, "--summary needs a file name (- for standard output)"},
      {{"--fonts", "a", "--fonts", "b"}, "--fonts is given more than once"},
      {{"-j", "1", "--jobs", "2"}, "--jobs is given more than once"},
      {{"--verbose=maybe"}, "--verbose takes no value"},
      {{"--bdf=maybe"}, "--bdf takes no value"},
      {{"-j", "x"}, "--jobs x: not a whole number from 0 to 256"},
      {{"-j", "-1"}, "--jobs -1: not a whole number from 0 to 256"},
      {{"--jobs", "1000"}, "--jobs 1000: not a whole number from 0 to 256"},
      {{"--jobs", "257"}, "--jobs 257: not a whole number from 0 to 256"},
      {{"--fnt-format", "yaml"}, "--fnt-format yaml: not text, xml or binary"},
      {{"--fnt-format", "XML"}, "--fnt-format XML: not text, xml or binary"},
      // An unknown option two edits or fewer from a real one is named with it.
      {{"--outptu", "out"}, "--outptu: did you mean --output?"},
      {{"--selct=crispest"}, "--selct=crispest: did you mean --select?"},
      {{"--require-char", "all"}, "--require-char: did you mean --require-chars?"},
      {{"--select", "best"}, "--select best: not specified or crispest"},
      {{"--advance", "mono"}, "--advance mono: not ink or cell or font"},
      {{"--place", "cell"}, "--place cell: not font or fit"},
      {{"--lvgl=maybe"}, "--lvgl takes no value"},
      {{"--lvgl-bpp"}, "--lvgl-bpp needs a value"},
      {{"--render", "gray", "--lvgl-bpp", "3"}, "--lvgl-bpp 3: not 2, 4 or 8"},
      {{"--render", "gray", "--lvgl-bpp", "1"}, "--lvgl-bpp 1: not 2, 4 or 8"},
      {{"--render", "gray", "--lvgl-bpp", "16"}, "--lvgl-bpp 16: not 2, 4 or 8"},
      {{"--lvgl-bpp", "4"},
       "--lvgl-bpp 4: needs --render gray; a threshold atlas has 1 bit per pixel"},
      {{"--render", "mono", "--lvgl-bpp", "2"},
       "--lvgl-bpp 2: needs --render gray; a mono atlas has 1 bit per pixel"},
      {{"--require-chars", "@missing.txt"},
       "--require-chars @missing.txt: cannot read it: No such file or directory"},
      {{"--include", ""}, "--include : an empty pattern takes no file"},
      {{"--include", "sub/*.ttf"},
       "--include sub/*.ttf: a pattern is matched against file names, which hold no slash"},
      {{"--require-chars", "10"}, "--require-chars 10: code 10 is out of range (32 to 65535)"},
      {{"--require-chars", "32-x"},
       "--require-chars 32-x: 'x' is not a code (a decimal number or U+ and hex digits)"},
      {{"--require-chars", "126-32"}, "--require-chars 126-32: range 126-32 runs backwards"},
      {{"-r", "--require-chars", ""}, "--require-chars : an empty item in the list"},
      {{"--cell", "3x8"},
       "--cell 3x8: not a width and a height like 8x16, each a whole number from 4 to 64"},
  };
  for (const Case& c : cases) {
    // The expected error differs from row to row, so it identifies the case better than the
    // arguments, many of which begin alike.
    SCOPED_TRACE(c.err);
    const auto parsed = Parse(c.args);
    // An ASSERT, because std::get below would throw if the arguments had been accepted. It ends
    // the whole test, so the rows after a failing one are not tried.
    ASSERT_TRUE(std::holds_alternative<EarlyExit>(parsed));
    const EarlyExit& early = std::get<EarlyExit>(parsed);
    EXPECT_EQ(early.status, 2);
    EXPECT_EQ(early.out, "");
    // The whole message is compared. The prefix and the closing hint are added here, so that a row
    // holds only the part that differs.
    EXPECT_EQ(early.err, "cellfont: " + c.err + "; try --help");
  }
}

// Help and version use the same EarlyExit as a usage error, but with status 0 and their text in
// `out` instead of `err`.
TEST(ParseCommandLine, HelpListsEveryOptionAndVersionNamesTheProgram) {
  const auto help = Parse({"--help"});
  ASSERT_TRUE(std::holds_alternative<EarlyExit>(help));
  const EarlyExit& shown = std::get<EarlyExit>(help);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.err, "");
  // The list is kept by hand: a new option is checked for in the help only once it is added here.
  for (const char* option :
       {"--fonts",     "--output",     "--headless",      "--jobs",    "--verbose", "--no-progress",
        "--fnt",       "--fnt-format", "--bdf",           "--preview", "--version", "--help",
        "--recursive", "--include",    "--require-chars", "--cell",    "--sizes",   "--chars",
        "--columns",   "--max-fringe", "--summary",       "--lvgl",    "--lvgl-bpp"}) {
    EXPECT_NE(shown.out.find(option), std::string::npos) << option;
  }
  // The example is matched with the line breaks around it, so it must stand unwrapped on a line of
  // its own, indented by two spaces.
  EXPECT_NE(shown.out.find("\n  $ cellfont -r --fonts /usr/share/fonts/truetype --include '*.ttf' "
                           "--include '*.otf' --require-chars 32-126 --preview --output out\n"),
            std::string::npos)
      << shown.out;
  // What a user needs besides the options: the name rule, the line ends,
  // the exit statuses and an example.
  // Read as words, wherever the lines break.
  std::string words;
  // Each run of spaces and line breaks becomes one space, and those at the start are dropped. A
  // phrase wrapped as "letter", a line break, some indent and "case" is then found as "letter
  // case", so the help can be wrapped anew without touching the phrases below.
  for (const char c : shown.out) {
    if ((c == ' ' || c == '\n') && (words.empty() || words.back() == ' ')) continue;
    words += c == '\n' ? ' ' : c;
  }
  for (const char* said : {"end in .ttf, in any letter case", "end in CR LF", "Exit status: 0",
                           "2 a usage error", "128+n"}) {
    EXPECT_NE(words.find(said), std::string::npos) << said;
  }
  EXPECT_NE(shown.out.find("\nExamples:\n"), std::string::npos) << shown.out;
  const auto version = Parse({"--version"});
  ASSERT_TRUE(std::holds_alternative<EarlyExit>(version));
  EXPECT_EQ(std::get<EarlyExit>(version).status, 0);
  // "cellfont 1.2.3\n"
  const std::string line = std::get<EarlyExit>(version).out;
  // substr throws when it starts past the end, so the start is held to the line's length. A line
  // that is too short then gives an empty number and fails the checks below with a readable
  // message.
  const std::string number = line.substr(std::min(line.size(), std::string("cellfont ").size()));
  EXPECT_TRUE(line.starts_with("cellfont ") && line.ends_with("\n")) << line;
  // Two dots and otherwise only digits give the shape of a version without fixing its value, so a
  // new version number does not break the test. The line break is among the allowed characters
  // because `number` keeps the end of the line.
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << line;
  EXPECT_EQ(number.find_first_not_of("0123456789.\n"), std::string::npos) << line;
}

// ---------------------------------------------------------------- defaults

// The job count and the window follow the environment unless given; a window
// shows one font at a time, so several jobs run headless and a note says so.
TEST(ResolveProgramConfig, JobsWindowAndProgressFollowTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    RunEnvironment environment;
    int jobs;
    bool headless;
    bool progress;
    std::string note;
  };
  // Made-up environments for what would otherwise depend on the machine: one with a display and a
  // terminal, one with neither, and one whose processor count is not known.
  const RunEnvironment desktop{.displayAvailable = true, .stderrIsTerminal = true, .processors = 8};
  const RunEnvironment server{
      .displayAvailable = false, .stderrIsTerminal = false, .processors = 4};
  // A count of 0 processors must still give one job, as the last row expects.
  const RunEnvironment unknown{
      .displayAvailable = false, .stderrIsTerminal = true, .processors = 0};
  const std::string twoJobs = "cellfont: 2 jobs run headless: the window shows one font at a time";
  // Read together, the rows give these rules. With a display and no job count, one job runs in a
  // window. With --headless or without a display, there are as many jobs as processors unless -j
  // gives a number, and `-j 0` asks for the processor count. More than one job turns the window
  // off, and the note is given only when that is the reason: not with --headless, and not where
  // there is no display. Progress needs standard error to be a terminal, and -v or --no-progress
  // turns it off.
  const Case cases[] = {
      {{"-j", "1"}, desktop, 1, false, true, ""},
      {{"--fonts", "f"}, desktop, 1, false, true, ""},
      {{"--headless"}, desktop, 8, true, true, ""},
      {{"-j", "0"},
       desktop,
       8,
       true,
       true,
       "cellfont: 8 jobs run headless: the window shows one "
       "font at a time"},
      {{"-j", "2"}, desktop, 2, true, true, twoJobs},
      {{"-j", "2", "--headless"}, desktop, 2, true, true, ""},
      {{"-v"}, desktop, 1, false, false, ""},
      {{"--no-progress"}, desktop, 1, false, false, ""},
      {{"--fonts", "f"}, server, 4, true, false, ""},
      {{"-j", "0"}, server, 4, true, false, ""},
      {{"-j", "3"}, server, 3, true, false, ""},
      {{"--fonts", "f"}, unknown, 1, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    // A fresh string for each row, so a note left by an earlier case cannot pass for this one's.
    std::string note;
    const ProgramConfig program = ResolveProgramConfig(Parsed(c.args), c.environment, note);
    EXPECT_EQ(program.run.jobs, c.jobs);
    EXPECT_EQ(program.run.headless, c.headless);
    EXPECT_EQ(program.progress, c.progress);
    EXPECT_EQ(note, c.note);
  }
}

TEST(ResolveProgramConfig, CarriesTheOptionsIntoTheRun) {
  std::string note;
  // One long line sets many options at once, so a value that lands in the wrong field shows up.
  // The environment keeps its defaults, as nothing below looks at the jobs, the window or the
  // progress.
  const ProgramConfig program = ResolveProgramConfig(
      Parsed({"--fonts", "in", "--output", "out", "-v", "--fnt-format", "xml", "--bdf", "--preview",
              "-r", "--include", "*.otf", "--require-chars", "65", "--cell", "8x8"}),
      {}, note);
  EXPECT_EQ(program.run.fontsFolder, fs::path("in"));
  EXPECT_EQ(program.run.outputFolder, fs::path("out"));
  EXPECT_TRUE(program.verbose);
  EXPECT_TRUE(program.run.measureEveryCharacter) << "the trace gives every figure of every size";
  EXPECT_TRUE(program.outputs.fnt);
  EXPECT_EQ(program.outputs.fntForm, BmFontForm::kXml);
  EXPECT_TRUE(program.outputs.bdf);
  EXPECT_TRUE(program.outputs.preview);
  EXPECT_TRUE(program.run.selection.recursive);
  EXPECT_EQ(program.run.selection.patterns, std::vector<std::string>{"*.otf"});
  EXPECT_EQ(program.run.requiredCodes, std::vector<int>{65});
  EXPECT_EQ(program.geometry.cellWidth, 8);
  EXPECT_EQ(program.geometry.cellHeight, 8);
  // Giving a depth is enough to ask for the LVGL font; --lvgl itself is not on this line.
  const ProgramConfig lvgl =
      ResolveProgramConfig(Parsed({"--render", "gray", "--lvgl-bpp", "8"}), {}, note);
  EXPECT_TRUE(lvgl.outputs.lvgl && !program.outputs.lvgl);
  EXPECT_EQ(lvgl.outputs.lvglBpp, 8);
  // Without --include, the default pattern stays.
  const ProgramConfig plain = ResolveProgramConfig(Parsed({"--headless"}), {}, note);
  EXPECT_EQ(plain.run.selection.patterns, FontSelection().patterns);
  // The full measuring seen above came from -v, so a run without it must leave it off.
  EXPECT_FALSE(plain.run.measureEveryCharacter);
}

// ---------------------------------------------------------------- folders

// Folders given that cannot serve: one line naming the option and the folder;
// a missing output folder is made when its parent is there.
// A missing output folder that can be made is fit, but left for the run to make
// once the fonts are listed: a run that cannot list them writes nothing.
TEST(PrepareGivenFolders, ChecksTheFoldersAndLeavesAMissingOutputToTheRun) {
  testing::TempDir here;
  const fs::path fonts = here.path() / "fonts";
  // A regular file serves twice: as a path that is there but is no folder, and as the parent in
  // "file/sub", under which nothing can be made.
  const fs::path file = here.path() / "file";
  fs::create_directory(fonts);
  // The temporary stream closes at the end of this statement, so the file is on disk before any
  // case looks for it.
  std::ofstream(file) << "x";
  struct Case {
    std::vector<std::string> args;
    std::string error;  // empty: fit
  };
  // The output folder may be the fonts folder itself. After "cannot make it" comes the system's
  // own reason, which tells the two bad parents apart: a file in the path gives "Not a directory",
  // a missing folder "No such file or directory".
  const Case cases[] = {
      {{"--fonts", fonts.string(), "--output", (here.path() / "new").string()}, ""},
      {{"--fonts", fonts.string(), "--output", fonts.string()}, ""},
      {{"--fonts", (here.path() / "missing").string()},
       "--fonts " + (here.path() / "missing").string() + ": no such folder"},
      {{"--fonts", file.string()}, "--fonts " + file.string() + ": not a folder"},
      {{"--fonts", fonts.string(), "--output", file.string()},
       "--output " + file.string() + ": not a folder"},
      {{"--fonts", fonts.string(), "--output", (file / "sub").string()},
       "--output " + (file / "sub").string() + ": cannot make it: Not a directory"},
      {{"--fonts", fonts.string(), "--output", (here.path() / "no/such").string()},
       "--output " + (here.path() / "no/such").string() +
           ": cannot make it: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::string error;
    // The result and the text must agree: true with an empty error, false with a filled one.
    EXPECT_EQ(PrepareGivenFolders(Parsed(c.args), error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // Looked at after all the rows: only what the test made itself is there, so the folder "new",
  // accepted in the first row, was not created by the check.
  EXPECT_EQ(testing::FolderEntries(here.path()), (std::set<std::string>{"file", "fonts"}));
}

}  // namespace
}  // namespace cellfont
