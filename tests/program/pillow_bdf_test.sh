#!/usr/bin/env bash
# BDF fonts in Pillow, as a Python program loads them: cellfont --bdf writes a
# .bdf beside each atlas, Pillow's BdfFontFile reads each, ImageFont sets a
# pangram with it, and every pixel must be the atlas cells at the width
# table's advances. The fonts come under plain names and under names with
# quotes, markup, spaces and bytes that are not UTF-8; the cells are the
# default one, 8 x 16 and 8 x 8.
#
# Usage: pillow_bdf_test.sh <path-to-cellfont> [<tests-binary-dir>]
# Needs Debian's python3 with python3-pil.

set -u
readonly test_name=pillow_bdf_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly PYTHON=/usr/bin/python3  # Debian's, which has Pillow
readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
readonly TERMINUS=/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf
readonly MISAKI=/usr/share/fonts/truetype/misaki/misaki_gothic.ttf

[ $# -ge 1 ] || fail "usage: pillow_bdf_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$1
[ -x "$program" ] || fail "program not built: $program"
require_tools "$PYTHON"
"$PYTHON" -c 'import PIL.BdfFontFile' 2>/dev/null || fail "Pillow missing (package python3-pil)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fonts"
for font in "$PROGGY" "$TERMINUS" "$MISAKI"; do
  [ -r "$font" ] || fail "font missing: $font (package list in scripts/install-deps.sh)"
  cp "$font" "$work/fonts/" || fail "cannot copy $font"
done
cp "$PROGGY" "$work/fonts/it's <b>&amp; \"quoted\".ttf" &&
  cp "$TERMINUS" "$work/fonts/$(printf 'caf\xc3\xa9 \xff\xfe.ttf')" ||
  fail "cannot copy the fonts under their odd names"

# check_cell <cell> <fonts with results>
check_cell() {
  local cell=$1 expected=$2 out="$work/$1"
  mkdir -p "$out"
  # The program starts as from a user's shell: the stop signals at their defaults.
  "${DEFAULT_SIGNALS[@]}" -u DISPLAY -u WAYLAND_DISPLAY \
    "$program" --fonts "$work/fonts" --output "$out" --headless --bdf --cell "$cell" \
    >"$out.out" 2>"$out.err"
  local rc=$?
  cat "$out.err" >&2
  [ $rc -eq 0 ] || fail "cellfont --bdf --cell $cell exited with $rc"
  local count
  count=$(find "$out" -name '*.bdf' -printf . | wc -c)
  [ "$count" -eq "$expected" ] || fail "$cell: $count BDF fonts written, expected $expected"
  "$PYTHON" "$HERE/../support/pillow_bdf_check.py" "$out" ||
    fail "$cell: Pillow sets the BDF fonts differently from their atlas cells"
}

# Misaki Gothic fits no 8 x 16 cell, and only it fits 8 x 8 crisply enough.
check_cell 16x16 5
check_cell 8x16 4
check_cell 8x8 1
note "Pillow sets every BDF font as its atlas cells, in every cell"
