#!/usr/bin/env bash
# Builds cellfont, lays out a demo program folder in demo/ and runs the program there
# on pixel fonts from Debian's font packages. Exits with the program's status.
set -euo pipefail
cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")"

fail() {
  echo "run.sh: $*" >&2
  exit 1
}

scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DCELLFONT_TESTS=OFF -DCELLFONT_BENCH=OFF
cmake --build build/release --target cellfont -j2

# The program works in its own folder: demo/cellfont reads demo/fonts, writes demo/output.
readonly DEMO=demo
readonly DEMO_FONTS=(
  /usr/share/fonts/truetype/proggy/ProggyTiny.ttf
  /usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf
  /usr/share/fonts/truetype/misaki/misaki_gothic.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
)

for folder in "$DEMO" "$DEMO/fonts" "$DEMO/output"; do
  if [[ -e $folder && ! -d $folder ]]; then
    fail "$folder is in the way: it should be a folder"
  fi
done
mkdir -p "$DEMO/fonts" "$DEMO/output"

# Copied beside and renamed, so a refresh never leaves a half-written program. The
# window module goes beside the program, where it looks for it.
for file in cellfont cellfont-window.so; do
  cp "build/release/$file" "$DEMO/.$file.new"
  mv -f "$DEMO/.$file.new" "$DEMO/$file"
done

# Fonts are added only to an empty folder: anything already there is the user's.
if [[ -z $(ls -A "$DEMO/fonts") ]]; then
  for font in "${DEMO_FONTS[@]}"; do
    [[ -f $font ]] || fail "$font not found; is its font package installed?"
    cp "$font" "$DEMO/fonts/"
  done
  echo "run.sh: copied ${#DEMO_FONTS[@]} fonts into $PWD/$DEMO/fonts"
else
  echo "run.sh: using the fonts already in $PWD/$DEMO/fonts"
fi

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run.sh: no display; cellfont runs headless"
fi
status=0
"$DEMO/cellfont" || status=$?

echo "run.sh: cellfont ended with status $status; results in $PWD/$DEMO/output:"
ls -l "$DEMO/output"
exit "$status"
