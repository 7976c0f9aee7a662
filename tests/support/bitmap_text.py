"""What the script tests compare screens with: raw frames, the result files of
a font (atlas, width table, BMFont descriptor), the grid of cells an atlas
keeps (any cell size and column count, read from the files) and text set from
atlas cells.

Standard library only; PNG files are turned into PAM frames by png_pixels."""

import os
import subprocess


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


class Grid:
    """Where an atlas keeps its cells: `columns` cells of cell_width x
    cell_height a row, the i-th of `codes` (ascending) in the i-th cell."""

    def __init__(self, cell_width, cell_height, columns, codes):
        self.cell_width, self.cell_height = cell_width, cell_height
        self.columns, self.codes = columns, list(codes)
        self._index = {code: i for i, code in enumerate(self.codes)}

    def __str__(self):
        return (f"{self.cell_width}x{self.cell_height} cells, {self.columns} columns, "
                f"{len(self.codes)} codes")

    def has_cell(self, code):
        return code in self._index

    def origin(self, code):
        i = self._index[code]
        return self.cell_width * (i % self.columns), self.cell_height * (i // self.columns)

    def atlas_size(self):
        rows = (len(self.codes) + self.columns - 1) // self.columns
        return self.columns * self.cell_width, rows * self.cell_height


def read_grid_option(cell, columns, codes):
    """A Grid from a run's options as given: "WxH", "N" and decimal codes and
    ranges separated by commas ("32-126,160,9472-9599"), ascending."""
    width, height = (int(side) for side in cell.split("x"))
    listed = []
    for item in codes.split(","):
        first, _, last = item.partition("-")
        listed += range(int(first), int(last or first) + 1)
    return Grid(width, height, int(columns), listed)


def read_widths(path, grid):
    """The width table as {code: width} for the codes with cells; it holds one
    width per measured character, which may be one more than the cells (the
    default set measures 176 without a cell)."""
    with open(path, "rb") as f:
        line = f.read()
    if not line.endswith(b"\r\n"):
        raise ValueError(f"{path}: the width line does not end in CR LF")
    widths = [int(field) for field in line[:-2].split(b",")]
    if len(widths) not in (len(grid.codes), len(grid.codes) + 1):
        raise ValueError(f"{path}: {len(widths)} widths for {len(grid.codes)} cells")
    return dict(zip(grid.codes, widths))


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


def descriptor_grid(descriptor):
    """The grid the descriptor's char lines describe: the cell of its first
    character, as many columns as that cell fits in the page's width."""
    chars = descriptor["char"]
    if not chars:
        raise ValueError("the descriptor lists no character")
    first = chars[min(chars)]
    columns = int(descriptor["common"]["scaleW"]) // first["width"]
    return Grid(first["width"], first["height"], columns, sorted(chars))


def grid_problems(found, expected, only_mapped=False):
    """How a grid read from a result file departs from the one the run asked
    for. With `only_mapped` (a descriptor, which lists only the characters the
    font maps), its codes may be fewer, each among those asked for."""
    problems = []
    if (found.cell_width, found.cell_height) != (expected.cell_width, expected.cell_height):
        problems.append(f"{found.cell_width}x{found.cell_height} cells, expected "
                        f"{expected.cell_width}x{expected.cell_height}")
    if found.columns != expected.columns:
        problems.append(f"{found.columns} columns, expected {expected.columns}")
    if only_mapped and set(found.codes) <= set(expected.codes):
        pass
    elif found.codes != expected.codes:
        problems.append(f"cells for {len(found.codes)} codes from {found.codes[:1]} to "
                        f"{found.codes[-1:]}, expected {len(expected.codes)} from "
                        f"{expected.codes[0]} to {expected.codes[-1]}")
    return problems


def cell_has_ink(atlas, grid, code):
    """Whether the atlas cell of `code` holds an opaque pixel."""
    x, y = grid.origin(code)
    return any(atlas.alpha(x + dx, y + dy) == 255
               for dy in range(grid.cell_height) for dx in range(grid.cell_width))


def expected_advance(char, code, grid, widths, atlas):
    """A cell with ink advances by its width and one; one without (the space,
    an empty glyph) by the font's own advance, which the descriptor alone
    tells here: any at least 1 is taken."""
    if cell_has_ink(atlas, grid, code):
        return widths[code] + 1
    given = char.get("xadvance")
    return given if isinstance(given, int) and given >= 1 else 1


def descriptor_problems(descriptor, grid, widths, atlas):
    """How the descriptor departs from the grid, the width table and the atlas
    (a Frame)."""
    problems = []
    chars = descriptor["char"]
    if descriptor.get("chars", {}).get("count") != str(len(chars)):
        problems.append(f"chars count={descriptor.get('chars')} for {len(chars)} char lines")
    for code, char in sorted(chars.items()):
        x, y = grid.origin(code)
        want = {"x": x, "y": y, "width": grid.cell_width, "height": grid.cell_height,
                "xoffset": 0, "yoffset": 0,
                "xadvance": expected_advance(char, code, grid, widths, atlas), "page": 0}
        for key, value in want.items():
            if char.get(key) != value:
                problems.append(f"char {code}: {key}={char.get(key)}, expected {value}")
    common = descriptor.get("common", {})
    page = (common.get("scaleW"), common.get("scaleH"), common.get("pages"))
    if page != (str(atlas.width), str(atlas.height), "1"):
        problems.append(f"common line {common} for a {atlas.width} x {atlas.height} atlas")
    if grid.atlas_size() != (atlas.width, atlas.height):
        problems.append(f"the atlas is {atlas.width} x {atlas.height}, its {grid} need "
                        f"{grid.atlas_size()}")
    return problems


def set_text(expected, width, atlas, grid, advances, codes, left, top, ink):
    """Draws the atlas cells of `codes` at the pen into `expected` (a dict of
    (x, y) -> colour, clipped to `width` and to rows from `top` down), advancing
    the pen by advances[code] and skipping codes without a cell or without an
    advance (a character the font lacks, no glyph of the descriptor); returns
    the number of ink pixels set."""
    pen, inked = left, 0
    for code in codes:
        if grid.has_cell(code) and code in advances:
            cx, cy = grid.origin(code)
            for dy in range(grid.cell_height):
                for dx in range(grid.cell_width):
                    if atlas.alpha(cx + dx, cy + dy) and 0 <= pen + dx < width:
                        expected[(pen + dx, top + dy)] = ink
                        inked += 1
            pen += advances[code]
    return inked
