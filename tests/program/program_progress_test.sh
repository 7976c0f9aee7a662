#!/usr/bin/env bash
# The progress line as a person sees it in a terminal (a tmux pane): while a
# long headless run goes on, the pane's last line reads "[ n/total]  p% name",
# it keeps changing, the estimate appears only once two seconds have passed,
# and at the end the pane holds the report lines and nothing of the progress
# line. With standard error sent to a file, or with --no-progress, no progress
# text is written at all.
#
# Usage: program_progress_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs tmux and python3.

set -u
readonly test_name=program_progress_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

# Enough for the run to last over a second, a dozen redraws of the line, on a
# fast machine.
readonly FONTS=1000
readonly TERMINUS=/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf
readonly PROGRESS_LINE="\[ *[0-9]+/$FONTS\]  *[0-9]+% font[0-9]+\.ttf"

[ $# -ge 1 ] || fail "usage: program_progress_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$1
[ -x "$program" ] || fail "program not built: $program"
require_tools tmux python3

work=$(mktemp -d)
socket="$work/tmux.sock"
tmux_() { tmux -S "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

copy_font "$TERMINUS" "$work/fonts" $FONTS
# A pane stays readable once its program has ended.
printf 'set -g remain-on-exit on\nset -g history-limit 10000\n' >"$work/tmux.conf"

# start_in_pane <name> <shell command>: runs the command in a pane of its own,
# 120 x 40, with every byte it writes to the terminal logged to <name>.raw and
# its exit status to <name>.status.
start_in_pane() {
  local name=$1 command=$2
  tmux_ -f "$work/tmux.conf" new-session -d -s "$name" -x 120 -y 40 \
    "tmux -S '$socket' wait-for go-$name; ${DEFAULT_SIGNALS[*]} $command; echo \$? >'$work/$name.status'" ||
    fail "$name: tmux did not start"
  tmux_ pipe-pane -o -t "$name" "cat >'$work/$name.raw'" || fail "$name: cannot log the pane"
  tmux_ wait-for -S "go-$name"
  started=$EPOCHREALTIME
}

ended() { [ -s "$work/$1.status" ]; }
status() { cat "$work/$1.status"; }
# The pane's text with its history; tmux's own note on the ended pane left out.
pane_text() { tmux_ capture-pane -p -S - -E - -t "$1" | grep -v '^Pane is dead'; }
last_line() { tmux_ capture-pane -p -t "$1" | grep -v '^Pane is dead' | grep -v '^$' | tail -n 1; }
elapsed_ms() {
  local now=$EPOCHREALTIME
  echo $(((${now/./} - ${started/./}) / 1000))
}

# watch_pane <name>: samples the pane's last line until the program ends;
# writes "milliseconds<TAB>line" for each change to <name>.seen.
watch_pane() {
  local name=$1 previous="" line
  : >"$work/$name.seen"
  while ! ended "$name"; do
    line=$(last_line "$name")
    if [ "$line" != "$previous" ]; then
      printf '%s\t%s\n' "$(elapsed_ms)" "$line" >>"$work/$name.seen"
      previous=$line
    fi
    [ "$(elapsed_ms)" -lt 60000 ] || fail "$name: the run takes over a minute"
    sleep 0.03
  done
}

# finished_cleanly <name>: the program ended with status 0 and the pane holds
# every report line and no trace of a progress line.
finished_cleanly() {
  local name=$1
  [ "$(status "$name")" = 0 ] || fail "$name: status $(status "$name")"
  pane_text "$name" >"$work/$name.end"
  [ "$(report_lines "$work/$name.end")" -eq $FONTS ] ||
    fail "$name: the pane shows $(report_lines "$work/$name.end") report lines, not $FONTS"
  if grep -Eq "$PROGRESS_LINE|ETA [0-9]" "$work/$name.end"; then
    grep -En "$PROGRESS_LINE|ETA [0-9]" "$work/$name.end" | head -n 3 >&2
    fail "$name: progress text left in the pane after the run"
  fi
}

# ---------------------------------------------------------------- on the terminal
start_in_pane terminal "'$program' --headless --fonts '$work/fonts' --output '$work/terminal'"
watch_pane terminal
finished_cleanly terminal
took=$(elapsed_ms)
progress=$(cut -f 2 "$work/terminal.seen" | grep -Ec "^$PROGRESS_LINE")
note "terminal: $FONTS fonts in $took ms; $progress different progress lines seen"
grep -E "^[0-9]+	$PROGRESS_LINE" "$work/terminal.seen" | sed -n '1p;$p' | sed 's/^/  /'
[ "$progress" -ge 2 ] || fail "terminal: the progress line did not show and update"
# The count climbs and the estimate waits until two seconds into the run.
awk -F '\t' -v fonts=$FONTS '
  match($2, /^\[ *[0-9]+\//) {
    done = substr($2, RSTART + 1, RLENGTH - 2) + 0
    if (done < last || done > fonts) { print "count went from " last " to " done; bad = 1 }
    last = done
    if ($1 < 2000 && $2 ~ /ETA/) { print "an estimate at " $1 " ms: " $2; bad = 1 }
    if ($1 > 3000) { late++; if ($2 ~ / ETA [0-9]+:[0-5][0-9]$/) timed++ }
  }
  END {
    if (late > 0 && timed == 0) { print "no estimate in " late " lines after 3 s"; bad = 1 }
    exit bad
  }' "$work/terminal.seen" >&2 || fail "terminal: the progress line misleads"

# ---------------------------------------------------------------- standard error to a file
start_in_pane to_file \
  "'$program' --headless --fonts '$work/fonts' --output '$work/to_file' 2>'$work/stderr.txt'"
watch_pane to_file
finished_cleanly to_file
if [ -s "$work/stderr.txt" ]; then
  cat -A "$work/stderr.txt" | head -n 5 >&2
  fail "to_file: $(wc -c <"$work/stderr.txt") bytes on standard error, which is not a terminal"
fi
note "to_file: nothing on standard error"

# ---------------------------------------------------------------- --no-progress
start_in_pane no_progress \
  "'$program' --headless --no-progress --fonts '$work/fonts' --output '$work/no_progress'"
watch_pane no_progress
finished_cleanly no_progress
# Every byte the program wrote to the terminal: report lines only.
tmux_ pipe-pane -t no_progress
if grep -aEq "$PROGRESS_LINE|"$'\x1b' "$work/no_progress.raw"; then
  grep -aEo "$PROGRESS_LINE|"$'\x1b' "$work/no_progress.raw" | head -n 3 | cat -A >&2
  fail "no_progress: progress text written to the terminal"
fi
grep -aEq "$PROGRESS_LINE" "$work/terminal.raw" ||
  fail "terminal: the pane's log holds no progress text, so the logs prove nothing"
note "no_progress: $(report_lines "$work/no_progress.raw") report lines and nothing else"
