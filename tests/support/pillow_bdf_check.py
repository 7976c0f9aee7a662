"""Sets a pangram with every BDF font of an output folder in Pillow, as a
Python program would (BdfFontFile, then ImageFont), and checks every pixel
against the atlas cells placed at the width table's advances (width + 1; a
cell without ink at the font's own advance).

  pillow_bdf_check.py <output folder>

Prints one line per font; exits 1 naming each font whose text differs."""

import os
import sys
import tempfile

from PIL import BdfFontFile, Image, ImageDraw, ImageFont

FIRST_CODE = 32  # the characters are the default ones: the cells of codes 32 on
PANGRAM = ("The quick brown fox jumps over the lazy dog. SPHINX OF BLACK QUARTZ, "
           "JUDGE MY VOW! 0123456789 #$%&'()*+,-./:;<=>?@[\\]^_`{|}~ \u00a3\u00a7\u00ab\u00ae")


def read_widths(path):
    with open(path, "rb") as f:
        line = f.read().decode("ascii").rstrip("\r\n")
    return [int(w) for w in line.replace(" ", "").split(",")]


def cell_size(bdf_path):
    """The cell: the font's bounding box, which every glyph's box is."""
    with open(bdf_path, "rb") as f:
        for line in f:
            if line.startswith(b"FONTBOUNDINGBOX "):
                width, height = line.split()[1:3]
                return int(width), int(height)
    raise ValueError(f"{bdf_path}: no FONTBOUNDINGBOX")


def atlas_cell(atlas, cell, code):
    """The cell of `code` as rows of 0/1, ink where the atlas is opaque white."""
    width, height = cell
    columns = atlas.width // width
    index = code - FIRST_CODE
    left, top = width * (index % columns), height * (index // columns)
    return [[1 if atlas.getpixel((left + x, top + y)) == (255, 255, 255, 255) else 0
             for x in range(width)] for y in range(height)]


def bdf_advances(path):
    """The DWIDTH of each ENCODING in a BDF font."""
    advances, code = {}, None
    with open(path, "rb") as f:
        for line in f.read().decode("latin-1").splitlines():
            if line.startswith("ENCODING "):
                code = int(line.split()[1])
            elif line.startswith("DWIDTH ") and code is not None:
                advances[code] = int(line.split()[1])
    return advances


def expected_text(atlas, cell, widths, blank_advances, text):
    """The cells of `text` placed side by side: a cell with ink advances by
    its width + 1, one without (the space) by the font's own advance, which
    the BDF carries and must be at least 1. A character the font lacks is no
    glyph of the BDF: it draws nothing and advances nothing."""
    pen, ink = 0, set()
    for character in text:
        code = ord(character)
        if code not in blank_advances:
            continue
        rows = atlas_cell(atlas, cell, code)
        for y, row in enumerate(rows):
            ink.update((pen + x, y) for x, value in enumerate(row) if value)
        has_ink = any(any(row) for row in rows)
        pen += widths[code - FIRST_CODE] + 1 if has_ink else max(1, blank_advances[code])
    return pen, ink


def pillow_text(bdf_path, scratch, size):
    """The text as Pillow draws it with the BDF font, white on black."""
    with open(bdf_path, "rb") as f:
        font_file = BdfFontFile.BdfFontFile(f)
    font_file.save(os.path.join(scratch, "font.pil"))
    font = ImageFont.load(os.path.join(scratch, "font.pil"))
    image = Image.new("L", size, 0)
    ImageDraw.Draw(image).text((0, 0), PANGRAM, font=font, fill=255)
    return image


def check(folder, stem, scratch):
    atlas = Image.open(os.path.join(folder, stem + ".png")).convert("RGBA")
    widths = read_widths(os.path.join(folder, stem + ".txt"))
    cell = cell_size(os.path.join(folder, stem + ".bdf"))
    blank_advances = bdf_advances(os.path.join(folder, stem + ".bdf"))
    length, ink = expected_text(atlas, cell, widths, blank_advances, PANGRAM)
    # Room to the right of and below the text, where nothing may be drawn.
    size = (length + 2 * cell[0], 2 * cell[1])
    image = pillow_text(os.path.join(folder, stem + ".bdf"), scratch, size)
    wrong = [(x, y) for y in range(size[1]) for x in range(size[0])
             if (image.getpixel((x, y)) != 0) != ((x, y) in ink)]
    return len(ink), wrong


def main(folder):
    stems = sorted(name[:-4] for name in os.listdir(folder) if name.endswith(".bdf"))
    if not stems:
        print("pillow_bdf_check: no BDF font in " + folder, file=sys.stderr)
        return 1
    failed = []
    for stem in stems:
        with tempfile.TemporaryDirectory() as scratch:
            inked, wrong = check(folder, stem, scratch)
        shown = stem.encode("utf-8", "surrogateescape")
        print(f"pillow_bdf_check: {shown!r}: {inked} ink pixels, {len(wrong)} wrong")
        if wrong or inked < 300:
            failed.append(shown)
            for x, y in wrong[:5]:
                print(f"  pixel {x},{y} differs", file=sys.stderr)
    if failed:
        print(f"pillow_bdf_check: Pillow sets these fonts differently: {failed}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
