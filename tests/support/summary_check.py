#!/usr/bin/env python3
"""Sets up and checks the run that program_summary_test.sh makes.

  summary_check.py setup <folder>
      makes <folder>/fonts: fonts with results, without results, files that
      are no font (one a dangling link), a font the test keeps the program
      from reading, and copies of a font under hostile names (a line break, a
      quote, a backslash, control characters, bytes that are not UTF-8, a
      sub-folder whose name is not UTF-8).
  summary_check.py check <folder> <summary> <version>
      reads <summary> with Python's own JSON parser and checks it against the
      fonts folder as listed and the output folder as written: every font in
      listing order with the verdict and figures its kind gives, every file
      named and every file written named once, and each name's exact bytes.
"""

import json
import os
import shutil
import sys

PROGGY = "/usr/share/fonts/truetype/proggy/ProggyTiny.ttf"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
TERMINUS = "/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf"
UNREADABLE_NOTE = "not a font FreeType can read; measured with the built-in font"

# Copies of ProggyTiny under hostile names, relative to the fonts folder.
HOSTILE = [
    b"new\nline.ttf",
    b'quo"te.ttf',
    b"back\\slash.ttf",
    b"ctl\x01\x1b\x7f.ttf",
    b"c1\xc2\x85.ttf",
    b"bad\xff\xfe.ttf",
    b"sub\xff/ProggyTiny.ttf",
]
EXPORTS = [".txt", ".png", ".fnt", ".bdf", ".h"]  # width file, atlas, then the writers

# What each kind of font gives: verdict, reason (a prefix for the built-in
# font's), best size, ink extent, fringe, hinting, mapped characters, files.
RESULT = ("result", "best size 15", 15, [5, 9], 175, "auto", 144, EXPORTS)
NO_RESULT = ("no result", "best size 12 has 1905 fringe pixels (499 allowed)",
             12, [7, 14], 1905, "auto", 112, [])
BUILT_IN = ("error", UNREADABLE_NOTE + "; best size 12", 12, [7, 12], 0, "auto", 0, EXPORTS)


def cannot_read(reason):
    return ("error", "cannot read it: " + reason, None, None, None, None, 0, [])


EXPECTED = {
    b"ProggyTiny.ttf": RESULT,
    b"DejaVuSansMono.ttf": NO_RESULT,
    b"junk.ttf": BUILT_IN,
    b"dangling.ttf": cannot_read("No such file or directory"),
    b"Gone.ttf": cannot_read("Too many open files"),
    b"locked.ttf": cannot_read("Permission denied"),
}
EXPECTED.update({name: RESULT for name in HOSTILE})
# No BMFont descriptor line can carry a line break: every other file is written.
EXPECTED[b"new\nline.ttf"] = (
    "error", "cannot write out/175_new\nline.fnt: the atlas name holds a line break, which no "
    "BMFont descriptor line can carry", 15, [5, 9], 175, "auto", 144, [".txt", ".png", ".bdf", ".h"])


def fail(message):
    print("summary_check: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def setup(folder):
    fonts = os.path.join(os.fsencode(folder), b"fonts")
    os.makedirs(os.path.join(fonts, b"sub\xff"))
    shutil.copy(PROGGY, os.path.join(fonts, b"ProggyTiny.ttf"))
    shutil.copy(DEJAVU, os.path.join(fonts, b"DejaVuSansMono.ttf"))
    shutil.copy(TERMINUS, os.path.join(fonts, b"Gone.ttf"))
    with open(os.path.join(fonts, b"junk.ttf"), "w") as junk:
        junk.write("no font at all\n")
    os.symlink(b"missing.ttf", os.path.join(fonts, b"dangling.ttf"))
    for name in HOSTILE:
        shutil.copy(PROGGY, os.path.join(fonts, name))
    if os.geteuid() != 0:  # root reads a file of mode 000 all the same
        locked = os.path.join(fonts, b"locked.ttf")
        shutil.copy(TERMINUS, locked)
        os.chmod(locked, 0)


def listing(fonts, below=b""):
    """The fonts of a recursive walk: depth first, each folder in listing order."""
    names = []
    for entry in os.scandir(os.path.join(fonts, below) if below else fonts):
        if entry.is_dir():
            names += listing(fonts, below + entry.name + b"/")
        elif entry.name.lower().endswith(b".ttf"):
            names.append(below + entry.name)
    return names


def every_file(folder):
    found = set()
    for root, _, files in os.walk(folder):
        found.update(os.path.join(root, name) for name in files)
    return found


def exact_bytes(record, key):
    """The bytes a name stands for: its "_bytes" twin where it is not UTF-8."""
    text = record[key]
    try:
        encoded = text.encode("utf-8")  # a lone surrogate would be no Unicode text
    except UnicodeEncodeError:
        fail(f"{key} {text!r} is not Unicode text")
    twin = record.get(key + "_bytes")
    if twin is None:
        return encoded
    exact = bytes.fromhex(twin)
    try:
        exact.decode("utf-8")
        fail(f"{key}_bytes given for the UTF-8 name {exact!r}")
    except UnicodeDecodeError:
        pass
    if text != exact.decode("utf-8", "replace"):
        fail(f"{key} {text!r} is not {exact!r} with U+FFFD for its stray bytes")
    return exact


def check_font(record, name, output):
    verdict, reason, best, ink, fringe, hinting, mapped, exports = EXPECTED[name]
    label = repr(name)
    if record["verdict"] != verdict:
        fail(f"{label}: verdict {record['verdict']!r}, expected {verdict!r}")
    if not (record["reason"] == reason or (reason.startswith(UNREADABLE_NOTE)
                                           and record["reason"].startswith(UNREADABLE_NOTE))):
        fail(f"{label}: reason {record['reason']!r}, expected {reason!r}")
    figures = [record[key] for key in ("best_size", "ink_extent", "fringe", "hinting", "mapped",
                                       "measured", "shift")]
    expected = [best, ink, fringe, hinting, mapped, 145, [0, 0]]
    if figures != expected:
        fail(f"{label}: figures {figures}, expected {expected}")
    files = [exact_bytes(entry, "path") for entry in record["files"]]
    folder = os.path.dirname(name)
    want_folder = os.path.join(output, folder) if folder else output
    if [os.path.splitext(f)[1].decode() for f in files] != exports:
        fail(f"{label}: files {files}, expected one each of {exports} in that order")
    for path in files:
        if os.path.dirname(path) != want_folder or not os.path.isfile(path):
            fail(f"{label}: {path!r} is not a file written in {want_folder!r}")
    return files


def check(folder, summary, version):
    os.chdir(folder)
    with open(summary, "rb") as source:
        raw = source.read()
    try:
        # Strict: no raw control character in a string, no NaN, no duplicate key.
        def no_duplicates(pairs):
            keys = [key for key, _ in pairs]
            if len(keys) != len(set(keys)):
                fail(f"duplicate keys in {keys}")
            return dict(pairs)
        document = json.loads(raw.decode("utf-8"), object_pairs_hook=no_duplicates,
                               parse_constant=lambda name: fail(f"{name} in the summary"))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        fail(f"{summary} is no JSON document: {error}")
    if document["program"] != "cellfont" or document["version"] != version:
        fail(f"program and version {document['program']} {document['version']}, expected {version}")
    options = document["options"]
    expected_options = {"fonts": "fonts", "output": "out", "recursive": True,
                        "include": ["*.ttf"], "cell": [16, 16], "chars": list(range(32, 177)),
                        "chars_with_cells": 144, "sizes": list(range(12, 19)), "max_fringe": 500,
                        "hinting": ["auto"], "render": "threshold", "fnt": "text", "bdf": True,
                        "gfx": True, "preview": True}
    for key, value in expected_options.items():
        if options.get(key) != value:
            fail(f"options.{key} is {options.get(key)!r}, expected {value!r}")

    listed = listing(b"fonts")
    names = [exact_bytes(record, "name") for record in document["fonts"]]
    if names != listed:
        fail(f"fonts {names}, expected the listing {listed}")
    named = set()
    for record, name in zip(document["fonts"], names):
        if exact_bytes(record, "path") != b"fonts/" + name:
            fail(f"{name!r}: path {record['path']!r}")
        for path in check_font(record, name, b"out"):
            if path in named:
                fail(f"{path!r} named twice")
            named.add(path)
    run_files = [exact_bytes(entry, "path") for entry in document["files"]]
    if run_files != [b"out/index.html"]:
        fail(f"run files {run_files}, expected the preview page")
    named.update(run_files)
    written = every_file(b"out")
    if named != written:
        fail(f"written but not named: {sorted(written - named)}; "
             f"named but not written: {sorted(named - written)}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "setup":
        setup(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        fail("usage: summary_check.py setup <folder> | check <folder> <summary> <version>")


if __name__ == "__main__":
    main()
