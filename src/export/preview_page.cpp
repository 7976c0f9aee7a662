#include "export/preview_page.h"

#include <string_view>
#include <utility>

#include "batch/atomic_file.h"
#include "batch/result_files.h"
#include "batch/verdict.h"
#include "export/cell_metrics.h"
#include "preview_page_assets.h"
#include "text/html_escape.h"

namespace cellfont {

namespace {

// Screen pixels per atlas pixel: the sample is enlarged twice, the atlas shown
// as it is, so that a card stays compact.
constexpr int kZoom = 2;
constexpr int kAtlasZoom = 1;
constexpr const char* kPageFile = "index.html";
constexpr std::string_view kDefaultSample = "Sphinx of black quartz, judge my vow! 0123456789";

// The page up to its style, and what follows the style up to the body.
constexpr std::string_view kHeadToStyle = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>cellfont preview</title>
<style>
)";
constexpr std::string_view kStyleToBody = R"(</style>
</head>
<body>
)";

std::string Figure(std::string_view name, const std::string& value) {
  return std::string(name) + " <b>" + HtmlEscaped(value) + "</b>";
}

// The cards the page hides until asked: each font falls in one class at most.
enum class Hidden { kNot, kBuiltIn, kNoAscii };

Hidden HiddenAs(const PreviewEntry& entry) {
  if (entry.builtIn) return Hidden::kBuiltIn;
  if (entry.lacksAscii) return Hidden::kNoAscii;
  return Hidden::kNot;
}

std::string CardClasses(const PreviewEntry& entry) {
  switch (HiddenAs(entry)) {
    case Hidden::kBuiltIn:
      return "card built-in";
    case Hidden::kNoAscii:
      return "card no-ascii";
    case Hidden::kNot:
      break;
  }
  return "card";
}

// "maps 112/145 characters", and what sets the font apart.
std::string CoverageLine(const PreviewEntry& entry, const Geometry& geometry) {
  std::string line =
      Figure("maps", std::to_string(entry.mapped) + "/" + std::to_string(geometry.codeCount())) +
      " characters";
  switch (HiddenAs(entry)) {
    case Hidden::kBuiltIn:
      return line + " · not a font FreeType can read: measured with the built-in font";
    case Hidden::kNoAscii:
      return line + " · lacks printable ASCII";
    case Hidden::kNot:
      break;
  }
  return entry.fullCoverage ? line + " · every printable one" : line;
}

std::string Card(const PreviewEntry& entry, int index, const Geometry& geometry) {
  const std::string atlasWidth = std::to_string(geometry.atlasWidth() * kAtlasZoom);
  const std::string atlasHeight = std::to_string(geometry.atlasHeight() * kAtlasZoom);
  const std::string file = HtmlEscaped(entry.file);
  const std::string url = HtmlEscaped(FilePathUrl(entry.atlasFile));
  std::string card = "<section class=\"" + CardClasses(entry) + "\" data-font=\"" +
                     std::to_string(index) + "\">\n";
  card += "<img class=\"atlas\" src=\"" + url + "\" width=\"" + atlasWidth + "\" height=\"" +
          atlasHeight + "\" alt=\"Atlas of " + file + "\">\n";
  card += "<div class=\"about\">\n<h2 class=\"file\">" + file + "</h2>\n";
  card += "<p class=\"figures\">" + Figure("best size", std::to_string(entry.bestSize) + " px") +
          " · " +
          Figure("reach", std::to_string(entry.maxInkX) + "," + std::to_string(entry.maxInkY)) +
          " · " + Figure("fringe", std::to_string(entry.grayCount)) + "</p>\n";
  card += "<p class=\"coverage\">" + CoverageLine(entry, geometry) + "</p>\n";
  card +=
      "<div class=\"sample\"><canvas class=\"sample-line\" width=\"1\" height=\"1\">"
      "</canvas></div>\n";
  card += "<p class=\"files\">Atlas: <a href=\"" + url + "\">" + HtmlEscaped(entry.atlasFile) +
          "</a></p>\n</div>\n</section>\n";
  return card;
}

std::string NoResultItem(const PreviewEntry& entry) {
  return "<li><span class=\"file\">" + HtmlEscaped(entry.file) +
         "</span>: <span class=\"verdict\">" + HtmlEscaped(entry.verdict) + "</span></li>\n";
}

std::string NumbersJson(std::span<const int> numbers) {
  std::string json = "[";
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) json += ',';
    json += std::to_string(numbers[i]);
  }
  return json + "]";
}

// The start of the page's script: the cell and the codes that have cells, in
// atlas order.
std::string GeometryScript(const Geometry& geometry) {
  return "<script>\n\"use strict\";\nconst geometry = {\"cellWidth\":" +
         std::to_string(geometry.cellWidth) +
         ",\"cellHeight\":" + std::to_string(geometry.cellHeight) +
         ",\"columns\":" + std::to_string(geometry.columns) +
         ",\"cellCodes\":" + NumbersJson(std::span(geometry.codes).first(geometry.cellCount)) +
         "};";
}

// What the script needs of a font: its name, widths and advances, and what it is sorted by.
std::string FontJson(const PreviewEntry& entry) {
  return "{\"file\":" + ScriptJsonString(entry.file) + ",\"widths\":" + NumbersJson(entry.widths) +
         ",\"advances\":" + NumbersJson(entry.advances) +
         ",\"fringe\":" + std::to_string(entry.grayCount) +
         ",\"maps\":" + std::to_string(entry.mapped) +
         ",\"full\":" + (entry.fullCoverage ? "true" : "false") + "}";
}

std::string Summary(int withResults, int without) {
  const auto fonts = [](int count) {
    return std::to_string(count) + (count == 1 ? " font" : " fonts");
  };
  return fonts(withResults) + " with results, " + fonts(without) + " without.";
}

// The sort orders the script knows, the default first.
constexpr std::pair<std::string_view, std::string_view> kSortOrders[] = {
    {"best", "full coverage, then fewest fringe pixels"},
    {"listing", "listing order"},
    {"name", "name"},
    {"fringe", "fewest fringe pixels"},
    {"coverage", "most characters mapped"},
};

std::string SortControl() {
  std::string control = "<label>Sort <select id=\"sort\">";
  for (const auto& [value, text] : kSortOrders) {
    control += "<option value=\"" + std::string(value) + "\">" + std::string(text) + "</option>";
  }
  return control + "</select></label>\n";
}

// A check box that shows the cards of a class the page hides at first.
std::string FilterControl(std::string_view id, int count, std::string_view what) {
  return "<label><input class=\"filter\" type=\"checkbox\" id=\"" + std::string(id) +
         "\"> show the <b>" + std::to_string(count) + "</b> " + std::string(what) + "</label>\n";
}

// The text box, the sort order and the filters, with how many cards they show.
std::string Controls(std::span<const PreviewEntry> entries) {
  int cards = 0;
  int builtIn = 0;
  int lackingAscii = 0;
  for (const PreviewEntry& entry : entries) {
    if (!entry.HasResults()) continue;
    ++cards;
    builtIn += HiddenAs(entry) == Hidden::kBuiltIn;
    lackingAscii += HiddenAs(entry) == Hidden::kNoAscii;
  }
  const int shown = cards - builtIn - lackingAscii;
  return "<div class=\"controls\">\n"
         "<label>Sample text <input id=\"sample\" type=\"text\" spellcheck=\"false\" value=\"" +
         HtmlEscaped(kDefaultSample) + "\"></label>\n" + SortControl() +
         FilterControl("show-built-in", builtIn, "measured with the built-in font") +
         FilterControl("show-no-ascii", lackingAscii, "that lack printable ASCII") +
         "<span id=\"shown\">" + std::to_string(shown) + " of " + std::to_string(cards) +
         " shown</span>\n</div>\n";
}

}  // namespace

PreviewEntry PreviewOfResult(const FontResult& result, const Geometry& geometry,
                             AdvanceRule advance, std::string atlasFile) {
  PreviewEntry entry;
  entry.file = result.file;
  entry.atlasFile = std::move(atlasFile);
  entry.bestSize = result.bestSize;
  entry.maxInkX = result.bestMaxInkX;
  entry.maxInkY = result.bestMaxInkY;
  entry.grayCount = result.bestGrayCount;
  entry.widths = result.widths;
  for (int index = 0; index < static_cast<int>(result.widths.size()); ++index) {
    entry.advances.push_back(Advance(result, geometry, advance, index));
  }
  entry.mapped = result.MappedCount();
  entry.fullCoverage = result.MapsEveryPrintable(geometry);
  entry.lacksAscii = !result.MapsPrintableAscii(geometry);
  entry.builtIn = result.status == FontStatus::kUnreadable;
  return entry;
}

PreviewEntry PreviewWithoutResult(std::string file, std::string verdict) {
  PreviewEntry entry;
  entry.file = std::move(file);
  entry.verdict = std::move(verdict);
  return entry;
}

std::string PreviewPage(std::span<const PreviewEntry> entries, const Geometry& geometry) {
  std::string cards;
  std::string noResults;
  std::string fontsJson = "[";
  int withResults = 0;
  int without = 0;
  for (const PreviewEntry& entry : entries) {
    if (entry.HasResults()) {
      if (withResults > 0) fontsJson += ",\n";
      fontsJson += FontJson(entry);
      cards += Card(entry, withResults++, geometry);
    } else {
      noResults += NoResultItem(entry);
      ++without;
    }
  }
  fontsJson += "]";

  std::string page(kHeadToStyle);
  page += kPreviewPageStyle;
  page += kStyleToBody;
  page += "<header>\n<h1>cellfont preview</h1>\n<p>" + Summary(withResults, without) + "</p>\n";
  page += Controls(entries) + "</header>\n";
  page += "<main data-zoom=\"" + std::to_string(kZoom) + "\">\n" + cards + "</main>\n";
  if (without > 0) {
    page += "<section class=\"no-results\">\n<h2>Fonts without results</h2>\n<ul>\n" + noResults +
            "</ul>\n</section>\n";
  }
  page += "<script type=\"application/json\" id=\"fonts\">" + fontsJson + "</script>\n";
  // The script (preview_page.js) sets the sample of every shown card from the
  // atlas cells at the advances the bitmap font exports set them with, wrapped at spaces to the
  // card's width; sorts the cards and shows or hides those the filters name;
  // and notes where each card, sample and atlas lies on the page (data-box:
  // left,top,width,height in CSS pixels) for tools and tests. The geometry's
  // figures come in front of it.
  page += GeometryScript(geometry);
  page += '\n';
  page += kPreviewPageScript;
  page += "</script>\n";
  page += "</body>\n</html>\n";
  return page;
}

bool PreviewSink::Take(const FontResult& result, const WrittenResult& written) {
  if (!written.atlasFile.empty()) {
    const std::string atlas =
        written.folder.empty() ? written.atlasFile : written.folder + "/" + written.atlasFile;
    entries_.push_back(PreviewOfResult(result, geometry_, advance_, atlas));
  } else if (result.HasResults(geometry_)) {
    entries_.push_back(PreviewWithoutResult(result.file, "no result: its atlas was not written"));
  } else {
    entries_.push_back(PreviewWithoutResult(result.file, Verdict(result, geometry_)));
  }
  return true;
}

bool PreviewSink::Finish(std::vector<std::string>& filesWritten) {
  std::string error;
  const std::string path = (folder_ / kPageFile).string();
  if (WriteWholeFile(path, PreviewPage(entries_, geometry_), error)) {
    filesWritten.push_back(path);
    return true;
  }
  ReportWriteFailure(events_, error);
  return false;
}

}  // namespace cellfont
