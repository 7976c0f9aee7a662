"""Checks the preview page as Chromium showed it: its DOM (from --dump-dom) and
its screenshot, against the result files in the output folder.

  preview_check.py <png_pixels> <output folder> <expected.txt> <dom.html> <shot.png>

expected.txt lists the fonts, one a line: "RESULT <file name>" for each font
that must have a card, "NONE <file name>" for each that must be listed without
results; "SAMPLE <text>" gives the sample text the page was opened with (the
dumped DOM holds only the text box's default); "CELL WxH", "COLUMNS N" and
"CODES A-B,C,..." (decimal) give the run's geometry. The page must hold only its own elements
and attributes (every font name shows as text), it must write the run's
geometry in front of its script, and each card's sample line and atlas on the
screenshot must be the atlas cells placed by the width table, where the page's
geometry puts them: the sample enlarged by the page's zoom, the atlas by the
zoom its element's size gives."""

import html.parser
import json
import os
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bitmap_text  # noqa: E402

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
PEN = 2  # the sample's pen starts this many pixels in from the canvas's top-left corner
OWN_TAGS = {"html", "head", "meta", "title", "style", "body", "header", "h1", "p", "label",
            "input", "main", "section", "img", "div", "h2", "b", "canvas", "a", "ul", "li",
            "span", "script", "select", "option"}


class PageReader(html.parser.HTMLParser):
    """Collects the cards, the list of fonts without results and every tag."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.cards, self.without, self.scripts = [], [], [], []
        self.sample, self.zoom = None, None
        self._text_into = None

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        self.tags.append((tag, attrs))
        classes = attributes.get("class", "").split()
        if tag == "section" and "card" in classes:
            self.cards.append({"index": attributes.get("data-font"), "file": ""})
        elif tag == "main":
            self.zoom = int(attributes["data-zoom"])
        elif tag == "input" and attributes.get("id") == "sample":
            self.sample = attributes.get("value", "")
        elif tag == "img" and "atlas" in classes:
            self.cards[-1]["atlas"] = attributes
        elif tag == "canvas" and "sample-line" in classes:
            self.cards[-1]["canvas"] = attributes
        elif tag == "h2" and "file" in classes:
            self._text_into = (self.cards[-1], "file")
        elif tag == "li":
            self.without.append({"file": "", "verdict": ""})
        elif tag == "span" and self.without and classes and classes[0] in ("file", "verdict"):
            self._text_into = (self.without[-1], classes[0])
        elif tag == "script":
            self.scripts.append({"text": ""})
            self._text_into = (self.scripts[-1], "text")

    def handle_endtag(self, tag):
        if tag in ("h2", "span", "script"):
            self._text_into = None

    def handle_data(self, data):
        if self._text_into:
            target, key = self._text_into
            target[key] += data


def page_grid(page):
    """The grid of the geometry the page writes in front of its script, or None."""
    marker = "const geometry = "
    for script in page.scripts:
        start = script["text"].find(marker)
        if start >= 0:
            figures, _ = json.JSONDecoder().raw_decode(script["text"], start + len(marker))
            return bitmap_text.Grid(figures["cellWidth"], figures["cellHeight"],
                                    figures["columns"], figures["cellCodes"])
    return None


def page_fonts(page):
    """The fonts the page's JSON script lists, in card order."""
    for script in page.scripts:
        text = script["text"].strip()
        if text.startswith("[{"):
            return json.loads(text)
    return []


def card_advances(page, card, widths):
    """The advances the sample is set at: a character with ink advances by its
    width and one; one without (the space, an empty cell), as the page's
    figures say, which are the font's own advances of the exports."""
    fonts = page_fonts(page)
    index = int(card["index"])
    figures = fonts[index]["advances"] if index < len(fonts) else []
    return {code: (figures[i] if (widths[code] == 0 or code == 32) and i < len(figures)
                   else widths[code] + 1)
            for i, code in enumerate(widths)}


def box(attributes):
    return [int(v) for v in attributes["data-box"].split(",")]


def structure_problems(page, expected_results, expected_without):
    problems = []
    for tag, attrs in page.tags:
        if tag not in OWN_TAGS:
            problems.append(f"unexpected <{tag}> element {attrs}")
        for name, _ in attrs:
            if name.startswith("on"):
                problems.append(f"<{tag}> has an event handler attribute {name}")
    imgs = [attrs for tag, attrs in page.tags if tag == "img"]
    if len(imgs) != len(page.cards):
        problems.append(f"{len(imgs)} images for {len(page.cards)} cards")
    scripts = [attrs for tag, attrs in page.tags if tag == "script"]
    if len(scripts) != 2:
        problems.append(f"{len(scripts)} script elements")
    shown = sorted(card["file"] for card in page.cards)
    if shown != sorted(expected_results):
        problems.append(f"cards for {shown}, expected {sorted(expected_results)}")
    listed = sorted(item["file"] for item in page.without)
    if listed != sorted(expected_without):
        problems.append(f"listed without results: {listed}, expected {sorted(expected_without)}")
    for item in page.without:
        if not item["verdict"].strip():
            problems.append(f"{item['file']}: no verdict")
    for card in page.cards:
        if card["canvas"].get("title") != card["file"]:
            problems.append(f"{card['file']!r}: the script names its sample "
                            f"{card['canvas'].get('title')!r}")
    return problems


def block_problems(shot, left, top, zoom, x, y, want_ink):
    """Whether the zoom x zoom block of picture pixel (x, y) shows ink or not."""
    problems = []
    for dy in range(zoom):
        for dx in range(zoom):
            sx, sy = left + x * zoom + dx, top + y * zoom + dy
            shown = shot.rgb(sx, sy)
            if want_ink != (shown == WHITE):
                problems.append(f"screen {sx},{sy} shows {shown}")
    return problems


def sample_problems(name, shot, zoom, grid, atlas, advances, sample, canvas):
    """The card's sample line: the atlas cells of the sample's characters with
    cells, at the advances of the width table, on black."""
    problems = []
    left, top, width, height = box(canvas)
    codes = [ord(c) for c in sample]
    picture_w = 2 * PEN + sum(advances[c] for c in codes if grid.has_cell(c))
    picture_h = 2 * PEN + grid.cell_height
    if (width, height) != (picture_w * zoom, picture_h * zoom):
        problems.append(f"{name!r}: sample is {width} x {height}, expected "
                        f"{picture_w * zoom} x {picture_h * zoom}")
    if left + width > shot.width - 32 or top + height > shot.height:
        problems.append(f"{name!r}: sample at {left},{top} does not fit the screenshot")
        return problems
    ink = {}
    bitmap_text.set_text(ink, picture_w, atlas, grid, advances, codes, PEN, PEN, WHITE)
    if len(ink) < 100:
        problems.append(f"{name!r}: only {len(ink)} ink pixels in the sample")
    for y in range(picture_h):
        for x in range(picture_w):
            wrong = block_problems(shot, left, top, zoom, x, y, (x, y) in ink)
            problems += [f"{name!r}: sample pixel {x},{y}: {w}" for w in wrong[:1]]
    return problems


def atlas_problems(name, shot, grid, atlas, img):
    """The card's atlas: the whole PNG, as large as its cells need, enlarged by
    the whole number of screen pixels per atlas pixel its element's size gives."""
    left, top, width, height = box(img)
    if grid.atlas_size() != (atlas.width, atlas.height):
        return [f"{name!r}: the atlas is {atlas.width} x {atlas.height}, the page's {grid} "
                f"need {grid.atlas_size()}"]
    zoom = max(1, int(img["width"]) // atlas.width)
    if (width, height) != (atlas.width * zoom, atlas.height * zoom):
        return [f"{name!r}: atlas shown {width} x {height}"]
    if left + width > shot.width or top + height > shot.height:
        return [f"{name!r}: atlas at {left},{top} does not fit the screenshot"]
    problems = []
    for y in range(atlas.height):
        for x in range(atlas.width):
            wrong = block_problems(shot, left, top, zoom, x, y, atlas.alpha(x, y) == 255)
            problems += [f"{name!r}: atlas pixel {x},{y}: {w}" for w in wrong[:1]]
    return problems


def card_problems(page, grid, sample, card, output, png_pixels, scratch, shot):
    name = card["file"]
    atlas_file = urllib.parse.unquote(card["atlas"]["src"], errors="surrogateescape")
    atlas_path = os.path.join(output, atlas_file)
    if os.path.dirname(atlas_file) or not os.path.isfile(atlas_path):
        return [f"{name!r}: the atlas {atlas_file!r} is not a file in the output folder"]
    widths = bitmap_text.read_widths(atlas_path[:-len(".png")] + ".txt", grid)
    atlas = bitmap_text.png_frame(png_pixels, atlas_path, scratch)
    advances = card_advances(page, card, widths)
    return (sample_problems(name, shot, page.zoom, grid, atlas, advances, sample,
                            card["canvas"]) +
            atlas_problems(name, shot, grid, atlas, card["atlas"]))


def read_expected(path):
    """The lines of expected.txt by their first word."""
    expected = {"RESULT": [], "NONE": [], "SAMPLE": [], "CELL": [], "COLUMNS": [], "CODES": []}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            kind, text = line.split(" ", 1)
            expected[kind].append(text)
    return expected


def main(png_pixels, output, expected_path, dom_path, shot_path):
    expected = read_expected(expected_path)
    expected_grid = bitmap_text.read_grid_option(expected["CELL"][0], expected["COLUMNS"][0],
                                                 expected["CODES"][0])
    page = PageReader()
    with open(dom_path, encoding="utf-8") as f:
        page.feed(f.read())
    problems = structure_problems(page, expected["RESULT"], expected["NONE"])
    grid = page_grid(page)
    if grid is None:
        problems.append("the page writes no geometry in front of its script")
    else:
        problems += [f"the page's geometry: {p}" for p in
                     bitmap_text.grid_problems(grid, expected_grid)]
    if page.sample is None or page.zoom is None:
        problems.append("no sample text box or zoom")
    elif grid is not None:
        scratch = tempfile.mkdtemp()
        shot = bitmap_text.png_frame(png_pixels, shot_path, scratch)
        sample = expected["SAMPLE"][0] if expected["SAMPLE"] else page.sample
        for card in page.cards:
            found = card_problems(page, grid, sample, card, output, png_pixels, scratch, shot)
            problems += found[:10]
            print(f"preview_check: {card['file']!r}: {grid}, sample "
                  f"{card['canvas']['data-box']}, atlas {card['atlas']['data-box']}: "
                  f"{'differs' if found else 'as expected'}")
    for problem in problems:
        print("preview_check: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
