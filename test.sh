#!/usr/bin/env bash
# Builds and runs all tests twice: a normal build with the benchmarks, then a build
# with AddressSanitizer and UndefinedBehaviorSanitizer in which any report fails;
# then fuzzes the font path for a minute.
# Needs no display: tests that need a window start their own X server.
set -euo pipefail
cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")"

scripts/install-deps.sh

failed=()

echo "== build/test: RelWithDebInfo, tests and benchmarks"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCELLFONT_SANITIZE=OFF -DCELLFONT_TESTS=ON -DCELLFONT_BENCH=ON
cmake --build build/test -j2
ctest --test-dir build/test --output-on-failure --no-tests=error -j2 || failed+=(build/test)

# Tests must not lean on each other: every test program passes twice over, shuffled.
echo "== build/test: every test program twice, in shuffled order"
for program in build/test/tests/*_tests; do
  "$program" --gtest_repeat=2 --gtest_shuffle --gtest_brief=1 >build/test/repeat.log 2>&1 ||
    { cat build/test/repeat.log; failed+=("$program (repeated, shuffled)"); }
done

echo "== build/asan: AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCELLFONT_SANITIZE=ON -DCELLFONT_TESTS=ON -DCELLFONT_BENCH=OFF
cmake --build build/asan -j2
# LeakSanitizer lists the suppressions it used on standard error, which the
# tests of what the program prints would take for the program's own words.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure --no-tests=error -j2 || failed+=(build/asan)

echo "== build/fuzz: the font fuzz target, for a bounded time"
CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCELLFONT_FUZZ=ON -DCELLFONT_TESTS=OFF -DCELLFONT_BENCH=OFF
cmake --build build/fuzz -j2 --target font_fuzz
tests/fuzz/run_fuzz.sh build/fuzz/font_fuzz build/fuzz/work 60 || failed+=(build/fuzz)

if ((${#failed[@]} > 0)); then
  echo "test.sh: tests failed in ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: all tests passed"
