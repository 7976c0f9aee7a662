#!/usr/bin/env bash
# The canvas window on a real X server: it opens centred with its 512 x 512
# client area, shows what was drawn exactly there, takes its title, cannot be
# resized and delivers Escape to the poll. Without any display server the same
# drawing runs headless.
#
# Usage: window_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs Xvfb, xdpyinfo, xprop, xwd, xdotool and ImageMagick; installs nothing.

set -u

readonly test_name=window_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

# The screen of start_xvfb.
readonly SCREEN_W=1024 SCREEN_H=768 CANVAS=512
readonly TITLE="cellfont window probe"

[ $# -ge 2 ] || fail "usage: window_test.sh <path-to-cellfont> <tests-binary-dir>"
probe="$2/window_probe"
[ -x "$probe" ] || fail "window probe not built: $probe"

require_tools Xvfb xdpyinfo xprop xwd xwininfo xdotool
convert_tool=$(find_imagemagick_convert) || fail "missing ImageMagick's convert (imagemagick)"

work=$(mktemp -d)
xvfb_pid=""
probe_pid=""
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- headless
headless_out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$probe" headless 2>&1)
headless_rc=$?
echo "$headless_out" | sed 's/^/headless: /'
[ $headless_rc -eq 0 ] || fail "headless probe exited with $headless_rc"
grep -qx HEADLESS <<<"$headless_out" || fail "headless probe did not report a headless canvas"
grep -qx DRAWN <<<"$headless_out" || fail "headless probe did not read back its drawing"

# ---------------------------------------------------------------- X server
start_xvfb "$work/xvfb.log" || fail "could not start Xvfb: $(tail -n 3 "$work/xvfb.log")"
wait_until 10 xdpyinfo -display "$display" >/dev/null 2>&1 || fail "Xvfb on $display does not answer"
note "Xvfb on $display"
export DISPLAY=$display
unset WAYLAND_DISPLAY

# ---------------------------------------------------------------- window
"$probe" window >"$work/probe.out" 2>"$work/probe.err" &
probe_pid=$!
for _ in $(seq 1 200); do
  grep -qx READY "$work/probe.out" && break
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -qx READY "$work/probe.out"; then
  cat "$work/probe.out" "$work/probe.err" >&2
  fail "probe did not get ready with a window"
fi
grep -qx WINDOW "$work/probe.out" || fail "probe did not report a window"

window=$(timeout 10 xdotool search --sync --onlyvisible --name "^$TITLE\$" 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "no visible window titled \"$TITLE\""

# Without a window manager the client area sits exactly where it was placed.
left=$(((SCREEN_W - CANVAS) / 2))
top=$(((SCREEN_H - CANVAS) / 2))
geometry=$(xwininfo -display "$display" -id "$window")
abs_x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geometry")
abs_y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geometry")
width=$(awk '/Width:/ {print $NF}' <<<"$geometry")
height=$(awk '/Height:/ {print $NF}' <<<"$geometry")
[ "$width x $height" = "$CANVAS x $CANVAS" ] || fail "client area is $width x $height"
[ "$abs_x,$abs_y" = "$left,$top" ] || fail "client area at $abs_x,$abs_y, not centred at $left,$top"

hints=$(xprop -display "$display" -id "$window" WM_NORMAL_HINTS)
grep -q "minimum size: $CANVAS by $CANVAS" <<<"$hints" &&
  grep -q "maximum size: $CANVAS by $CANVAS" <<<"$hints" ||
  fail "window can be resized: $hints"

# Every check point, read from a screenshot of the whole screen.
xwd -root -silent -display "$display" >"$work/screen.xwd" || fail "screenshot failed"
points=()
format=""
while read -r _ x y rgb; do
  points+=("$x $y $rgb")
  format+="%[hex:p{$((left + x)),$((top + y))}] "
done < <(grep '^PIXEL ' "$work/probe.out")
[ ${#points[@]} -gt 0 ] || fail "probe reported no check points"
read -r -a seen <<<"$("$convert_tool" "xwd:$work/screen.xwd" -format "$format" info:)"
[ ${#seen[@]} -eq ${#points[@]} ] || fail "could not read the screenshot's pixels"
mismatches=0
for i in "${!points[@]}"; do
  read -r x y rgb <<<"${points[$i]}"
  shown=${seen[$i]:0:6}
  if [ "${shown^^}" != "$rgb" ]; then
    echo "window_test: canvas pixel ($x, $y) shows $shown, drawn $rgb" >&2
    mismatches=$((mismatches + 1))
  fi
done
[ $mismatches -eq 0 ] || fail "$mismatches of ${#points[@]} pixels differ on screen"
note "${#points[@]} pixels shown where drawn"

# Escape typed into the focused window reaches the poll.
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
xdotool key Escape || fail "xdotool could not type Escape"
for _ in $(seq 1 100); do
  kill -0 "$probe_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$probe_pid" 2>/dev/null; then
  fail "probe still waiting 10 s after Escape"
fi
wait "$probe_pid"
probe_rc=$?
probe_pid=""
cat "$work/probe.err" >&2
grep -qx ESCAPE "$work/probe.out" || fail "probe did not see Escape: $(tail -n 1 "$work/probe.out")"
[ $probe_rc -eq 0 ] || fail "probe exited with $probe_rc"
note "window and headless canvas as expected"
