#!/usr/bin/env bash
# BMFont descriptors in a real game engine: cellfont --fnt writes a .fnt beside
# each atlas, LÖVE (11.x) loads each with love.graphics.newFont under Xvfb and
# draws text with it, and the frame must show exactly the atlas cells at the
# descriptor's advances and line height, which must match the width table.
# The fonts are ProggyTiny and Terminus, ProggyTiny also under a name with a
# space (a quoted page name) and one with a double quote (an unquoted one).
#
# Usage: love_fnt_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs Xvfb, xdpyinfo, love and python3; installs nothing.

set -u

readonly SCREEN_W=1024 SCREEN_H=768
readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
readonly TERMINUS=/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly PYTHON=/usr/bin/python3

fail() {
  echo "love_fnt_test: FAIL: $*" >&2
  exit 1
}

[ $# -ge 2 ] || fail "usage: love_fnt_test.sh <path-to-cellfont> <tests-binary-dir>"
cellfont=$1
png_pixels="$2/png_pixels"
[ -x "$cellfont" ] || fail "program not built: $cellfont"
[ -x "$png_pixels" ] || fail "png_pixels helper not built: $png_pixels"

missing=()
for tool in Xvfb xdpyinfo love "$PYTHON"; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]} (packages xvfb, x11-utils, love, python3)"
for font in "$PROGGY" "$TERMINUS"; do
  [ -f "$font" ] || fail "$font not found (packages fonts-proggy, fonts-terminus)"
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- descriptors
fonts="$work/fonts"
game="$work/game"
out="$game/out"  # inside the game folder: LÖVE reads only from there
mkdir -p "$fonts" "$out" || fail "cannot make the work folders"
cp "$PROGGY" "$fonts/ProggyTiny.ttf" &&
  cp "$TERMINUS" "$fonts/TerminusTTF-4.46.0.ttf" &&
  cp "$PROGGY" "$fonts/Proggy Tiny.ttf" &&
  cp "$PROGGY" "$fonts/Proggy\"Tiny.ttf" &&
  cp "$HERE/love_fnt_game/conf.lua" "$HERE/love_fnt_game/main.lua" "$game/" ||
  fail "cannot copy the fonts and the game"

# Default signal actions, as from a user's shell, whatever this script inherited.
env --default-signal=INT,TERM,HUP -u DISPLAY -u WAYLAND_DISPLAY "$cellfont" \
  --fonts "$fonts" --output "$out" --headless --fnt \
  >"$work/run.out" 2>"$work/run.err"
rc=$?
sed 's/^/cellfont: /' "$work/run.out" "$work/run.err"
[ $rc -eq 0 ] || fail "cellfont --fnt exited with $rc"

readonly STEMS=("175_proggytiny" "0_terminusttf-4.46.0" "175_proggy tiny" "175_proggy\"tiny")
for stem in "${STEMS[@]}"; do
  for ext in png txt fnt; do
    [ -f "$out/$stem.$ext" ] || fail "no $stem.$ext in the output folder"
  done
done
count=$(find "$out" -name '*.fnt' | wc -l)
[ "$count" -eq ${#STEMS[@]} ] || fail "$count descriptors written, expected ${#STEMS[@]}"
grep -qx 'page id=0 file="175_proggy tiny.png"' "$out/175_proggy tiny.fnt" ||
  fail "the name with a space is not quoted whole"
grep -qx 'page id=0 file=175_proggy"tiny.png' "$out/175_proggy\"tiny.fnt" ||
  fail "the name with a double quote is not written unquoted"

# ---------------------------------------------------------------- X server
start_xvfb() {
  local n
  for n in $(seq 91 130); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local tries
    for tries in $(seq 1 100); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        display=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break  # lost the race for this number
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  return 1
}
start_xvfb || fail "could not start Xvfb on any display from :91 to :130"
echo "love_fnt_test: Xvfb on $display"

# ---------------------------------------------------------------- LÖVE
# LÖVE keeps a save folder per identity under XDG_DATA_HOME: keep it in the work folder.
DISPLAY=$display XDG_DATA_HOME="$work/xdg" SDL_AUDIODRIVER=dummy \
  timeout 60 love "$game" "$work/frame.pam" "$work/layout.txt" >"$work/love.out" 2>"$work/love.err"
rc=$?
cat "$work/love.out" "$work/love.err" >&2
[ $rc -eq 0 ] || fail "love exited with $rc"
[ -s "$work/frame.pam" ] || fail "love saved no frame"

"$PYTHON" "$HERE/support/love_fnt_check.py" "$png_pixels" "$out" "$work/layout.txt" \
  "$work/frame.pam" || fail "the frame LÖVE drew differs from the result files"
echo "love_fnt_test: LÖVE draws every descriptor as its atlas and width table say"
