#include "app/run_summary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>

#include "app/geometry_options.h"
#include "batch/atomic_file.h"
#include "batch/render_mode.h"
#include "batch/result_files.h"
#include "batch/verdict.h"
#include "imagefont/glyph_rendering.h"
#include "text/json_text.h"

namespace cellfont {
namespace {

// How many of the measured characters the font maps.
struct MappedCharacters {
  int mapped = 0;
  int measured = 0;
};

// As the first size the font was opened at says; a font that could not be
// measured maps none.
MappedCharacters MappedCharactersOf(const FontResult& result, const Geometry& geometry) {
  return {.mapped = result.MappedCount(), .measured = geometry.codeCount()};
}

// The items with `separator` between each two.
std::string Joined(std::span<const std::string> items, std::string_view separator) {
  std::string joined;
  for (const std::string& item : items) {
    if (&item != items.data()) joined.append(separator);
    joined.append(item);
  }
  return joined;
}

// What a font gave, as the summary says it: "result", "no result" or "error"
// (the program said an error line about the font: it could not be measured,
// FreeType could not read it, or a file of its could not be written), and why.
struct FontVerdict {
  std::string_view kind;
  std::string reason;
};

FontVerdict VerdictOf(const FontResult& result, const Geometry& geometry,
                      const WrittenResult& written) {
  if (result.status == FontStatus::kFailed) return {"error", result.failure};
  if (result.status == FontStatus::kUnreadable) return {"error", Verdict(result, geometry)};
  if (!written.writeFailures.empty()) return {"error", Joined(written.writeFailures, "; ")};
  if (!result.HasResults(geometry)) return {"no result", WhyNoResult(result, geometry)};
  return {"result", Verdict(result, geometry)};
}

// "<"key">: <value>" for an object's member.
std::string Member(std::string_view key, std::string_view value) {
  return JsonString(key) + ": " + std::string(value);
}

// A path as a member; one that is not UTF-8 gets its exact bytes beside it
// under "<key>_bytes".
std::string PathMember(std::string_view key, std::string_view path) {
  std::string member = Member(key, JsonString(path));
  if (!IsUtf8(path)) member += ", " + Member(std::string(key) + "_bytes", JsonHexBytes(path));
  return member;
}

std::string Number(int value) { return std::to_string(value); }
std::string Boolean(bool value) { return value ? "true" : "false"; }

// `inner` between `open` and `close` (built by appending, which GCC 12's
// -Wrestrict does not take for an overlapping copy, as it does `"[" + text`).
std::string Enclosed(std::string_view open, std::string_view inner, std::string_view close) {
  std::string text(open);
  text.append(inner).append(close);
  return text;
}

// "[a, b, ...]" of the items, each already JSON.
std::string Array(std::span<const std::string> items) {
  return Enclosed("[", Joined(items, ", "), "]");
}

std::string Numbers(std::span<const int> values) {
  std::vector<std::string> items;
  items.reserve(values.size());
  for (const int value : values) items.push_back(Number(value));
  return Array(items);
}

std::string Strings(std::span<const std::string> values) {
  std::vector<std::string> items;
  for (const std::string& value : values) items.push_back(JsonString(value));
  return Array(items);
}

// {"path": ...} for each file, so that each may carry its bytes beside it.
std::string Files(std::span<const std::string> paths) {
  std::vector<std::string> items;
  for (const std::string& path : paths)
    items.push_back(Enclosed("{", PathMember("path", path), "}"));
  return Array(items);
}

// "{\n  member,\n  member\n}" with members indented by `indent`.
std::string Object(std::span<const std::string> members, std::string_view indent) {
  const std::string lineStart = Enclosed("\n", indent, "  ");
  return Enclosed("{", lineStart + Joined(members, Enclosed(",", lineStart, "")),
                  Enclosed("\n", indent, "}"));
}

std::string Options(const ProgramConfig& program) {
  const RunConfig& run = program.run;
  const Geometry& geometry = program.geometry;
  const Outputs& outputs = program.outputs;
  std::vector<std::string> hintings;
  for (const Hinting hinting : geometry.hintings) {
    hintings.push_back(JsonString(HintingName(hinting)));
  }
  const std::vector<std::string> members = {
      PathMember("fonts", run.fontsFolder.string()),
      PathMember("output", run.outputFolder.string()),
      Member("recursive", Boolean(run.selection.recursive)),
      Member("include", Strings(run.selection.patterns)),
      Member("require_chars", Numbers(run.requiredCodes)),
      Member("jobs", Number(run.jobs)),
      Member("cell", Numbers(std::vector<int>{geometry.cellWidth, geometry.cellHeight})),
      Member("chars", Numbers(geometry.codes)),
      Member("chars_with_cells", Number(geometry.cellCount)),
      Member("sizes", Numbers(geometry.sizes)),
      Member("columns", Number(geometry.columns)),
      Member("max_fringe", Number(geometry.maxFringe)),
      Member("hinting", Array(hintings)),
      Member("render", JsonString(RenderModeName(geometry.render))),
      Member("select", JsonString(SelectionName(geometry.selection))),
      Member("advance", JsonString(AdvanceRuleName(outputs.advance))),
      Member("fnt", outputs.fnt ? JsonString(BmFontFormName(outputs.fntForm)) : "null"),
      Member("bdf", Boolean(outputs.bdf)),
      Member("gfx", Boolean(outputs.gfx)),
      Member("lvgl", outputs.lvgl ? Number(outputs.lvglBpp) : "null"),
      Member("preview", Boolean(outputs.preview)),
      Member("verbose", Boolean(program.verbose)),
  };
  return Object(members, "  ");
}

// The font's JSON object, on one line.
std::string FontObject(const FontResult& result, const WrittenResult& written,
                       const ProgramConfig& program) {
  const Geometry& geometry = program.geometry;
  const FontVerdict verdict = VerdictOf(result, geometry, written);
  const bool sized = result.status != FontStatus::kFailed && result.bestSize > 0;
  const PlaceShift& shift = result.placeShift;  // where --place fit moved the glyphs
  const MappedCharacters mapped = MappedCharactersOf(result, geometry);
  const std::vector<std::string> members = {
      PathMember("name", result.file),
      PathMember("path", (program.run.fontsFolder / result.file).string()),
      Member("verdict", JsonString(verdict.kind)),
      Member("reason", JsonString(verdict.reason)),
      Member("best_size", sized ? Number(result.bestSize) : "null"),
      Member("ink_extent",
             sized ? Numbers(std::vector<int>{result.bestMaxInkX, result.bestMaxInkY}) : "null"),
      Member("fringe", sized ? Number(result.bestGrayCount) : "null"),
      Member("hinting", sized ? JsonString(HintingName(result.hinting)) : "null"),
      Member("shift", Numbers(std::vector<int>{shift.x, shift.y})),
      Member("mapped", Number(mapped.mapped)),
      Member("measured", Number(mapped.measured)),
      Member("files", Files(written.filesWritten)),
  };
  return Enclosed("{", Joined(members, ", "), "}");
}

// Writes the whole text to standard output; false with a line saying why.
bool WriteToStandardOutput(const std::string& text, std::string& error) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return true;
  }
  const int reason = errno;
  error = std::string("cannot write the summary to standard output: ") +
          (reason != 0 ? std::strerror(reason) : "write failed");
  return false;
}

}  // namespace

SummarySink::SummarySink(const ProgramConfig& program, RunEvents& events)
    : program_(program), events_(events) {}

bool SummarySink::Take(const FontResult& result, const WrittenResult& written) {
  fonts_.push_back(FontObject(result, written, program_));
  return true;
}

bool SummarySink::Finish(std::vector<std::string>& filesWritten) {
  const std::string fonts =
      fonts_.empty() ? "[]" : Enclosed("[\n    ", Joined(fonts_, ",\n    "), "\n  ]");
  const std::vector<std::string> members = {
      Member("program", JsonString("cellfont")), Member("version", JsonString(CELLFONT_VERSION)),
      Member("options", Options(program_)),      Member("fonts", fonts),
      Member("files", Files(filesWritten)),
  };
  const std::string document = Object(members, "") + "\n";
  std::string error;
  if (program_.outputs.summary == kSummaryToStandardOutput) {
    if (WriteToStandardOutput(document, error)) return true;
  } else if (WriteWholeFile(program_.outputs.summary, document, error)) {
    filesWritten.push_back(program_.outputs.summary);
    return true;
  }
  ReportWriteFailure(events_, error);
  return false;
}

}  // namespace cellfont
