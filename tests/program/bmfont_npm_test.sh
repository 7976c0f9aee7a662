#!/usr/bin/env bash
# The three forms of the BMFont descriptor as the npm registry's parsers read
# them (parse-bmfont-ascii, parse-bmfont-xml, parse-bmfont-binary): three runs
# over the same fonts with --fnt-format text, xml and binary, and every field
# of every form must equal the text form's. The fonts' names hold quotes,
# markup, spaces, a line break, a control character and bytes that are not
# UTF-8: each form either carries a name exactly or refuses it with one line,
# and the run then ends with status 1.
#
# Usage: bmfont_npm_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs node and npm; installs the parsers (tests/npm) into the build tree.

set -u
readonly test_name=bmfont_npm_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
readonly TERMINUS=/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf

[ $# -ge 2 ] || fail "usage: bmfont_npm_test.sh <path-to-cellfont> <tests-binary-dir>"
program=$1
[ -x "$program" ] || fail "program not built: $program"
require_tools node npm

# The parsers, at the versions of tests/npm/package-lock.json, installed once
# per build tree.
readers="$(cd "$2" && pwd)/npm-readers"
if ! cmp -s "$HERE/npm/package-lock.json" "$readers/package-lock.json" ||
  [ ! -d "$readers/node_modules" ]; then
  rm -rf "$readers" && mkdir -p "$readers" &&
    cp "$HERE/npm/package.json" "$HERE/npm/package-lock.json" "$readers/" ||
    fail "cannot lay out $readers"
  (cd "$readers" && npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1) ||
    { cat "$readers/npm.log" >&2; rm -f "$readers/package-lock.json"; fail "npm ci failed"; }
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fonts"
copy_as() { cp "$1" "$work/fonts/$2" || fail "cannot copy $1"; }
copy_as "$PROGGY" "ProggyTiny.ttf"
copy_as "$TERMINUS" "TerminusTTF-4.46.0.ttf"
copy_as "$PROGGY" "it's <b>&amp;.ttf"
copy_as "$PROGGY" 'q"uote<&>.ttf'
copy_as "$PROGGY" 'say "hi".ttf'
copy_as "$PROGGY" $'line\nbreak.ttf'
copy_as "$PROGGY" $'tab\there.ttf'
copy_as "$TERMINUS" $'caf\xc3\xa9 \xff.ttf'
copy_as "$TERMINUS" $'ctl\x01.ttf'

# run_form <form> <expected status> <names refused, one per line>
run_form() {
  local form=$1 expected=$2 refused=$3
  mkdir -p "$work/$form"
  env --default-signal=INT,TERM,HUP -u DISPLAY -u WAYLAND_DISPLAY \
    "$program" --fonts "$work/fonts" --output "$work/$form" --headless --fnt-format "$form" \
    >"$work/$form.out" 2>"$work/$form.err"
  local rc=$?
  [ $rc -eq "$expected" ] || { cat "$work/$form.err" >&2; fail "--fnt-format $form exited with $rc, not $expected"; }
  local lines
  lines=$(LC_ALL=C grep -c '^cellfont: cannot write .*\.fnt: ' "$work/$form.err")
  [ "$lines" -eq "$(grep -c . <<<"$refused")" ] && [ "$(wc -l <"$work/$form.err")" -eq "$lines" ] ||
    { cat "$work/$form.err" >&2; fail "--fnt-format $form: not one line for each refused name"; }
  local name
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    LC_ALL=C grep -qF -- "$name.fnt: " "$work/$form.err" || fail "--fnt-format $form: no line for $name"
  done <<<"$refused"
  [ "$(find "$work/$form" -name '*.png' -printf . | wc -c)" -eq 9 ] || fail "--fnt-format $form: atlases missing"
}

# Lines on standard error show a line break and control characters as \xHH.
run_form text 1 $'175_say "hi"\n175_line\\x0Abreak'
run_form xml 1 $'0_caf\xc3\xa9 \xff\n0_ctl\\x01'
run_form binary 0 ""

node "$HERE/../support/bmfont_forms_check.js" "$readers/node_modules" \
  "$work/text" "$work/xml" "$work/binary" ||
  fail "the forms of the descriptor differ as the npm parsers read them"
note "every form says what the text form says, and names its atlas exactly"
