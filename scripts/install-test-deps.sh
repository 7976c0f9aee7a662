#!/usr/bin/env bash
# Installs the Debian packages that only the tests, the fuzzing and the benchmarks
# need. test.sh runs it after scripts/install-deps.sh; run.sh never does.
# One group per purpose: add a package to the group of the tests that use it.
set -euo pipefail

readonly PACKAGES=(
  # Test and benchmark frameworks; ccache keeps the builds of test.sh short; libpng and
  # zlib read the atlases back
  libgtest-dev libbenchmark-dev ccache libpng-dev zlib1g-dev
  # The fuzz target and the sanitizer runtime of clang
  clang libclang-rt-14-dev
  # Tests of the window and of the terminal: an X server of their own, a pane to watch
  xvfb xdotool x11-apps x11-utils tmux
  # Checks of pixels, files and memory
  imagemagick python3 python3-fonttools unicode-data time clang-format
  # Debian's checks of the package test.sh builds
  lintian
  # The README's reader of the run's JSON summary
  jq
  # Tests of the install: the man page rendered, the completion loaded in bash
  man-db groff-base bash-completion
  # Real clients of the results: a game engine and a browser. LÖVE opens OpenGL through
  # SDL at run time: Mesa's software renderer serves it under Xvfb (found by xdpyinfo).
  love chromium libgl1 libgl1-mesa-dri
  # Readers of the BDF and BMFont exports: Debian's font converters (bdftopcf and
  # fonttosfnt in xfonts-utils, bdf2psf), Pillow; the npm registry's BMFont parsers
  # run on Node.js (below)
  xfonts-utils bdf2psf python3-pil
  # The README's X11 recipe, run as written: xset puts the font on the server's path,
  # xterm shows it
  x11-xserver-utils xterm
  # More real fonts for the benchmarks and the tests, and pixel fonts for the sizes
  # each cell chooses
  fonts-dejavu-extra fonts-liberation fonts-unifont fonts-atarismall fonts-glasstty
  fonts-dotgothic16 fonts-spleen fonts-terminus-otb
  # An OpenType font for the tests of font collections (-r, --include)
  fonts-cantarell
)
# A Node.js with npm may be installed already, not from Debian; else Debian's.
node_packages=()
command -v npm >/dev/null || node_packages=(nodejs npm)

exec "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/install-packages.sh" install-test-deps.sh \
  "${PACKAGES[@]}" "${node_packages[@]}"
