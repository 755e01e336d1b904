#!/usr/bin/env bash
# The test command: installs what it needs, checks that no folder includes one it may not,
# starts the test services, then
#  1. builds everything, benchmarks and fuzz targets included, with clang, warnings as errors,
#     AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test but the long ones and
#     those of step 5 through CTest;
#  2. builds the long tests in a Release build and runs them there;
#  3. builds the stress tests with ThreadSanitizer and runs them again;
#  4. runs each fuzz target of step 1 briefly over its seed corpus;
#  5. runs the sanitized tests that judge recorded sound on their own, once the builds and the
#     other tests are done.
# Steps 2 to 4 run while the tests of step 1 run.
# Every build compiles through ccache. Under CI (CI=true) a test that skipped itself fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"
# The floors first: a file that includes a folder it may not fails the run before any build.
python3 "$root/scripts/check-includes.py" "$root"
. "$root/scripts/start-test-services.sh"

# The three builds take about 4 GB beside the clone, the compiler cache up to its limit, and the
# tests' temporary folders some hundreds of MB at a time: a disk short of that fails a build
# half-way with "No space left on device", so say it first.
free_gb() { df -P -BG "$1" | awk 'NR == 2 { sub("G", "", $4); print $4 }'; }
for place in "$root" "${TMPDIR:-/tmp}"; do
  if [ "$(free_gb "$place")" -lt 10 ]; then
    echo "warning: only $(free_gb "$place") GB free under $place; the test command needs about 10" >&2
  fi
done

# The cache lives outside the clone (unless ccache is configured already), and paths under the
# clone are hashed relative to it, so a fresh clone elsewhere hits what earlier builds made.
export CCACHE_BASEDIR=$root
export CCACHE_NOHASHDIR=1
# The compiler's own dependency list stands in for a second preprocessor run on every miss.
export CCACHE_DEPEND=1
if [ -z "${CCACHE_DIR:-}" ] && ccache -p | grep -q '^(default) cache_dir '; then
  export CCACHE_DIR=/var/cache/velkora2-ccache
  mkdir -p "$CCACHE_DIR" 2>/dev/null || export CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/velkora2-ccache
fi

configure() {  # <build folder> <cmake options...>
  local dir=$1
  shift
  # A folder configured with another compiler than the one named here starts afresh: CMake
  # would drop its cache and, with it, every option given here.
  local compiler
  compiler=$(printf '%s\n' "$@" | sed -n 's/^-DCMAKE_CXX_COMPILER=//p')
  if [ -n "$compiler" ] && [ -f "$dir/CMakeCache.txt" ] &&
    ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$compiler\$" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$root" -B "$dir" -G Ninja -DVK2_WERROR=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >/dev/null
}

# Runs CTest in <build folder> with the remaining arguments, `test_jobs` tests at once (one per
# processor unless set). CTest reports a test that skipped itself as not run and still passes;
# under CI such a test fails the run.
run_tests() {  # <build folder> <ctest options...>
  local dir=$1
  shift
  local report=$dir/Testing/junit.xml status=0
  ctest --test-dir "$dir" --output-on-failure -j "${test_jobs:-$jobs}" --timeout 300 \
    --output-junit "$report" \
    "$@" || status=$?
  # Tests that found no sound server fail on their own; this says why the server went.
  if ! pactl info >/dev/null 2>&1; then
    echo "the PulseAudio server no longer answers; the end of its log (${VK2_PULSE_LOG:-none}):" >&2
    [ -n "${VK2_PULSE_LOG:-}" ] && tail -n 60 "$VK2_PULSE_LOG" >&2
    status=1
  fi
  if [ "${CI:-}" = true ] && grep -q '<skipped' "$report"; then
    echo "tests skipped under CI (a test that cannot run is a failure here):" >&2
    grep -o '<testcase name="[^"]*"[^>]*status="notrun"' "$report" | sed 's/ status=.*//' >&2
    status=1
  fi
  return "$status"
}

# Each stage reports its wall time and the CPU time of everything it ran (user + sys of the
# compilers, linkers and tests it waited for): on a shared machine only the CPU time compares.
stage() {  # <name> <command...>
  local name=$1
  shift
  local TIMEFORMAT="stage $name: %0R s wall, %0U s user, %0S s sys"
  time "$@"
}

# Tests mostly wait (on sound servers, sockets, timers, child processes), so a stage's tests run
# in the background while the next stages build; one test run at a time, its output shown
# when it is collected. A run still going when the script ends (a build failed) is collected
# then, so its result is never lost. The run is detached from this shell (its status comes back
# in a file): the CPU time of a process this shell reaps would count in whichever stage is
# being timed at that moment.
tests_log=
tests_status=
start_tests() {  # <stage name> <build folder> <ctest options...>
  finish_tests
  mkdir -p "$2/Testing"
  tests_log=$2/Testing/$1.log
  tests_status=$2/Testing/$1.status
  rm -f "$tests_status"
  ( (
    status=0
    stage "$1" run_tests "${@:2}" >"$tests_log" 2>&1 || status=$?
    echo "$status" >"$tests_status.new" && mv "$tests_status.new" "$tests_status"
  ) &)
}
finish_tests() {
  [ -n "$tests_status" ] || return 0
  while [ ! -f "$tests_status" ]; do sleep 1; done
  cat "$tests_log"
  local status
  status=$(cat "$tests_status")
  tests_status=
  return "$status"
}
trap 'finish_tests || true' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# Leaks of the system libraries that are theirs to keep, for every test (tests that set their own
# LeakSanitizer options name the same file).
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan_suppressions.txt
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# 1. Sanitizers over everything but the long tests; the tests run beside steps 2 to 4.
#    clang builds it, with the fuzzer's coverage instrumentation in the program's code (its edge
#    counters, without comparison and indirect-call tracing: cmake/Vk2Options.cmake), so that
#    the fuzz targets link the objects the tests use rather than a build of their own.
build=${VK2_BUILD_DIR:-$root/build-ci}
stage asan-configure configure "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DVK2_SANITIZE=ON -DVK2_BUILD_BENCH=ON \
  -DVK2_BUILD_FUZZ=ON
stage asan-build cmake --build "$build" -j "$jobs"
start_tests asan-tests "$build" -LE 'long|sound'

# The builds and fuzz runs beside a test stage yield the processors to it: the tests there still
# start players, windows and servers that wait on timeouts.
beside_tests() { nice -n 19 "$@"; }

# 2. The long tests at full speed, and the whole program as run-player.sh builds it, so that g++
#    (the player's own compiler, warnings as errors) sees every file. The benchmarks were built
#    in step 1, which is all CI does with them.
release=${VK2_RELEASE_BUILD_DIR:-$root/build-release}
stage release-configure configure "$release" -DCMAKE_BUILD_TYPE=Release -DVK2_BUILD_BENCH=OFF
stage release-build beside_tests cmake --build "$release" -j "$jobs" --target vk2_long_tests vk2_program

# 3. The stress tests again under ThreadSanitizer, built on their own, with clang as well.
tsan=${VK2_TSAN_BUILD_DIR:-$root/build-tsan}
stage tsan-configure configure "$tsan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DVK2_TSAN=ON
stage tsan-build beside_tests cmake --build "$tsan" -j "$jobs" --target vk2_stress_tests

# 4. The fuzz targets over their seeds, on the processor time the sanitizer tests leave (they
#    mostly wait on sound and windows). A failure fails the run at its end, after every test.
fuzz_status=0
VK2_FUZZ_BUILD_DIR=$build stage fuzz-smoke beside_tests "$root/scripts/fuzz.sh" smoke ||
  fuzz_status=$?

# 5. The tests that judge what a sound server played, with nothing else running: they play in
#    real time, and a machine busy with compilers and the other tests (on a shared host, one
#    whose processors are also taken by other machines) starves their players for long enough
#    to put dropouts into the recordings.
#    They mostly wait on the sound they play, so even two processors run four of them at once.
finish_tests
test_jobs=$((jobs > 4 ? jobs : 4)) stage sound-tests run_tests "$build" -L sound

# The long tests and the stress tests are short; they run one after the other.
stage release-tests run_tests "$release" -L long
# A thread let go while it runs is joined when its module detaches for the last time; a test
# program that links the code without loading it as a module ends with such threads still
# unjoined, which is no leak of the program's own.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=0 stage tsan-tests run_tests "$tsan" -L stress
exit "$fuzz_status"
