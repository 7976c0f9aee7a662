#!/usr/bin/env bash
# The preview page in a real browser: cellfont --preview writes index.html for
# the demo fonts (DejaVu Sans gives no result) and a copy of ProggyTiny named
# "<img src=x onerror=alert(1)>.ttf" and of Terminus named with a byte that is
# not UTF-8; headless Chromium opens it from the file system with a sample text
# in the URL (which goes through the text box as if typed), once to dump the
# DOM after its script ran and once for a screenshot.
# The page must hold only its own elements (the hostile name shows as text and
# runs nothing: a dialog would also hang Chromium past its time limit), and
# each card's sample line and enlarged atlas on the screenshot must be the
# atlas cells placed by the width table.
#
# Usage: preview_chromium_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs chromium and python3; installs nothing.

set -u

readonly WINDOW=1800,4000  # holds the whole page: five cards and the list
readonly HOSTILE='<img src=x onerror=alert(1)>'
readonly NOT_UTF8=$'Bad\xFFName'  # shown with U+FFFD, its atlas still found by its bytes
# Codes 161 to 163 have cells; 176 has a width but no cell and 191 has neither: both are skipped.
readonly SAMPLE='Typed: {|}~ ¡¢£ °¿ <b>&amp;'
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly PYTHON=/usr/bin/python3
readonly FONT_DIR=/usr/share/fonts/truetype

fail() {
  echo "preview_chromium_test: FAIL: $*" >&2
  exit 1
}

[ $# -ge 2 ] || fail "usage: preview_chromium_test.sh <path-to-cellfont> <tests-binary-dir>"
cellfont=$1
png_pixels="$2/png_pixels"
[ -x "$cellfont" ] || fail "program not built: $cellfont"
[ -x "$png_pixels" ] || fail "png_pixels helper not built: $png_pixels"
command -v chromium >/dev/null 2>&1 || fail "chromium not found (package chromium)"
[ -x "$PYTHON" ] || fail "$PYTHON not found (package python3)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------- the page
fonts="$work/fonts"
out="$work/output"
mkdir -p "$fonts" "$out" || fail "cannot make the work folders"
for font in proggy/ProggyTiny.ttf terminus/TerminusTTF-4.46.0.ttf misaki/misaki_gothic.ttf \
  dejavu/DejaVuSans.ttf; do
  cp "$FONT_DIR/$font" "$fonts/" || fail "cannot copy $FONT_DIR/$font (is its package installed?)"
done
cp "$FONT_DIR/proggy/ProggyTiny.ttf" "$fonts/$HOSTILE.ttf" &&
  cp "$FONT_DIR/terminus/TerminusTTF-4.46.0.ttf" "$fonts/$NOT_UTF8.ttf" ||
  fail "cannot copy the fonts with hostile names"

# Default signal actions, as from a user's shell, whatever this script inherited.
env --default-signal=INT,TERM,HUP -u DISPLAY -u WAYLAND_DISPLAY "$cellfont" \
  --fonts "$fonts" --output "$out" --headless \
  --preview >"$work/run.out" 2>"$work/run.err"
rc=$?
sed 's/^/cellfont: /' "$work/run.out" "$work/run.err"
[ $rc -eq 0 ] || fail "cellfont --preview exited with $rc"

# Only the page is added to the results; no descriptor without --fnt.
expected_files=$(printf '%s\n' index.html 175_proggytiny.png 175_proggytiny.txt \
  0_terminusttf-4.46.0.png 0_terminusttf-4.46.0.txt 60_misaki_gothic.png 60_misaki_gothic.txt \
  "175_$HOSTILE.png" "175_$HOSTILE.txt" $'0_bad\xFFname.png' $'0_bad\xFFname.txt' | sort)
actual_files=$(ls -A "$out" | sort)
[ "$actual_files" = "$expected_files" ] ||
  fail "output folder holds: $(echo $actual_files), expected: $(echo $expected_files)"

printf '%s\n' "RESULT ProggyTiny.ttf" "RESULT TerminusTTF-4.46.0.ttf" \
  "RESULT misaki_gothic.ttf" "RESULT $HOSTILE.ttf" "RESULT Bad�Name.ttf" "NONE DejaVuSans.ttf" \
  "SAMPLE $SAMPLE" \
  >"$work/expected.txt"

# ---------------------------------------------------------------- Chromium
browser=(chromium --headless --disable-gpu --hide-scrollbars --force-device-scale-factor=1
  --force-color-profile=srgb --window-size="$WINDOW" --no-first-run
  --user-data-dir="$work/profile")
((EUID == 0)) && browser+=(--no-sandbox)  # Chromium refuses to run as root with its sandbox
page_url="file://$out/index.html#sample=$("$PYTHON" -c \
  'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$SAMPLE")"

timeout 90 "${browser[@]}" --dump-dom "$page_url" >"$work/dom.html" 2>"$work/chromium.log"
rc=$?
[ $rc -eq 124 ] && fail "Chromium hung on the page (a script opened a dialog?)"
[ $rc -eq 0 ] && [ -s "$work/dom.html" ] || {
  tail -n 20 "$work/chromium.log" >&2
  fail "Chromium could not dump the page's DOM (status $rc)"
}
timeout 90 "${browser[@]}" --screenshot="$work/shot.png" "$page_url" >>"$work/chromium.log" 2>&1
rc=$?
[ $rc -eq 124 ] && fail "Chromium hung on the page (a script opened a dialog?)"
[ $rc -eq 0 ] && [ -s "$work/shot.png" ] || {
  tail -n 20 "$work/chromium.log" >&2
  fail "Chromium could not take a screenshot (status $rc)"
}

"$PYTHON" "$HERE/support/preview_check.py" "$png_pixels" "$out" "$work/expected.txt" \
  "$work/dom.html" "$work/shot.png" || fail "the page Chromium shows differs from the results"
echo "preview_chromium_test: every card shows its atlas and its sample as the width table says"
