#!/usr/bin/env bash
# The three forms of the BMFont descriptor as the npm registry's parsers read
# them (parse-bmfont-ascii, parse-bmfont-xml, parse-bmfont-binary): three runs
# over the same fonts with --fnt-format text, xml and binary, and every field
# of every form must equal the text form's; in the default cell, 8 x 16 and 8 x 8. The fonts' names hold quotes,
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
readonly MISAKI=/usr/share/fonts/truetype/misaki/misaki_gothic.ttf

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

# fonts_for <cell> <font>: a folder of copies of a font that gives results in
# that cell, under names each form may or may not carry.
fonts_for() {
  local folder="$work/$1/fonts" font=$2 name
  mkdir -p "$folder"
  for name in "plain.ttf" "it's <b>&amp;.ttf" 'q"uote<&>.ttf' 'say "hi".ttf' $'line\nbreak.ttf' \
    $'tab\there.ttf' $'caf\xc3\xa9 \xff.ttf' $'ctl\x01.ttf'; do
    cp "$font" "$folder/$name" || fail "cannot copy $font"
  done
}
readonly FONT_COUNT=8

# run_form <cell> <form> <expected status> <names refused, one per line>
run_form() {
  local cell=$1 form=$2 expected=$3 refused=$4
  local out="$work/$cell/$form" log="$work/$cell/$form"
  mkdir -p "$out"
  "${DEFAULT_SIGNALS[@]}" -u DISPLAY -u WAYLAND_DISPLAY \
    "$program" --fonts "$work/$cell/fonts" --output "$out" --headless --cell "$cell" \
    --fnt-format "$form" >"$log.out" 2>"$log.err"
  local rc=$?
  [ $rc -eq "$expected" ] ||
    { cat "$log.err" >&2; fail "$cell --fnt-format $form exited with $rc, not $expected"; }
  local lines
  lines=$(LC_ALL=C grep -c '^cellfont: cannot write .*\.fnt: ' "$log.err")
  [ "$lines" -eq "$(grep -c . <<<"$refused")" ] && [ "$(wc -l <"$log.err")" -eq "$lines" ] ||
    { cat "$log.err" >&2; fail "$cell --fnt-format $form: not one line for each refused name"; }
  local name
  while IFS= read -r name; do
    [ -n "$name" ] || continue
    LC_ALL=C grep -qF -- "_$name.fnt: " "$log.err" ||
      fail "$cell --fnt-format $form: no line for $name"
  done <<<"$refused"
  [ "$(find "$out" -name '*.png' -printf . | wc -c)" -eq $FONT_COUNT ] ||
    fail "$cell --fnt-format $form: atlases missing"
}

# check_cell <cell> <font>: the three forms of the same fonts in that cell.
check_cell() {
  local cell=$1
  fonts_for "$cell" "$2"
  # Lines on standard error show a line break and control characters as \xHH.
  run_form "$cell" text 1 $'say "hi"\nline\\x0Abreak'
  run_form "$cell" xml 1 $'caf\xc3\xa9 \xff\nctl\\x01'
  run_form "$cell" binary 0 ""
  node "$HERE/../support/bmfont_forms_check.js" "$readers/node_modules" \
    "$work/$cell/text" "$work/$cell/xml" "$work/$cell/binary" ||
    fail "$cell: the forms of the descriptor differ as the npm parsers read them"
}

check_cell 16x16 "$PROGGY"
check_cell 8x16 "$PROGGY"
check_cell 8x8 "$MISAKI"
note "every form says what the text form says, and names its atlas exactly, in every cell"
