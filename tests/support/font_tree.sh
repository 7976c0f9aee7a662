# shellcheck shell=bash
# A collection of real fonts in nested folders, as a user's font folder may be:
# sourced by the script tests, never run. Needs the font packages of
# scripts/install-deps.sh and python3-fonttools.
#
#   make_font_tree <folder>
#
# <folder>/
#   ProggyTiny.ttf, Bad Font.ttf (text, not a font), notes.txt
#   folder.ttf/Inner.ttf                    a folder named like a font (Misaki Gothic)
#   pixel fonts/TerminusTTF-4.46.0.ttf, ProggyTiny.ttf (a second font of that name),
#               digits only.ttf (ProggyTiny cut down to the digits: no printable ASCII)
#   pixel fonts/misaki/misaki_gothic.ttf, loop -> ../..   (a link back to the top)
#   text fonts/DejaVuSans.ttf, Cantarell-Regular.otf,
#              Pair.ttc (a collection: TerminusTTF, then ProggyTiny),
#              again -> ../pixel fonts      (a second way into a folder)
#   empty/

readonly FONT_TREE_SOURCES=/usr/share/fonts

make_font_tree() {
  local top=$1 font
  for font in truetype/proggy/ProggyTiny.ttf truetype/terminus/TerminusTTF-4.46.0.ttf \
    truetype/misaki/misaki_gothic.ttf truetype/dejavu/DejaVuSans.ttf \
    opentype/cantarell/Cantarell-Regular.otf; do
    [ -r "$FONT_TREE_SOURCES/$font" ] ||
      fail "font missing: $FONT_TREE_SOURCES/$font (package list in scripts/install-deps.sh)"
  done
  mkdir -p "$top/folder.ttf" "$top/pixel fonts/misaki" "$top/text fonts" "$top/empty" ||
    fail "cannot make the font tree in $top"
  cp "$FONT_TREE_SOURCES/truetype/proggy/ProggyTiny.ttf" "$top/" &&
    printf 'not a font\n' >"$top/Bad Font.ttf" &&
    printf 'notes\n' >"$top/notes.txt" &&
    cp "$FONT_TREE_SOURCES/truetype/misaki/misaki_gothic.ttf" "$top/folder.ttf/Inner.ttf" &&
    cp "$FONT_TREE_SOURCES/truetype/terminus/TerminusTTF-4.46.0.ttf" "$top/pixel fonts/" &&
    cp "$FONT_TREE_SOURCES/truetype/proggy/ProggyTiny.ttf" "$top/pixel fonts/" &&
    cp "$FONT_TREE_SOURCES/truetype/misaki/misaki_gothic.ttf" "$top/pixel fonts/misaki/" &&
    ln -s ../.. "$top/pixel fonts/misaki/loop" &&
    cp "$FONT_TREE_SOURCES/truetype/dejavu/DejaVuSans.ttf" "$top/text fonts/" &&
    cp "$FONT_TREE_SOURCES/opentype/cantarell/Cantarell-Regular.otf" "$top/text fonts/" &&
    ln -s "../pixel fonts" "$top/text fonts/again" ||
    fail "cannot fill the font tree in $top"
  /usr/bin/python3 - "$FONT_TREE_SOURCES/truetype" "$top" <<'PYTHON' ||
import sys
from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

sources, top = sys.argv[1], sys.argv[2]
pair = TTCollection()
pair.fonts = [TTFont(f"{sources}/terminus/TerminusTTF-4.46.0.ttf"),
              TTFont(f"{sources}/proggy/ProggyTiny.ttf")]
pair.save(f"{top}/text fonts/Pair.ttc")

digits = TTFont(f"{sources}/proggy/ProggyTiny.ttf")
cutter = subset.Subsetter(subset.Options())
cutter.populate(unicodes=range(ord("0"), ord("9") + 1))
cutter.subset(digits)
digits.save(f"{top}/pixel fonts/digits only.ttf")
PYTHON
    fail "cannot make the collection and the cut-down font (python3-fonttools)"
}
