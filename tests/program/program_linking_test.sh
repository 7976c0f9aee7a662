#!/usr/bin/env bash
# The program links its libraries as a packager expects: FreeType and the
# shared C++ runtime, and nothing of the desktop (SDL, X11, Wayland, sound),
# which only the window module brings. A FreeType that loads but cannot start
# stops a run with fonts with one line and status 1, writing nothing; a run
# without fonts never starts it.
#
# Usage: program_linking_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs ldd; the FreeType that cannot start is the tests' fault injection
# library (tests/support/fault_inject) preloaded.

set -u
readonly test_name=program_linking_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
# Libraries of the desktop: SDL, X11 and xcb, Wayland, the sound servers.
readonly DESKTOP='SDL|libX|libxcb|wayland|xkbcommon|pulse|asound|sndio|jack|pipewire'
# FreeType's FT_Err_Out_Of_Memory.
readonly FREETYPE_OUT_OF_MEMORY=64

[ $# -ge 2 ] || fail "usage: program_linking_test.sh <path-to-cellfont> <tests-binary-dir>"
program=$(readlink -f "$1")
faults="$2/support/fault_inject/libfault_inject.so"
[ -x "$program" ] || fail "program not built: $program"
[ -f "$faults" ] || fail "fault injection library not built: $faults"
require_tools ldd

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy_font "$PROGGY" "$work/fonts" 2
mkdir "$work/empty"

# ---------------------------------------------------------------- the program file
ldd "$program" >"$work/ldd" || fail "ldd cannot read $program"
for library in 'libfreetype\.so\.6' 'libstdc\+\+\.so\.6' 'libc\.so\.6'; do
  grep -Eq "^\s*$library => /" "$work/ldd" || fail "ldd does not list $library: $(cat "$work/ldd")"
done
if grep -E "$DESKTOP" "$work/ldd"; then fail "the program links desktop libraries (above)"; fi
note "the program links $(grep -c '=>' "$work/ldd") libraries: FreeType and the C++ runtime among them"

# run <name> <fonts folder> [environment...]: one headless run as a shell
# starts it; output in $work/<name>.{out,err,status} and the results in
# $work/<name>.output.
run() {
  local name=$1 fonts=$2
  shift 2
  "${DEFAULT_SIGNALS[@]}" "$@" "$program" --fonts "$fonts" --output "$work/$name.output" \
    --headless >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
}
status() { cat "$work/$1.status"; }

# ---------------------------------------------------------------- FreeType that cannot start
# The fault injection library comes before AddressSanitizer's runtime in a
# sanitizer build, which is to be told that this is meant.
readonly PRELOAD=(LD_PRELOAD="$faults" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0")
# The fault injection library reached: with FreeType starting, the fonts are measured.
run starts "$work/fonts" "${PRELOAD[@]}"
[ "$(status starts)" = 0 ] || fail "with FreeType starting: status $(status starts): $(cat "$work/starts.err")"
[ "$(report_lines "$work/starts.out")" -eq 2 ] || fail "with FreeType starting: $(cat "$work/starts.out")"

run no-start "$work/fonts" "${PRELOAD[@]}" FAULT_INJECT_FREETYPE_INIT=$FREETYPE_OUT_OF_MEMORY
[ "$(status no-start)" = 1 ] || fail "FreeType not starting: status $(status no-start)"
[ "$(wc -l <"$work/no-start.err")" = 1 ] ||
  fail "FreeType not starting, not one line: $(cat "$work/no-start.err")"
grep -qE "^cellfont: cannot start FreeType: out of memory"$'\r'"?$" "$work/no-start.err" ||
  fail "FreeType not starting: $(cat "$work/no-start.err")"
[ ! -s "$work/no-start.out" ] || fail "FreeType not starting, a report: $(cat "$work/no-start.out")"
[ -z "$(ls -A "$work/no-start.output" 2>/dev/null)" ] ||
  fail "FreeType not starting, files written: $(ls "$work/no-start.output")"
note "FreeType not starting: $(tr -d '\r' <"$work/no-start.err"), status 1, nothing written"

run no-start-empty "$work/empty" "${PRELOAD[@]}" FAULT_INJECT_FREETYPE_INIT=$FREETYPE_OUT_OF_MEMORY
[ "$(status no-start-empty)" = 0 ] ||
  fail "FreeType not starting, empty folder: status $(status no-start-empty): $(cat "$work/no-start-empty.err")"
note "FreeType not starting: a folder without fonts runs as ever"
