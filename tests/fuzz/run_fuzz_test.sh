#!/usr/bin/env bash
# tests/fuzz/run_fuzz.sh passes only a fuzzer that runs clean to its end:
# stand-in fuzzers that fail, crash, leave a failing input, stop early or are
# not there must each fail the script. Given a build folder, it passes only
# when every target is there and each runs clean.
#
# Usage: run_fuzz_test.sh <program> <build folder> (both unused: the fuzzer is a stand-in)
set -euo pipefail
readonly test_name=run_fuzz_test
# shellcheck source=../support/program_script.sh
source "$(dirname "$0")/../support/program_script.sh"

readonly SCRIPT="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/run_fuzz.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in fuzzer named $1 that runs the shell commands $2.
fake_fuzzer() {
  printf '#!/bin/sh\n%s\n' "$2" >"$work/$1"
  chmod +x "$work/$1"
}
fake_fuzzer clean 'echo "Done 12 runs in 1 second(s)"'
fake_fuzzer failing 'echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow"; exit 1'
fake_fuzzer crashing 'kill -SEGV $$'
fake_fuzzer timing_out 'echo "==1== ERROR: libFuzzer: timeout after 61 seconds"; exit 70'
fake_fuzzer leaving_an_input 'for arg; do case $arg in -artifact_prefix=*)
  touch "${arg#-artifact_prefix=}crash-0"; esac; done; echo "Done 3 runs in 1 second(s)"'
fake_fuzzer stopping_early 'exit 0'
mkdir "$work/a_folder"
# Build folders: every target clean; one failing; one missing.
readonly TARGETS=(font_fuzz char_list_fuzz export_fuzz folder_walk_fuzz)
for build in all_clean one_failing one_missing; do
  mkdir "$work/$build"
  for target in "${TARGETS[@]}"; do cp "$work/clean" "$work/$build/$target"; done
done
cp "$work/failing" "$work/one_failing/export_fuzz"
rm "$work/one_missing/folder_walk_fuzz"

# fuzzer, expected outcome
readonly CASES=(
  "clean pass"
  "failing fail"
  "crashing fail"
  "timing_out fail"
  "leaving_an_input fail"
  "stopping_early fail"
  "missing fail"
  "a_folder fail"
  "all_clean pass"
  "one_failing fail"
  "one_missing fail"
)

failures=0
for case in "${CASES[@]}"; do
  read -r fuzzer expected <<<"$case"
  status=0
  bash "$SCRIPT" "$work/$fuzzer" "$work/run-$fuzzer" 1 >"$work/$fuzzer.log" 2>&1 || status=$?
  outcome=$( ((status == 0)) && echo pass || echo fail)
  if [[ $outcome != "$expected" ]]; then
    cat "$work/$fuzzer.log" >&2
    echo "$test_name: FAIL: fuzzer '$fuzzer': the script should $expected but exited with $status" >&2
    failures=$((failures + 1))
  fi
done
if ((failures == 0)); then note "${#CASES[@]} cases passed"; fi
exit $((failures > 0))
