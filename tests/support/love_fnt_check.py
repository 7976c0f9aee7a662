"""Checks LÖVE's frame against the result files: every descriptor must match
its atlas layout and width table, and the frame must show, on black, exactly
the atlas cells placed at the descriptor's advances and line height.

  love_fnt_check.py <png_pixels> <output folder> <layout.txt> <frame.pam>"""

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


def main(png_pixels, output, layout_path, frame_path):
    frame = bitmap_text.Frame(frame_path)
    blocks = read_layout(layout_path)
    problems, expected, inked = [], {}, 0
    scratch = tempfile.mkdtemp()
    for block in blocks:
        fnt = os.path.join(output, block["name"])
        descriptor = bitmap_text.read_descriptor(fnt)
        stem = fnt[:-len(".fnt")]
        page = descriptor["page"]["file"]
        if page != os.path.basename(stem) + ".png":
            problems.append(f"{block['name']}: names the page {page!r}")
        widths = bitmap_text.read_widths(stem + ".txt")
        problems += [f"{block['name']}: {p}" for p in
                     bitmap_text.descriptor_problems(descriptor, widths)]
        atlas = bitmap_text.png_frame(png_pixels, os.path.join(output, page), scratch)
        advances = {code: c["xadvance"] for code, c in descriptor["char"].items()}
        line_height = int(descriptor["common"]["lineHeight"])
        for row, codes in enumerate(block["lines"]):
            inked += bitmap_text.set_text(expected, frame.width, atlas, advances, codes,
                                          block["x"], block["y"] + row * line_height, WHITE)
        print(f"love_fnt_check: {block['name']}: {len(block['lines'])} lines at "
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


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
