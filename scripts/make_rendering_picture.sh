#!/bin/sh
# Makes docs/rendering.png for docs/DEVELOPING.md: one font at the size cellfont picks
# for it, in the three render modes (columns) with auto and native hinting
# (rows), each labelled with what the --verbose trace says of it. Needs
# ImageMagick (convert, montage).
#
#   scripts/make_rendering_picture.sh [PROGRAM] [FONT] [OUTPUT]
set -eu
program=${1:-build/release/cellfont}
font=${2:-/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf}
picture=${3:-docs/rendering.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/fonts"
cp "$font" "$work/fonts/"

tiles=""
for hinting in auto native; do
  for render in threshold mono gray; do
    name="$hinting-$render"
    # The fringe limit raised, so that an outline font gives results.
    "$program" --fonts "$work/fonts" --output "$work/$name" --headless --no-progress --verbose \
      --chars 32-126 --max-fringe 100000 --hinting "$hinting" --render "$render" \
      >"$work/$name.report" 2>"$work/$name.trace"
    size=$(sed -n 's/.* -> best size \([0-9]*\);.*/\1/p' "$work/$name.trace")
    fringe=$(sed -n 's/.* Best [0-9]*,[0-9]*: \([0-9]*\)\r*$/\1/p' "$work/$name.report")
    # Gray keeps the coverage as alpha: shown over black, as a display blends it.
    convert "$work/$name"/*.png -background black -alpha remove -alpha off \
      -filter point -resize 200% "$work/$name-big.png"
    tiles="$tiles -label '--hinting $hinting --render $render: size $size, $fringe fringe px' $work/$name-big.png"
  done
done
eval montage "$tiles" -tile 3x2 -geometry +6+6 -background '"#303030"' -fill white \
  -font DejaVu-Sans -pointsize 13 "$picture"
echo "$picture"
