#!/usr/bin/env bash
# --help as a user reads it: in terminals of several widths (a pseudo-terminal
# that `script` opens, sized with stty) and through a pipe. Each starts with the
# usage, fits its width (80 at most; a command to copy stays whole) and names
# every option the piped help names.
#
# Usage: program_help_test.sh <path-to-cellfont> [<tests-binary-dir>]

set -u
readonly test_name=program_help_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

[ $# -ge 1 ] || fail "usage: program_help_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$1
[ -x "$program" ] || fail "program not built: $program"
require_tools script stty

# check_help <width> <what> <help text>
check_help() {
  local width=$1 what=$2 help=$3 line
  [ "$(head -n 1 <<<"$help")" = "Usage: cellfont [OPTIONS]" ] ||
    fail "$what: the first line is '$(head -n 1 <<<"$help")'"
  while IFS= read -r line; do
    [[ $line == "  \$ "* ]] && continue
    ((${#line} <= width)) || fail "$what: a line of ${#line} columns: $line"
  done <<<"$help"
  local option
  for option in $piped_options; do
    grep -qF -- "$option" <<<"$help" || fail "$what: $option is missing"
  done
}

piped=$("$program" --help) || fail "--help through a pipe failed"
piped_options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$piped" | sort -u)
[ "$(wc -w <<<"$piped_options")" -ge 20 ] || fail "the piped help names few options: $piped_options"
check_help 80 "a pipe" "$piped"

for columns in 40 57 80 200; do
  shown=$(script -qec "stty cols $columns rows 50; '$program' --help" /dev/null | tr -d '\r') ||
    fail "--help in a terminal of $columns columns failed"
  check_help $((columns < 80 ? columns : 80)) "a terminal of $columns columns" "$shown"
  if ((columns >= 80)); then
    [ "$shown" = "$piped" ] || fail "a terminal of $columns columns shows other help than a pipe"
  else
    [ "$shown" != "$piped" ] || fail "a terminal of $columns columns shows the help for 80"
  fi
done
note "--help starts with the usage and fits terminals of 40 to 200 columns and a pipe"
