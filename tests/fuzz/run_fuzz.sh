#!/usr/bin/env bash
# Fuzzes for a bounded time and fails on any crash, sanitizer report, leak,
# allocation beyond the per-input bound or slow input, and when a fuzzer is
# missing or does not run to its end.
#
# Usage: tests/fuzz/run_fuzz.sh <build folder> <work folder> [seconds]
#        tests/fuzz/run_fuzz.sh <one fuzzer> <work folder> [seconds]
# Given the build folder, every target of SHARES runs for its share of the
# seconds, each in <work folder>/<target>; a target that is not built fails.
#
# Seeds: each target's corpus in tests/fuzz/corpus/<target>/, and for the
# whole-run target font_fuzz the test fixtures (the fuzz findings among them)
# and the demo fonts of Debian's font packages, the quick ones once more with a
# trailer that turns on every option and names the font with markup and
# control characters (see font_fuzz.cpp). Inputs of font_fuzz are at most
# 64 KiB: larger seeds are cut, and come in as damaged fonts; small inputs keep
# the runs many.
set -euo pipefail

if (($# < 2)); then
  echo "usage: run_fuzz.sh <build folder or fuzzer> <work folder> [seconds]" >&2
  exit 2
fi
readonly TARGET=$1 WORK=$2 SECONDS_TO_RUN=${3:-60}
readonly HERE=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
# <target>:<weight>. The whole run costs far more per input than the lean
# targets, so it gets half the time. (A new writer of export/ joins
# export_fuzz; a new surface gets a target, a corpus and a line here.)
readonly SHARES=(font_fuzz:3 char_list_fuzz:1 export_fuzz:1 folder_walk_fuzz:1)
# Any one input: no single allocation over 64 MB, and no input slower than
# 120 s (an input slower than that is a failure; none quicker is even noted).
# The slowest seed of font_fuzz, huge_glyphs.ttf, takes 7 to 10 s in this
# build on a quiet machine (10 with every glyph measured), and 46 s on two
# cores shared by 17 runnable processes: the limit leaves room for a busy
# machine, not for a hang.
readonly MALLOC_LIMIT_MB=64 TIMEOUT_S=120
# "<b>&\x1B[31m\xC2\x9B\x06\xF6" as the name's stem (13 bytes), whose last two bytes also ask
# for the binary BMFont, --advance cell, --render gray, every hinting, --select crispest, --bdf
# and --gfx; then --fnt, --preview and --verbose.
readonly TRAILER='<b>&\x1b[31m\xc2\x9b\x06\xf6\xd7'

# The longest input of each target: fonts up to 64 KiB; names up to 40,000
# bytes for the exports, which cut long families; short lists and trees.
max_len_of() {
  case $1 in
    font_fuzz) echo 65536 ;;
    export_fuzz) echo 40000 ;;
    *) echo 4096 ;;
  esac
}

# seed_fonts <seeds folder>: the fonts font_fuzz starts from.
seed_fonts() {
  local seeds=$1 font seed
  cp "$HERE"/../fixtures/*.otb "$seeds/"
  find "$HERE/../fixtures" -name '*.ttf' -exec cp {} "$seeds/" \;
  for font in /usr/share/fonts/truetype/proggy/ProggyTiny.ttf \
    /usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf \
    /usr/share/fonts/truetype/misaki/misaki_gothic.ttf \
    /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
    if [[ -f $font ]]; then cp "$font" "$seeds/"; fi
  done
  for seed in ProggyTiny.ttf large_glyphs.ttf strikes.otb strikes_nocmap.otb; do
    if [[ -f $seeds/$seed ]]; then
      { cat "$seeds/$seed" && printf "$TRAILER"; } >"$seeds/$seed.named"
    fi
  done
}

# fuzz_one <fuzzer> <work folder> <seconds>: false on any failure, said on standard error.
fuzz_one() {
  local fuzzer=$1 work=$2 seconds=$3 name status=0
  name=$(basename "$fuzzer")
  if [[ ! -x $fuzzer || -d $fuzzer ]]; then
    echo "run_fuzz.sh: no fuzzer at $fuzzer" >&2
    return 1
  fi
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
  if [[ -d $HERE/corpus/$name ]]; then cp "$HERE/corpus/$name"/* "$work/seeds/"; fi
  if [[ $name == font_fuzz ]]; then seed_fonts "$work/seeds"; fi

  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" "$work/corpus" "$work/seeds" \
    -max_total_time="$seconds" -timeout="$TIMEOUT_S" -malloc_limit_mb="$MALLOC_LIMIT_MB" \
    -report_slow_units="$TIMEOUT_S" -rss_limit_mb=2048 -max_len="$(max_len_of "$name")" \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/fuzz.log" 2>&1 ||
    status=$?
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^(stat::|Done )|ERROR|SUMMARY' "$work/fuzz.log" |
    sed "s/^/$name: /" || true

  if ((status != 0)) || compgen -G "$work/artifacts/*" >/dev/null; then
    echo "run_fuzz.sh: $name failed (status $status); see $work/fuzz.log" >&2
    ls -l "$work/artifacts" >&2
    return 1
  fi
  if ! grep -qE '^Done [0-9]+ runs' "$work/fuzz.log"; then
    echo "run_fuzz.sh: $name did not run to its end; see $work/fuzz.log" >&2
    return 1
  fi
  echo "run_fuzz.sh: $name: no failure in $seconds s"
}

if [[ ! -d $TARGET ]]; then
  fuzz_one "$TARGET" "$WORK" "$SECONDS_TO_RUN"
  exit
fi

total_weight=0
for share in "${SHARES[@]}"; do total_weight=$((total_weight + ${share#*:})); done
failed=()
for share in "${SHARES[@]}"; do
  name=${share%:*}
  seconds=$((SECONDS_TO_RUN * ${share#*:} / total_weight))
  fuzz_one "$TARGET/$name" "$WORK/$name" $((seconds > 0 ? seconds : 1)) || failed+=("$name")
done
if ((${#failed[@]} > 0)); then
  echo "run_fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "run_fuzz.sh: no failure in ${SECONDS_TO_RUN} s over ${#SHARES[@]} targets"
