#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build (clang), then one clang build under
# AddressSanitizer + UndefinedBehaviorSanitizer that runs every test again and each fuzz target for a
# short while, then a clang build under ThreadSanitizer of the test programs that drive threads. Each
# stage prints its wall time and the CPU time of its processes.
# ORVELLA_JOBS (default: the number of processors) sets the parallelism; ORVELLA_FUZZ_BUDGET and
# ORVELLA_FUZZ_SECONDS the fuzz time in all and the most for one target; ORVELLA_TSAN_REPEAT how many
# times the thread checker runs the engine's test programs.
set -euo pipefail
cd "$(dirname "$0")/.."

# The first stage installs every tool the tests use, so a test under X that still finds one missing
# fails as it does in CI (CI set) instead of skipping itself (tests/support/under_xvfb.sh).
export CI=${CI:-1}

jobs=${ORVELLA_JOBS:-$(nproc)}
# The test programs spend about a third of their time waiting for the outside tools and child processes
# they start, so CTest runs one test more than there are jobs.
test_jobs=$((jobs + 1))
fuzz_seconds=${ORVELLA_FUZZ_SECONDS:-10}
fuzz_budget=${ORVELLA_FUZZ_BUDGET:-60}
tsan_repeat=${ORVELLA_TSAN_REPEAT:-1}

# The test programs whose code under test runs on threads of its own: the platform's threads and waits
# and its window bridge, the stream engine and its units, the operations over it, the wave devices, the
# card plug-in, the core's jobs and playback, and the library controller. A race shows only in a run that
# happens to interleave it, so the first group can run several times (ORVELLA_TSAN_REPEAT; once in CI,
# which must finish within half an hour on two cores); the card plug-in's cases are mostly file work, and
# the wave test names a missing library once a process, so those two always run once.
tsan_repeated=(platform_kernel_test platform_user_test stream_tests stream_cd_test stream_operations_test
  core_jobs_test core_playback_test app_controller_test)
tsan_once=(card_plugin_test platform_wave_test)

# stage NAME COMMAND...: runs one stage and reports its times.
stage() {
  local name=$1
  shift
  echo "== $name"
  local TIMEFORMAT="-- $name: %0R s wall, %0U s user + %0S s sys CPU"
  time "$@"
}

# Runs every fuzz target from its seeds, `jobs` at a time, with a fixed random seed so that a failure
# found here is found again by the same command line. Each gets an equal share of the total budget
# (ORVELLA_FUZZ_BUDGET seconds of wall time), held between 2 and ORVELLA_FUZZ_SECONDS; the time is a cap,
# so a slower machine runs fewer inputs of the same sequence.
fuzz_all() {
  local fuzzers=(build-fuzz/bin/fuzz-*)
  [ -e "${fuzzers[0]}" ] || return 0
  local seconds=$(( fuzz_budget * jobs / ${#fuzzers[@]} ))
  (( seconds > fuzz_seconds )) && seconds=$fuzz_seconds
  (( seconds < 2 )) && seconds=2
  echo "${#fuzzers[@]} targets, ${seconds} s each, ${jobs} at a time"
  printf '%s\n' "${fuzzers[@]}" | xargs -P "$jobs" -I{} bash -c 'fuzz_one "$1" '"$seconds" _ {}
}

# fuzz_one BINARY SECONDS: one target from a copy of its seeds; the log is shown when it fails.
fuzz_one() {
  local fuzzer=$1 seconds=$2 name work status=0
  name=${fuzzer##*/fuzz-}
  work=$(mktemp -d)
  [ -d "tests/data/fuzz/$name" ] && cp -r "tests/data/fuzz/$name"/. "$work"/
  mkdir -p build-fuzz/artifacts
  "$fuzzer" -seed=1 -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="build-fuzz/artifacts/$name-" \
    "$work" >"$work.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "-- fuzz $name FAILED; replay: $fuzzer <the \"Test unit written to\" file below>"
    tail -n 40 "$work.log"
  else
    echo "-- fuzz $name"
  fi
  rm -rf "$work" "$work.log"
  return "$status"
}
export -f fuzz_one

# build DIR [CMAKE OPTIONS...] -- [TARGETS...]: configures DIR with warnings as errors and builds it.
# Both trees are unity builds (eight sources compiled as one): the shared headers are read once per
# batch, which halves a cold build; a developer's tree compiles each source alone, so a source that
# leans on another's includes still shows.
# lld links a test program in about a third of the default linker's time, and CI links some two hundred.
build() {
  local dir=$1 options=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  for target in "$@"; do targets+=(--target "$target"); done
  if command -v ld.lld >/dev/null; then
    options+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
      -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
  fi
  cmake -S . -B "$dir" -G Ninja -DORVELLA_WERROR=ON -DCMAKE_UNITY_BUILD=ON "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

sanitized_ctest() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-fuzz --output-on-failure -j "$test_jobs"
}

# tests_matching NAMES...: a CTest -R expression for those programs and their shards.
tests_matching() {
  local IFS='|'
  echo "^($*)(/[0-9]+)?\$"
}

# halt_on_error stops a program at its first report, which then ends its log. Both groups run even
# when the first fails, so that one CI run shows every program's report.
tsan_ctest() {
  local status=0
  TSAN_OPTIONS=halt_on_error=1 GTEST_REPEAT=$tsan_repeat \
    ctest --test-dir build-tsan --output-on-failure -j "$test_jobs" -R "$(tests_matching "${tsan_repeated[@]}")" || status=$?
  TSAN_OPTIONS=halt_on_error=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$test_jobs" -R "$(tests_matching "${tsan_once[@]}")" || status=$?
  return "$status"
}

TIMEFORMAT="== all stages: %0R s wall, %0U s user + %0S s sys CPU"
time {
  stage "install dependencies" bash scripts/install-deps.sh
  # Line tables are all CI needs of the debug information; full information costs a seventh of the
  # compile time. clang compiles the test programs in less than half of GCC's time, so all three trees
  # use it; GCC builds every developer's tree.
  stage "build/ (clang, RelWithDebInfo): build" build build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVELLA_BENCHMARKS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  stage "build/: a second configure leaves nothing to build" bash scripts/check-reconfigure.sh build
  stage "build/: tests" ctest --test-dir build --output-on-failure -j "$test_jobs"
  # One clang tree serves the sanitizer tests and the fuzz targets. Debug keeps the assertions; -O1
  # makes the sanitized tests faster for about the same build time, and line tables are all a report needs.
  stage "build-fuzz/ (clang, AddressSanitizer + UndefinedBehaviorSanitizer, libFuzzer): build" \
    build build-fuzz -DCMAKE_BUILD_TYPE=Debug -DORVELLA_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only"
  stage "build-fuzz/: tests" sanitized_ctest
  stage "build-fuzz/: fuzz runs" fuzz_all
  # ThreadSanitizer cannot share a tree with AddressSanitizer; only the programs it runs are built.
  stage "build-tsan/ (clang, ThreadSanitizer): build" \
    build build-tsan -DCMAKE_BUILD_TYPE=Debug -DORVELLA_TSAN=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" \
    -- "${tsan_repeated[@]}" "${tsan_once[@]}"
  stage "build-tsan/: tests" tsan_ctest
}
echo "all configurations passed"
