#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running cellfont need.
# Does nothing, and prints nothing, when they are all installed already.
set -euo pipefail

readonly PACKAGES=(
  # Build
  g++ cmake make pkg-config libfreetype-dev libpng-dev zlib1g-dev libsdl2-dev libx11-dev
  libcli11-dev
  # Tests, fuzzing and benchmarks
  libgtest-dev libbenchmark-dev unicode-data xvfb xdotool x11-apps imagemagick clang-format
  clang libclang-rt-14-dev tmux python3 python3-fonttools time
  # Real clients of the results: a game engine and a browser. LÖVE opens OpenGL through
  # SDL at run time: Mesa's software renderer serves it under Xvfb (found by xdpyinfo).
  love chromium libgl1 libgl1-mesa-dri x11-utils
  # Fonts for the demo and the tests
  fonts-dejavu-core fonts-proggy fonts-terminus fonts-misaki
  # More real fonts for the benchmarks
  fonts-dejavu-extra fonts-liberation
  # An OpenType font for the tests of font collections
  fonts-cantarell
)

fail() {
  echo "install-deps.sh: $*" >&2
  exit 1
}

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  fail "needs a Debian-based system (dpkg-query and apt-get not found)"
fi

missing=()
for package in "${PACKAGES[@]}"; do
  # Unknown packages and ones removed with their configuration kept count as missing.
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

# sudo drops the environment, so the variable is passed through env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if ((EUID != 0)); then
  command -v sudo >/dev/null ||
    fail "missing packages: ${missing[*]}; run as root or install sudo"
  as_root=(sudo "${as_root[@]}")
fi

echo "install-deps.sh: installing ${missing[*]}"
"${as_root[@]}" apt-get -q update || fail "apt-get update failed"
"${as_root[@]}" apt-get -q install -y "${missing[@]}" ||
  fail "apt-get install failed for: ${missing[*]}"
