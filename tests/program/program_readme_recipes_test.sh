#!/usr/bin/env bash
# Every recipe of the README, run as a user runs it: its shell blocks, in order,
# in an empty folder of their own, with `cellfont` on the PATH and a home folder
# of their own, each command required to succeed. Then what it gave is checked
# in the program it names:
#   - its `apt install` line names every package whose commands and fonts the
#     recipe uses (those the system always has aside), and they are installed;
#   - the display font: the GFX header the sketch includes, with the font record
#     it names and the flash the text gives;
#   - the console font: a PSF of 8 x 16 glyphs that maps Latin-1;
#   - the X11 font: xterm starts with it without a warning on an X server of the
#     test's own, which knows the font with its Latin-1 characters, and the
#     bitmap-only OpenType font loads in FreeType with them;
#   - the BMFont descriptor and the atlas it names, as the text names them;
#   - the collection: the preview page, and filters that print fonts mapping
#     the characters asked, and only those.
# `setfont` needs a text console, so its line is the one not run.
#
# Usage: program_readme_recipes_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs Xvfb, xdotool, x11-utils, python3 with Pillow, and the packages of the
# README's recipes (scripts/install-test-deps.sh).

set -u
readonly test_name=program_readme_recipes_test
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly README=$HERE/../../README.md
# shellcheck source=../support/program_script.sh
source "$HERE/../support/program_script.sh"

[ $# -ge 1 ] || fail "usage: program_readme_recipes_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$(readlink -f "$1")
[ -x "$program" ] || fail "program not built: $1"
[ "$(basename "$program")" = cellfont ] || fail "the recipes call the program cellfont, not $program"
require_tools python3 Xvfb xdotool xlsfonts dpkg-query
[ -f "$README" ] || fail "no README at $README"

work=$(mktemp -d)
xvfb_pid=""
recipe_pid=""
cleanup() {
  [ -n "$recipe_pid" ] && kill -- -"$recipe_pid" 2>/dev/null
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- the recipes
# Each `### ` heading under `## Recipes` is one recipe: <n>.title, its `apt
# install` packages in <n>.packages, the rest of its `sh` blocks in <n>.sh.
python3 - "$README" "$work/recipes" <<'PYTHON' || fail "cannot read the recipes of the README"
import os, re, sys

readme, out = sys.argv[1], sys.argv[2]
os.makedirs(out)
text = open(readme, encoding="utf-8").read()
section = re.search(r"^## Recipes\n(.*?)(?=^## )", text, re.S | re.M)
if not section:
    sys.exit("no Recipes section")
recipes = re.split(r"^### ", section.group(1), flags=re.M)[1:]
for number, recipe in enumerate(recipes, 1):
    title, body = recipe.split("\n", 1)
    packages, script = [], []
    for block in re.findall(r"^```sh\n(.*?)^```", body, re.S | re.M):
        for line in block.splitlines():
            if line.startswith("sudo apt install "):
                packages += line.split()[3:]
            elif not line.startswith("setfont "):
                script.append(line)
    with open(f"{out}/{number}.title", "w") as f:
        f.write(title + "\n")
    with open(f"{out}/{number}.packages", "w") as f:
        f.write("".join(p + "\n" for p in packages))
    with open(f"{out}/{number}.sh", "w") as f:
        f.write("\n".join(script) + "\n")
    with open(f"{out}/{number}.text", "w") as f:
        f.write(body)
PYTHON
recipe_count=$(find "$work/recipes" -name '*.sh' | wc -l)
[ "$recipe_count" -ge 6 ] || fail "the README has $recipe_count recipes, not the six it had"

# recipe <words>: the number of the recipe whose title holds the words.
recipe() {
  local file
  file=$(grep -l -F -- "$1" "$work"/recipes/*.title | head -n 1)
  [ -n "$file" ] || fail "no recipe titled '$1'"
  basename "$file" .title
}

# ---------------------------------------------------------------- packages
# The packages that own a path, one a line, or nothing.
package_of() { dpkg-query -S "$1" 2>/dev/null | sed -n '1s/: .*//p' | sed 's/, /\n/g'; }

# named_in <packages file> <package>...: one of the packages is in the file.
named_in() {
  local list=$1 package
  shift
  for package in "$@"; do grep -qxF -- "$package" "$list" && return 0; done
  return 1
}

# The commands a script starts: the first word of each command of a pipeline
# or list, as the shell splits them.
commands_of() {
  python3 - "$1" <<'PYTHON'
import shlex, sys

text = open(sys.argv[1]).read().replace("\\\n", "")
for line in text.splitlines():
    starting = True
    for token in shlex.shlex(line, posix=True, punctuation_chars=True):
        if token in ("|", "&&", "||", ";"):
            starting = True
        elif starting and "=" not in token:
            print(token)
            starting = False
PYTHON
}

# always_there <package>: Debian installs it on every system.
always_there() {
  case "$(dpkg-query -W -f='${Priority}' "$1" 2>/dev/null)" in
    required | important) return 0 ;;
  esac
  return 1
}

for packages in "$work"/recipes/*.packages; do
  number=$(basename "$packages" .packages)
  title=$(cat "$work/recipes/$number.title")
  while IFS= read -r package; do
    [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
      fail "$title: the recipe's package $package is not installed (scripts/install-test-deps.sh)"
  done <"$packages"
  while IFS= read -r command; do
    case $command in cellfont | cd) continue ;; esac
    path=$(command -v "$command") || fail "$title: runs $command, which is not installed"
    package=$(package_of "$(readlink -f "$path")")
    [ -n "$package" ] || package=$(package_of "$path")
    [ -n "$package" ] || package=$(package_of "/bin/$command")
    [ -n "$package" ] || fail "$title: no package owns $path"
    always_there "$package" || named_in "$packages" "$package" ||
      fail "$title: runs $command, of the package $package, which its apt line does not name"
  done < <(commands_of "$work/recipes/$number.sh")
  while IFS= read -r folder; do
    case $folder in /usr/share/fonts/truetype) continue ;; esac  # every font of the system
    mapfile -t owners < <(package_of "$folder")
    named_in "$packages" "${owners[@]}" ||
      fail "$title: takes the fonts of $folder, of ${owners[*]:-no package}, which its apt line does not name"
  done < <(grep -o -- '--fonts [^ ]*' "$work/recipes/$number.sh" | awk '{ print $2 }' | sort -u)
done
note "$recipe_count recipes, each naming the packages it runs"

# run_recipe <number>: runs the recipe in the empty folder $work/run-<number>,
# as one shell that stops at the first command that fails.
run_recipe() {
  local folder=$work/run-$1
  mkdir -p "$folder" "$work/home"
  (cd "$folder" && HOME=$work/home PATH="$(dirname "$program"):$PATH" \
    env --default-signal=INT,TERM,HUP bash -e -o pipefail "$work/recipes/$1.sh" >"$work/$1.out" 2>"$work/$1.err")
}

# python_check <script> <args>...: a check in Debian's python, which has Pillow;
# fails the test with its words.
python_check() {
  local message
  message=$(/usr/bin/python3 -c "$@" 2>&1) || fail "$message"
}

# ---------------------------------------------------------------- a display
number=$(recipe 'OLED')
run_recipe "$number" || fail "the display recipe fails: $(cat "$work/$number.err")"
text=$work/recipes/$number.text
include=$(sed -n 's/^#include "\(.*\)"$/\1/p' "$text")
record=$(sed -n 's/^display.setFont(&\(.*\));$/\1/p' "$text")
header=$(find "$work/run-$number" -name "$include")
[ -n "$header" ] || fail "the display recipe makes no $include"
grep -q "^const GFXfont $record PROGMEM" "$header" || fail "$include holds no font record $record"
flash=$(sed -n 's|^// \([0-9]*\) bytes of flash on an 8-bit AVR.*|\1|p' "$header")
tr '\n' ' ' <"$text" | grep -qF "($flash bytes of flash on an 8-bit AVR)" ||
  fail "the README does not give the $flash bytes of flash the header takes"
note "display: $include, font record $record, $flash bytes of flash"

# ---------------------------------------------------------------- an LVGL widget
number=$(recipe 'LVGL')
run_recipe "$number" || fail "the LVGL recipe fails: $(cat "$work/$number.err")"
text=$work/recipes/$number.text
declared=$(sed -n 's/^LV_FONT_DECLARE(\(.*\))$/\1/p' "$text")
source_file=$(find "$work/run-$number" -name '*.c')
[ "$(wc -l <<<"$source_file")" = 1 ] && [ -n "$source_file" ] ||
  fail "the LVGL recipe makes no one C file: $source_file"
grep -q "^const lv_font_t $declared = {" "$source_file" ||
  fail "$(basename "$source_file") defines no font $declared"
tr '\n' ' ' <"$text" | grep -qF "$(basename "$source_file")" ||
  fail "the README does not name the file the recipe makes, $(basename "$source_file")"
flash=$(sed -n 's|^// \([0-9]*\) bytes of flash on a 32-bit target.*|\1|p' "$source_file")
tr '\n' ' ' <"$text" | grep -qF "($flash bytes of flash on a 32-bit target" ||
  fail "the README does not give the $flash bytes of flash the LVGL font takes"
grep -q 'best size 16 px' "$source_file" || fail "TerminusTTF does not take its 16 px in 8 x 16"
note "LVGL: $(basename "$source_file"), font $declared, $flash bytes of flash"

# ---------------------------------------------------------------- the console
number=$(recipe 'console')
run_recipe "$number" || fail "the console recipe fails: $(cat "$work/$number.err")"
psf=$(find "$work/run-$number" -name '*.psf')
[ "$(wc -l <<<"$psf")" = 1 ] && [ -n "$psf" ] || fail "the console recipe makes no one PSF: $psf"
python_check '
import struct, sys
data = open(sys.argv[1], "rb").read()
if data[:2] == b"\x36\x04":  # PSF 1: 8 pixels wide, 256 or 512 glyphs, UCS-2 table
    mode, height = data[2], data[3]
    width, count, start = 8, 512 if mode & 1 else 256, 4
    assert mode & 2, "no Unicode table"
    table = data[start + count * height:]
    codes = {struct.unpack("<H", table[i:i + 2])[0] for i in range(0, len(table) - 1, 2)}
else:
    magic, _, start, flags, count, size, height, width = struct.unpack("<8I", data[:32])
    assert magic == 0x864AB572, "not a PSF font"
    assert flags & 1, "no Unicode table"
    codes = {ord(c) for c in data[start + count * size:].decode("utf-8", "replace")}
assert (width, height) == (8, 16), f"glyphs of {width} x {height}"
missing = [c for c in "éèüö²³ß°ÿ" if ord(c) not in codes]
assert not missing, "maps none of " + "".join(missing)
' "$psf"
note "console: $(basename "$psf"), 8 x 16, Latin-1 mapped"

# ---------------------------------------------------------------- X11
number=$(recipe 'X11')
start_xvfb "$work/xvfb.log" || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
xterm_font=$(sed -n 's/^xterm -fn \([^ ]*\)$/\1/p' "$work/recipes/$number.sh")
[ -n "$xterm_font" ] || fail "the X11 recipe starts no xterm with a font"
export -f run_recipe
export work program
DISPLAY=$display setsid bash -c 'run_recipe "$1"' _ "$number" &
recipe_pid=$!
window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --class xterm | head -n 1)
[ -n "$window" ] || fail "no xterm window; the recipe says: $(cat "$work/$number.err")"
known=$(xlsfonts -display "$display" -ll -fn "$xterm_font" 2>&1)
grep -qi "^name:  *$xterm_font" <<<"$known" ||
  fail "the X server does not know $xterm_font: $known"
grep -qE 'columns:\s+0x20 thru 0xff' <<<"$known" && grep -qE 'font type:\s+Character Cell' <<<"$known" ||
  fail "$xterm_font is no character-cell font from the space to U+00FF: $(head -n 30 <<<"$known")"
# Closed as a user closes it: its shell ends, and the recipe goes on.
DISPLAY=$display xdotool windowfocus --sync "$window" || fail "cannot focus xterm"
DISPLAY=$display xdotool type --delay 20 $'exit\n'
ended_within 20 "$recipe_pid" || fail "the X11 recipe does not end once xterm is closed"
wait "$recipe_pid" || fail "the X11 recipe fails: $(cat "$work/$number.err")"
recipe_pid=""
[ ! -s "$work/$number.err" ] || fail "the X11 recipe warns: $(head -n 5 "$work/$number.err")"
otb=$(find "$work/run-$number" -name '*.otb')
python_check '
import sys
from PIL import ImageFont
font = ImageFont.truetype(sys.argv[1], 16)
blank = [c for c in "éèüö²³ß°" if font.getmask(c).getbbox() is None]
assert not blank, sys.argv[1] + " has no ink for " + "".join(blank)
' "$otb"
note "X11: xterm runs with $xterm_font; $(basename "$otb") loads with Latin-1"
stop_xvfb

# ---------------------------------------------------------------- a game engine
number=$(recipe 'game engine')
run_recipe "$number" || fail "the game engine recipe fails: $(cat "$work/$number.err")"
for file in $(grep -o 'game/[^` ]*\.\(fnt\|png\)' "$work/recipes/$number.text" | sort -u); do
  [ -f "$work/run-$number/$file" ] || fail "the game engine recipe makes no $file"
done
descriptor=$(grep -o 'game/[^` ]*\.fnt' "$work/recipes/$number.text" | head -n 1)
atlas=$(grep -o 'game/[^` ]*\.png' "$work/recipes/$number.text" | head -n 1)
grep -q "^page id=0 file=\"$(basename "$atlas")\"" "$work/run-$number/$descriptor" ||
  fail "$descriptor does not name the atlas $atlas"
note "game engine: $descriptor names $atlas"

# ---------------------------------------------------------------- a collection
number=$(recipe 'collection')
run_recipe "$number" || fail "the collection recipe fails: $(cat "$work/$number.err")"
folder=$work/run-$number
[ -s "$folder/out/index.html" ] || fail "the collection recipe writes no out/index.html"
# What the recipe printed: the report lines of its first run, the names of the
# awk filter, then the verdicts of the trace's filter.
printed=$(tr -d '\r' <"$work/$number.out")
report='Best [0-9]+,[0-9]+: [0-9]+$'
reported=$(grep -E " $report" <<<"$printed" | sed -E "s/ $report//")
filtered=$(grep -vE " $report" <<<"$printed")
report_names=$(grep -v ': ' <<<"$filtered")
verdicts=$(grep ': ' <<<"$filtered")
[ -n "$reported" ] && [ -n "$report_names" ] && [ -n "$verdicts" ] ||
  fail "the collection recipe prints no fonts of each kind: $printed"
# Every font named maps printable ASCII: so says the trace of the same fonts.
while IFS= read -r name; do
  line=$(grep -F -- "$name: " "$folder/trace.txt" | head -n 1)
  [ -n "$line" ] || fail "the trace says nothing of $name"
  if grep -q -- '-> no result: does not map' <<<"$line"; then
    fail "the recipe prints a font that does not map the characters asked: $line"
  fi
done < <(sed 's/: .*//' <<<"$verdicts"; printf '%s\n' "$reported" "$report_names")
python_check '
import sys
lines = sys.argv[1].splitlines()
fringe = {}
for line in open(sys.argv[2], encoding="utf-8", errors="replace").read().replace("\r", "").splitlines():
    name, figures = line.rsplit(" Best ", 1)
    fringe[name] = int(figures.rsplit(" ", 1)[1])
for name in lines:
    assert name in fringe and fringe[name] < 100, name + " is no font with under 100 fringe pixels"
wanted = sorted(n for n, f in fringe.items() if f < 100)
assert sorted(lines) == wanted, f"printed {sorted(lines)}, not {wanted}"
' "$report_names" "$folder/report.txt"
note "collection: $(wc -l <<<"$report_names") fonts under 100 fringe pixels, $(wc -l <<<"$verdicts") without results, every one mapping printable ASCII"
