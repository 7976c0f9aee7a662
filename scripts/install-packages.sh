#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet.
# Does nothing, and prints nothing, when they are all installed already.
# Usage: install-packages.sh <who asks> <package>...
set -euo pipefail

readonly WHO=$1
shift

fail() {
  echo "$WHO: $*" >&2
  exit 1
}

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  fail "needs a Debian-based system (dpkg-query and apt-get not found)"
fi

missing=()
for package in "$@"; do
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

echo "$WHO: installing ${missing[*]}"
"${as_root[@]}" apt-get -q update || fail "apt-get update failed"
"${as_root[@]}" apt-get -q install -y "${missing[@]}" ||
  fail "apt-get install failed for: ${missing[*]}"
