#!/usr/bin/env bash
# Which pixel size each geometry chooses for Debian's pixel fonts: one headless
# -v run per cell (8x8, 8x16, 12x12, 16x16, 32x32, 5x7, each with its default
# sizes and fringe limit) over the same folder, read from the verbose lines'
# verdicts, printed as one table.
#
# A number is the best size, which gave results; "(N)" is a best size with too
# many fringe pixels for results; "-" means that no size fits the cell;
# "built-in" that FreeType could not read the file.
#
# Usage: bench/geometry_sizes.sh <path to cellfont>
# The fonts are those of fonts-terminus, fonts-proggy, fonts-misaki,
# fonts-unifont, fonts-atarismall, fonts-glasstty, fonts-dotgothic16 and
# fonts-spleen (scripts/install-deps.sh); OpenType files are measured under a
# .ttf name, since the program takes only those. (fonts-creep2's bitmap-only
# .otb is left out: FreeType reads it as no font.)
set -euo pipefail

readonly PROGRAM=$(readlink -f "$1")
readonly GEOMETRIES=(8x8 8x16 12x12 16x16 32x32 5x7)
readonly TRUETYPE=/usr/share/fonts/truetype OPENTYPE=/usr/share/fonts/opentype
readonly FONTS=(
  "$TRUETYPE"/terminus/*.ttf "$TRUETYPE"/proggy/*.ttf "$TRUETYPE"/misaki/*.ttf
  "$OPENTYPE"/unifont/unifont.otf "$TRUETYPE"/fonts-atarismall/*.ttf
  "$TRUETYPE"/glasstty/*.ttf "$TRUETYPE"/dotgothic16/*.ttf "$OPENTYPE"/spleen/*.otf
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Copies every font that is there into the measured folder, named <stem>.ttf.
gather_fonts() {
  mkdir -p "$work/fonts"
  local font name
  for font in "${FONTS[@]}"; do
    if [ ! -f "$font" ]; then
      echo "geometry_sizes: $font not found: run scripts/install-deps.sh" >&2
      continue
    fi
    name=${font##*/}
    cp "$font" "$work/fonts/${name%.*}.ttf"
  done
}

# measure <cell>: a headless -v run over the fonts; its verbose lines, which
# end in CR LF, go to verbose-<cell> with LF alone.
measure() {
  mkdir -p "$work/out-$1"
  "$PROGRAM" --fonts "$work/fonts" --output "$work/out-$1" --headless -v --no-progress \
    --cell "$1" 2>&1 >/dev/null | tr -d '\r' >"$work/verbose-$1"
}

# verdict <cell> <font file>: the table's entry for the font, from its -v line.
verdict() {
  awk -v name="$2" 'index($0, name ": ") == 1 { print }' "$work/verbose-$1" | sed -n \
    -e '/measured with the built-in font/{s/.*/built-in/p;d;}' \
    -e 's/.* -> best size \([0-9]*\)$/\1/p' \
    -e 's/.* -> no result: best size \([0-9]*\) has .*/(\1)/p' \
    -e 's/.* -> no result: no size fits .*/-/p'
}

# tried_sizes <cell>: the first and the last size of the first -v line.
tried_sizes() {
  sed -n 's/^[^:]*: \([0-9]*\):.* \([0-9]*\):[^ ]* -> .*/\1-\2/p' "$work/verbose-$1" |
    head -n 1
}

gather_fonts
for cell in "${GEOMETRIES[@]}"; do measure "$cell"; done

{
  printf 'font'
  for cell in "${GEOMETRIES[@]}"; do printf '\t%s' "$cell"; done
  printf '\n(sizes tried)'
  for cell in "${GEOMETRIES[@]}"; do printf '\t%s' "$(tried_sizes "$cell")"; done
  printf '\n'
  for font in "$work"/fonts/*.ttf; do
    name=${font##*/}
    printf '%s' "$name"
    for cell in "${GEOMETRIES[@]}"; do
      printf '\t%s' "$(verdict "$cell" "$name")"
    done
    printf '\n'
  done
} | column -t -s $'\t'
