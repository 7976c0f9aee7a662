#!/usr/bin/env bash
# BMFont descriptors in a real game engine: cellfont --fnt writes a .fnt beside
# each atlas, LÖVE (11.x) loads each with love.graphics.newFont under Xvfb and
# draws text with it, and the frame must show exactly the atlas cells at the
# descriptor's advances and line height, which must match the width table.
# Three runs, each drawn in a frame of its own:
#   - 16 x 16 cells: ProggyTiny and Terminus, ProggyTiny also under a name with
#     a space (a quoted page name) and one with a double quote (an unquoted one);
#   - 8 x 8 cells: Misaki Gothic (the one of these fonts with a result there);
#   - 32 x 32 cells in 16 columns: ProggyTiny, Terminus and Misaki Gothic;
#   - 16 x 16 cells in 32 columns for ASCII, Latin-1 and box drawing (--chars),
#     every one with a cell: Terminus and Misaki Gothic.
# The checker takes the cells and columns from each descriptor and holds them
# against the options of its run.
#
# Usage: love_fnt_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs Xvfb, xdpyinfo, love and python3; installs nothing.

set -u
readonly test_name=love_fnt_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
readonly TERMINUS=/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf
readonly MISAKI=/usr/share/fonts/truetype/misaki/misaki_gothic.ttf
readonly CODES=32-175  # the characters with cells when --chars is not given
readonly CHARS=32-126,160-255,U+2500-U+257F BOX_CODES=32-126,160-255,9472-9599
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly PYTHON=/usr/bin/python3

[ $# -ge 2 ] || fail "usage: love_fnt_test.sh <path-to-cellfont> <tests-binary-dir>"
cellfont=$1
png_pixels="$2/png_pixels"
[ -x "$cellfont" ] || fail "program not built: $cellfont"
[ -x "$png_pixels" ] || fail "png_pixels helper not built: $png_pixels"

require_tools Xvfb xdpyinfo love "$PYTHON"
for font in "$PROGGY" "$TERMINUS" "$MISAKI"; do
  [ -f "$font" ] || fail "$font not found (packages fonts-proggy, fonts-terminus, fonts-misaki)"
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- descriptors
game="$work/game"  # the results go inside the game folder: LÖVE reads only from there
mkdir -p "$game" || fail "cannot make the game folder"
cp "$HERE/love_fnt_game/conf.lua" "$HERE/love_fnt_game/main.lua" "$game/" ||
  fail "cannot copy the game"

# run_cellfont <fonts folder> <results folder> [geometry options]: a headless
# --fnt run started as a shell starts it (default signal actions, no display).
run_cellfont() {
  local fonts=$1 out=$2
  shift 2
  mkdir -p "$out" || fail "cannot make $out"
  "${DEFAULT_SIGNALS[@]}" -u DISPLAY -u WAYLAND_DISPLAY \
    "$cellfont" --fonts "$fonts" --output "$out" --headless --fnt "$@" \
    >"$work/run.out" 2>"$work/run.err"
  local rc=$?
  sed 's/^/cellfont: /' "$work/run.out" "$work/run.err"
  [ $rc -eq 0 ] || fail "cellfont --fnt $* exited with $rc"
}

# expect_results <results folder> <stem>...: exactly these fonts have an atlas,
# a width table and a descriptor.
expect_results() {
  local out=$1 stem ext
  shift
  for stem in "$@"; do
    for ext in png txt fnt; do
      [ -f "$out/$stem.$ext" ] || fail "no $stem.$ext in $out"
    done
  done
  local count
  count=$(find "$out" -name '*.fnt' | wc -l)
  [ "$count" -eq $# ] || fail "$count descriptors written in $out, expected $#"
}

mkdir -p "$work/fonts16" "$work/fonts8" "$work/fonts32" "$work/fonts_box" ||
  fail "cannot make the font folders"
cp "$PROGGY" "$work/fonts16/ProggyTiny.ttf" &&
  cp "$TERMINUS" "$work/fonts16/TerminusTTF-4.46.0.ttf" &&
  cp "$PROGGY" "$work/fonts16/Proggy Tiny.ttf" &&
  cp "$PROGGY" "$work/fonts16/Proggy\"Tiny.ttf" &&
  cp "$MISAKI" "$work/fonts8/" &&
  cp "$PROGGY" "$TERMINUS" "$MISAKI" "$work/fonts32/" &&
  cp "$TERMINUS" "$MISAKI" "$work/fonts_box/" ||
  fail "cannot copy the fonts"

run_cellfont "$work/fonts16" "$game/out16"
expect_results "$game/out16" "175_proggytiny" "0_terminusttf-4.46.0" "175_proggy tiny" \
  "175_proggy\"tiny"
grep -qx 'page id=0 file="175_proggy tiny.png"' "$game/out16/175_proggy tiny.fnt" ||
  fail "the name with a space is not quoted whole"
grep -qx 'page id=0 file=175_proggy"tiny.png' "$game/out16/175_proggy\"tiny.fnt" ||
  fail "the name with a double quote is not written unquoted"

run_cellfont "$work/fonts8" "$game/out8" --cell 8x8
expect_results "$game/out8" "57_misaki_gothic"

# At 31 to 33 px ProggyTiny reaches a row above its cell: it takes 30 px.
run_cellfont "$work/fonts32" "$game/out32" --cell 32x32 --columns 16
expect_results "$game/out32" "1727_proggytiny" "0_terminusttf-4.46.0" "0_misaki_gothic"

run_cellfont "$work/fonts_box" "$game/out_box" --chars "$CHARS" --columns 32
expect_results "$game/out_box" "0_terminusttf-4.46.0" "0_misaki_gothic"

# ---------------------------------------------------------------- X server
start_xvfb "$work/xvfb.log" || fail "could not start Xvfb: $(tail -n 3 "$work/xvfb.log")"
wait_until 10 xdpyinfo -display "$display" >/dev/null 2>&1 || fail "Xvfb on $display does not answer"
note "Xvfb on $display"

# ---------------------------------------------------------------- LÖVE
# draw_and_check <results folder in the game> <cell WxH> <columns> <codes>: LÖVE
# draws every descriptor of the folder into a frame, which must show the result files.
draw_and_check() {
  local folder=$1 cell=$2 columns=$3 codes=$4
  local frame="$work/$folder.pam" layout="$work/$folder.txt"
  # LÖVE keeps a save folder per identity under XDG_DATA_HOME: keep it in the work folder.
  DISPLAY=$display XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy \
    timeout 60 love "$game" "$frame" "$layout" "$folder" >"$work/love.out" 2>"$work/love.err"
  local rc=$?
  cat "$work/love.out" "$work/love.err" >&2
  [ $rc -eq 0 ] || fail "love exited with $rc drawing $folder"
  [ -s "$frame" ] || fail "love saved no frame for $folder"

  "$PYTHON" "$HERE/../support/love_fnt_check.py" "$png_pixels" "$game/$folder" "$layout" \
    "$frame" --cell "$cell" --columns "$columns" --codes "$codes" ||
    fail "the frame LÖVE drew from $folder differs from the result files"
}

draw_and_check out16 16x16 12 "$CODES"
draw_and_check out8 8x8 12 "$CODES"
draw_and_check out32 32x32 16 "$CODES"
draw_and_check out_box 16x16 32 "$BOX_CODES"
note "LÖVE draws every descriptor as its atlas and width table say"
