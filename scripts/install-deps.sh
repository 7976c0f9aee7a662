#!/usr/bin/env bash
# Installs the Debian packages that building, installing and running cellfont need;
# nothing that only the tests use (scripts/install-test-deps.sh has those).
set -euo pipefail

readonly PACKAGES=(
  # Build
  g++ cmake make pkg-config libfreetype-dev libdeflate-dev libsdl2-dev libx11-dev
  libcli11-dev
  # The man page, made from the program's --help at build time
  help2man
  # The Debian package (cpack -G DEB computes its dependencies with dpkg-shlibdeps)
  dpkg-dev file
  # The demo fonts of run.sh
  fonts-dejavu-core fonts-proggy fonts-terminus fonts-misaki
)

exec "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/install-packages.sh" install-deps.sh \
  "${PACKAGES[@]}"
