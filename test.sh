#!/usr/bin/env bash
# Builds and runs all tests twice: a normal build with the benchmarks, then a build
# with AddressSanitizer and UndefinedBehaviorSanitizer in which any report fails;
# then fuzzes the font path for a minute. A compiler warning fails every build.
# Needs no display: tests that need a window start their own X server.
# Says how long each phase took, and sums them up at the end.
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

# Every build fails on a warning. Line tables are all the debug information that
# sanitizer reports need, and they compile in about half the time of full -g.
# ccache keeps rebuilds short; with paths taken relative to the checkout, a
# fresh clone elsewhere finds the same cache.
build_options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  -DCELLFONT_WERROR=ON)
# The program as run.sh builds it: optimised further (-O3), where GCC warns of
# things it does not see at -O2.
release_options=(-DCMAKE_BUILD_TYPE=Release -DCELLFONT_WERROR=ON -DCELLFONT_TESTS=OFF
  -DCELLFONT_BENCH=OFF)
if command -v ccache >/dev/null; then
  build_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  release_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
fi

# build <folder> <cmake option>...: configures and builds every target there.
build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" "${build_options[@]}" "$@"
  cmake --build "$folder" -j2
}

# run_tests <folder> [<variable>=<value>...]: every test of the build, with that environment.
run_tests() {
  local folder=$1
  shift
  env "$@" ctest --test-dir "$folder" --output-on-failure --no-tests=error -j2 ||
    failed+=("$folder")
}

# Tests must not lean on each other: every test program passes twice over,
# shuffled, two programs at a time.
repeat_shuffled() {
  local logs=build/test/repeated
  rm -rf "$logs"
  mkdir -p "$logs"
  find build/test/tests -maxdepth 1 -name '*_tests' -type f -executable | sort |
    xargs -P 2 -I '{}' bash -c \
      '"$1" --gtest_repeat=2 --gtest_shuffle --gtest_brief=1 >"$2/${1##*/}.log" 2>&1 ||
       echo "$1" >>"$2/failed"' _ '{}' "$logs"
  [[ -f $logs/failed ]] || return 0
  local program
  while IFS= read -r program; do
    cat "$logs/${program##*/}.log"
    failed+=("$program (repeated, shuffled)")
  done <"$logs/failed"
}

build_release() {
  cmake -S . -B build/release-check "${release_options[@]}"
  cmake --build build/release-check -j2
}

build_fuzz() {
  CXX=clang++ cmake -S . -B build/fuzz "${build_options[@]}" \
    -DCELLFONT_FUZZ=ON -DCELLFONT_TESTS=OFF -DCELLFONT_BENCH=OFF
  cmake --build build/fuzz -j2 --target font_fuzz
}

fuzz() {
  tests/fuzz/run_fuzz.sh build/fuzz/font_fuzz build/fuzz/work 60 || failed+=(build/fuzz)
}

phase "packages" install_packages

phase "build/test: build with the tests and benchmarks" \
  build build/test -DCELLFONT_SANITIZE=OFF -DCELLFONT_TESTS=ON -DCELLFONT_BENCH=ON
phase "build/test: tests" run_tests build/test
phase "build/test: every test program twice, in shuffled order" repeat_shuffled

phase "build/release-check: the program as run.sh builds it, warnings as errors" build_release

phase "build/asan: build with AddressSanitizer and UndefinedBehaviorSanitizer" \
  build build/asan -DCELLFONT_SANITIZE=ON -DCELLFONT_TESTS=ON -DCELLFONT_BENCH=OFF
# LeakSanitizer lists the suppressions it used on standard error, which the
# tests of what the program prints would take for the program's own words.
phase "build/asan: tests" run_tests build/asan \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

phase "build/fuzz: build the font fuzz target with clang" build_fuzz
phase "build/fuzz: the font fuzz target, for a minute" fuzz

echo "== time of each phase"
printf '%s\n' "${timings[@]}"
echo "$(printf '%5d s' "$SECONDS")  in all"
if ((${#failed[@]} > 0)); then
  echo "test.sh: tests failed in ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: all tests passed"
