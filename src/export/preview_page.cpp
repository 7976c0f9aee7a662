#include "export/preview_page.h"

#include <string_view>
#include <utility>

#include "batch/atomic_file.h"
#include "batch/verdict.h"
#include "export/cell_metrics.h"
#include "text/html_escape.h"
#include "text/names.h"

namespace cellfont {

namespace {

// Screen pixels per atlas pixel: the sample is enlarged twice, the atlas shown
// as it is, so that a card stays compact.
constexpr int kZoom = 2;
constexpr int kAtlasZoom = 1;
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
  body { margin: 0; background: #1e2227; color: #d8dee6; font: 14px/1.4 sans-serif; }
  header { position: sticky; top: 0; z-index: 1; padding: 8px 16px; background: #2b3139;
           border-bottom: 1px solid #3c444e; }
  h1 { margin: 0; font-size: 18px; display: inline; }
  header p { display: inline; margin: 0 0 0 12px; color: #9aa5b1; }
  .controls { display: flex; flex-wrap: wrap; gap: 6px 16px; align-items: center; margin-top: 6px; }
  label { display: flex; gap: 6px; align-items: center; }
  .controls b { color: #eef2f6; }
  #sample { width: 420px; max-width: 60vw; padding: 4px 8px; font: 15px monospace;
            background: #14171b; color: #eef2f6; border: 1px solid #55606d; border-radius: 4px; }
  select { background: #14171b; color: #eef2f6; border: 1px solid #55606d; border-radius: 4px; }
  #shown { color: #9aa5b1; }
  main { display: flex; flex-direction: column; gap: 8px; padding: 8px 16px; }
  main:not(.show-built-in) .card.built-in, main:not(.show-no-ascii) .card.no-ascii { display: none; }
  .card { display: flex; gap: 12px; padding: 8px; background: #262b31;
          border: 1px solid #3c444e; border-radius: 6px; }
  .atlas { display: block; flex: none; image-rendering: pixelated; background-color: #000;
           background-image: linear-gradient(#1c2430 1px, transparent 1px),
                             linear-gradient(90deg, #1c2430 1px, transparent 1px);
           }
  .about { flex: 1 1 0; min-width: 0; }
  .about h2 { margin: 0; font-size: 15px; overflow-wrap: anywhere; }
  .figures, .coverage { margin: 2px 0 0; color: #9aa5b1; }
  .figures b, .coverage b { color: #eef2f6; }
  .built-in .coverage, .no-ascii .coverage { color: #e8b86b; }
  .files { margin: 4px 0 0; font-size: 12px; }
  .files a { color: #8ab4f8; overflow-wrap: anywhere; }
  .sample { margin-top: 6px; overflow: hidden; }
  .sample-line { display: block; image-rendering: pixelated; }
  .no-results { padding: 8px 16px 24px; }
  .no-results h2 { font-size: 16px; }
  .no-results li { margin: 2px 0; overflow-wrap: anywhere; }
  .no-results .verdict { color: #9aa5b1; }
</style>
</head>
<body>
)";

// Sets the sample of every shown card from the atlas cells at the advances
// the bitmap font exports set them with, wrapped at spaces to the card's width; sorts the cards and
// shows or hides those the filters name; and notes where each card, sample
// and atlas lies on the page (data-box: left,top,width,height in CSS pixels)
// for tools and tests. The page writes the geometry's figures in front of it
// (GeometryScript).
constexpr std::string_view kScript = R"js(
(() => {
  const PEN = 2, LINE_GAP = 2, SPACE = 32;
  const CELL_W = geometry.cellWidth, CELL_H = geometry.cellHeight, COLUMNS = geometry.columns;
  const cellIndex = new Map(geometry.cellCodes.map((code, index) => [code, index]));
  const fonts = JSON.parse(document.getElementById("fonts").textContent);
  const main = document.querySelector("main");
  const ZOOM = Number(main.dataset.zoom);
  const input = document.getElementById("sample");
  const sortBy = document.getElementById("sort");
  const filters = Array.from(document.querySelectorAll("input.filter"));
  const shown = document.getElementById("shown");
  const cards = Array.from(document.querySelectorAll(".card"));

  const advance = (font, code) => font.advances[cellIndex.get(code)];
  const cellCodes = (text) => Array.from(text, (ch) => ch.codePointAt(0))
                                   .filter((code) => cellIndex.has(code));
  const lineWidth = (font, line) => line.reduce((width, code) => width + advance(font, code),
                                                2 * PEN);
  const isShown = (card) => getComputedStyle(card).display !== "none";

  // Splits the codes into lines at most `room` pixels wide, pens included: at
  // the last space where there is one (that space is not drawn), else within
  // the word. A line never stays empty for want of room.
  function wrapLines(font, codes, room) {
    const lines = [];
    let line = [];
    for (const code of codes) {
      while (line.length > 0 && lineWidth(font, line) + advance(font, code) > room) {
        if (code === SPACE) {
          lines.push(line);
          line = [];
          break;
        }
        const space = line.lastIndexOf(SPACE);
        lines.push(space >= 0 ? line.slice(0, space) : line);
        line = space >= 0 ? line.slice(space + 1) : [];
      }
      if (code !== SPACE || line.length > 0 || lines.length === 0) line.push(code);
    }
    lines.push(line);
    return lines;
  }

  function drawSample(card) {
    if (!isShown(card)) return;
    const font = fonts[Number(card.dataset.font)];
    const atlas = card.querySelector("img.atlas");
    const canvas = card.querySelector("canvas.sample-line");
    const room = Math.floor(canvas.parentElement.clientWidth / ZOOM);
    const lines = wrapLines(font, cellCodes(input.value), room);
    canvas.width = Math.max(...lines.map((line) => lineWidth(font, line)));
    canvas.height = 2 * PEN + lines.length * (CELL_H + LINE_GAP) - LINE_GAP;
    canvas.style.width = canvas.width * ZOOM + "px";
    canvas.style.height = canvas.height * ZOOM + "px";
    canvas.title = font.file;
    const context = canvas.getContext("2d");
    context.imageSmoothingEnabled = false;
    context.fillStyle = "#000";
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (!atlas.complete || atlas.naturalWidth === 0) return;
    lines.forEach((line, row) => {
      let pen = PEN;
      for (const code of line) {
        const cell = cellIndex.get(code);
        context.drawImage(atlas, CELL_W * (cell % COLUMNS), CELL_H * Math.floor(cell / COLUMNS),
                          CELL_W, CELL_H, pen, PEN + row * (CELL_H + LINE_GAP), CELL_W, CELL_H);
        pen += advance(font, code);
      }
    });
  }

  function noteBoxes() {
    for (const element of document.querySelectorAll(".card, canvas.sample-line, img.atlas")) {
      const box = element.getBoundingClientRect();
      element.dataset.box = [box.left + window.scrollX, box.top + window.scrollY,
                             box.width, box.height].map(Math.round).join(",");
    }
  }

  // Sort orders; ties keep the listing order.
  const nameOf = (font) => font.file.slice(font.file.lastIndexOf("/") + 1);
  const ORDERS = {
    best: (a, b) => Number(b.full) - Number(a.full) || a.fringe - b.fringe,
    listing: () => 0,
    name: (a, b) => nameOf(a).localeCompare(nameOf(b), "en", {numeric: true}) ||
                    a.file.localeCompare(b.file, "en", {numeric: true}),
    fringe: (a, b) => a.fringe - b.fringe,
    coverage: (a, b) => b.maps - a.maps || a.fringe - b.fringe,
  };

  function sortCards() {
    const order = ORDERS[sortBy.value] || ORDERS.best;
    const index = (card) => Number(card.dataset.font);
    cards.slice()
        .sort((x, y) => order(fonts[index(x)], fonts[index(y)]) || index(x) - index(y))
        .forEach((card) => main.appendChild(card));
  }

  function applyFilters() {
    for (const box of filters) main.classList.toggle(box.id, box.checked);
    shown.textContent = `${cards.filter(isShown).length} of ${cards.length} shown`;
  }

  function drawAll() {
    cards.forEach(drawSample);
    noteBoxes();
  }

  // The atlas's grid lines fall between its cells.
  for (const atlas of document.querySelectorAll("img.atlas")) {
    const atlasZoom = atlas.width / (COLUMNS * CELL_W);
    atlas.style.backgroundSize = `${CELL_W * atlasZoom}px ${CELL_H * atlasZoom}px`;
  }
  input.addEventListener("input", drawAll);
  sortBy.addEventListener("change", () => {
    sortCards();
    noteBoxes();
  });
  for (const box of filters) {
    box.addEventListener("change", () => {
      applyFilters();
      drawAll();
    });
  }
  window.addEventListener("resize", drawAll);
  for (const card of cards) {
    card.querySelector("img.atlas").addEventListener("load", () => {
      drawSample(card);
      noteBoxes();
    });
  }
  // A browser may bring back the controls' state on reload: the page follows it.
  applyFilters();
  sortCards();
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
)js";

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
                             std::string atlasFile) {
  PreviewEntry entry;
  entry.file = result.file;
  entry.atlasFile = std::move(atlasFile);
  entry.bestSize = result.bestSize;
  entry.maxInkX = result.bestMaxInkX;
  entry.maxInkY = result.bestMaxInkY;
  entry.grayCount = result.bestGrayCount;
  entry.widths = result.widths;
  for (int index = 0; index < static_cast<int>(result.widths.size()); ++index) {
    entry.advances.push_back(Advance(result, geometry, index));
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

  std::string page(kHead);
  page += "<header>\n<h1>cellfont preview</h1>\n<p>" + Summary(withResults, without) + "</p>\n";
  page += Controls(entries) + "</header>\n";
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
    const std::string atlas =
        written.folder.empty() ? written.atlasFile : written.folder + "/" + written.atlasFile;
    entries_.push_back(PreviewOfResult(result, geometry_, atlas));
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
