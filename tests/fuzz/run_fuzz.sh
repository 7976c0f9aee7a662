#!/usr/bin/env bash
# Fuzzes the whole per-font path for a bounded time and fails on any crash,
# sanitizer report, leak, allocation beyond the per-font bound or slow input,
# and when the fuzzer is missing or does not run to its end.
#
# Usage: tests/fuzz/run_fuzz.sh <font_fuzz binary> <work folder> [seconds]
# The seed corpus is the test fixtures (the fuzz findings among them) and the
# demo fonts of Debian's font packages. Inputs are at most 64 KiB: larger seeds
# are cut, and come in as damaged fonts; small inputs keep the runs many.
# The quick seeds come once more with a trailer that turns on every option and
# names the font with markup and control characters (see font_fuzz.cpp).
set -euo pipefail

if (($# < 2)); then
  echo "usage: run_fuzz.sh <font_fuzz binary> <work folder> [seconds]" >&2
  exit 2
fi
readonly FUZZER=$1 WORK=$2 SECONDS_TO_RUN=${3:-60}
readonly HERE=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# Any one font: no single allocation over 64 MB, and no input slower than 120 s
# (an input slower than that is a failure; none quicker is even noted). The
# slowest seed, huge_glyphs.ttf, takes 7 to 10 s in this build on a quiet
# machine (10 with every glyph measured), and 46 s on two cores shared by 17
# runnable processes: the limit leaves room for a busy machine, not for a hang.
readonly MALLOC_LIMIT_MB=64 TIMEOUT_S=120 MAX_LEN=65536
# "<b>&\x1B[31m\xC2\x9B" as the name's stem (11 bytes), then --fnt, --preview and --verbose.
readonly TRAILER='<b>&\x1b[31m\xc2\x9b\xb7'

if [[ ! -x $FUZZER ]]; then
  echo "run_fuzz.sh: no fuzzer at $FUZZER" >&2
  exit 1
fi

rm -rf "$WORK"
mkdir -p "$WORK/corpus" "$WORK/seeds" "$WORK/artifacts"
cp "$HERE"/../fixtures/*.otb "$WORK/seeds/"
find "$HERE/../fixtures" -name '*.ttf' -exec cp {} "$WORK/seeds/" \;
for font in /usr/share/fonts/truetype/proggy/ProggyTiny.ttf \
  /usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf \
  /usr/share/fonts/truetype/misaki/misaki_gothic.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
  if [[ -f $font ]]; then cp "$font" "$WORK/seeds/"; fi
done
for seed in ProggyTiny.ttf large_glyphs.ttf strikes.otb strikes_nocmap.otb; do
  if [[ -f $WORK/seeds/$seed ]]; then
    { cat "$WORK/seeds/$seed" && printf "$TRAILER"; } >"$WORK/seeds/$seed.named"
  fi
done

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
"$FUZZER" "$WORK/corpus" "$WORK/seeds" \
  -max_total_time="$SECONDS_TO_RUN" -timeout="$TIMEOUT_S" -malloc_limit_mb="$MALLOC_LIMIT_MB" \
  -report_slow_units="$TIMEOUT_S" -rss_limit_mb=2048 -max_len="$MAX_LEN" -print_final_stats=1 \
  -artifact_prefix="$WORK/artifacts/" >"$WORK/fuzz.log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^(stat::|Done )|ERROR|SUMMARY' "$WORK/fuzz.log" || true

if ((status != 0)) || compgen -G "$WORK/artifacts/*" >/dev/null; then
  echo "run_fuzz.sh: the fuzzer failed (status $status); see $WORK/fuzz.log" >&2
  ls -l "$WORK/artifacts" >&2
  exit 1
fi
if ! grep -qE '^Done [0-9]+ runs' "$WORK/fuzz.log"; then
  echo "run_fuzz.sh: the fuzzer did not run to its end; see $WORK/fuzz.log" >&2
  exit 1
fi
echo "run_fuzz.sh: no failure in ${SECONDS_TO_RUN} s"
