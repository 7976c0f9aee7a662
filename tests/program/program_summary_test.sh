#!/usr/bin/env bash
# --summary as a build pipeline meets it: a recursive run with every export
# over fonts with results, without results, files that are no font (one a
# dangling link), a font the system will not let the program read, and fonts
# under hostile names (summary_check.py makes them). Python's JSON parser
# reads the summary and checks it against the fonts folder and the files
# written; the summary on standard output is the same document with no
# report line before it; the summary file replaces a link of its name
# without following it; a summary that cannot be written is one line and
# exit status 1.
#
# Usage: program_summary_test.sh <path-to-cellfont> <tests-binary-dir>

set -u
readonly test_name=program_summary_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly CHECK="$HERE/../support/summary_check.py"

[ $# -ge 2 ] || fail "usage: program_summary_test.sh <path-to-cellfont> <tests-binary-dir>"
program=$(readlink -f "$1")
faults=$(readlink -f "$2/support/fault_inject/libfault_inject.so")
[ -x "$program" ] || fail "program not built: $program"
[ -f "$faults" ] || fail "fault injection library not built: $faults"
require_tools python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$CHECK" setup "$work" || fail "cannot set up the fonts folder"
version=$("$program" --version | cut -d' ' -f2)
cd "$work" || fail "cannot enter $work"

# run <jobs> <summary> [<more options>]: the program as from a user's shell,
# with Gone.ttf out of file descriptors; standard output in run.out.
run() {
  local jobs=$1 summary=$2
  shift 2
  # A sanitizer build is told that the fault injection library comes before its runtime.
  LD_PRELOAD="$faults" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    FAULT_INJECT_EMFILE=Gone.ttf "${DEFAULT_SIGNALS[@]}" \
    -u DISPLAY -u WAYLAND_DISPLAY "$program" --fonts fonts --output out -r -j "$jobs" \
    --fnt --bdf --gfx --preview --summary "$summary" "$@" >run.out 2>run.err
}

# -------------------------------------------------------- the summary file
ln -s victim summary.json
echo "left alone" >victim
run 2 summary.json
rc=$?
[ $rc -eq 1 ] || fail "a run with a font it cannot read exited with $rc: $(cat run.err)"
if [ -L summary.json ] || [ ! -f summary.json ]; then fail "summary.json is not a file of its own"; fi
[ "$(cat victim)" = "left alone" ] || fail "the summary was written through the link"
grep -q '^ProggyTiny.ttf Best 5,9: 175' run.out || fail "no report lines beside a summary file"
python3 "$CHECK" check "$work" summary.json "$version" || fail "the summary file (above)"

# ------------------------------------------- the summary on standard output
run 1 -
rc=$?
[ $rc -eq 1 ] || fail "--summary - exited with $rc: $(cat run.err)"
python3 - run.out summary.json <<'PYTHON' || fail "--summary - is not the summary file's document"
import json, sys
with open(sys.argv[1], "rb") as out, open(sys.argv[2], "rb") as saved:
    printed, kept = json.loads(out.read().decode()), json.loads(saved.read().decode())
# The runs differ in their jobs only.
assert printed["options"].pop("jobs") == 1 and kept["options"].pop("jobs") == 2
assert printed == kept, "the documents differ"
PYTHON

# ------------------------------------------- where --place fit moved the glyphs
# TerminusTTF in 8 x 16 at its own 16 px hangs from a rounded ascent: fit moves
# it up a row, and the summary says so; the font without a shift says 0, 0.
mkdir placed
cp /usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf placed/ ||
  fail "TerminusTTF missing (fonts-terminus)"
"${DEFAULT_SIGNALS[@]}" -u DISPLAY -u WAYLAND_DISPLAY "$program" --fonts placed --output placed-out \
  --cell 8x16 --select crispest --place fit --summary - >placed.json 2>placed.err ||
  fail "the --place fit run failed: $(cat placed.err)"
python3 - placed.json <<'PYTHON' || fail "the summary does not give the glyphs' shift"
import json, sys
fonts = json.load(open(sys.argv[1]))["fonts"]
assert [(f["name"], f["best_size"], f["shift"]) for f in fonts] == [
    ("TerminusTTF-4.46.0.ttf", 16, [0, -1])], fonts
PYTHON

# ------------------------------------------------ a summary that cannot go
run 2 missing/summary.json
rc=$?
[ $rc -eq 1 ] || fail "an unwritable summary exited with $rc"
grep -qxF $'cellfont: cannot write missing/summary.json: No such file or directory\r' run.err ||
  fail "no line names the unwritable summary: $(cat run.err)"
[ -f out/175_proggytiny.png ] || fail "the results went missing with the summary"

note "PASS"
