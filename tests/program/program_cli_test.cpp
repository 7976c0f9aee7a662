// The program as a command-line tool: folders from the command line, usage
// errors, the trace of --verbose, parallel jobs, signals and a failing
// standard output.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/png_reader.h"
#include "support/program_runner.h"
#include "support/test_support.h"

namespace cellfont {
namespace {

namespace fs = std::filesystem;
using testing::FolderEntries;
using testing::GoldenPath;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunCellfont;
using testing::RunShell;
using testing::TempDir;

const std::map<std::string, std::string> kDemoFonts = {
    {"DejaVuSans.ttf", testing::kDejaVuSans},
    {"ProggyTiny.ttf", testing::kProggyTiny},
    {"TerminusTTF-4.46.0.ttf", testing::kTerminus},
    {"misaki_gothic.ttf", testing::kMisakiGothic}};

void CopyFonts(const fs::path& folder, const std::map<std::string, std::string>& fonts) {
  fs::create_directories(folder);
  for (const auto& [name, source] : fonts) fs::copy_file(source, folder / name);
}

// `copies` copies of the demo fonts under made-up names, some sharing a stem.
void CopyManyFonts(const fs::path& folder, int copies) {
  fs::create_directories(folder);
  int n = 0;
  for (int i = 0; i < copies; ++i) {
    for (const auto& [name, source] : kDemoFonts) {
      fs::copy_file(source, folder / (std::to_string(n++ % (copies * 3)) + "-" + name));
    }
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : FolderEntries(folder)) contents[name] = ReadFile(folder / name);
  return contents;
}

// ---------------------------------------------------------------- folders

TEST(CommandLineFolders, RelativeAndAbsolutePathsAreTakenFromTheCurrentDirectory) {
  TempDir here;
  CopyFonts(here.path() / "in", {{"ProggyTiny.ttf", testing::kProggyTiny}});
  const std::set<std::string> results = {"175_proggytiny.png", "175_proggytiny.txt"};

  const ProgramRun relative = RunCellfont({"--fonts", "in", "--output", "out"}, here.path());
  EXPECT_EQ(relative.exitStatus, 0) << relative.err;
  EXPECT_EQ(relative.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
  EXPECT_EQ(FolderEntries(here.path() / "out"), results);

  const fs::path absoluteOut = here.path() / "abs";
  const ProgramRun absolute = RunCellfont(
      {"--fonts", (here.path() / "in").string(), "--output", absoluteOut.string()}, "/");
  EXPECT_EQ(absolute.exitStatus, 0) << absolute.err;
  EXPECT_EQ(absolute.out, relative.out);
  EXPECT_EQ(FolderContents(absoluteOut), FolderContents(here.path() / "out"));
}

// The cases are in tests/app/command_line_test.cpp; here, what the user sees.
TEST(CommandLineFolders, AnUnfitFolderEndsWithStatus2AndOneLine) {
  TempDir here;
  fs::create_directory(here.path() / "fonts");
  const ProgramRun noParent =
      RunCellfont({"--fonts", "fonts", "--output", "no/such/folder"}, here.path());
  EXPECT_EQ(noParent.exitStatus, 2);
  EXPECT_EQ(noParent.out, "");
  EXPECT_EQ(noParent.err,
            "cellfont: --output no/such/folder: cannot make it: No such file or directory\n");
  EXPECT_EQ(FolderEntries(here.path()), (std::set<std::string>{"fonts"}));
  // The default fonts folder is named without the option the user did not type.
  TempDir bare;
  const ProgramRun noFonts = RunCellfont({"--output", "out"}, bare.path());
  EXPECT_EQ(noFonts.exitStatus, 2);
  EXPECT_EQ(noFonts.err, "cellfont: fonts: no such folder\n");
}

// A folder without a file the run takes says so in one line, with the font
// files of other kinds it holds and the option that takes them.
TEST(CommandLineFolders, AFolderWithoutFontsSaysWhatItSkipped) {
  TempDir here;
  const fs::path fonts = here.path() / "fonts";
  fs::create_directories(fonts / "sub");
  std::ofstream(fonts / "notes.txt") << "x";
  struct Case {
    std::vector<std::string> files;  // put in the folder before the run
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{}, {}, "cellfont: no file matched *.ttf; no other font files here either\r\n"},
      {{"a.otf", "b.OTF", "c.otb"},
       {},
       "cellfont: no file matched *.ttf; 2 .otf files here: --include '*.otf'\r\n"},
      {{"sub/d.otb", "sub/e.otb"},
       {"--include", "*.pcf", "--include", "*.bdf"},
       "cellfont: no file matched *.pcf or *.bdf; 2 .otf files here: --include '*.otf'\r\n"},
      {{},
       {"-r", "--include", "*.pcf"},
       "cellfont: no file matched *.pcf; 3 .otb files here: --include '*.otb'\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    for (const std::string& file : c.files) std::ofstream(fonts / file) << "x";
    std::vector<std::string> args = {"--fonts", "fonts", "--output", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun run = RunCellfont(args, here.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

// Two runs that make the same new output folder at once both find it made.
TEST(CommandLineFolders, TwoRunsMakingOneOutputFolderBothGoOn) {
  TempDir here;
  fs::create_directory(here.path() / "fonts");
  for (int round = 0; round < 100; ++round) {
    const std::string output = "out" + std::to_string(round);
    const std::vector<std::string> args = {"--fonts", "fonts", "--output", output, "--headless"};
    const pid_t first = testing::StartCellfont(args, here.path(), here.path() / "first.out",
                                               here.path() / "first.err");
    const pid_t second = testing::StartCellfont(args, here.path(), here.path() / "second.out",
                                                here.path() / "second.err");
    ASSERT_EQ(testing::WaitForExit(first), 0) << ReadFile(here.path() / "first.err");
    ASSERT_EQ(testing::WaitForExit(second), 0) << ReadFile(here.path() / "second.err");
    ASSERT_TRUE(fs::is_directory(here.path() / output));
  }
}

// The usage errors are in tests/app/command_line_test.cpp; here, what the user sees.
TEST(CommandLine, AUsageErrorEndsWithStatus2AndWritesNothing) {
  TempDir here;
  CopyFonts(here.path() / "fonts", {{"ProggyTiny.ttf", testing::kProggyTiny}});
  const ProgramRun run =
      RunCellfont({"--fonts", "fonts", "--output", "new", "--nope"}, here.path());
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "cellfont: --nope: not an option of cellfont (the fonts folder is given as --fonts "
            "DIR); try --help\n");
  EXPECT_EQ(FolderEntries(here.path()), std::set<std::string>{"fonts"});
}

// With any argument the program is a command-line tool: the folders not
// given are those of the current directory, "output" made when missing.
TEST(CommandLineFolders, WithAnyArgumentTheDefaultsAreInTheCurrentDirectory) {
  TempDir here;
  const ProgramRun missing = RunCellfont({"-v"}, here.path());
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.err, "cellfont: fonts: no such folder\n");  // no --fonts was typed
  EXPECT_TRUE(fs::is_empty(here.path()));

  CopyFonts(here.path() / "fonts", {{"ProggyTiny.ttf", testing::kProggyTiny}});
  const ProgramRun run = RunCellfont({"--headless"}, here.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "ProggyTiny.ttf Best 5,9: 175\r\n");
  EXPECT_EQ(FolderEntries(here.path() / "output"),
            (std::set<std::string>{"175_proggytiny.png", "175_proggytiny.txt"}));
}

// What the help says is in tests/app/command_line_test.cpp; here, where it goes.
TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatus0) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    TempDir here;
    const ProgramRun run = RunCellfont({option}, here.path());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(option == std::string("--help") ? "Usage: cellfont [OPTIONS]\n"
                                                                    : "cellfont "))
        << run.out;
    EXPECT_TRUE(fs::is_empty(here.path())) << "nothing written";
  }
}

// ---------------------------------------------------------------- the trace

TEST(Verbose, TracesEveryFontAsTheGoldenTrialsWithAVerdict) {
  TempDir here;
  CopyFonts(here.path() / "fonts", kDemoFonts);
  const ProgramRun run =
      RunCellfont({"--fonts", "fonts", "--output", "out", "--verbose"}, here.path());
  EXPECT_EQ(run.exitStatus, 0);

  std::map<std::string, std::string> golden;
  for (const std::string& line : Lines(ReadFile(GoldenPath("trials.txt")))) {
    if (!line.empty()) golden[line.substr(0, line.find(':'))] = line;
  }
  const std::map<std::string, std::string> verdicts = {
      {"DejaVuSans.ttf", "no result: best size 12 has 2031 fringe pixels (499 allowed)"},
      {"ProggyTiny.ttf", "best size 15"},
      {"TerminusTTF-4.46.0.ttf", "best size 12"},
      {"misaki_gothic.ttf", "best size 15"}};
  // How many of the 145 measured characters each font maps, after the verdict.
  const std::map<std::string, std::string> coverage = {{"DejaVuSans.ttf", "; maps 112/145"},
                                                       {"ProggyTiny.ttf", "; maps 144/145"},
                                                       {"TerminusTTF-4.46.0.ttf", "; maps 112/145"},
                                                       {"misaki_gothic.ttf", "; maps 105/145"}};
  const std::vector<std::string> traced = Lines(run.err);
  ASSERT_EQ(traced.size(), golden.size()) << run.err;
  for (const std::string& line : traced) {
    const size_t arrow = line.find(" -> ");
    ASSERT_NE(arrow, std::string::npos) << line;
    const size_t maps = line.rfind("; maps ");
    ASSERT_NE(maps, std::string::npos) << line;
    const std::string name = line.substr(0, line.find(':'));
    EXPECT_EQ(line.substr(0, arrow), golden[name]);
    EXPECT_EQ(line.substr(arrow + 4, maps - arrow - 4), verdicts.at(name));
    EXPECT_EQ(line.substr(maps), coverage.at(name));
  }
}

TEST(Verbose, ExplainsFontsThatCannotBeReadOrFitNoCell) {
  TempDir here;
  fs::create_directory(here.path() / "fonts");
  std::ofstream(here.path() / "fonts" / "broken.ttf") << "not a font";
  const ProgramRun run =
      RunCellfont({"--fonts", "fonts", "--output", "out", "-v", "-j", "1"}, here.path());
  EXPECT_EQ(run.exitStatus, 0);
  // The line every run gives such a file, then its trace, which maps nothing.
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  EXPECT_EQ(lines[0],
            "cellfont: broken.ttf: not a font FreeType can read; measured with the built-in font");
  EXPECT_TRUE(lines[1].starts_with("broken.ttf: ")) << lines[1];
  EXPECT_TRUE(
      lines[1].ends_with(" -> not a font FreeType can read; measured with the built-in font; best "
                         "size 12; maps 0/145"))
      << lines[1];
}

// ---------------------------------------------------------------- required characters

// A font that lacks a required character gives no results, whatever its
// figures, and the trace says which; one job or two, traced or not, the same.
TEST(RequireChars, FontsThatLackARequiredCharacterGiveNoResults) {
  TempDir here;
  CopyFonts(here.path() / "fonts", kDemoFonts);
  struct Case {
    std::string list;
    std::set<std::string> results;
    std::map<std::string, std::string> verdicts;  // of the fonts that lack characters
  };
  const Case cases[] = {
      {"32-126",
       {"ProggyTiny.ttf Best 5,9: 175", "TerminusTTF-4.46.0.ttf Best 5,11: 0",
        "misaki_gothic.ttf Best 11,13: 60"},
       {}},
      {"U+A0-U+B0,65",
       {"ProggyTiny.ttf Best 5,9: 175", "TerminusTTF-4.46.0.ttf Best 5,11: 0"},
       {{"misaki_gothic.ttf", "no result: does not map U+00A0 '\xC2\xA0' (and 6 more)"}}},
      // The same characters from a UTF-8 text file, as --chars takes it.
      {"@required.txt",
       {"ProggyTiny.ttf Best 5,9: 175", "TerminusTTF-4.46.0.ttf Best 5,11: 0"},
       {{"misaki_gothic.ttf", "no result: does not map U+00A0 '\xC2\xA0' (and 6 more)"}}},
      // Every measured character: ProggyTiny lacks one of the 145.
      {"all", {}, {{"ProggyTiny.ttf", "no result: does not map U+0080"}}},
  };
  {
    std::ofstream required(here.path() / "required.txt", std::ios::binary);
    for (int code = 0xA0; code <= 0xB0; ++code) {
      required << static_cast<char>(0xC2) << static_cast<char>(code);
    }
    required << "A\n";
  }
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    const std::string tag = std::to_string(run++);
    const ProgramRun traced = RunCellfont({"--fonts", "fonts", "--output", "traced" + tag,
                                           "--require-chars", c.list, "-v", "-j", "1"},
                                          here.path());
    ASSERT_EQ(traced.exitStatus, 0) << traced.err;
    const std::vector<std::string> lines = Lines(traced.out);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), c.results);
    EXPECT_EQ(FolderEntries(here.path() / ("traced" + tag)).size(), 2 * c.results.size());
    for (const std::string& line : Lines(traced.err)) {
      const std::string name = line.substr(0, line.find(':'));
      const auto verdict = c.verdicts.find(name);
      if (verdict == c.verdicts.end()) continue;
      EXPECT_NE(line.find(" -> " + verdict->second + "; maps "), std::string::npos) << line;
    }
    const ProgramRun plain = RunCellfont(
        {"--fonts", "fonts", "--output", "plain" + tag, "--require-chars", c.list, "-j", "2"},
        here.path());
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.out, traced.out);
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(FolderContents(here.path() / ("plain" + tag)),
              FolderContents(here.path() / ("traced" + tag)));
  }
  // A character beyond the measured ones: of the demo fonts, only Misaki
  // Gothic, a Japanese font, maps U+4E00.
  const ProgramRun cjk = RunCellfont(
      {"--fonts", "fonts", "--output", "cjk", "--require-chars", "U+4E00", "-v"}, here.path());
  EXPECT_EQ(cjk.exitStatus, 0);
  EXPECT_EQ(cjk.out, "misaki_gothic.ttf Best 11,13: 60\r\n");
  EXPECT_EQ(Lines(cjk.err).size(), 4u);
  for (const std::string& line : Lines(cjk.err)) {
    if (line.starts_with("misaki_gothic.ttf: ")) continue;
    EXPECT_NE(line.find(" -> no result: does not map U+4E00 '\xE4\xB8\x80'; maps "),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(FolderEntries(here.path() / "cjk"),
            (std::set<std::string>{"60_misaki_gothic.png", "60_misaki_gothic.txt"}));
}

// ---------------------------------------------------------------- jobs

// Several jobs, or none stopping early: everything the user sees is the same,
// in the same order, as one job that measures every glyph.
TEST(Jobs, EveryJobCountAndTheEarlyStopGiveTheSameResults) {
  TempDir here;
  CopyManyFonts(here.path() / "fonts", 6);
  std::ofstream(here.path() / "fonts" / "broken.ttf") << "not a font";
  fs::create_directory(here.path() / "fonts" / "folder.ttf");

  const auto runWith = [&](const std::vector<std::string>& extra, const std::string& out) {
    std::vector<std::string> args = {"--fonts", "fonts", "--output", out};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCellfont(args, here.path());
  };
  const ProgramRun traced = runWith({"-j", "1", "-v"}, "traced");
  ASSERT_EQ(traced.exitStatus, 0) << traced.err;
  // Three of the four demo fonts give results; so do the two that are not
  // fonts, measured with the built-in font.
  ASSERT_EQ(Lines(traced.out).size(), 6u * 3 + 2) << traced.out;
  const auto reference = FolderContents(here.path() / "traced");
  // Without the trace, standard error holds only the line of each file that
  // is no font, in listing order.
  std::string unreadable;
  for (const std::string& line : Lines(traced.err)) {
    if (line.starts_with("cellfont: ")) unreadable += line + "\r\n";
  }
  EXPECT_EQ(Lines(unreadable).size(), 2u) << traced.err;
  for (const char* file : {"broken.ttf", "folder.ttf"}) {
    EXPECT_NE(unreadable.find(std::string("cellfont: ") + file +
                              ": not a font FreeType can read; measured with the built-in font"),
              std::string::npos)
        << unreadable;
  }
  for (const char* jobs : {"1", "2", "3", "0"}) {
    SCOPED_TRACE(jobs);
    const ProgramRun plain = runWith({"-j", jobs}, std::string("plain") + jobs);
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_EQ(plain.out, traced.out);
    EXPECT_EQ(plain.err, unreadable);
    EXPECT_EQ(FolderContents(here.path() / (std::string("plain") + jobs)), reference);
    const ProgramRun verbose = runWith({"-j", jobs, "-v"}, std::string("verbose") + jobs);
    EXPECT_EQ(verbose.out, traced.out);
    EXPECT_EQ(verbose.err, traced.err);
  }
}

// ---------------------------------------------------------------- odd names and files

// C1 controls steer terminals too, as UTF-8 (C2 9B, a CSI) or as one byte.
TEST(Names, C1ControlsPrintEscapedLikeC0) {
  TempDir here;
  CopyFonts(here.path() / "fonts", {{"csi\xC2\x9B"
                                     "2Jutf8.ttf",
                                     testing::kProggyTiny},
                                    {"csi\x9B"
                                     "2Jbyte.ttf",
                                     testing::kProggyTiny}});
  const ProgramRun run = RunCellfont({"--fonts", "fonts", "--output", "out", "-v"}, here.path());
  EXPECT_EQ(run.exitStatus, 0);
  std::vector<std::string> lines = Lines(run.out);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"csi\\x9B2Jbyte.ttf Best 5,9: 175",
                                             "csi\\xC2\\x9B2Jutf8.ttf Best 5,9: 175"}));
  for (const std::string& text : {run.out, run.err}) {
    EXPECT_EQ(text.find('\x9B'), std::string::npos) << text;
  }
}

TEST(Names, ANameWithALineBreakPrintsOneEscapedLine) {
  TempDir here;
  CopyFonts(here.path() / "fonts", {{"x.ttf Best 15,15: 499\r\nevil.ttf", testing::kProggyTiny},
                                    {"\x1b[2Jclear.ttf", testing::kProggyTiny}});
  const ProgramRun run = RunCellfont({"--fonts", "fonts", "--output", "out", "-v"}, here.path());
  EXPECT_EQ(run.exitStatus, 0);
  std::vector<std::string> lines = Lines(run.out);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"\\x1B[2Jclear.ttf Best 5,9: 175",
                                      "x.ttf Best 15,15: 499\\x0D\\x0Aevil.ttf Best 5,9: 175"}));
  EXPECT_EQ(Lines(run.err).size(), 2u);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(FolderEntries(here.path() / "out"),
            (std::set<std::string>{"175_\x1b[2jclear.png", "175_\x1b[2jclear.txt",
                                   "175_x best 15,15: 499\r\nevil.png",
                                   "175_x best 15,15: 499\r\nevil.txt"}));
}

// Entries that are no regular files are measured like files FreeType cannot
// read, without blocking: the fonts after them still get their results.
TEST(OddFiles, AFifoAndASocketAmongFontsDoNotHoldTheRunUp) {
  TempDir here;
  CopyFonts(here.path() / "fonts", {{"ProggyTiny.ttf", testing::kProggyTiny},
                                    {"TerminusTTF-4.46.0.ttf", testing::kTerminus}});
  const fs::path fifo = here.path() / "fonts" / "fifo.ttf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (here.path() / "fonts" / "socket.ttf").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);

  // A hang shows as a run that never ends: the watchdog ends it.
  const ProgramRun run = RunShell(
      "timeout 60 " + testing::Quoted(testing::ProgramPath()) + " --fonts fonts --output out -v",
      here.path());
  close(listener);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"ProggyTiny.ttf Best 5,9: 175",
                                             "TerminusTTF-4.46.0.ttf Best 5,11: 0",
                                             "fifo.ttf Best 7,12: 0", "socket.ttf Best 7,12: 0"}));
  for (const std::string& line : Lines(run.err)) {
    if (line.starts_with("fifo.ttf:") || line.starts_with("socket.ttf:")) {
      EXPECT_NE(line.find("-> not a font FreeType can read"), std::string::npos) << line;
    }
  }
}

// Only a file FreeType cannot open at any size is called no font on standard
// error; a bitmap font whose one strike is larger than the smallest sizes is
// not, though those sizes are measured with the built-in font.
TEST(OddFiles, OnlyAFileNoSizeOpensIsCalledNoFont) {
  TempDir here;
  CopyFonts(here.path() / "fonts", {{"strike16.ttf", testing::FixturePath("strike16.otb")},
                                    {"text.ttf", testing::FixturePath("make_strike_fonts.py")}});
  const ProgramRun run = RunCellfont({"--fonts", "fonts", "--output", "out"}, here.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(
      run.err,
      "cellfont: text.ttf: not a font FreeType can read; measured with the built-in font\r\n");
  // The trace says what the strike font is, and where the built-in font stood in.
  const ProgramRun traced =
      RunCellfont({"--fonts", "fonts", "--output", "traced", "-v"}, here.path());
  bool strikeTraced = false;
  for (const std::string& line : Lines(traced.err)) {
    if (!line.starts_with("strike16.ttf:")) continue;
    strikeTraced = true;
    EXPECT_NE(line.find("-> strikes at 16 px only; measured with the built-in font at 12-15 px; "),
              std::string::npos)
        << line;
  }
  EXPECT_TRUE(strikeTraced) << traced.err;
}

// Any one font, however large its glyphs, is measured within a bounded amount
// of memory: every glyph measured (--verbose), compared with a small font
// measured alike. A font keeps at most 32 MB of glyph pixels, a job measures
// with two fonts at a time (monochrome ink, antialiased fringe), and a glyph
// at hand is no larger than what can land on the canvas.
TEST(OddFiles, HugeGlyphsAreMeasuredInBoundedMemory) {
#if defined(CELLFONT_UNDER_SANITIZERS)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: peaks say nothing here";
#endif
  struct Case {
    const char* font;
    const char* options;
  };
  const Case cases[] = {
      {"huge_glyphs.ttf", ""},
      // Each glyph as large as FreeType renders, clipped to a large atlas's canvas.
      {"huge_box_upem16.ttf", " --cell 64x64 --sizes 16"},
      {"huge_box_upem16.ttf", " --cell 64x64 --sizes 16 --render mono"},
      {"huge_box_upem16.ttf", " --cell 64x64 --sizes 16 --chars 32-255 --columns 64"},
  };
  const auto peakKilobytes = [](const std::string& font, const fs::path& source,
                                const std::string& options) {
    const TempDir here;
    const fs::path folder = here.path() / font;
    CopyFonts(folder, {{font, source.string()}});
    const ProgramRun run = RunShell(
        "/usr/bin/time -f %M -o peak " + testing::Quoted(testing::ProgramPath()) + " --fonts " +
            testing::Quoted(folder.string()) + " --output out -v -j 1" + options,
        here.path());
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return std::stol(ReadFile(here.path() / "peak"));
  };
  constexpr long kAllowedKilobytes = 96 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + c.options);
    const long usual = peakKilobytes("ProggyTiny.ttf", testing::kProggyTiny, c.options);
    const long huge = peakKilobytes(c.font, testing::FixturePath(c.font), c.options);
    EXPECT_LT(huge - usual, kAllowedKilobytes)
        << "usual " << usual << " KB, huge " << huge << " KB";
  }
}

// A name a BMFont descriptor cannot carry gets no descriptor and one line;
// its atlas and width table are written all the same.
TEST(Fnt, ANameNoDescriptorCanCarryIsReported) {
  TempDir here;
  CopyFonts(here.path() / "fonts",
            {{"a\" b.ttf", testing::kProggyTiny}, {"plain.ttf", testing::kProggyTiny}});
  const ProgramRun run = RunCellfont({"--fonts", "fonts", "--output", "out", "--fnt"}, here.path());
  EXPECT_EQ(run.exitStatus, 1);
  ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_TRUE(run.err.starts_with("cellfont: cannot write "));
  EXPECT_NE(run.err.find("175_a\" b.fnt: "), std::string::npos) << run.err;
  EXPECT_EQ(FolderEntries(here.path() / "out"),
            (std::set<std::string>{"175_a\" b.png", "175_a\" b.txt", "175_plain.fnt",
                                   "175_plain.png", "175_plain.txt"}));
}

// An atlas that could not be written gets no descriptor and no card that
// would point at it; the page lists the font among those without results.
TEST(Fnt, AnAtlasNotWrittenGetsNoDescriptorAndNoCard) {
  TempDir here;
  CopyFonts(here.path() / "fonts",
            {{"ProggyTiny.ttf", testing::kProggyTiny}, {"plain.ttf", testing::kProggyTiny}});
  fs::create_directories(here.path() / "out" / "175_proggytiny.png");  // in the atlas's way
  const ProgramRun run = RunCellfont(
      {"--fonts", "fonts", "--output", "out", "--fnt", "--preview", "-j", "1"}, here.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "cellfont: cannot write out/175_proggytiny.png: Is a directory\r\n");
  EXPECT_EQ(FolderEntries(here.path() / "out"),
            (std::set<std::string>{"175_proggytiny.png", "175_proggytiny.txt", "175_plain.fnt",
                                   "175_plain.png", "175_plain.txt", "index.html"}));
  const std::string page = ReadFile(here.path() / "out" / "index.html");
  EXPECT_EQ(page.find("src=\"175_proggytiny.png\""), std::string::npos);
  EXPECT_NE(page.find("src=\"175_plain.png\""), std::string::npos);
  EXPECT_NE(page.find("ProggyTiny.ttf</span>: <span class=\"verdict\">no result: its atlas was "
                      "not written"),
            std::string::npos);
}

// ---------------------------------------------------------------- standard output

TEST(StandardOutput, ReportLinesThatCannotBeWrittenEndWithStatus1) {
  for (const char* redirect : {">/dev/full", ">&-"}) {
    SCOPED_TRACE(redirect);
    TempDir here;
    CopyFonts(here.path() / "fonts", kDemoFonts);
    const ProgramRun run = RunShell(
        testing::Quoted(testing::ProgramPath()) + " --fonts fonts --output out " + redirect,
        here.path());
    EXPECT_EQ(run.exitStatus, 1);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(run.err.starts_with("cellfont: cannot write report lines to standard output: "))
        << run.err;
    EXPECT_EQ(FolderEntries(here.path() / "out").size(), 6u);
  }
}

TEST(StandardOutput, AClosedPipeEndsTheRunByItsSignal) {
  TempDir here;
  CopyManyFonts(here.path() / "fonts", 30);
  const ProgramRun run =
      RunShell(testing::Quoted(testing::ProgramPath()) +
                   " --fonts fonts --output out -j 1 | head -n 1; echo \"${PIPESTATUS[0]}\" >&2",
               here.path());
  EXPECT_EQ(Lines(run.out).size(), 1u);
  EXPECT_EQ(run.err, std::to_string(128 + SIGPIPE) + "\n");
}

// The README's filter of report lines keeps a file name whole, spaces and all:
// the figures are the last three fields.
TEST(StandardOutput, TheReadmesFilterKeepsNamesWithSpaces) {
  const std::string readme = ReadFile(CELLFONT_README);
  const size_t at = readme.find("awk '$NF < 100");
  ASSERT_NE(at, std::string::npos) << "no filter of report lines in the README";
  const std::string filter = readme.substr(at, readme.find('\n', at) - at);
  TempDir here;
  fs::create_directories(here.path() / "fonts");
  fs::copy_file(testing::kTerminus, here.path() / "fonts" / "Terminus TTF.ttf");   // 0 fringe
  fs::copy_file(testing::kProggyTiny, here.path() / "fonts" / "Proggy Tiny.ttf");  // 175
  const ProgramRun run = RunShell(testing::Quoted(testing::ProgramPath()) +
                                      " --fonts fonts --output out | tr -d '\\r' | " + filter,
                                  here.path());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "Terminus TTF.ttf\n") << filter;
}

// ---------------------------------------------------------------- signals

// Every result file under its final name is whole: the atlas decodes, the
// width file is one line; and no temporary file is left.
void ExpectOnlyWholeResults(const fs::path& output) {
  for (const std::string& name : FolderEntries(output)) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(name.starts_with(".")) << "temporary file left";
    const fs::path path = output / name;
    if (path.extension() == ".png") {
      const testing::DecodedPng png = testing::DecodePng(path);
      EXPECT_TRUE(png.read);
      EXPECT_EQ(png.rows.size(), 192u);
    } else {
      const std::string text = ReadFile(path);
      EXPECT_TRUE(text.ends_with("\r\n"));
      EXPECT_EQ(std::count(text.begin(), text.end(), ','), 144);
    }
  }
}

TEST(Signals, StopTheRunCleanlyAtAnyMoment) {
  TempDir here;
  CopyManyFonts(here.path() / "fonts", 75);  // 300 fonts
  struct Case {
    int signal;
    const char* jobs;
    int afterMs;
  };
  const Case cases[] = {{SIGINT, "1", 30},  {SIGTERM, "2", 80},  {SIGHUP, "1", 200},
                        {SIGINT, "2", 300}, {SIGTERM, "1", 500}, {SIGHUP, "2", 10}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "signal " << c.signal << " -j " << c.jobs << " after " << c.afterMs << " ms");
    // Files of their own: a signal may come before the program has made any.
    const std::string tag = std::to_string(run++);
    const fs::path output = here.path() / ("out" + tag);
    const fs::path out = here.path() / ("stdout" + tag), err = here.path() / ("stderr" + tag);
    fs::create_directory(output);
    const pid_t pid = testing::StartCellfont(
        {"--fonts", "fonts", "--output", output.string(), "-j", c.jobs}, here.path(), out, err);
    std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
    kill(pid, c.signal);
    EXPECT_EQ(testing::WaitForExit(pid), 128 + c.signal);
    EXPECT_EQ(ReadFile(err), "");
    ExpectOnlyWholeResults(output);
    // Exactly the fonts whose report lines were printed have both their files.
    const std::vector<std::string> lines = Lines(ReadFile(out));
    EXPECT_LT(lines.size(), 225u) << "the run was not stopped";
    std::set<std::string> expected;
    for (const std::string& line : lines) {
      const std::string name = line.substr(0, line.find(" Best "));
      std::string base = name.substr(0, name.size() - 4);
      std::transform(base.begin(), base.end(), base.begin(), ::tolower);
      const std::string stem = line.substr(line.rfind(' ') + 1) + "_" + base;
      expected.insert(stem + ".png");
      expected.insert(stem + ".txt");
    }
    EXPECT_EQ(FolderEntries(output), expected);
  }
}

// Waits until the file holds a line: the program is past its start-up.
bool HasALineWithin(const fs::path& file, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (ReadFile(file).find('\n') == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Under nohup SIGHUP is ignored from the start, and it stays ignored: the run
// goes on to the end; an interrupt still stops it, a hangup with it changes nothing.
TEST(Signals, ASignalIgnoredAtStartStaysIgnored) {
  TempDir here;
  CopyManyFonts(here.path() / "fonts", 10);
  const ProgramRun whole =
      RunCellfont({"--fonts", "fonts", "--output", "whole", "-j", "1"}, here.path());
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  struct Case {
    const char* name;
    std::vector<int> signals;  // sent back to back once the first report line is out
    int exitStatus;
  };
  const Case cases[] = {{"hangups alone", {SIGHUP, SIGHUP}, 0},
                        {"an interrupt and a hangup", {SIGINT, SIGHUP}, 128 + SIGINT}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(run++);
    const fs::path out = here.path() / ("stdout" + tag), err = here.path() / ("stderr" + tag);
    const pid_t pid =
        testing::StartCellfont({"--fonts", "fonts", "--output", "out" + tag, "-j", "1"},
                               here.path(), out, err, "trap '' HUP;");
    ASSERT_TRUE(HasALineWithin(out, std::chrono::seconds(60))) << ReadFile(err);
    for (const int signal : c.signals) kill(pid, signal);
    EXPECT_EQ(testing::WaitForExit(pid), c.exitStatus);
    EXPECT_EQ(ReadFile(err), "");
    const std::string printed = ReadFile(out);
    if (c.exitStatus == 0) {
      EXPECT_TRUE(printed == whole.out)
          << Lines(printed).size() << " of " << Lines(whole.out).size() << " report lines";
      EXPECT_TRUE(FolderEntries(here.path() / ("out" + tag)) ==
                  FolderEntries(here.path() / "whole"));
    } else {
      EXPECT_LT(printed.size(), whole.out.size()) << "the run was not stopped";
    }
  }
}

TEST(Signals, ASecondInterruptEndsAtOnceWithoutPartialFiles) {
  TempDir here;
  CopyManyFonts(here.path() / "fonts", 75);
  const fs::path output = here.path() / "out";
  fs::create_directory(output);  // the signals may come before the program makes it
  const pid_t pid =
      testing::StartCellfont({"--fonts", "fonts", "--output", output.string()}, here.path(),
                             here.path() / "stdout", here.path() / "stderr");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  kill(pid, SIGINT);
  kill(pid, SIGINT);
  EXPECT_EQ(testing::WaitForExit(pid), 128 + SIGINT);
  ExpectOnlyWholeResults(output);
}

}  // namespace
}  // namespace cellfont
