#!/usr/bin/env bash
# pktlink_bench.sh - frames delivered per second and frames lost by live
# capture through pktlink, side by side with `tcpdump -w /dev/null` on the
# same traffic: a generator in one network namespace sends 64-byte frames
# over veth at each rate in turn, and both captures run at once on the other
# end. Prints one row per rate; asserts nothing. Needs root.
#
# usage: bench/pktlink_bench.sh [BUILD_DIR]   (default build; a build without
#        sanitizers gives the figures that count)
# RATES="100000 200000 400000 0" (0: as fast as the generators can),
# FRAME_LENGTH=64, MAX_FRAMES=3000000 (for rate 0), SECONDS_PER_RATE=3 and GENERATORS=1 (senders at once, each at RATE/N,
# to go past what one sender reaches) change the runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rates=${RATES:-"100000 200000 400000 800000 0"}
duration=${SECONDS_PER_RATE:-3}
generators=${GENERATORS:-1}
[[ $(id -u) -eq 0 ]] || { echo "pktlink_bench: needs root (network namespaces)" >&2; exit 1; }
for tool in tcpdump ethtool; do
    command -v $tool >/dev/null || { echo "pktlink_bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
for program in pktlink_frame_generator pktlink_receiver snifferd; do
    [[ -x $build/bin/$program ]] || { echo "pktlink_bench: build $program first" >&2; exit 1; }
done

# shellcheck source=veth_lab.sh
. "$here/veth_lab.sh"
veth_lab zbn zb

printf '%-10s %10s %12s | %12s %10s %8s | %12s %10s\n' "rate" "sent" "sent/s" \
    "pktlink" "lost" "alloc/f" "tcpdump" "lost"
for rate in $rates; do
    if [[ $rate -eq 0 ]]; then count=$((${MAX_FRAMES:-3000000} / generators)); else count=$((rate * duration / generators)); fi
    : >"$work/tcpdump.txt"
    : >"$work/receiver.txt"
    ip netns exec "$nsB" tcpdump -n -i "$ifB" -w /dev/null 2>"$work/tcpdump.txt" &
    tcpdumpPid=$!
    ip netns exec "$nsB" "$build/bin/pktlink_receiver" "$ifB" $((duration + 60)) >"$work/receiver.txt" &
    receiverPid=$!
    wait_for "$work/tcpdump.txt" "listening on" || { echo "tcpdump did not start" >&2; exit 1; }
    wait_for "$work/receiver.txt" "ready" || { echo "pktlink_receiver did not start" >&2; cat "$work/receiver.txt" >&2; exit 1; }
    for g in $(seq "$generators"); do
        ip netns exec "$nsA" "$build/bin/pktlink_frame_generator" "$ifA" "$count" "$((rate / generators))" "${FRAME_LENGTH:-64}" \
            >"$work/generator$g.txt" &
    done
    generatorStart=$(date +%s.%N)
    for job in $(jobs -p); do
        [[ $job == "$tcpdumpPid" || $job == "$receiverPid" ]] || wait "$job"
    done
    generatorEnd=$(date +%s.%N)
    sleep 2 # what is still in the rings and queues drains
    kill -INT "$tcpdumpPid"
    wait "$tcpdumpPid" || true
    kill -INT "$receiverPid" 2>/dev/null || true
    # The receiver ends at its time limit; SIGINT ends it sooner.
    wait "$receiverPid" || true

    sent=$(awk '{ s += $2 } END { print s }' "$work"/generator*.txt)
    sentRate=$(awk -v n="$sent" -v a="$generatorStart" -v b="$generatorEnd" 'BEGIN { printf "%.0f", n / (b - a) }')
    delivered=$(sed -nE 's/^delivered ([0-9]+) frames.*/\1/p' "$work/receiver.txt")
    allocations=$(sed -nE 's/.*per frame: ([0-9.]+).*/\1/p' "$work/receiver.txt")
    captured=$(sed -nE 's/^([0-9]+) packets captured.*/\1/p' "$work/tcpdump.txt")
    printf '%-10s %10s %12s | %12s %10s %8s | %12s %10s\n' "$([[ $rate -eq 0 ]] && echo max || echo "$rate")" \
        "$sent" "$sentRate" "${delivered:-?}" "$((sent - ${delivered:-0}))" "${allocations:-?}" \
        "${captured:-?}" "$((sent - ${captured:-0}))"
done
