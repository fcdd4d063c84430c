#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build, the sanitizer build, and a
# short run of each fuzz target. Each stage prints its wall time and the CPU time of its processes.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${ORVELLA_JOBS:-$(nproc)}
fuzz_seconds=${ORVELLA_FUZZ_SECONDS:-10}

# stage NAME COMMAND...: runs one stage and reports its times.
stage() {
  local name=$1
  shift
  echo "== $name"
  local TIMEFORMAT="-- $name: %0R s wall, %0U s user + %0S s sys CPU"
  time "$@"
}

fuzz_all() {
  local fuzzer name corpus work
  shopt -s nullglob
  for fuzzer in build-fuzz/bin/fuzz-*; do
    name=${fuzzer##*/fuzz-}
    corpus=tests/data/fuzz/$name
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "-- fuzz $name"
    "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1 ||
      { tail -n 40 "$work.log"; return 1; }
    rm -rf "$work" "$work.log"
  done
}

# build DIR [CMAKE OPTIONS...] -- [TARGETS...]: configures DIR with warnings as errors and builds it.
build() {
  local dir=$1 options=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for target in "$@"; do targets+=(--target "$target"); done
  cmake -S . -B "$dir" -G Ninja -DORVELLA_WERROR=ON "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

sanitized_ctest() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

TIMEFORMAT="== all stages: %0R s wall, %0U s user + %0S s sys CPU"
time {
  stage "install dependencies" bash scripts/install-deps.sh
  stage "build/ (RelWithDebInfo): build" build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  stage "build/: tests" ctest --test-dir build --output-on-failure -j "$jobs"
  stage "build-asan/ (AddressSanitizer + UndefinedBehaviorSanitizer): build" \
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DORVELLA_SANITIZE=ON
  stage "build-asan/: tests" sanitized_ctest
  stage "build-fuzz/ (libFuzzer): build" build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVELLA_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -- fuzzers
  stage "build-fuzz/: ${fuzz_seconds} s per target" fuzz_all
}
echo "all configurations passed"
