"""Checks LÖVE's frame against the result files: every descriptor must lay out
the cells the run asked for, match its atlas and width table, and the frame must
show, on black, exactly the atlas cells placed at the descriptor's advances and
line height. The cells are drawn where the descriptor's char lines put them.

  love_fnt_check.py <png_pixels> <output folder> <layout.txt> <frame.pam>
                    --cell WxH --columns N --codes A-B,C,...  (the run's geometry)"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bitmap_text  # noqa: E402

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def read_layout(path):
    blocks = []
    with open(path, "rb") as f:
        for raw in f.read().decode("utf-8", "surrogateescape").split("\n"):
            if raw.startswith("BLOCK "):
                _, x, y, name = raw.split(" ", 3)
                blocks.append({"x": int(x), "y": int(y), "name": name, "lines": []})
            elif raw.startswith("LINE "):
                blocks[-1]["lines"].append([int(c) for c in raw[5:].split(",")])
    return blocks


def block_problems(block, descriptor, expected_grid, output, atlas):
    """How a block's descriptor departs from the grid the run asked for, its
    atlas and its width table, and whether the block drew every cell."""
    problems = []
    stem = os.path.join(output, block["name"][:-len(".fnt")])
    page = descriptor["page"]["file"]
    if page != os.path.basename(stem) + ".png":
        problems.append(f"names the page {page!r}")
    # The descriptor lists the characters the font maps, each at its cell of the run's grid.
    found = bitmap_text.descriptor_grid(descriptor)
    widths = bitmap_text.read_widths(stem + ".txt", expected_grid)
    problems += bitmap_text.grid_problems(found, expected_grid, only_mapped=True)
    problems += bitmap_text.descriptor_problems(descriptor, expected_grid, widths, atlas)
    drawn = {code for line in block["lines"] for code in line}
    if not drawn.issuperset(found.codes):
        problems.append(f"{len(set(found.codes) - drawn)} cells not drawn")
    return [f"{block['name']}: {p}" for p in problems]


def main(png_pixels, output, layout_path, frame_path, expected_grid):
    frame = bitmap_text.Frame(frame_path)
    blocks = read_layout(layout_path)
    problems, expected, inked = [], {}, 0
    scratch = tempfile.mkdtemp()
    for block in blocks:
        descriptor = bitmap_text.read_descriptor(os.path.join(output, block["name"]))
        page = os.path.join(output, descriptor["page"]["file"])
        atlas = bitmap_text.png_frame(png_pixels, page, scratch)
        problems += block_problems(block, descriptor, expected_grid, output, atlas)
        grid = expected_grid
        advances = {code: c["xadvance"] for code, c in descriptor["char"].items()}
        line_height = int(descriptor["common"]["lineHeight"])
        for row, codes in enumerate(block["lines"]):
            inked += bitmap_text.set_text(expected, frame.width, atlas, grid, advances, codes,
                                          block["x"], block["y"] + row * line_height, WHITE)
        print(f"love_fnt_check: {block['name']}: {grid}, {len(block['lines'])} lines at "
              f"{block['x']},{block['y']}, line height {line_height}")

    wrong = []
    for y in range(frame.height):
        for x in range(frame.width):
            want = expected.get((x, y), BLACK)
            if frame.rgb(x, y) != want:
                wrong.append((x, y, frame.rgb(x, y), want))
    for x, y, shown, want in wrong[:10]:
        problems.append(f"pixel {x},{y} shows {shown}, expected {want}")
    if len(wrong) > 10:
        problems.append(f"... {len(wrong)} pixels differ in all")
    if len(blocks) == 0 or inked < 1000:
        problems.append(f"only {inked} ink pixels expected in {len(blocks)} blocks")
    for problem in problems:
        print("love_fnt_check: " + problem, file=sys.stderr)
    print(f"love_fnt_check: {frame.width} x {frame.height} frame, {inked} ink pixels, "
          f"{len(wrong)} differ")
    return 1 if problems else 0


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("png_pixels", "output", "layout", "frame"):
        parser.add_argument(name)
    parser.add_argument("--cell", required=True)
    parser.add_argument("--columns", required=True)
    parser.add_argument("--codes", required=True)
    return parser.parse_args()


if __name__ == "__main__":
    args = arguments()
    sys.exit(main(args.png_pixels, args.output, args.layout, args.frame,
                  bitmap_text.read_grid_option(args.cell, args.columns, args.codes)))
