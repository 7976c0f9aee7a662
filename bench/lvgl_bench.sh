#!/usr/bin/env bash
# cellfont's time beside lv_font_conv's (LVGL's converter, npm) on the same
# fonts: every TrueType font of a folder, one size, printable ASCII, 1 bit per
# pixel. cellfont measures each font's sizes and writes its LVGL file;
# lv_font_conv is given each font's size as cellfont found it.
#
# Usage: bench/lvgl_bench.sh <cellfont> <lv_font_conv> [fonts folder]
# Prints both times in seconds and their ratio, and the bytes of flash of
# Terminus in 8 x 16 Latin-1.
set -eu
program=$1 converter=$2 fonts=${3:-/usr/share/fonts/truetype}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fonts"
find "$fonts" -name '*.ttf' -exec cp {} "$work/fonts/" \;
count=$(find "$work/fonts" -name '*.ttf' | wc -l)

start=$(date +%s.%N)
"$program" --fonts "$work/fonts" --output "$work/out" --headless --cell 8x16 --chars 32-126 --lvgl >/dev/null
ours=$(echo "$(date +%s.%N) - $start" | bc)

# The converter at each written font's best size, read from our file's header.
start=$(date +%s.%N)
for file in "$work"/out/*.c; do
  size=$(sed -n 's/.*best size \([0-9]*\) px.*/\1/p' "$file")
  font=$(sed -n 's/^\/\/ Font file "\(.*\)", cell.*/\1/p' "$file")
  "$converter" --font "$work/fonts/$font" --size "$size" --bpp 1 --format lvgl -r 0x20-0x7E \
    --no-compress --no-kerning -o "$work/ref.c" >/dev/null 2>&1 || true
done
theirs=$(echo "$(date +%s.%N) - $start" | bc)
written=$(find "$work/out" -name '*.c' | wc -l)

echo "fonts: $count, LVGL files written: $written"
echo "cellfont (measuring every font, writing $written files): ${ours} s"
echo "lv_font_conv (the $written files, sizes given): ${theirs} s"
echo "ratio lv_font_conv / cellfont: $(echo "scale=1; $theirs / $ours" | bc)"

mkdir -p "$work/terminus"
cp /usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf "$work/terminus/"
"$program" --fonts "$work/terminus" --output "$work/tout" --headless --cell 8x16 \
  --chars 32-126,160-255 --lvgl >/dev/null
grep -h "bytes of flash" "$work"/tout/*.c
