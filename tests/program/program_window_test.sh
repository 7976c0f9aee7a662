#!/usr/bin/env bash
# The program with its window on a real X server, as a person watches it: the
# 512 x 512 window shows the cells of the size under trial, white glyphs on
# black in the atlas area and nothing anywhere else; Escape typed into it ends
# the run early with status 0, the font under trial getting no results and
# every file written before it whole.
#
# Usage: program_window_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs Xvfb, xdpyinfo, xwininfo, xwd, xdotool, ImageMagick and python3.

set -u
readonly test_name=program_window_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly FONTS=100 CANVAS=512
# Where the size trial draws on the canvas (src/batch/size_trial.h).
readonly ATLAS_TOP=64 ATLAS=192 CELL=16 PROBE_CLEAR=34
readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf

[ $# -ge 1 ] || fail "usage: program_window_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$1
[ -x "$program" ] || fail "program not built: $program"
require_tools Xvfb xdpyinfo xwininfo xwd xdotool python3
convert_tool=$(find_imagemagick_convert) || fail "missing ImageMagick's convert (imagemagick)"

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

copy_font "$PROGGY" "$work/fonts" $FONTS
mkdir "$work/output"
start_xvfb "$work/xvfb.log" || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
note "Xvfb on $display"

DISPLAY=$display WAYLAND_DISPLAY="" "${DEFAULT_SIGNALS[@]}" "$program" \
  --fonts "$work/fonts" --output "$work/output" >"$work/stdout" 2>"$work/stderr" &
program_pid=$!

window=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name '^cellfont' |
  head -n 1)
[ -n "$window" ] || fail "no visible window titled cellfont..."
# A font done means its sizes have been shown; the run has many more to go.
wait_until 20 grep -q ' Best ' "$work/stdout" || fail "no font done 20 s into the run"

geometry=$(xwininfo -display "$display" -id "$window")
read -r left top width height < <(awk '/Absolute upper-left X/ {x = $NF}
  /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
  END {print x, y, w, h}' <<<"$geometry")
[ "$width x $height" = "$CANVAS x $CANVAS" ] || fail "client area is $width x $height"

# ---------------------------------------------------------------- the cells on screen
xwd -root -silent -display "$display" >"$work/screen.xwd" || fail "screenshot failed"
"$convert_tool" "xwd:$work/screen.xwd" -crop "${CANVAS}x${CANVAS}+$left+$top" +repage \
  -depth 8 "rgb:$work/client.rgb" || fail "could not cut the client area out of the screenshot"
python3 - "$work/client.rgb" $CANVAS $ATLAS_TOP $ATLAS $CELL $PROBE_CLEAR <<'PYTHON' ||
import sys

path, canvas, top, atlas, cell, probe = sys.argv[1], *map(int, sys.argv[2:])
pixels = open(path, "rb").read()  # rows of 8-bit RGB
assert len(pixels) == 3 * canvas * canvas, "the client area is not %d x %d" % (canvas, canvas)
rgb = lambda x, y: pixels[3 * (y * canvas + x):3 * (y * canvas + x) + 3]

problems = []
coloured = [(x, y) for y in range(canvas) for x in range(canvas)
            if len(set(rgb(x, y))) != 1]
if coloured:
    problems.append("%d pixels are not grey, first at %s" % (len(coloured), coloured[0]))
# Codes 32 to 176 go to cells twelve a row from the atlas's top left corner;
# the last one, beyond the atlas, starts a thirteenth row.
codes = range(32, 177)
columns = atlas // cell
origin = lambda code: ((code - 32) % columns * cell, top + (code - 32) // columns * cell)
def cell_pixels(code):
    x0, y0 = origin(code)
    return [rgb(x, y) for y in range(y0, y0 + cell) for x in range(x0, x0 + cell)]
in_cells = lambda x, y: (x < atlas and top <= y < top + atlas) or (
    x < cell and top + atlas <= y < top + atlas + cell)
in_probe = lambda x, y: x < probe and y < probe
stray = [(x, y) for y in range(canvas) for x in range(canvas)
         if not in_cells(x, y) and not in_probe(x, y) and rgb(x, y) != b"\0\0\0"]
if stray:
    problems.append("%d lit pixels outside the cells and the probe, first at %s" %
                    (len(stray), stray[0]))
# Ink as the program counts it: brighter than half.
ink = {code: sum(1 for p in cell_pixels(code) if p[0] > 128) for code in codes}
white = sum(1 for code in codes for p in cell_pixels(code) if p == b"\xff\xff\xff")
black = sum(1 for code in codes for p in cell_pixels(code) if p == b"\0\0\0")
print("program_window_test: %d of %d cells show ink, %d pixels white, %d%% black"
      % (sum(1 for code in codes if ink[code]), len(codes), white,
         100 * black // (len(codes) * cell * cell)))
if ink[32]:
    problems.append("the space cell shows %d ink pixels" % ink[32])
# Letters and digits show ink at every size; thin punctuation ('.', ',', '`')
# may be all fringe at some sizes, which is what the measurement is about.
solid = [c for c in range(33, 127) if chr(c).isalnum()]
inkless = "".join(chr(code) for code in solid if not ink[code])
if inkless:
    problems.append("no ink in the cells of %r" % inkless)
if sum(1 for code in range(33, 127) if ink[code]) < 80:
    problems.append("fewer than 80 of the 94 printable cells show ink")
if white == 0:
    problems.append("no white pixel: the glyphs are not drawn in white")
if black < len(codes) * cell * cell // 2:
    problems.append("the cells are not glyphs on black: only %d pixels are black" % black)
for problem in problems:
    print("  " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON
  fail "the window does not show the cells (screenshot checks above)"

# ---------------------------------------------------------------- Escape
DISPLAY=$display timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
DISPLAY=$display xdotool key Escape || fail "xdotool could not type Escape"
ended_within 10 "$program_pid" || fail "the run goes on 10 s after Escape"
wait "$program_pid"
status=$?
program_pid=""
reported=$(report_lines "$work/stdout")
note "Escape ended the run with status $status after $reported of $FONTS fonts"
[ -s "$work/stderr" ] && sed 's/^/  stderr: /' "$work/stderr" >&2
[ $status -eq 0 ] || fail "status $status after Escape"
[ ! -s "$work/stderr" ] || fail "the run wrote to standard error"
[ "$reported" -lt $FONTS ] || fail "all $FONTS fonts were reported: Escape did not end the run"
check_results "$work/output" "$reported"
note "the window showed the cells and Escape ended the run cleanly"
