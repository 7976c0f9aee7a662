#!/usr/bin/env bash
# Fuzzes the whole per-font path for a bounded time and fails on any crash,
# sanitizer report, leak, allocation beyond the per-font bound or slow input.
#
# Usage: tests/fuzz/run_fuzz.sh <font_fuzz binary> <work folder> [seconds]
# The seed corpus is the test fixtures (the fuzz findings among them) and the
# demo fonts of Debian's font packages. Inputs are at most 64 kB: larger seeds
# are cut, and come in as damaged fonts; small inputs keep the runs many.
set -euo pipefail

readonly FUZZER=$1 WORK=$2 SECONDS_TO_RUN=${3:-60}
readonly HERE=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# Any one font: no single allocation over 64 MB, and no input slower than 10 s
# (generous: the sanitizers slow everything several times over).
readonly MALLOC_LIMIT_MB=64 TIMEOUT_S=10

rm -rf "$WORK"
mkdir -p "$WORK/corpus" "$WORK/seeds" "$WORK/artifacts"
cp "$HERE"/../fixtures/*.otb "$WORK/seeds/"
find "$HERE/../fixtures" -name '*.ttf' -exec cp {} "$WORK/seeds/" \;
for font in /usr/share/fonts/truetype/proggy/ProggyTiny.ttf \
  /usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf \
  /usr/share/fonts/truetype/misaki/misaki_gothic.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  [[ -f $font ]] && cp "$font" "$WORK/seeds/"
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$FUZZER" "$WORK/corpus" "$WORK/seeds" \
  -max_total_time="$SECONDS_TO_RUN" -timeout="$TIMEOUT_S" -malloc_limit_mb="$MALLOC_LIMIT_MB" \
  -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$WORK/artifacts/" \
  2>&1 | tee "$WORK/fuzz.log" | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^(stat::|Done )|ERROR|SUMMARY' || true
status=${PIPESTATUS[0]}
if ((status != 0)) || compgen -G "$WORK/artifacts/*" >/dev/null; then
  echo "run_fuzz.sh: the fuzzer found a failing input (status $status); see $WORK/fuzz.log" >&2
  ls -l "$WORK/artifacts" >&2
  exit 1
fi
echo "run_fuzz.sh: no failure in ${SECONDS_TO_RUN} s"
