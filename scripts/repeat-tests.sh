#!/usr/bin/env bash
# Runs a chosen set of tests many times in a row and prints a table
# test | runs | failures, to show that tests pass every time and not just
# once. The last runs can go on while a parallel run of the whole suite
# loads the machine (the chosen tests left out of it), as a busy CI machine
# would.
#
# usage: scripts/repeat-tests.sh [-n RUNS] [-l LOADED] [-j JOBS] [-b BUILD_DIR] REGEX
#   -n RUNS     runs of the chosen tests (default 10)
#   -l LOADED   how many of them (the last) run under load (default 0)
#   -j JOBS     tests at once, in the chosen set and in the load (default 4)
#   -b DIR      the build tree (default build-test)
#   REGEX       the tests, as for ctest -R
# Exits 1 when any run of any chosen test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=10 loaded=0 jobs=4 build=build-test
while getopts n:l:j:b: option; do
  case $option in
    n) runs=$OPTARG ;;
    l) loaded=$OPTARG ;;
    j) jobs=$OPTARG ;;
    b) build=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -eq 1 ]] || { echo "usage: $0 [-n RUNS] [-l LOADED] [-j JOBS] [-b BUILD_DIR] REGEX" >&2; exit 2; }
regex=$1
((loaded <= runs)) || { echo "$0: -l $loaded is more than -n $runs" >&2; exit 2; }
[[ -d $build ]] || { echo "$0: no build tree $build" >&2; exit 2; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=$(mktemp -d /tmp/repeat-tests-XXXXXX)
load_pid=
stop_load() {
  [[ -z $load_pid ]] && return
  kill -TERM "$load_pid" 2>/dev/null || true
  wait "$load_pid" 2>/dev/null || true
  load_pid=
}
trap 'stop_load; rm -rf "$logs"' EXIT

# The load: the whole suite but the chosen tests, again and again.
start_load() {
  (
    trap 'kill -TERM $ctest_pid 2>/dev/null; wait $ctest_pid; exit 0' TERM
    while :; do
      ctest --test-dir "$build" -E "$regex" -j"$jobs" --timeout 300 >>"$logs/load.log" 2>&1 &
      ctest_pid=$!
      wait $ctest_pid || true
    done
  ) &
  load_pid=$!
}

count=$(ctest --test-dir "$build" -N -R "$regex" | sed -n 's/^Total Tests: //p')
((count > 0)) || { echo "$0: no test matches $regex" >&2; exit 2; }
echo "repeat-tests: $count tests, $runs runs ($loaded under load), $jobs at once"
for ((run = 1; run <= runs; run++)); do
  under=""
  if ((run > runs - loaded)); then
    [[ -n $load_pid ]] || start_load
    under=" under load"
  fi
  start=$(date +%s)
  ctest --test-dir "$build" -R "$regex" -j"$jobs" --output-on-failure >"$logs/run-$run.log" 2>&1 || true
  failed=$(awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && !/ Passed / && !/Skipped/' "$logs/run-$run.log" | wc -l)
  echo "run $run$under: $((($(date +%s) - start))) s, $failed failed"
  if ((failed > 0)); then
    mkdir -p "$build/Testing/repeat-tests"
    cp "$logs/run-$run.log" "$build/Testing/repeat-tests/run-$run.log"
    echo "  output: $build/Testing/repeat-tests/run-$run.log"
  fi
done
stop_load

# One line per test: passed runs and failed ones ("Not Run" and time-outs count as failures).
cat "$logs"/run-*.log | awk '
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "")
    name = $1
    runs[name]++
    if ($0 !~ / Passed / && $0 !~ /Skipped/) failures[name]++
    if ($0 ~ /Skipped/) skipped[name]++
  }
  END {
    width = 4
    for (name in runs) if (length(name) > width) width = length(name)
    printf "%-*s | runs | failures\n", width, "test"
    line = ""; for (i = 0; i < width; i++) line = line "-"
    printf "%s-|------|---------\n", line
    for (name in runs) {
      note = skipped[name] ? " (" skipped[name] " skipped)" : ""
      printf "%-*s | %4d | %8d%s\n", width, name, runs[name], failures[name], note | "sort -t\"|\" -k3,3nr -k1,1"
    }
    close("sort -t\"|\" -k3,3nr -k1,1")
    for (name in failures) total += failures[name]
    exit total > 0
  }'
