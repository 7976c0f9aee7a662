#!/usr/bin/env bash
# The program losing its display mid-run: the X server shut down, the X server
# killed outright, or the window's connection cut by xkill. Each time the run
# ends within two seconds with a non-zero status and one line on standard
# error that names the display, never hangs or spins, and leaves only whole
# result files: those of the fonts reported before, and nothing of the font
# under trial.
#
# Usage: program_lost_display_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs Xvfb, xdpyinfo, xdotool, xkill and python3.

set -u
readonly test_name=program_lost_display_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly FONTS=100 DEADLINE=2
readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf

[ $# -ge 1 ] || fail "usage: program_lost_display_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$1
[ -x "$program" ] || fail "program not built: $program"
require_tools Xvfb xdpyinfo xdotool xkill python3

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
  stop_xvfb
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

copy_font "$PROGGY" "$work/fonts" $FONTS

# How the display goes away, given the window's id.
server_shut_down() { kill -TERM "$xvfb_pid"; }
server_killed() { kill -KILL "$xvfb_pid"; }
connection_cut() { xkill -display "$display" -id "$1" >/dev/null; }

# lose_display <case>: one run whose display is lost by `case` mid-run.
lose_display() {
  local case=$1 run="$work/$1"
  mkdir -p "$run/output"
  start_xvfb "$run/xvfb.log" || fail "$case: Xvfb did not start: $(tail -n 3 "$run/xvfb.log")"
  DISPLAY=$display WAYLAND_DISPLAY="" "${DEFAULT_SIGNALS[@]}" "$program" \
    --fonts "$work/fonts" --output "$run/output" >"$run/stdout" 2>"$run/stderr" &
  program_pid=$!
  local window
  window=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name '^cellfont' |
    head -n 1)
  [ -n "$window" ] || fail "$case: no visible window titled cellfont..."
  wait_until 20 grep -q ' Best ' "$run/stdout" || fail "$case: no font done 20 s into the run"

  "$case" "$window" || fail "$case: could not take the display away"
  if ! ended_within $DEADLINE "$program_pid"; then
    ps -o pid,stat,pcpu,wchan:20,cmd -p "$program_pid" >&2
    fail "$case: the program still runs $DEADLINE s after losing its display"
  fi
  wait "$program_pid"
  local status=$?
  program_pid=""
  stop_xvfb

  local reported
  reported=$(report_lines "$run/stdout")
  note "$case: status $status after $reported of $FONTS fonts; standard error:"
  sed 's/^/  /' "$run/stderr"
  [ $status -ne 0 ] || fail "$case: status 0 after losing the display"
  [ $status -lt 128 ] || fail "$case: ended by signal $((status - 128)), without a word"
  [ "$reported" -lt $FONTS ] || fail "$case: the run was over before the display went"
  [ "$(wc -l <"$run/stderr")" -eq 1 ] || fail "$case: not exactly one line on standard error"
  grep -Eq "^cellfont: lost the display $display: .+"$'\r$' "$run/stderr" ||
    fail "$case: the line does not say the display $display was lost"
  check_results "$run/output" "$reported"
}

for case in server_shut_down server_killed connection_cut; do
  lose_display "$case"
done
note "every lost display ended the run at once, with one line and whole files"
