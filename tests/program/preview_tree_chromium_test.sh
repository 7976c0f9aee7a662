#!/usr/bin/env bash
# The preview page of a collection (tests/support/font_tree.sh) in headless
# Chromium at 1280 x 800, driven as a person would (tests/support/page_session.py):
# the first card is a font with full coverage, shown with its atlas; the
# built-in font's card is hidden until its filter is clicked; no sample line
# is clipped by its card, with the default sample and a long typed one.
#
# Usage: preview_tree_chromium_test.sh <path-to-cellfont> <tests-binary-dir>
# Needs chromium, python3 with python3-fonttools and the font packages of
# scripts/install-deps.sh.

set -u
readonly test_name=preview_tree_chromium_test
readonly HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../support/program_script.sh
source "$HERE/../support/program_script.sh"
# shellcheck source=../support/font_tree.sh
source "$HERE/../support/font_tree.sh"

[ $# -ge 2 ] || fail "usage: preview_tree_chromium_test.sh <path-to-cellfont> <tests-binary-dir>"
cellfont=$1
png_pixels="$2/png_pixels"
[ -x "$cellfont" ] || fail "program not built: $cellfont"
[ -x "$png_pixels" ] || fail "png_pixels helper not built: $png_pixels"
require_tools chromium

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_font_tree "$work/fonts"

env -u DISPLAY -u WAYLAND_DISPLAY "$cellfont" -r --fonts "$work/fonts" --output "$work/out" \
  --headless --include '*.ttf' --include '*.otf' --include '*.ttc' --preview \
  >"$work/run.out" 2>"$work/run.err"
rc=$?
sed 's/^/cellfont: /' "$work/run.out" "$work/run.err"
[ $rc -eq 0 ] || fail "cellfont --preview exited with $rc"

browser=(chromium --headless --disable-gpu --hide-scrollbars --force-device-scale-factor=1
  --force-color-profile=srgb --no-first-run --user-data-dir="$work/profile")
((EUID == 0)) && browser+=(--no-sandbox)  # Chromium refuses to run as root with its sandbox

# The first card is TerminusTTF's, by itself or as the first font of the collection.
timeout 180 /usr/bin/python3 "$HERE/../support/preview_tree_check.py" "$png_pixels" "$work/out" \
  "$HERE/../golden/0_terminusttf-4.46.0.png" "${browser[@]}" ||
  fail "the page Chromium shows is not as expected"
note "the first card has full coverage, the filters hide and show, every sample fits its card"
