"""What the script tests compare screens with: raw frames, the result files of
a font (atlas, width table, BMFont descriptor) and text set from atlas cells.

Standard library only; PNG files are turned into PAM frames by png_pixels."""

import os
import subprocess

FIRST_CODE, LAST_CELL_CODE, LAST_CODE = 32, 175, 176
CELL, COLUMNS = 16, 12


class Frame:
    """An RGBA picture read from a PAM file (DEPTH 4, MAXVAL 255)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
        header = dict(
            line.split(" ", 1) for line in data[:end].decode().splitlines()[1:-1])
        if header["DEPTH"] != "4" or header["MAXVAL"] != "255":
            raise ValueError(f"{path}: not an RGBA PAM file")
        self.width, self.height = int(header["WIDTH"]), int(header["HEIGHT"])
        self.pixels = data[end:]
        if len(self.pixels) != self.width * self.height * 4:
            raise ValueError(f"{path}: {len(self.pixels)} pixel bytes for "
                             f"{self.width} x {self.height}")

    def rgb(self, x, y):
        i = 4 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def alpha(self, x, y):
        return self.pixels[4 * (y * self.width + x) + 3]


def png_frame(png_pixels, png_path, scratch):
    """Decodes a PNG with the png_pixels helper into a Frame."""
    pam = os.path.join(scratch, "decoded.pam")
    subprocess.run([png_pixels, png_path, pam], check=True)
    return Frame(pam)


def cell_origin(code):
    cell = code - FIRST_CODE
    return CELL * (cell % COLUMNS), CELL * (cell // COLUMNS)


def read_widths(path):
    """The width table: {code: width} for the codes 32 to 176."""
    with open(path, "rb") as f:
        line = f.read()
    if not line.endswith(b"\r\n"):
        raise ValueError(f"{path}: the width line does not end in CR LF")
    widths = [int(field) for field in line[:-2].split(b",")]
    if len(widths) != LAST_CODE - FIRST_CODE + 1:
        raise ValueError(f"{path}: {len(widths)} widths")
    return {FIRST_CODE + i: width for i, width in enumerate(widths)}


def read_descriptor_line(line):
    """Tag and key=value pairs, read as engines read them: a value starting with
    '"' ends at the next '"', any other at the next space."""
    tag, _, rest = line.partition(" ")
    values, i = {}, 0
    while i < len(rest):
        if rest[i] == " ":
            i += 1
            continue
        equals = rest.index("=", i)
        key = rest[i:equals]
        if rest[equals + 1:equals + 2] == '"':
            end = rest.index('"', equals + 2)
            values[key] = rest[equals + 2:end]
            i = end + 1
        else:
            end = rest.find(" ", equals + 1)
            end = len(rest) if end < 0 else end
            values[key] = rest[equals + 1:end]
            i = end
    return tag, values


def read_descriptor(path):
    """The descriptor as {"info": {...}, "common": {...}, "page": {...},
    "chars": {...}, "char": {id: {...}}}, the char values as int."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "surrogateescape")
    descriptor = {"char": {}}
    for line in text.split("\n"):
        if not line:
            continue
        tag, values = read_descriptor_line(line)
        if tag == "char":
            char = {key: int(value) for key, value in values.items()}
            descriptor["char"][char["id"]] = char
        else:
            descriptor[tag] = values
    return descriptor


def descriptor_problems(descriptor, widths):
    """How the descriptor departs from the atlas layout and the width table."""
    problems = []
    chars = descriptor["char"]
    if descriptor.get("chars", {}).get("count") != str(len(chars)):
        problems.append(f"chars count={descriptor.get('chars')} for {len(chars)} char lines")
    if sorted(chars) != list(range(FIRST_CODE, LAST_CELL_CODE + 1)):
        problems.append(f"lists {len(chars)} characters, not the codes 32 to 175")
    for code, char in sorted(chars.items()):
        x, y = cell_origin(code)
        want = {"x": x, "y": y, "width": CELL, "height": CELL, "xoffset": 0, "yoffset": 0,
                "xadvance": widths[code] + 1, "page": 0}
        for key, value in want.items():
            if char.get(key) != value:
                problems.append(f"char {code}: {key}={char.get(key)}, expected {value}")
    common = descriptor.get("common", {})
    if (common.get("scaleW"), common.get("scaleH"), common.get("pages")) != ("192", "192", "1"):
        problems.append(f"common line {common}")
    return problems


def set_text(expected, width, atlas, advances, codes, left, top, ink):
    """Draws atlas cells at the pen into `expected` (a dict of (x, y) -> colour,
    clipped to `width` and to rows from `top` down), advancing the pen by
    advances[code]; returns the number of ink pixels set."""
    pen, inked = left, 0
    for code in codes:
        if FIRST_CODE <= code <= LAST_CELL_CODE:
            cx, cy = cell_origin(code)
            for dy in range(CELL):
                for dx in range(CELL):
                    if atlas.alpha(cx + dx, cy + dy) and 0 <= pen + dx < width:
                        expected[(pen + dx, top + dy)] = ink
                        inked += 1
            pen += advances[code]
    return inked
