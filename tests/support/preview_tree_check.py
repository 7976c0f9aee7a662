"""Checks the preview page of a collection as a person sees it in headless
Chromium at 1280 x 800 (driven through page_session.py):

  - the first card is a font that maps every printable character, shown
    with its atlas (compared pixel for pixel on a screenshot), and the cards
    follow the default order: full coverage first, then fewest fringe pixels;
  - the cards of fonts measured with the built-in font and of fonts that lack
    printable ASCII are hidden, and counted, until their filter is clicked;
    then the built-in font's card shows its atlas on the screen;
  - no sample line is clipped by its card or runs out of the window, with the
    default sample and with a long typed one, which wraps.

  preview_tree_check.py <png_pixels> <output folder> <first atlas.png> <chromium args...>

<first atlas.png> is the atlas the first card must show."""

import os
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bitmap_text  # noqa: E402
from page_session import PageSession  # noqa: E402
from preview_check import block_problems  # noqa: E402

WIDTH, HEIGHT = 1280, 800
PEN = 2
# The runs of this check use the default cell and characters: the cells of
# codes 32 to 175, twelve to a row; the width line also lists 176.
CELL = 16
FIRST_CODE = 32
GRID = bitmap_text.Grid(CELL, CELL, 12, range(FIRST_CODE, 176))
BLACK = (0, 0, 0)
LONG_SAMPLE = ("Pack my box with five dozen liquor jugs, then waltz, nymph, for quick jigs "
               "vex Bud! " * 3 + "Pneumonoultramicroscopicsilicovolcanoconiosis" * 2)

STATE = r"""(() => {
  const fonts = JSON.parse(document.getElementById("fonts").textContent);
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map(Math.round);
  };
  return {
    width: window.innerWidth,
    scrollWidth: document.documentElement.scrollWidth,
    header: box(document.querySelector("header")),
    zoom: Number(document.querySelector("main").dataset.zoom),
    shown: document.getElementById("shown").textContent,
    filters: Object.fromEntries(Array.from(document.querySelectorAll("input.filter"),
                                           (input) => [input.id, box(input)])),
    sampleBox: box(document.getElementById("sample")),
    cards: Array.from(document.querySelectorAll("main > .card"), (card) => {
      const canvas = card.querySelector("canvas.sample-line");
      const atlas = card.querySelector("img.atlas");
      return {
        font: fonts[Number(card.dataset.font)], index: Number(card.dataset.font),
        classes: card.className, visible: getComputedStyle(card).display !== "none",
        box: box(card), sample: box(canvas), room: box(canvas.parentElement),
        lines: canvas.height, atlas: box(atlas), src: atlas.getAttribute("src"),
        loaded: atlas.complete && atlas.naturalWidth > 0,
      };
    }),
  };
})()"""


class Check:
    def __init__(self, png_pixels, output):
        self.png_pixels, self.output = png_pixels, output
        self.scratch = tempfile.mkdtemp()
        self.problems = []

    def fail(self, text):
        self.problems.append(text)

    def frame(self, path):
        return bitmap_text.png_frame(self.png_pixels, path, self.scratch)

    def on_screen(self, state, box):
        left, top, width, height = box
        return top >= state["header"][3] and top + height <= HEIGHT and left + width <= WIDTH

    def atlas_shown(self, state, shot, card, atlas_png, what):
        """The card's atlas on the screenshot is `atlas_png`, pixel for pixel."""
        if not self.on_screen(state, card["atlas"]):
            return self.fail(f"{what}: the atlas of {card['font']['file']!r} is not on the screen")
        atlas = self.frame(atlas_png)
        left, top, width, _ = card["atlas"]
        zoom = width // atlas.width
        wrong = []
        for y in range(atlas.height):
            for x in range(atlas.width):
                wrong += block_problems(shot, left, top, zoom, x, y, atlas.alpha(x, y) == 255)[:1]
        if wrong:
            self.fail(f"{what}: the atlas of {card['font']['file']!r} differs from "
                      f"{os.path.basename(atlas_png)}: {wrong[:3]}")

    def first_word_shown(self, state, shot, card, word):
        """The sample starts with `word` set from the atlas cells at the widths."""
        stem = os.path.join(self.output, urllib.parse.unquote(card["src"]))[:-len(".png")]
        widths = bitmap_text.read_widths(stem + ".txt", GRID)
        atlas = self.frame(stem + ".png")
        advances = {code: widths[code] + 1 for code in widths}
        codes = [ord(c) for c in word]
        width = PEN + sum(advances[c] for c in codes)
        ink = {}
        bitmap_text.set_text(ink, width, atlas, GRID, advances, codes, PEN, PEN, (255, 255, 255))
        left, top = card["sample"][:2]
        for y in range(PEN + CELL):
            for x in range(width):
                wrong = block_problems(shot, left, top, state["zoom"], x, y, (x, y) in ink)
                if wrong:
                    return self.fail(f"{card['font']['file']!r}: the sample does not start with "
                                     f"{word!r}: pixel {x},{y}: {wrong[0]}")

    def samples_fit(self, state, shot, what):
        """Every shown card holds its whole sample; nothing runs out of the window."""
        if state["scrollWidth"] > state["width"]:
            self.fail(f"{what}: the page is {state['scrollWidth']} pixels wide")
        for card in state["cards"]:
            if not card["visible"]:
                continue
            name = card["font"]["file"]
            left, top, width, height = card["sample"]
            for outer, label in ((card["room"], "its sample box"), (card["box"], "its card")):
                o_left, o_top, o_width, o_height = outer
                if left < o_left or top < o_top or left + width > o_left + o_width or \
                        top + height > o_top + o_height:
                    self.fail(f"{what}: {name!r}: sample {card['sample']} overflows {label} {outer}")
            if card["box"][0] + card["box"][2] > WIDTH:
                self.fail(f"{what}: {name!r}: card {card['box']} runs out of the window")
            # On the screen the sample's last column is its own black, not the card's colour.
            if self.on_screen(state, card["sample"]):
                for y in (top + 1, top + height - 2):
                    if shot.rgb(left + width - 1, y) != BLACK:
                        self.fail(f"{what}: {name!r}: the sample's right edge at {y} shows "
                                  f"{shot.rgb(left + width - 1, y)}: clipped")


def best_order_problems(cards):
    shown = [card for card in cards if card["visible"]]
    keys = [(not card["font"]["full"], card["font"]["fringe"], card["index"]) for card in shown]
    if keys != sorted(keys):
        return [f"cards not in the default order: {[card['font']['file'] for card in shown]}"]
    return []


def main(png_pixels, output, first_atlas, *browser):
    check = Check(png_pixels, output)
    url = "file://" + urllib.parse.quote(os.path.join(output, "index.html"))
    with PageSession(list(browser), WIDTH, HEIGHT) as page:
        page.open(url)
        state = page.evaluate(STATE)
        page.screenshot(os.path.join(check.scratch, "shot1.png"))
        shot = check.frame(os.path.join(check.scratch, "shot1.png"))

        cards = state["cards"]
        print("preview_tree_check: cards in order: " + ", ".join(
            f"{c['font']['file']} ({'shown' if c['visible'] else 'hidden'})" for c in cards))
        if not all(card["loaded"] for card in cards):
            check.fail("an atlas did not load")
        hidden = {card["classes"]: [] for card in cards}
        for card in cards:
            hidden[card["classes"]].append(os.path.basename(card["font"]["file"]))
        if hidden.get("card built-in") != ["Bad Font.ttf"] or \
                hidden.get("card no-ascii") != ["digits only.ttf"]:
            check.fail(f"the cards are classed {hidden}")
        for card in cards:
            if card["visible"] != (card["classes"] == "card"):
                check.fail(f"{card['font']['file']!r} ({card['classes']}) shown: {card['visible']}")
        visible = sum(card["visible"] for card in cards)
        if state["shown"] != f"{visible} of {len(cards)} shown":
            check.fail(f"the count reads {state['shown']!r} with {visible} of {len(cards)} shown")
        check.problems += best_order_problems(cards)
        first = next(card for card in cards if card["visible"])
        if not first["font"]["full"]:
            check.fail(f"the first card, {first['font']['file']!r}, lacks printable characters")
        check.atlas_shown(state, shot, first, first_atlas, "first card")
        check.first_word_shown(state, shot, first, "Sphinx")
        check.samples_fit(state, shot, "default sample")

        # The built-in font's card shows once its filter is clicked.
        left, top, width, height = state["filters"]["show-built-in"]
        page.click(left + width / 2, top + height / 2)
        state = page.evaluate(STATE)
        built_in = next(card for card in state["cards"] if card["classes"] == "card built-in")
        if not built_in["visible"] or state["shown"] != f"{visible + 1} of {len(cards)} shown":
            check.fail(f"after the click on its filter the built-in font's card is shown: "
                       f"{built_in['visible']}; the count reads {state['shown']!r}")
        page.evaluate("document.querySelector('.card.built-in').scrollIntoView({block: 'center'})")
        state = page.evaluate(STATE)
        built_in = next(card for card in state["cards"] if card["classes"] == "card built-in")
        page.screenshot(os.path.join(check.scratch, "shot2.png"))
        shot = check.frame(os.path.join(check.scratch, "shot2.png"))
        check.atlas_shown(state, shot, built_in,
                          os.path.join(output, urllib.parse.unquote(built_in["src"])),
                          "the built-in font's card")

        left, top, width, height = state["filters"]["show-no-ascii"]
        page.click(left + width / 2, top + height / 2)
        # A long text typed into the sample box wraps within every card.
        left, top, width, height = state["sampleBox"]
        page.click(left + width / 2, top + height / 2)
        page.evaluate("document.getElementById('sample').select()")
        page.type_text(LONG_SAMPLE)
        page.evaluate("window.scrollTo(0, 0)")
        state = page.evaluate(STATE)
        if not all(card["visible"] for card in state["cards"]):
            check.fail("after both filters were clicked, a card is still hidden")
        # A sample wraps exactly where it would not fit in one line.
        one_line = 2 * PEN + CELL
        for card in state["cards"]:
            widths = card["font"]["widths"]
            advances = card["font"]["advances"]
            # A character with ink advances by its width and one; the space by the font's own.
            for c in LONG_SAMPLE:
                i = ord(c) - FIRST_CODE
                if c != " " and widths[i] > 0 and advances[i] != widths[i] + 1:
                    check.fail(f"{card['font']['file']!r}: {c!r} advances {advances[i]}, "
                               f"not its width {widths[i]} and one")
            unwrapped = 2 * PEN + sum(advances[ord(c) - FIRST_CODE] for c in LONG_SAMPLE)
            fits = unwrapped <= card["room"][2] // state["zoom"]
            if fits != (card["lines"] == one_line):
                check.fail(f"{card['font']['file']!r}: the long sample, {unwrapped} pixels wide, "
                           f"is set {card['lines']} pixels high in {card['room'][2]}")
        if all(card["lines"] == one_line for card in state["cards"]):
            check.fail("the long sample wrapped in no card")
        page.screenshot(os.path.join(check.scratch, "shot3.png"))
        check.samples_fit(state, check.frame(os.path.join(check.scratch, "shot3.png")),
                          "long sample")
        first = next(card for card in state["cards"] if card["visible"])
        check.first_word_shown(state, check.frame(os.path.join(check.scratch, "shot3.png")),
                               first, "Pack")

    for problem in check.problems:
        print("preview_tree_check: " + problem, file=sys.stderr)
    return 1 if check.problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
