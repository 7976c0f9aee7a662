#include "export/preview_page.h"

#include <string_view>
#include <utility>

#include "batch/atomic_file.h"
#include "batch/verdict.h"
#include "text/html_escape.h"
#include "text/names.h"

namespace cellfont {

namespace {

constexpr int kZoom = 3;  // screen pixels per atlas pixel, for the atlas and the sample line
constexpr const char* kPageFile = "index.html";
constexpr std::string_view kDefaultSample = "Sphinx of black quartz, judge my vow! 0123456789";

constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>cellfont preview</title>
<style>
  :root { color-scheme: dark; }
  body { margin: 0; background: #1e2227; color: #d8dee6; font: 15px/1.4 sans-serif; }
  header { position: sticky; top: 0; z-index: 1; padding: 12px 16px; background: #2b3139;
           border-bottom: 1px solid #3c444e; }
  h1 { margin: 0 0 4px; font-size: 20px; }
  header p { margin: 0 0 8px; color: #9aa5b1; }
  label { display: flex; gap: 8px; align-items: center; }
  #sample { flex: 1; max-width: 900px; padding: 6px 8px; font: 16px monospace;
            background: #14171b; color: #eef2f6; border: 1px solid #55606d; border-radius: 4px; }
  main { padding: 8px 16px; }
  .card { display: flex; flex-wrap: wrap; gap: 16px; margin: 12px 0; padding: 12px;
          background: #262b31; border: 1px solid #3c444e; border-radius: 6px; }
  .atlas { display: block; image-rendering: pixelated; background-color: #000;
           background-image: linear-gradient(#1c2430 1px, transparent 1px),
                             linear-gradient(90deg, #1c2430 1px, transparent 1px);
           }
  .about { flex: 1; min-width: 300px; }
  .about h2 { margin: 0; font-size: 18px; overflow-wrap: anywhere; }
  .figures { margin: 6px 0 12px; color: #9aa5b1; }
  .figures b { color: #eef2f6; }
  .files a { color: #8ab4f8; overflow-wrap: anywhere; }
  .sample { overflow-x: auto; padding: 4px 0; }
  .sample-line { display: block; image-rendering: pixelated; }
  .no-results { padding: 8px 16px 24px; }
  .no-results h2 { font-size: 18px; }
  .no-results li { margin: 4px 0; overflow-wrap: anywhere; }
  .no-results .verdict { color: #9aa5b1; }
</style>
</head>
<body>
)";

// Sets the sample line of every card from the atlas cells at the advances of
// the width table, and notes where each sample and atlas lies on the page
// (data-box: left,top,width,height in CSS pixels) for tools and tests. The
// page writes the geometry's figures in front of it (GeometryScript).
constexpr std::string_view kScript = R"(
(() => {
  const PEN = 2, SPACING = 1;
  const CELL_W = geometry.cellWidth, CELL_H = geometry.cellHeight, COLUMNS = geometry.columns;
  const cellIndex = new Map(geometry.cellCodes.map((code, index) => [code, index]));
  const fonts = JSON.parse(document.getElementById("fonts").textContent);
  const ZOOM = Number(document.querySelector("main").dataset.zoom);
  const input = document.getElementById("sample");
  const cards = Array.from(document.querySelectorAll(".card"));

  const advance = (font, code) => font.widths[cellIndex.get(code)] + SPACING;
  const cellCodes = (text) => Array.from(text, (ch) => ch.codePointAt(0))
                                   .filter((code) => cellIndex.has(code));

  function drawSample(card) {
    const font = fonts[Number(card.dataset.font)];
    const atlas = card.querySelector("img.atlas");
    const canvas = card.querySelector("canvas.sample-line");
    const codes = cellCodes(input.value);
    canvas.width = codes.reduce((width, code) => width + advance(font, code), 2 * PEN);
    canvas.height = CELL_H + 2 * PEN;
    canvas.style.width = canvas.width * ZOOM + "px";
    canvas.style.height = canvas.height * ZOOM + "px";
    canvas.title = font.file;
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.fillStyle = "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (!atlas.complete || atlas.naturalWidth === 0) return;
    let pen = PEN;
    for (const code of codes) {
      const cell = cellIndex.get(code);
      context.drawImage(atlas, CELL_W * (cell % COLUMNS), CELL_H * Math.floor(cell / COLUMNS),
                        CELL_W, CELL_H, pen, PEN, CELL_W, CELL_H);
      pen += advance(font, code);
    }
  }

  function noteBoxes() {
    for (const element of document.querySelectorAll("canvas.sample-line, img.atlas")) {
      const box = element.getBoundingClientRect();
      element.dataset.box = [box.left + window.scrollX, box.top + window.scrollY,
                             box.width, box.height].map(Math.round).join(",");
    }
  }

  function drawAll() {
    cards.forEach(drawSample);
    noteBoxes();
  }

  // The atlas's grid lines fall between its cells.
  for (const atlas of document.querySelectorAll("img.atlas")) {
    atlas.style.backgroundSize = `${CELL_W * ZOOM}px ${CELL_H * ZOOM}px`;
  }
  input.addEventListener("input", drawAll);
  window.addEventListener("resize", noteBoxes);
  for (const atlas of document.querySelectorAll("img.atlas")) {
    atlas.addEventListener("load", () => drawAll());
  }
  // index.html#sample=... opens the page with that sample text, as if typed.
  const preset = new URLSearchParams(location.hash.slice(1)).get("sample");
  if (preset !== null) {
    input.value = preset;
    input.dispatchEvent(new Event("input"));
  } else {
    drawAll();
  }
})();
</script>
)";

std::string Figure(std::string_view name, const std::string& value) {
  return std::string(name) + " <b>" + HtmlEscaped(value) + "</b>";
}

std::string Card(const PreviewEntry& entry, int index, const Geometry& geometry) {
  const std::string atlasWidth = std::to_string(geometry.atlasWidth() * kZoom);
  const std::string atlasHeight = std::to_string(geometry.atlasHeight() * kZoom);
  const std::string file = HtmlEscaped(entry.file);
  const std::string url = HtmlEscaped(FileNameUrl(entry.atlasFile));
  std::string card = "<section class=\"card\" data-font=\"" + std::to_string(index) + "\">\n";
  card += "<img class=\"atlas\" src=\"" + url + "\" width=\"" + atlasWidth + "\" height=\"" +
          atlasHeight + "\" alt=\"Atlas of " + file + "\">\n";
  card += "<div class=\"about\">\n<h2 class=\"file\">" + file + "</h2>\n";
  card += "<p class=\"figures\">" + Figure("best size", std::to_string(entry.bestSize) + " px") +
          " · " +
          Figure("reach", std::to_string(entry.maxInkX) + "," + std::to_string(entry.maxInkY)) +
          " · " + Figure("fringe", std::to_string(entry.grayCount)) + "</p>\n";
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

std::string FontJson(const PreviewEntry& entry) {
  return "{\"file\":" + ScriptJsonString(entry.file) + ",\"widths\":" + NumbersJson(entry.widths) +
         "}";
}

std::string Summary(int withResults, int without) {
  const auto fonts = [](int count) {
    return std::to_string(count) + (count == 1 ? " font" : " fonts");
  };
  return fonts(withResults) + " with results, " + fonts(without) + " without.";
}

}  // namespace

PreviewEntry PreviewOfResult(const FontResult& result, std::string atlasFile) {
  PreviewEntry entry;
  entry.file = result.file;
  entry.atlasFile = std::move(atlasFile);
  entry.bestSize = result.bestSize;
  entry.maxInkX = result.bestMaxInkX;
  entry.maxInkY = result.bestMaxInkY;
  entry.grayCount = result.bestGrayCount;
  entry.widths = result.widths;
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

  std::string page(kHead);
  page += "<header>\n<h1>cellfont preview</h1>\n<p>" + Summary(withResults, without) + "</p>\n";
  page += "<label>Sample text <input id=\"sample\" type=\"text\" spellcheck=\"false\" value=\"" +
          HtmlEscaped(kDefaultSample) + "\"></label>\n</header>\n";
  page += "<main data-zoom=\"" + std::to_string(kZoom) + "\">\n" + cards + "</main>\n";
  if (without > 0) {
    page += "<section class=\"no-results\">\n<h2>Fonts without results</h2>\n<ul>\n" + noResults +
            "</ul>\n</section>\n";
  }
  page += "<script type=\"application/json\" id=\"fonts\">" + fontsJson + "</script>\n";
  page += GeometryScript(geometry);
  page += kScript;
  page += "</body>\n</html>\n";
  return page;
}

bool PreviewSink::Take(const FontResult& result, const WrittenResult& written) {
  if (!written.atlasFile.empty()) {
    entries_.push_back(PreviewOfResult(result, written.atlasFile));
  } else if (result.HasResults(geometry_)) {
    entries_.push_back(PreviewWithoutResult(result.file, "no result: its atlas was not written"));
  } else {
    entries_.push_back(PreviewWithoutResult(result.file, Verdict(result, geometry_)));
  }
  return true;
}

bool PreviewSink::Finish() {
  std::string error;
  if (WriteWholeFile((folder_ / kPageFile).string(), PreviewPage(entries_, geometry_), error)) {
    return true;
  }
  events_.ErrorLine(Message(PrintableName(error)));
  return false;
}

}  // namespace cellfont
