#!/usr/bin/env bash
# A collection of real fonts in nested folders (tests/support/font_tree.sh: a
# link back to the top, a second link into a folder, a folder named like a
# font, a collection .ttc, an OpenType .otf, a file that is no font, names
# with spaces) as a user meets it:
#   - with -r and every font pattern, the run finds each font file once,
#     names it by its path below the fonts folder, mirrors the tree in the
#     output folder, and a collection gives the results of its first font;
#   - several jobs give the same as one;
#   - --require-chars 32-126 leaves out the fonts that lack printable ASCII,
#     with the verdict that says so;
#   - without -r the run takes the top folder only, as it always has.
#
# Usage: program_tree_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs python3 with python3-fonttools and the font packages of scripts/install-deps.sh.

set -u
readonly test_name=program_tree_test
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/program_script.sh
source "$HERE/../support/program_script.sh"
# shellcheck source=../support/font_tree.sh
source "$HERE/../support/font_tree.sh"

[ $# -ge 2 ] || fail "usage: program_tree_test.sh <path-to-cellfont> <tests-binary-dir>"
cellfont=$1
png_pixels="$2/png_pixels"
[ -x "$cellfont" ] || fail "program not built: $cellfont"
[ -x "$png_pixels" ] || fail "png_pixels helper not built: $png_pixels"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_font_tree "$work/fonts"

# run <name> <args...>: the program headless on the tree, its output folder
# <name>, its standard output and error in <name>.out and <name>.err.
run() {
  local name=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY "$cellfont" --fonts "$work/fonts" --output "$work/$name" \
    --headless "$@" >"$work/$name.out" 2>"$work/$name.err"
  local rc=$?
  [ $rc -eq 0 ] || {
    cat "$work/$name.err" >&2
    fail "$name: cellfont $* exited with $rc"
  }
}

readonly EVERY_FORMAT=(--include '*.ttf' --include '*.OTF' --include '*.ttc')
run tree -r "${EVERY_FORMAT[@]}" -v -j 1
run tree_jobs -r "${EVERY_FORMAT[@]}" -j 2
run flat
run required -r "${EVERY_FORMAT[@]}" --require-chars 32-126 -v

/usr/bin/python3 - "$work" "$png_pixels" "$HERE/../golden" <<'PYTHON' || fail "see above"
import fnmatch, os, re, subprocess, sys, tempfile

work, png_pixels, golden = sys.argv[1:]
fonts = os.path.join(work, "fonts")
problems = []

def lines(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", "surrogateescape")
    if text and not text.endswith("\r\n"):
        problems.append(f"{path}: the last line does not end in CR LF")
    return [line for line in text.split("\r\n") if line]

def report(name):
    """{path: (maxInkX, maxInkY, gray)} of a run's report lines."""
    found = {}
    for line in lines(os.path.join(work, name + ".out")):
        m = re.fullmatch(r"(.+) Best (\d+),(\d+): (\d+)", line)
        if not m:
            problems.append(f"{name}: not a report line: {line!r}")
            continue
        found[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
    return found

def trace(name):
    """{path: (verdict, mapped)} of a run's trace, and its other lines."""
    traced, other = {}, []
    for line in lines(os.path.join(work, name + ".err")):
        m = re.fullmatch(r"(.+?): (?:\d+:\d+,\d+/\d+\*? ?)* ?-> (.+); maps (\d+)/145", line)
        if m:
            if m.group(1) in traced:
                problems.append(f"{name}: {m.group(1)} traced twice")
            traced[m.group(1)] = (m.group(2), int(m.group(3)))
        else:
            other.append(line)
    return traced, other

def real(path):
    return os.path.relpath(os.path.realpath(os.path.join(fonts, path)), os.path.realpath(fonts))

def base_name(name):
    return name.lower().replace(".ttf", "")

def files_below(folder):
    found = set()
    for root, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found

def decoded(png):
    scratch = tempfile.mkdtemp()
    subprocess.run([png_pixels, png, os.path.join(scratch, "p.pam")], check=True)
    with open(os.path.join(scratch, "p.pam"), "rb") as f:
        return f.read()

def check(condition, text):
    if not condition:
        problems.append(text)

# ------------------------------------------------------------ -r, every format
# What each font file gives, by its place in the tree's real folders.
expected = {
    "ProggyTiny.ttf": ((5, 9, 175), 144),
    "Bad Font.ttf": ((7, 12, 0), 0),
    "folder.ttf/Inner.ttf": ((11, 13, 60), 105),
    "pixel fonts/TerminusTTF-4.46.0.ttf": ((5, 11, 0), 112),
    "pixel fonts/ProggyTiny.ttf": ((5, 9, 175), 144),
    "pixel fonts/digits only.ttf": ((4, 7, 0), 10),
    "pixel fonts/misaki/misaki_gothic.ttf": ((11, 13, 60), 105),
    "text fonts/Pair.ttc": ((5, 11, 0), 112),
    "text fonts/DejaVuSans.ttf": (None, 112),
    "text fonts/Cantarell-Regular.otf": (None, 112),
}
# The oracle: every file of the real folders that a pattern takes.
patterns = ["*.ttf", "*.otf", "*.ttc"]
takes = lambda name: any(fnmatch.fnmatch(name.lower(), p) for p in patterns)
in_tree = {p for p in files_below(fonts) if takes(os.path.basename(p))}
check(in_tree == set(expected), f"the tree holds {sorted(in_tree)}")

traced, other = trace("tree")
reals = [real(path) for path in traced]
check(len(set(reals)) == len(reals), f"a font was measured twice: {sorted(traced)}")
check(set(reals) == set(expected), f"measured {sorted(reals)}, expected {sorted(expected)}")
check(other == ["cellfont: Bad Font.ttf: not a font FreeType can read; measured with the built-in font"],
      f"tree: other lines on standard error: {other}")
results = report("tree")
for path, (verdict, mapped) in traced.items():
    want, want_mapped = expected.get(real(path), (None, -1))
    check(mapped == want_mapped, f"{path}: maps {mapped}, expected {want_mapped}")
    check(results.get(path) == want, f"{path}: report {results.get(path)}, expected {want}")
    gives = verdict.split("; ")[-1]
    check(gives.startswith("best size ") == (want is not None), f"{path}: verdict {verdict!r}")
check(set(results) <= set(traced), f"reported but not traced: {set(results) - set(traced)}")

# The output mirrors the tree: each result in the font's own folder, nothing else.
made = {os.path.join(os.path.dirname(path), f"{gray}_{base_name(os.path.basename(path))}{ext}")
        for path, (_, _, gray) in results.items() for ext in (".png", ".txt")}
check(files_below(os.path.join(work, "tree")) == made,
      f"output holds {sorted(files_below(os.path.join(work, 'tree')))}, expected {sorted(made)}")
pair = os.path.join(work, "tree", "text fonts", "0_pair.ttc")
check(os.path.isfile(pair + ".png"), "the collection's atlas is named 0_pair.ttc.png")
if os.path.isfile(pair + ".png"):
    with open(pair + ".txt", "rb") as ours, open(f"{golden}/0_terminusttf-4.46.0.txt", "rb") as g:
        check(ours.read() == g.read(), "the collection's width table is not TerminusTTF's")
    check(decoded(pair + ".png") == decoded(f"{golden}/0_terminusttf-4.46.0.png"),
          "the collection's atlas is not TerminusTTF's: not its first font?")

# Two jobs: the same lines and the same files as one.
with open(os.path.join(work, "tree.out"), "rb") as a, open(os.path.join(work, "tree_jobs.out"), "rb") as b:
    check(a.read() == b.read(), "two jobs printed other report lines than one")
check(lines(os.path.join(work, "tree_jobs.err")) == other, "two jobs: other lines on standard error")
for path in made:
    with open(os.path.join(work, "tree", path), "rb") as a, open(os.path.join(work, "tree_jobs", path), "rb") as b:
        check(a.read() == b.read(), f"two jobs wrote another {path}")

# ------------------------------------------------------------ --require-chars 32-126
traced, other = trace("required")
results = report("required")
lacking = {"Bad Font.ttf": "not a font FreeType can read; measured with the built-in font; "
                           "no result: does not map U+0020 (and 94 more)",
           "pixel fonts/digits only.ttf": "no result: does not map U+0020 (and 84 more)"}
for path, (verdict, _) in traced.items():
    want, _ = expected[real(path)]
    if real(path) in lacking:
        check(verdict == lacking[real(path)], f"required: {path}: verdict {verdict!r}")
        want = None
    check(results.get(path) == want, f"required: {path}: report {results.get(path)}, expected {want}")
check(len(results) == 6, f"required: {len(results)} results, expected 6")

# ------------------------------------------------------------ without -r
results = report("flat")
check(results == {"ProggyTiny.ttf": (5, 9, 175), "Bad Font.ttf": (7, 12, 0), "folder.ttf": (7, 12, 0)},
      f"flat: {results}")
check(sorted(lines(os.path.join(work, "flat.err"))) == [
          f"cellfont: {name}: not a font FreeType can read; measured with the built-in font"
          for name in ("Bad Font.ttf", "folder.ttf")],
      f"flat: standard error: {lines(os.path.join(work, 'flat.err'))}")
check(files_below(os.path.join(work, "flat")) ==
      {"175_proggytiny.png", "175_proggytiny.txt", "0_bad font.png", "0_bad font.txt",
       "0_folder.png", "0_folder.txt"},
      f"flat: output holds {sorted(files_below(os.path.join(work, 'flat')))}")

for problem in problems:
    print("program_tree_test: " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON
note "each font found once, the tree mirrored, --require-chars and the flat run as expected"
