#!/usr/bin/env bash
# The window lives in a module beside the program (cellfont-window.so), loaded
# only to show a window: the program itself links no desktop library, a
# headless run loads none, an installed program finds the module in
# ../lib/cellfont, and a run that would show a window but cannot load the
# module runs headless and says so in one line, with the results of a
# headless run.
#
# Usage: program_window_module_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs Xvfb, xdpyinfo, xdotool and ldd.

set -u
readonly test_name=program_window_module_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
readonly TERMINUS=/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf
# Libraries of the desktop: SDL, X11 and xcb, Wayland, the sound servers and
# the session bus that SDL brings along.
readonly DESKTOP='SDL|libX|libxcb|wayland|xkbcommon|pulse|asound|sndio|jack|pipewire|dbus|libdrm|libgbm|libdecor'

[ $# -ge 1 ] || fail "usage: program_window_module_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$(readlink -f "$1")
module="$(dirname "$program")/cellfont-window.so"
[ -x "$program" ] || fail "program not built: $program"
[ -f "$module" ] || fail "window module not built: $module"
require_tools Xvfb xdpyinfo xdotool ldd

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

copy_font "$PROGGY" "$work/fonts" 3
cp "$TERMINUS" "$work/fonts/terminus.ttf" || fail "font missing: $TERMINUS"
start_xvfb "$work/xvfb.log" || fail "Xvfb did not start: $(tail -n 3 "$work/xvfb.log")"
note "Xvfb on $display"

# run <name> <program> <display> [options...]: one run from the work folder as
# a shell starts it, without a session runtime folder (whose lack the Wayland
# library would complain of on standard error, were it probed), with the loader listing every library it loads into
# $work/<name>.libs; its output goes to $work/<name>.{out,err,status,results}.
run() {
  local name=$1 binary=$2 shown=$3
  shift 3
  mkdir -p "$work/$name.output"
  (cd "$work" && env --default-signal=INT,TERM,HUP -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR \
    DISPLAY="$shown" \
    LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/$name.ld" \
    "$binary" --fonts "$work/fonts" --output "$work/$name.output" "$@" \
    >"$work/$name.out" 2>"$work/$name.err")
  echo $? >"$work/$name.status"
  cat "$work/$name.ld".* >"$work/$name.libs" 2>/dev/null
  ls "$work/$name.output" >"$work/$name.results"
}

# Every library the run loaded, as the loader initialised it.
loaded_libraries() { sed -n 's/.*calling init: //p' "$work/$1.libs" | sort -u; }
loaded_desktop_libraries() { loaded_libraries "$1" | grep -E "$DESKTOP"; }

# ---------------------------------------------------------------- the program file
ldd "$program" >"$work/ldd" || fail "ldd cannot read $program"
grep -q 'libc\.so' "$work/ldd" || fail "ldd lists no C library: $(cat "$work/ldd")"
if grep -E "$DESKTOP" "$work/ldd"; then fail "the program links desktop libraries (above)"; fi
ldd "$module" | grep -q libSDL2 || fail "the module does not link SDL: the check above proves nothing"
note "the program links $(grep -c '=>' "$work/ldd") libraries, none of the desktop"

# ---------------------------------------------------------------- headless runs
# The reference: a run that shows its window loads SDL with the module.
run window "$program" "$display"
[ "$(cat "$work/window.status")" = 0 ] || fail "window run: status $(cat "$work/window.status")"
[ ! -s "$work/window.err" ] || fail "window run wrote to standard error: $(cat "$work/window.err")"
loaded_desktop_libraries window | grep -q SDL2 ||
  fail "the window run loaded no SDL: LD_DEBUG shows nothing to check against"

# case name | display | options
headless_cases=(
  "no-display||"
  "headless-option|$display|--headless"
  "two-jobs|$display|-j 2"
)
for entry in "${headless_cases[@]}"; do
  IFS='|' read -r name shown options <<<"$entry"
  # shellcheck disable=SC2086  # the options are words
  run "$name" "$program" "$shown" $options
  [ "$(cat "$work/$name.status")" = 0 ] || fail "$name: status $(cat "$work/$name.status")"
  loaded_libraries "$name" | grep -q libfreetype || fail "$name: the loader listed no FreeType"
  if [ -n "$(loaded_desktop_libraries "$name")" ]; then
    fail "$name: a headless run loaded $(loaded_desktop_libraries "$name" | tr '\n' ' ')"
  fi
  cmp -s "$work/window.out" "$work/$name.out" || fail "$name: other report lines than the window run"
  cmp -s "$work/window.results" "$work/$name.results" || fail "$name: other result files"
  note "$name: no desktop library loaded, the same results as with the window"
done

# ---------------------------------------------------------------- installed
# <prefix>/bin/cellfont finds <prefix>/lib/cellfont/cellfont-window.so.
mkdir -p "$work/prefix/bin" "$work/prefix/lib/cellfont"
cp "$program" "$work/prefix/bin/cellfont"
cp "$module" "$work/prefix/lib/cellfont/"
run installed "$work/prefix/bin/cellfont" "$display"
[ "$(cat "$work/installed.status")" = 0 ] || fail "installed: status $(cat "$work/installed.status")"
[ ! -s "$work/installed.err" ] || fail "installed: standard error: $(cat "$work/installed.err")"
loaded_libraries installed | grep -qx "$work/prefix/bin/../lib/cellfont/cellfont-window.so" ||
  fail "installed: the module in lib/cellfont was not loaded"
loaded_desktop_libraries installed | grep -q SDL2 || fail "installed: no SDL loaded, so no window"
note "installed: the window module found in ../lib/cellfont"

# ---------------------------------------------------------------- no window to be had
# case name | what lies where the module should be | display | what the line says
printf 'garbage' >"$work/garbage"
cp "$(ldd "$program" | awk '/libc\.so/ {print $3}')" "$work/not-a-module.so"
no_window_cases=(
  "module-missing||$display|cellfont-window.so is neither in .*/module-missing/bin nor in .*/module-missing/lib/cellfont"
  "module-unloadable|$work/garbage|$display|.*cellfont-window.so: .*"
  "module-foreign|$work/not-a-module.so|$display|.*cellfont-window.so is not a window module of this program \(no cellfont_open_window_v2\)"
  "no-display-server|$module|:99999|SDL cannot start its video on DISPLAY=:99999: x11 not available"
)
for entry in "${no_window_cases[@]}"; do
  IFS='|' read -r name source shown reason <<<"$entry"
  mkdir -p "$work/$name/bin"
  cp "$program" "$work/$name/bin/cellfont"
  [ -z "$source" ] || cp "$source" "$work/$name/bin/cellfont-window.so"
  run "$name" "$work/$name/bin/cellfont" "$shown"
  [ "$(cat "$work/$name.status")" = 0 ] || fail "$name: status $(cat "$work/$name.status")"
  [ "$(wc -l <"$work/$name.err")" -eq 1 ] ||
    fail "$name: not one line on standard error: $(cat "$work/$name.err")"
  grep -Eq "^cellfont: no window: $reason; running headless"$'\r$' "$work/$name.err" ||
    fail "$name: the line does not say why: $(cat "$work/$name.err")"
  cmp -s "$work/window.out" "$work/$name.out" || fail "$name: other report lines than the window run"
  cmp -s "$work/window.results" "$work/$name.results" || fail "$name: other result files"
  note "$name: $(tr -d '\r' <"$work/$name.err")"
done
note "the window module loads only for a window, and a run without it says why"
