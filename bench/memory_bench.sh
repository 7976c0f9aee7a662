#!/usr/bin/env bash
# Peak resident memory of whole headless runs with two jobs: a folder of 10
# fonts against one of 2,000 (the real fonts of Debian's font packages, linked
# or copied over and over), measured in the same run with /usr/bin/time.
#
# Usage: bench/memory_bench.sh <path to cellfont> [fonts in the large folder]
set -euo pipefail

readonly PROGRAM=$(readlink -f "$1") LARGE=${2:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fonts=(/usr/share/fonts/truetype/{dejavu,liberation,misaki,proggy,terminus}/*.ttf)
((${#fonts[@]} > 0)) || { echo "memory_bench: no fonts; run scripts/install-deps.sh" >&2; exit 1; }

fill() {  # fill <folder> <count>
  mkdir -p "$1"
  local i source
  for ((i = 0; i < $2; i++)); do
    source=${fonts[i % ${#fonts[@]}]}
    ln "$source" "$1/$i-${source##*/}" 2>/dev/null || cp "$source" "$1/$i-${source##*/}"
  done
}

peak_kb() {  # peak_kb <folder>: the run's peak resident memory in kB
  /usr/bin/time -f %M -o "$work/peak" "$PROGRAM" --fonts "$1" --output "$work/out-${1##*/}" \
    --headless -j 2 >/dev/null
  cat "$work/peak"
}

fill "$work/small" 10
fill "$work/large" "$LARGE"
small=$(peak_kb "$work/small")
large=$(peak_kb "$work/large")
awk -v small="$small" -v large="$large" -v count="$LARGE" 'BEGIN {
  printf "peak resident memory, -j 2: 10 fonts %.1f MB, %d fonts %.1f MB (%.2f x)\n",
         small / 1024, count, large / 1024, large / small
}'
