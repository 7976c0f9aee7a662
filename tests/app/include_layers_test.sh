#!/usr/bin/env bash
# The include order of the source folders holds in the sources, and the check
# finds an include of a folder above, an unknown folder and a pair of files
# that include each other.
set -euo pipefail
readonly test_name=include_layers_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"
readonly ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly CHECK="$ROOT/scripts/check_include_layers.sh"

"$CHECK" "$ROOT/src" || fail "the sources break the include order"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src/text" "$work/src/batch" "$work/src/export"
  echo '#include <string>' >"$work/src/text/names.h"
  echo '#include "text/names.h"' >"$work/src/batch/run.h"
  echo '#include "batch/run.h"' >"$work/src/export/page.h"
}

make_tree
"$CHECK" "$work/src" >/dev/null || fail "a sound tree was refused"

cases=(
  'batch/run.cpp|#include "export/page.h"|a folder above'
  'text/names.cpp|#include "batch/run.h"|a folder above'
  'batch/x.cpp|#include "tests/helper.h"|unknown folder'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$entry"
  make_tree
  echo "$line" >"$work/src/$file"
  if output=$("$CHECK" "$work/src" 2>&1); then fail "$file with $line passed"; fi
  [[ $output == *"$expected"* ]] || fail "$file with $line: expected '$expected' in: $output"
done

make_tree
echo '#include "batch/b.h"' >"$work/src/batch/a.h"
echo '#include "batch/a.h"' >"$work/src/batch/b.h"
if output=$("$CHECK" "$work/src" 2>&1); then fail "a pair of files including each other passed"; fi
[[ $output == *"include each other"* ]] || fail "the pair was not named: $output"
note "passed"
