#!/usr/bin/env bash
# The program as a user installs it: `cmake --install` into a scratch prefix puts
# the program, its man page, its bash completion and the README in place; the
# installed program measures the demo fonts as the built one does; `man` renders
# the page with every long option of --help; bash completes every one of them.
# Then the Debian package of `cpack -G DEB`: its dependencies, its files, and the
# program unpacked from it running the demo.
#
# Usage: program_install_test.sh <path-to-cellfont> [<tests-binary-dir>]
# The program must be the one at the top of its build folder, built with every
# target (the man page and the completion are made at build time).

set -u
readonly test_name=program_install_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly PROGGY=/usr/share/fonts/truetype/proggy/ProggyTiny.ttf
readonly TERMINUS=/usr/share/fonts/truetype/terminus/TerminusTTF-4.46.0.ttf
readonly BASH_COMPLETION=/usr/share/bash-completion/bash_completion

[ $# -ge 1 ] || fail "usage: program_install_test.sh <path-to-cellfont> [<tests-binary-dir>]"
program=$1
[ -x "$program" ] || fail "program not built: $program"
build=$(dirname "$program")
[ -f "$build/cmake_install.cmake" ] && [ -f "$build/CPackConfig.cmake" ] ||
  fail "$build is not the build folder of the program"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
[ -f "$source_dir/README.md" ] || fail "no source folder found from $build/CMakeCache.txt"
require_tools cmake cpack man dpkg dpkg-deb python3
[ -r "$BASH_COMPLETION" ] || fail "$BASH_COMPLETION missing (package bash-completion)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every long option that --help names, anywhere in its text.
long_options() { "$1" --help | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
readonly HELP_OPTIONS=$(long_options "$program")
for option in --help --fonts --output --headless; do
  grep -qx -- "$option" <<<"$HELP_OPTIONS" || fail "$option not found in --help: $HELP_OPTIONS"
done
readonly VERSION=$("$program" --version)

# ---------------------------------------------------------------- the demo
mkdir "$work/fonts"
for font in "$PROGGY" "$TERMINUS"; do
  [ -r "$font" ] || fail "font missing: $font (package list in scripts/install-deps.sh)"
  cp "$font" "$work/fonts/"
done

# run_demo <program> <name>: runs the program headless on the demo fonts, results
# in $work/<name>, standard output and error beside it; both fonts give results.
run_demo() {
  local run=$1 name=$2
  "${DEFAULT_SIGNALS[@]}" -u DISPLAY -u WAYLAND_DISPLAY "$run" --fonts "$work/fonts" \
    --output "$work/$name" --headless >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  [ $status -eq 0 ] || fail "$name: $run ended with status $status: $(cat "$work/$name.err")"
  [ ! -s "$work/$name.err" ] || fail "$name: standard error: $(cat "$work/$name.err")"
  [ "$(report_lines "$work/$name.out")" -eq 2 ] ||
    fail "$name: not one report line per font: $(cat "$work/$name.out")"
  check_results "$work/$name" 2
}

# same_as_built <name>: the run gave what the built program gives.
same_as_built() {
  cmp -s "$work/built.out" "$work/$1.out" || fail "$1: other report lines than the built program"
  diff -r "$work/built" "$work/$1" >&2 || fail "$1: other result files than the built program"
}

run_demo "$program" built

# ---------------------------------------------------------------- cmake --install
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(tail -n 5 "$work/install.log")"

# The files of an install under <root>, one a line, relative to it.
files_under() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }
expected_files() {
  {
    printf '%s\n' bin/cellfont lib/cellfont/cellfont-window.so share/man/man1/cellfont.1.gz \
      share/bash-completion/completions/cellfont share/doc/cellfont/README.md \
      share/doc/cellfont/copyright share/doc/cellfont/changelog.gz
    (cd "$source_dir/docs" && ls -- *.png) | sed 's|^|share/doc/cellfont/docs/|'
  } | sort
}
diff <(expected_files) <(files_under "$prefix") >&2 ||
  fail "cmake --install put other files in place than expected (< expected, > installed)"
cmp -s "$source_dir/README.md" "$prefix/share/doc/cellfont/README.md" ||
  fail "the installed README is not the README"
[ "$("$prefix/bin/cellfont" --version)" = "$VERSION" ] || fail "installed --version differs"
run_demo "$prefix/bin/cellfont" installed
same_as_built installed
note "cmake --install: $(files_under "$prefix" | wc -l) files; the installed program runs the demo"

# ---------------------------------------------------------------- the man page
page=$prefix/share/man/man1/cellfont.1.gz
found=$(MANPATH=$prefix/share/man man -w cellfont 2>&1)
[ "$found" = "$page" ] || fail "man -w cellfont with MANPATH in the prefix finds '$found'"
LC_ALL=C MANWIDTH=100 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" ||
  fail "man -l cannot render the page: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "rendering the page warns: $(head -n 5 "$work/man.err")"
grep -q '^NAME' "$work/man.txt" && grep -q '^OPTIONS' "$work/man.txt" ||
  fail "the rendered page has no NAME or no OPTIONS section"
grep -qF "$VERSION" "$work/man.txt" || fail "the rendered page does not name $VERSION"
missing=()
for option in $HELP_OPTIONS; do
  grep -qE -- "(^|[^a-z-])$option([^a-z0-9-]|\$)" "$work/man.txt" || missing+=("$option")
done
[ ${#missing[@]} -eq 0 ] || fail "options of --help missing from the man page: ${missing[*]}"
# The headings are help2man's and the page's own sections, none made of a sentence
# of the help that ends in a colon (a sub-heading renders indented by three spaces).
LC_ALL=C MANWIDTH=400 man -l "$page" >"$work/man-wide.txt" 2>/dev/null
headings=$(grep -E '^(\S|   \S)' "$work/man-wide.txt" | sed '1d;$d' | paste -sd '|')
own_sections=$(sed -n 's/^\[\(.*\)\]$/\1/p' "$source_dir/cmake/cellfont.h2m" |
  grep -vxE 'ENVIRONMENT|SEE ALSO' | paste -sd '|')
expected_headings="NAME|SYNOPSIS|DESCRIPTION|OPTIONS|$own_sections|ENVIRONMENT|EXAMPLES|SEE ALSO"
[ "$headings" = "$expected_headings" ] ||
  fail "the man page's headings are '$headings', not '$expected_headings'"
# Each example of --help is one whole line of the page, as a user copies it.
examples=$("$program" --help | sed -n 's/^  \$ //p')
[ "$(wc -l <<<"$examples")" -ge 2 ] || fail "--help shows fewer than two examples: $examples"
while IFS= read -r example; do
  sed 's/^ *//' "$work/man-wide.txt" | grep -qxF -- "\$ $example" ||
    fail "the man page does not show the example whole: $example"
done <<<"$examples"
# What the README leaves to the man page.
for words in '.cellfont-partial-XXXXXX' 'ulimit -v' 'a FIFO' '../lib/cellfont/' \
  'A second signal while stopping'; do
  tr -s ' ' <"$work/man-wide.txt" | grep -qF -- "$words" || fail "the man page does not say '$words'"
done
note "man page: renders without warnings, with all $(wc -w <<<"$HELP_OPTIONS") long options"

# ---------------------------------------------------------------- bash completion
completion=$prefix/share/bash-completion/completions/cellfont
# bash-completion loads a command's completion on first use from
# <XDG data dir>/bash-completion/completions/<command>.
loaded=$(XDG_DATA_DIRS=$prefix/share bash --norc --noprofile -c \
  'source "$0" || exit 1
  _completion_loader cellfont  # 124 when it loaded one: "try again"
  complete -p cellfont' "$BASH_COMPLETION" 2>&1)
[[ $loaded =~ ^complete\ -F\ ([A-Za-z_][A-Za-z0-9_]*)\ cellfont$ ]] ||
  fail "bash-completion does not load the completion from the prefix: $loaded"

# offers <word>...: what bash offers for the last word of `cellfont <word>...`,
# sorted, one a line, completed in $work/here.
mkdir -p "$work/here/alpha" "$work/here/beta"
touch "$work/here/gamma.ttf"
offers() {
  (cd "$work/here" && bash --norc --noprofile -c '
    source "$0" || exit 1
    function=$(complete -p cellfont | sed -E "s/.* -F ([^ ]+) .*/\1/")
    COMP_WORDS=(cellfont "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    "$function" cellfont "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@") | sed '/^$/d' | sort
}

# expect_offers <expected offers, space-separated> <word>...
expect_offers() {
  local expected=$1
  shift
  local got
  got=$(offers "$@" | paste -sd ' ')
  [ "$got" = "$expected" ] || fail "cellfont $* <Tab> offers '$got', not '$expected'"
}

all_long=$(paste -sd ' ' <<<"$HELP_OPTIONS")
expect_offers "$all_long" --
expect_offers "--font-time-limit --fonts" --fo
expect_offers "alpha beta" --fonts ""
expect_offers "alpha" --output al
expect_offers "" -j ""
expect_offers "$all_long" --headless --
# The values of the options that take one of a few words; one name of a --hinting list.
expect_offers "binary text xml" --fnt-format ""
expect_offers "mono" --render m
expect_offers "auto light native none" --hinting ""
expect_offers "crispest specified" --select ""
expect_offers "cell" --advance c
expect_offers "ink" -j 2 --advance i
expect_offers "fit font" --place ""
expect_offers "2 4 8" --lvgl-bpp ""
note "bash completion: loads from the prefix and offers every long option of --help and the values of --fnt-format, --render, --hinting, --select, --advance, --place, --lvgl-bpp"

# ---------------------------------------------------------------- cpack -G DEB
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack -G DEB failed: $(tail -n 5 "$work/cpack.log")"
debs=("$work/package"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
dpkg-deb -I "$deb" >"$work/deb.info" || fail "dpkg-deb -I cannot read $deb"
field() { sed -n "s/^ $1: //p" "$work/deb.info"; }
[ "$(field Package)" = cellfont ] || fail "the package is named '$(field Package)'"
[ "cellfont $(field Version)" = "$VERSION" ] || fail "package version $(field Version)"
# Every one found by dpkg-shlibdeps from what the program and its module link.
depends=$(field Depends)
for library in libc6 'libstdc\+\+6' libfreetype6 libdeflate0 libsdl2-2\.0-0; do
  [[ ", $depends," =~ ,\ $library[\ ,] ]] || fail "Depends lacks $library: $depends"
done
# A maintainer with an address, and a description that names what the program writes.
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\ ]+@[^@\ ]+\>$ ]] ||
  fail "the Maintainer is not 'name <address>': $(field Maintainer)"
description=$(sed -n '/^ Description: /,/^ [A-Z][A-Za-z-]*: /p' "$work/deb.info")
for words in BDF 'GFX font header' 'BMFont descriptor'; do
  grep -qF -- "$words" <<<"$description" || fail "the package's Description does not name $words"
done
note "package $(basename "$deb"); Depends: $depends"

# Debian's own checks find no error. The sources name no mail host, so the
# default Maintainer's address is one lintian calls bogus: a packager sets
# CELLFONT_MAINTAINER.
require_tools lintian
lintian --fail-on error --suppress-tags bogus-mail-host,bogus-mail-host-in-debian-changelog \
  "$deb" >"$work/lintian.log" 2>&1 || fail "lintian finds errors in the package: $(grep '^E:' "$work/lintian.log")"


root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x cannot unpack $deb"
diff <(expected_files) <(files_under "$root/usr") >&2 ||
  fail "the package holds other files than cmake --install (< expected, > packaged)"
for file in share/man/man1/cellfont.1.gz share/bash-completion/completions/cellfont; do
  cmp -s "$prefix/$file" "$root/usr/$file" || fail "the packaged $file differs from the installed"
done
run_demo "$root/usr/bin/cellfont" unpacked
same_as_built unpacked
# Debian's machine-readable copyright file, where dpkg and users look for it.
copyright=$root/usr/share/doc/cellfont/copyright
head -n 1 "$copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file does not start with the Format line: $(head -n 1 "$copyright")"
for field_name in Upstream-Name Files Copyright License; do
  grep -qE "^$field_name: \S" "$copyright" || fail "the copyright file has no $field_name field"
done
# The native package's changelog names the version packed.
changelog_head=$(zcat "$root/usr/share/doc/cellfont/changelog.gz" | head -n 1)
[ "$changelog_head" = "cellfont (${VERSION#cellfont }) unstable; urgency=medium" ] ||
  fail "the changelog's first line is '$changelog_head'"
note "the program unpacked from the package runs the demo"
