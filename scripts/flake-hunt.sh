#!/usr/bin/env bash
# Usage: scripts/flake-hunt.sh LABEL ROUNDS
#
# LABEL "all" runs every test (but the excluded label's), each once a round, so a test that
# carries several labels is not run several times over.
# Runs the tests of one CTest label ROUNDS times over while the machine is loaded, and reports
# every test that failed at least once, with how often. A test that passes alone but fails
# beside a busy processor is the kind CI meets on its loaded machines; this finds it first.
# Slow by design, so it is not part of the test command CI runs.
#
# Environment:
#   BUILD_DIR  the build to test (default: build-ci/ of this clone, as scripts/test.sh makes it)
#   LOAD       busy processes kept running beside the tests (default: the number of cores)
#   TWIN=1     run two copies of the label's tests at once in each round as well
#   JOBS       tests run in parallel by each copy (default: the number of cores)
#   TIMEOUT    seconds a test may take (default: 300, as CI)
#   EXCLUDE    a label left out (default: long, whose tests CI runs in its Release build)
# Logs of every round: BUILD_DIR/flake-hunt/LABEL/. Exit status 1 when any test failed.
# Beside the tests a watcher notes when the whole machine stood still (its one-second sleep
# took five or more) and when the sound server took over two seconds to answer; each round
# names what was noted during it, so that failures that came of a stall are told apart.
set -uo pipefail

label=${1:-}
rounds=${2:-}
if [ -z "$label" ] || ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 LABEL ROUNDS" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-ci}
cores=$(nproc)
load=${LOAD:-$cores}
jobs=${JOBS:-$cores}
timeout=${TIMEOUT:-300}
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "flake-hunt: no tests built in $build (build first, or set BUILD_DIR)" >&2
  exit 2
fi
. "$root/scripts/start-test-services.sh" >/dev/null || exit 2
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# The system libraries' own leaks, suppressed for every test as the test command does.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan_suppressions.txt}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export CI=true

logs=$build/flake-hunt/$label
rm -rf "$logs"
mkdir -p "$logs"

# The load: processes that only spin, ended with this script.
burners=()
stop_burners() {
  local pid
  for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null; done
  burners=()
}
trap stop_burners EXIT
trap 'exit 130' INT TERM
for ((i = 0; i < load; ++i)); do
  (while :; do :; done) &
  burners+=($!)
done

# The watcher: a heartbeat each second, a question to the sound server every fifth.
stalls=$logs/stalls
touch "$stalls"
watch_machine() {
  local last now beat=0 asked took
  last=$(date +%s)
  while :; do
    sleep 1
    now=$(date +%s)
    if ((now - last >= 5)); then
      echo "$(date -d "@$last" +%T): the machine stood still for $((now - last)) s" >>"$stalls"
    fi
    last=$now
    if ((++beat % 5 == 0)); then
      asked=$(date +%s%N)
      timeout 60 pactl info >/dev/null 2>&1 || echo "$(date +%T): the sound server did not answer" >>"$stalls"
      took=$((($(date +%s%N) - asked) / 1000000))
      if ((took > 2000)); then
        echo "$(date -d "@$now" +%T): the sound server took $took ms to answer" >>"$stalls"
      fi
      last=$(date +%s)
    fi
  done
}
watch_machine &
burners+=($!)

# One copy of the label's tests; the labels are matched whole ("core" is not "e2e-core").
select=(-L "^${label}\$")
[ "$label" = all ] && select=()
run_copy() {  # <log file>
  ctest --test-dir "$build" "${select[@]}" -LE "^${EXCLUDE-long}\$" --output-on-failure \
    -j "$jobs" --timeout "$timeout" --schedule-random >"$1" 2>&1
}

# The failures of one copy's log: each CTest entry that did not pass, and each GoogleTest case
# that failed inside one (named once, though GoogleTest lists it again in its summary).
failures_of() {  # <log file>
  # CTest marks each with "***", after the dots or after words such as "Subprocess aborted".
  sed -n -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.*[^*]*\*\*\*([A-Za-z ]*[A-Za-z]).*/\1 (\2)/p' "$1"
  sed -n -E 's/^\[  FAILED  \] ([A-Za-z0-9_\/.]+)( \(|, |$).*/\1/p' "$1" | grep -v '^[0-9]' || true
}

total=0
for ((r = 1; r <= rounds; ++r)); do
  copies=("$logs/round-$r.log")
  [ "${TWIN:-0}" = 1 ] && copies+=("$logs/round-$r-twin.log")
  noted=$(wc -l <"$stalls")
  pids=()
  for log in "${copies[@]}"; do
    run_copy "$log" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  for log in "${copies[@]}"; do
    ran=$(sed -n -E 's/.*tests passed, [0-9]+ tests failed out of ([0-9]+).*/\1/p' "$log" | tail -1)
    if [ -z "$ran" ]; then
      echo "round $r: no test ran (see $log)" >&2
      echo "(no tests ran)" >>"$logs/failures"
      continue
    fi
    total=$((total + ran))
    failures_of "$log" | sort -u | sed "s|\$| [round $r]|" >>"$logs/failures"
  done
  echo "round $r/$rounds: $(grep -o '[0-9]*% tests passed.*' "${copies[0]}" | tail -1)"
  tail -n +"$((noted + 1))" "$stalls" | sed 's/^/  /'
done
stop_burners

echo "flake-hunt $label: $rounds rounds, $total test runs, load $load, twin ${TWIN:-0}"
if [ ! -s "$logs/failures" ]; then
  echo "no test failed"
  exit 0
fi
echo "failed at least once (times failed):"
sed -E 's/ \[round [0-9]+\]$//' "$logs/failures" | sort | uniq -c | sort -rn
echo "logs: $logs"
exit 1
