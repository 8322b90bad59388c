#!/usr/bin/env bash
# Installs what the build needs, builds everything with AddressSanitizer and
# UBSan in build-test/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh --tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZEPHRANE_SANITIZE=ON -DZEPHRANE_WERROR=ON -DZEPHRANE_TESTS=ON >/dev/null
cmake --build build-test -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Every test has a time-out of its own; 120 s is the limit of one that has none.
log=build-test/Testing/test-run.log
mkdir -p "$(dirname "$log")"
status=0
ctest --test-dir build-test --output-on-failure -j"$(nproc)" --timeout 120 | tee "$log" || status=$?
echo "Slowest tests:"
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .]*\(.*[^ ]\) \+\([0-9.]*\) sec$/\3 \1 \2/p' "$log" |
  sort -rn | awk 'NR <= 15 { printf "  %8.2f s  %s (%s)\n", $1, $2, $3 }'
exit "$status"
