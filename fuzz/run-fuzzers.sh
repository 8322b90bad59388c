#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (AddressSanitizer, UBSan, coverage
# of every library and plug-in) in build-fuzz-clang/ and runs each given kind
# (default: all) for SECONDS (default 120), at most PARALLEL (default 4) at a
# time. New inputs go to build-fuzz-clang/fuzz-work/<kind>/, crashes to
# build-fuzz-clang/fuzz-work/artifacts/; the seed corpus is only read.
#   fuzz/run-fuzzers.sh [SECONDS] [KIND...]
set -euo pipefail

# Runs one kind and prints its executions and reports.
run_kind() {
  local kind=$1
  mkdir -p "$work/$kind"
  "$build/fuzz/${kind}_fuzz" "$work/$kind" "fuzz/corpus/$kind" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/$kind-" >"$work/$kind.log" 2>&1 || true
  echo "$kind: $(grep -E 'stat::number_of_executed_units' "$work/$kind.log" | awk '{print $2}') runs," \
       "$(grep -cE '^==[0-9]+==ERROR|^SUMMARY|fuzz: invariant broken|runtime error' "$work/$kind.log") reports (log $work/$kind.log)"
}

# The whole script is read before it runs, so that editing it meanwhile
# cannot change a run that has started.
main() {
  cd "$(dirname "$0")/.."
  seconds=${1:-120}
  shift || true
  local kinds=("$@")
  [[ ${#kinds[@]} -eq 0 ]] && kinds=(frame capture regtext rpc_message rpc_record sniffer_request pktlink_ring nbns_reply)
  build=${ZEPHRANE_FUZZ_BUILD:-build-fuzz-clang}
  local parallel=${PARALLEL:-4}

  # clang and its sanitizer runtimes are needed here only, not by ./test.sh.
  if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q 'ok installed'; then
    [[ $(id -u) -eq 0 ]] || { echo "run-fuzzers: needs clang and libclang-rt-14-dev (apt-get install -y clang libclang-rt-14-dev)" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang libclang-rt-14-dev >/dev/null
  fi
  # The plug-ins are shared modules linked with --no-undefined: they take the
  # sanitizer runtime as a shared library, which the programs then load.
  local runtime link
  runtime=$(dirname "$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)")
  link="-shared-libasan -Wl,-rpath,$runtime"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEPHRANE_SANITIZE=ON -DZEPHRANE_WERROR=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    "-DCMAKE_EXE_LINKER_FLAGS=$link" "-DCMAKE_SHARED_LINKER_FLAGS=$link" "-DCMAKE_MODULE_LINKER_FLAGS=$link" >/dev/null
  local targets=() kind
  for kind in "${kinds[@]}"; do targets+=("${kind}_fuzz"); done
  cmake --build "$build" -j"$parallel" --target "${targets[@]}"

  work=$build/fuzz-work
  mkdir -p "$work/artifacts"
  # libstdc++ comes before the shared runtime in the programs' library list;
  # nothing it allocates before the runtime starts is checked, which is fine.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-verify_asan_link_order=0:detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  # The registry target commits a transaction per input: keep its temporary
  # database in memory.
  if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
  export -f run_kind
  export work build seconds
  printf '%s\n' "${kinds[@]}" | xargs -P "$parallel" -I{} bash -c 'run_kind {}'
  echo "artifacts: $(ls "$work/artifacts" | wc -l) in $work/artifacts"
}

main "$@"
exit
