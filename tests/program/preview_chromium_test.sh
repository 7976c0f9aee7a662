#!/usr/bin/env bash
# The preview page in a real browser: cellfont --preview writes index.html, and
# headless Chromium opens it from the file system with a sample text in the URL
# (which goes through the text box as if typed), once to dump the DOM after its
# script ran and once for a screenshot. Three runs, each with a page of its own:
#   - 16 x 16 cells: the demo fonts (DejaVu Sans gives no result) and a copy of
#     ProggyTiny named "<img src=x onerror=alert(1)>.ttf" and of Terminus named
#     with a byte that is not UTF-8;
#   - 8 x 8 cells in 16 columns: Misaki Gothic (ProggyTiny and Terminus give
#     no result there);
#   - 32 x 32 cells: ProggyTiny, Terminus and Misaki Gothic (DejaVu Sans gives
#     no result);
#   - 16 x 16 cells in 32 columns for ASCII, Latin-1 and box drawing (--chars),
#     every one with a cell: Terminus and Misaki Gothic, with a sample of box
#     drawing and Latin-1.
# The page must hold only its own elements (the hostile name shows as text and
# runs nothing: a dialog would also hang Chromium past its time limit), it must
# write the run's geometry for its script, and each card's sample line and
# enlarged atlas on the screenshot must be the atlas cells placed by the width
# table, where the page's geometry puts them.
#
# Usage: preview_chromium_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs chromium and python3; installs nothing.

set -u
readonly test_name=preview_chromium_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly HOSTILE='<img src=x onerror=alert(1)>'
readonly NOT_UTF8=$'Bad\xFFName'  # shown with U+FFFD, its atlas still found by its bytes
# Codes 161 to 163 have cells; 176 has a width but no cell and 191 has neither: both are skipped.
readonly SAMPLE='Typed: {|}~ ¡¢£ °¿ <b>&amp;'
readonly CODES=32-175  # the characters with cells when --chars is not given
readonly CHARS=32-126,160-255,U+2500-U+257F BOX_CODES=32-126,160-255,9472-9599
# Every character has a cell here, 176 and 191 too; U+2603 has none and is skipped.
readonly BOX_SAMPLE='┌─┐ Typed: ¡¢£ °¿ ÿ ☃ │└┘'
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly PYTHON=/usr/bin/python3
readonly FONT_DIR=/usr/share/fonts/truetype
readonly PROGGY=proggy/ProggyTiny.ttf TERMINUS=terminus/TerminusTTF-4.46.0.ttf
readonly MISAKI=misaki/misaki_gothic.ttf DEJAVU=dejavu/DejaVuSans.ttf

[ $# -ge 2 ] || fail "usage: preview_chromium_test.sh <path-to-cellfont> <tests-binary-dir>"
cellfont=$1
png_pixels="$2/png_pixels"
[ -x "$cellfont" ] || fail "program not built: $cellfont"
[ -x "$png_pixels" ] || fail "png_pixels helper not built: $png_pixels"
require_tools chromium "$PYTHON"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------- the pages
# copy_fonts <folder> <font under FONT_DIR>...
copy_fonts() {
  local folder=$1 font
  shift
  mkdir -p "$folder" || fail "cannot make $folder"
  for font in "$@"; do
    cp "$FONT_DIR/$font" "$folder/" ||
      fail "cannot copy $FONT_DIR/$font (is its package installed?)"
  done
}

# make_page <fonts folder> <results folder> [geometry options]: a headless
# --preview run started as a shell starts it (default signal actions, no display).
make_page() {
  local fonts=$1 out=$2
  shift 2
  mkdir -p "$out" || fail "cannot make $out"
  "${DEFAULT_SIGNALS[@]}" -u DISPLAY -u WAYLAND_DISPLAY \
    "$cellfont" --fonts "$fonts" --output "$out" --headless --preview "$@" \
    >"$work/run.out" 2>"$work/run.err"
  local rc=$?
  sed 's/^/cellfont: /' "$work/run.out" "$work/run.err"
  [ $rc -eq 0 ] || fail "cellfont --preview $* exited with $rc"
}

# expect_files <results folder> <stem>...: only the page is added to the atlases
# and width tables of these fonts; no descriptor without --fnt.
expect_files() {
  local out=$1 stem expected actual
  shift
  expected=$(for stem in "$@"; do printf '%s\n' "$stem.png" "$stem.txt"; done |
    cat - <(echo index.html) | sort)
  actual=$(ls -A "$out" | sort)
  [ "$actual" = "$expected" ] ||
    fail "$out holds: $(echo $actual), expected: $(echo $expected)"
}

copy_fonts "$work/fonts16" "$PROGGY" "$TERMINUS" "$MISAKI" "$DEJAVU"
cp "$FONT_DIR/$PROGGY" "$work/fonts16/$HOSTILE.ttf" &&
  cp "$FONT_DIR/$TERMINUS" "$work/fonts16/$NOT_UTF8.ttf" ||
  fail "cannot copy the fonts with hostile names"
make_page "$work/fonts16" "$work/out16"
expect_files "$work/out16" 175_proggytiny 0_terminusttf-4.46.0 60_misaki_gothic \
  "175_$HOSTILE" $'0_bad\xFFname'

copy_fonts "$work/fonts8" "$PROGGY" "$TERMINUS" "$MISAKI"
make_page "$work/fonts8" "$work/out8" --cell 8x8 --columns 16
expect_files "$work/out8" 57_misaki_gothic

copy_fonts "$work/fonts32" "$PROGGY" "$TERMINUS" "$MISAKI" "$DEJAVU"
make_page "$work/fonts32" "$work/out32" --cell 32x32
expect_files "$work/out32" 1727_proggytiny 0_terminusttf-4.46.0 0_misaki_gothic

copy_fonts "$work/fonts_box" "$TERMINUS" "$MISAKI"
make_page "$work/fonts_box" "$work/out_box" --chars "$CHARS" --columns 32
expect_files "$work/out_box" 0_terminusttf-4.46.0 0_misaki_gothic

# ---------------------------------------------------------------- Chromium
# show_and_check <results folder> <window WxH> <cell WxH> <columns> <codes>
# <sample> <expected lines>...: Chromium dumps the page's DOM and takes a
# screenshot of a window that holds the whole page, opened with the sample
# text, and both must show the result files.
show_and_check() {
  local out=$1 window=$2 cell=$3 columns=$4 codes=$5 sample=$6
  shift 6
  printf '%s\n' "$@" "SAMPLE $sample" "CELL $cell" "COLUMNS $columns" "CODES $codes" \
    >"$out.expected.txt"
  local browser=(chromium --headless --disable-gpu --hide-scrollbars --force-device-scale-factor=1
    --force-color-profile=srgb --window-size="$window" --no-first-run
    --user-data-dir="$work/profile")
  ((EUID == 0)) && browser+=(--no-sandbox)  # Chromium refuses to run as root with its sandbox
  local page_url rc
  page_url="file://$out/index.html#sample=$("$PYTHON" -c \
    'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$sample")"

  timeout 90 "${browser[@]}" --dump-dom "$page_url" >"$out.dom.html" 2>"$work/chromium.log"
  rc=$?
  [ $rc -eq 124 ] && fail "Chromium hung on the page (a script opened a dialog?)"
  [ $rc -eq 0 ] && [ -s "$out.dom.html" ] || {
    tail -n 20 "$work/chromium.log" >&2
    fail "Chromium could not dump the page's DOM (status $rc)"
  }
  timeout 90 "${browser[@]}" --screenshot="$out.shot.png" "$page_url" >>"$work/chromium.log" 2>&1
  rc=$?
  [ $rc -eq 124 ] && fail "Chromium hung on the page (a script opened a dialog?)"
  [ $rc -eq 0 ] && [ -s "$out.shot.png" ] || {
    tail -n 20 "$work/chromium.log" >&2
    fail "Chromium could not take a screenshot (status $rc)"
  }

  "$PYTHON" "$HERE/../support/preview_check.py" "$png_pixels" "$out" "$out.expected.txt" \
    "$out.dom.html" "$out.shot.png" ||
    fail "the page Chromium shows of $out differs from the results"
}

# Each window holds its whole page: the cards side by side with their enlarged
# atlases and sample lines, and the list of fonts without results.
show_and_check "$work/out16" 1800,4000 16x16 12 "$CODES" "$SAMPLE" "RESULT ProggyTiny.ttf" \
  "RESULT TerminusTTF-4.46.0.ttf" "RESULT misaki_gothic.ttf" "RESULT $HOSTILE.ttf" \
  "RESULT Bad�Name.ttf" "NONE DejaVuSans.ttf"
show_and_check "$work/out8" 1800,1000 8x8 16 "$CODES" "$SAMPLE" "RESULT misaki_gothic.ttf" \
  "NONE ProggyTiny.ttf" "NONE TerminusTTF-4.46.0.ttf"
show_and_check "$work/out32" 2600,4200 32x32 12 "$CODES" "$SAMPLE" "RESULT ProggyTiny.ttf" \
  "RESULT TerminusTTF-4.46.0.ttf" "RESULT misaki_gothic.ttf" "NONE DejaVuSans.ttf"
show_and_check "$work/out_box" 2200,1400 16x16 32 "$BOX_CODES" "$BOX_SAMPLE" \
  "RESULT TerminusTTF-4.46.0.ttf" "RESULT misaki_gothic.ttf"
note "every card shows its atlas and its sample as the width table says"
