#!/usr/bin/env bash
# FreeType is loaded when a run first reads a font: the program does not link
# it, a run over a folder without fonts never maps it (nor the libraries it
# brings), a run with fonts does. Where FreeType cannot be loaded, a run with
# fonts stops with one line and status 1 and writes nothing, and a run without
# fonts is not troubled by it.
#
# Usage: program_freetype_loading_test.sh <path-to-cellfont> [<tests-binary-dir>]
# Needs ldd and ldconfig; the run without FreeType needs unshare and mount
# (root), to hide the library in a mount namespace of its own.

set -u
readonly test_name=program_freetype_loading_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
# FreeType and what it links on Debian.
readonly FREETYPE_AND_ITS_OWN='libfreetype|libpng|libz\.|libbrotli|libbz2'

[ $# -ge 1 ] || fail "usage: program_freetype_loading_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$(readlink -f "$1")
[ -x "$program" ] || fail "program not built: $program"
require_tools ldd ldconfig

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_font "$PROGGY" "$work/fonts" 2
mkdir "$work/empty"

# run <name> <fonts folder> [command prefix...]: one headless run as a shell
# starts it, the loader listing what it loads into $work/<name>.libs; output
# in $work/<name>.{out,err,status} and the result folder $work/<name>.output.
run() {
  local name=$1 fonts=$2
  shift 2
  "$@" "${DEFAULT_SIGNALS[@]}" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/$name.ld" \
    "$program" --fonts "$fonts" --output "$work/$name.output" --headless \
    >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
  cat "$work/$name.ld".* 2>/dev/null | sed -n 's/.*calling init: //p' | sort -u >"$work/$name.libs"
}
status() { cat "$work/$1.status"; }

# ---------------------------------------------------------------- the program file
ldd "$program" >"$work/ldd" || fail "ldd cannot read $program"
if grep -E "$FREETYPE_AND_ITS_OWN" "$work/ldd"; then
  fail "the program links FreeType or its libraries (above)"
fi
note "the program links no FreeType: $(grep -c '=>' "$work/ldd") libraries"

# ---------------------------------------------------------------- runs
run empty "$work/empty"
[ "$(status empty)" = 0 ] || fail "empty folder: status $(status empty): $(cat "$work/empty.err")"
grep -q 'libc\.so' "$work/empty.libs" || fail "LD_DEBUG listed no library: the check below proves nothing"
if grep -E "$FREETYPE_AND_ITS_OWN" "$work/empty.libs"; then
  fail "a run over a folder without fonts loaded the libraries above"
fi
run fonts "$work/fonts"
[ "$(status fonts)" = 0 ] || fail "fonts: status $(status fonts): $(cat "$work/fonts.err")"
grep -q libfreetype "$work/fonts.libs" || fail "a run with fonts loaded no FreeType"
[ -s "$work/fonts.out" ] || fail "a run with fonts reported nothing"
note "FreeType loaded by a run with fonts, not by one without"

# ---------------------------------------------------------------- no FreeType to be had
freetype=$(ldconfig -p | awk '$1 == "libfreetype.so.6" && /x86-64|64bit/ {print $NF; exit}')
[ -n "$freetype" ] || freetype=$(ldconfig -p | awk '$1 == "libfreetype.so.6" {print $NF; exit}')
[ -n "$freetype" ] || fail "ldconfig knows no libfreetype.so.6"
if ! unshare --mount true 2>/dev/null; then
  note "no mount namespace to be had (not root?): the run without FreeType is not tried"
  exit 0
fi
# In a mount namespace of its own, an empty file lies over FreeType's.
# shellcheck disable=SC2016  # "$0" and "$@" are the inner shell's
hide_freetype() { unshare --mount sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$freetype" "$@"; }

run no-freetype "$work/fonts" hide_freetype
[ "$(status no-freetype)" = 1 ] || fail "without FreeType: status $(status no-freetype)"
[ "$(wc -l <"$work/no-freetype.err")" = 1 ] ||
  fail "without FreeType, not one line: $(cat "$work/no-freetype.err")"
grep -qE "^cellfont: cannot load FreeType: .*libfreetype\.so\.6.*"$'\r'"?$" "$work/no-freetype.err" ||
  fail "without FreeType: $(cat "$work/no-freetype.err")"
[ ! -s "$work/no-freetype.out" ] || fail "without FreeType, a report: $(cat "$work/no-freetype.out")"
[ -z "$(ls -A "$work/no-freetype.output" 2>/dev/null)" ] ||
  fail "without FreeType, files written: $(ls "$work/no-freetype.output")"
note "without FreeType: $(tr -d '\r' <"$work/no-freetype.err"), status 1, nothing written"

run no-freetype-empty "$work/empty" hide_freetype
[ "$(status no-freetype-empty)" = 0 ] ||
  fail "without FreeType, empty folder: status $(status no-freetype-empty): $(cat "$work/no-freetype-empty.err")"
note "without FreeType, a folder without fonts runs as ever"
