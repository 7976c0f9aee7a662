#!/usr/bin/env bash
# Builds and runs all tests twice: a Release build (the program as run.sh builds it,
# with the tests and benchmarks), then a build with AddressSanitizer and
# UndefinedBehaviorSanitizer in which any report fails; then fuzzes for a minute.
# A compiler warning fails every build.
# Needs no display: tests that need a window start their own X server.
# Prints what passes in a few lines: the builds' and the tests' full output goes to
# logs under build/, shown where something fails. Says how long each phase took.
set -euo pipefail
cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")"

failed=()
timings=()
current_phase=""
trap 'status=$?; ((status == 0)) || echo "test.sh: stopped with status $status in: $current_phase" >&2' EXIT

# phase <title> <command>...: runs one phase and says how long it took. A failing
# command ends the script (a build); test phases note their failures in `failed`.
phase() {
  local title=$1 began=$SECONDS
  shift
  current_phase=$title
  echo "== $title"
  local TIMEFORMAT="== phase $title took %0R s (CPU: %0U s user, %0S s system)"
  time "$@"
  timings+=("$(printf '%5d s  %s' $((SECONDS - began)) "$title")")
}

install_packages() {
  scripts/install-deps.sh
  scripts/install-test-deps.sh
}

# Every build fails on a warning. The tests are built in Release, as run.sh builds
# the program (at -O3, where GCC warns of things it does not see at -O2), so the
# one build serves the tests, the benchmarks and the check of the program users
# run. The sanitizer build is optimised less (-O1): its reports need no more, and
# it compiles in half the time; line tables are all the debug information they need.
test_options=(-DCMAKE_BUILD_TYPE=Release -DCELLFONT_WERROR=ON -DCELLFONT_SANITIZE=OFF
  -DCELLFONT_TESTS=ON -DCELLFONT_BENCH=ON)
sanitizer_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  -DCELLFONT_WERROR=ON)
# ccache keeps rebuilds short; with paths taken relative to the checkout, a fresh
# clone elsewhere finds the same cache. The test programs' precompiled headers
# are cached too (ccache needs to be told that their time stamps do not matter).
if command -v ccache >/dev/null; then
  test_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  sanitizer_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

# quietly <log> <command>...: runs the command with its output in the log, and
# shows the log's end when it fails.
quietly() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "test.sh: failed: $* (whole output in $log)" >&2
    return 1
  fi
}

# build <folder> <cmake option>...: configures and builds every target there.
build() {
  local folder=$1
  shift
  quietly "$folder/configure.log" cmake -S . -B "$folder" "$@"
  quietly "$folder/build.log" cmake --build "$folder" -j2
  echo "built $folder without a warning"
}

# Tests wait on the programs and servers they start about a third of the time:
# three at once keep two cores busy.
readonly TEST_JOBS=3

# run_tests <folder> [<variable>=<value>...]: every test of the build, with that
# environment. What passes is summed up in ctest's closing lines; the output of
# each failed test is shown.
run_tests() {
  local folder=$1
  shift
  local log=$folder/tests.log
  if env "$@" ctest --test-dir "$folder" --output-on-failure --no-tests=error -j"$TEST_JOBS" >"$log" 2>&1; then
    grep -E '^[0-9]+% tests passed|^Total Test time' "$log"
  else
    # From the first failure on: the failed tests' output and ctest's list of them.
    sed -n '/\*\*\*Failed\|\*\*\*Timeout\|\*\*\*Exception/,$p' "$log" | tail -n 400
    failed+=("$folder")
  fi
}

# Tests must not lean on each other: every test program passes twice over,
# shuffled, as many programs at a time as the tests run.
repeat_shuffled() {
  local logs=build/test/repeated
  rm -rf "$logs"
  mkdir -p "$logs"
  find build/test/tests -maxdepth 1 -name '*_tests' -type f -executable | sort |
    xargs -P "$TEST_JOBS" -I '{}' bash -c \
      '"$1" --gtest_repeat=2 --gtest_shuffle --gtest_brief=1 >"$2/${1##*/}.log" 2>&1 ||
       echo "$1" >>"$2/failed"' _ '{}' "$logs"
  [[ -f $logs/failed ]] || return 0
  local program
  while IFS= read -r program; do
    cat "$logs/${program##*/}.log"
    failed+=("$program (repeated, shuffled)")
  done <"$logs/failed"
}

build_fuzz() {
  CXX=clang++ quietly build/fuzz/configure.log cmake -S . -B build/fuzz "${sanitizer_options[@]}" \
    -DCELLFONT_FUZZ=ON -DCELLFONT_TESTS=OFF -DCELLFONT_BENCH=OFF
  quietly build/fuzz/build.log cmake --build build/fuzz -j2 --target fuzz_targets
  echo "built the fuzz targets"
}

fuzz() {
  tests/fuzz/run_fuzz.sh build/fuzz build/fuzz/work 60 || failed+=(build/fuzz)
}

phase "packages" install_packages

phase "build/test: Release build with the tests and benchmarks, warnings as errors" \
  build build/test "${test_options[@]}"
phase "build/test: tests" run_tests build/test
phase "build/test: every test program twice, in shuffled order" repeat_shuffled

phase "build/asan: build with AddressSanitizer and UndefinedBehaviorSanitizer" \
  build build/asan "${sanitizer_options[@]}" -DCELLFONT_SANITIZE=ON -DCELLFONT_TESTS=ON \
  -DCELLFONT_BENCH=OFF
# LeakSanitizer lists the suppressions it used on standard error, which the
# tests of what the program prints would take for the program's own words.
phase "build/asan: tests" run_tests build/asan \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

phase "build/fuzz: build the fuzz targets with clang" build_fuzz
phase "build/fuzz: the fuzz targets, a minute in all" fuzz

echo "== time of each phase"
printf '%s\n' "${timings[@]}"
echo "$(printf '%5d s' "$SECONDS")  in all"
if ((${#failed[@]} > 0)); then
  echo "test.sh: tests failed in ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: all tests passed"
