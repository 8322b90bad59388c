#!/usr/bin/env bash
# capture_disk_bench.sh - capture to disk through the capture service,
# beside `tcpdump -w` in the same run: generators in one network namespace
# send 64-byte frames over veth, and three captures run at once on the other
# end, each writing a file: tcpdump -w, qmxdump --live --write-qmx, and the
# monitor core's capture to disk (monitor_disk_capture). Prints, per rate,
# the frames sent and the frames each capture kept in its file. Asserts
# nothing. Needs root.
#
# usage: bench/capture_disk_bench.sh [BUILD_DIR]   (default build; a build
#        without sanitizers gives the figures that count)
# RATES="600000 660000" (frames per second, all generators together),
# FRAMES=1800000 (per rate), GENERATORS=3 change the runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rates=${RATES:-"600000 660000"}
frames=${FRAMES:-1800000}
generators=${GENERATORS:-3}
[[ $(id -u) -eq 0 ]] || { echo "capture_disk_bench: needs root (network namespaces)" >&2; exit 1; }
for tool in tcpdump ethtool; do
    command -v $tool >/dev/null || { echo "capture_disk_bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
for program in pktlink_frame_generator qmxdump monitor_disk_capture snifferd; do
    [[ -x $build/bin/$program ]] || { echo "capture_disk_bench: build $program first" >&2; exit 1; }
done

# shellcheck source=veth_lab.sh
. "$here/veth_lab.sh"
veth_lab zcd zc
# Records of 64-byte frames in a capture file: 32 header bytes, 76 per record.
records() { echo $(( ($(stat -c %s "$1") - 32) / 76 )); }

printf '%-8s %9s %10s | %9s %8s | %9s %8s | %9s %8s\n' "rate" "sent" "sent/s" \
    "tcpdump" "lost" "qmxdump" "lost" "core" "lost"
for rate in $rates; do
    rm -f "$work"/*.txt "$work"/*.pcap "$work"/*.qmx
    seconds=$((frames / rate + 60))
    ip netns exec "$nsB" tcpdump -n -i "$ifB" -w "$work/tcpdump.pcap" 2>"$work/tcpdump.txt" &
    tcpdumpPid=$!
    ip netns exec "$nsB" "$build/bin/qmxdump" --live "$ifB" --write-qmx "$work/qmxdump.qmx" --seconds "$seconds" \
        2>"$work/qmxdump.txt" &
    qmxdumpPid=$!
    ip netns exec "$nsB" "$build/bin/monitor_disk_capture" "$ifB" "$work/core.qmx" "$seconds" >"$work/core.txt" 2>&1 &
    corePid=$!
    wait_for "$work/tcpdump.txt" "listening on" || { echo "tcpdump did not start" >&2; exit 1; }
    wait_for "$work/core.txt" "ready" || { echo "monitor_disk_capture did not start" >&2; cat "$work/core.txt" >&2; exit 1; }
    sleep 1 # qmxdump prints nothing when it is bound
    generatorPids=()
    for g in $(seq "$generators"); do
        ip netns exec "$nsA" "$build/bin/pktlink_frame_generator" "$ifA" "$((frames / generators))" \
            "$((rate / generators))" 64 >"$work/generator$g.txt" &
        generatorPids+=($!)
    done
    generatorStart=$(date +%s.%N)
    wait "${generatorPids[@]}"
    generatorEnd=$(date +%s.%N)
    sleep 2 # what is still in the rings and queues drains
    kill -INT "$tcpdumpPid" "$qmxdumpPid" "$corePid"
    wait "$tcpdumpPid" "$qmxdumpPid" "$corePid" || true

    sent=$(awk '{ s += $2 } END { print s }' "$work"/generator*.txt)
    sentRate=$(awk -v n="$sent" -v a="$generatorStart" -v b="$generatorEnd" 'BEGIN { printf "%.0f", n / (b - a) }')
    captured=$(sed -nE 's/^([0-9]+) packets captured.*/\1/p' "$work/tcpdump.txt")
    qmxdumpKept=$(records "$work/qmxdump.qmx")
    coreKept=$(records "$work/core.qmx")
    printf '%-8s %9s %10s | %9s %8s | %9s %8s | %9s %8s\n' "$rate" "$sent" "$sentRate" \
        "${captured:-?}" "$((sent - ${captured:-0}))" "$qmxdumpKept" "$((sent - qmxdumpKept))" \
        "$coreKept" "$((sent - coreKept))"
done
