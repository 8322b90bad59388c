#!/usr/bin/env bash
# qmxdump's speed and memory beside the standard tools, on one file.
#
# Makes a pcap of at least 200,000 mixed frames (the frames of
# samples/demo.pcap repeated: DHCP, ARP, ICMP, TCP with HTTP, TFTP, one
# millisecond apart; or of another sample, such as samples/lan-ipv6.pcap:
# IPv6, ICMPv6, tags and DNS; every hundredth frame is the sample's first
# with its UDP destination port, at 36, set to 9999, which the filter
# expression keeps: 1 % with the default sample, whose first frame is DHCP),
# converts it to a capture file, and prints frames per second of
#   qmxdump (details on and off, on the capture file and on the pcap; --json;
#   the 1 % filter expression; details on one thread),
#   tshark -n -V, tshark -n -T json, tcpdump -n -vv, tcpdump -n and
#   tcpdump -n with the filter expression, all with -r FILE,
# all writing to /dev/null (the two filtered runs: the fastest of twenty), in the
# same run with TZ set for every command
# (tcpdump asks for the local time of every frame, which is slow without TZ),
# the ratios the tools are held to, and qmxdump's peak memory on this file
# and on one four times as large. Prints figures only; it asserts nothing.
#
# Usage: bench/qmxdump_bench.sh [BUILD_DIR [FRAMES [SAMPLE]]]
#   BUILD_DIR  a build with qmxdump, zreg and the plug-ins (default build);
#              use a release build without sanitizers for meaningful figures.
#   SAMPLE     the pcap whose frames are repeated (default samples/demo.pcap).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-200000}
sample=$(realpath "${3:-$root/samples/demo.pcap}")
qmxdump=$build/bin/qmxdump
# Every program measured, the peers too, at its fastest: with TZ unset,
# glibc reads the time zone file for every local time.
export TZ=${TZ:-UTC}
for f in "$qmxdump" "$build/bin/zreg" "$build/share/zephrane/decoders.reg" "$sample"; do
  [[ -e $f ]] || { echo "qmxdump_bench: $f is missing (build qmxdump, zreg and the plug-ins first)" >&2; exit 1; }
done
if grep -q '^ZEPHRANE_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "qmxdump_bench: note: $build is a sanitizer build; its figures are not representative" >&2
fi

work=$(mktemp -d /tmp/qmxdump-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export ZEPHRANE_REGISTRY=$work/registry.db
"$build/bin/zreg" import "$build/share/zephrane/decoders.reg"

# The frames of the sample, repeated with rising times, as one pcap file.
make_capture() { # count output
  python3 - "$sample" "$1" "$2" <<'EOF'
import struct, sys
source, count, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
data = open(source, 'rb').read()
magic = struct.unpack('<I', data[:4])[0]
order = '<' if magic in (0xA1B2C3D4, 0xA1B23C4D) else '>'
frames, at = [], 24
while at + 16 <= len(data):
    _, _, captured, original = struct.unpack(order + 'IIII', data[at:at + 16])
    frames.append((data[at + 16:at + 16 + captured], original))
    at += 16 + captured
start = 1709892000  # 10:00:00, a morning
with open(output, 'wb') as out:
    out.write(struct.pack('<IHHiIII', 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
    rare = bytearray(frames[0][0])
    rare[36:38] = (9999).to_bytes(2, 'big')  # the default sample's first frame is UDP: its destination port
    for i in range(count):
        frame, original = frames[i % len(frames)]
        if i % 100 == 99:
            frame, original = bytes(rare), len(rare)
        ms = i  # one millisecond apart
        out.write(struct.pack('<IIII', start + ms // 1000, ms % 1000 * 1000, len(frame), original))
        out.write(frame)
EOF
}

# Seconds and peak memory (kB) of a command whose output goes to /dev/null;
# with RUNS set, the fastest of that many runs: the first under time for the
# peak memory, the others alone, so that time's own start (about a
# millisecond, a tenth of a filtered run) is not counted in the fastest.
measure() { # label command...
  local label=$1
  shift
  # Wall time to the microsecond from the shell's own clock (time's own is in
  # hundredths, too coarse for the short runs of a filter; a date command
  # before and after would add its own start to every run), peak memory from
  # time.
  local start end run nanoseconds best=0 kilobytes
  for ((run = 0; run < ${RUNS:-1}; ++run)); do
    start=${EPOCHREALTIME//[!0-9]/} # microseconds, whatever the decimal sign
    if ((run == 0)); then
      /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr"
    else
      "$@" >/dev/null 2>"$work/stderr"
    fi || {
      echo "qmxdump_bench: $label failed: $(tail -n 3 "$work/stderr")" >&2
      return 1
    }
    end=${EPOCHREALTIME//[!0-9]/}
    nanoseconds=$(((end - start) * 1000))
    ((best == 0 || nanoseconds < best)) && best=$nanoseconds
  done
  read -r kilobytes <"$work/time"
  local seconds
  seconds=$(awk -v n="$best" 'BEGIN { printf "%.3f", n / 1e9 }')
  # The rate from the nanoseconds, not from the rounded seconds: a filtered
  # run's 15 ms would otherwise be a few percent off.
  local rate
  rate=$(awk -v n="$frames" -v ns="$best" 'BEGIN { printf "%.0f", (ns > 0 ? n * 1e9 / ns : 0) }')
  printf '%-40s %9.3f s %12s frames/s %9s kB peak\n' "$label" "$seconds" "$rate" "$kilobytes"
  echo "$rate" >"$work/rate.$label"
}

make_capture "$frames" "$work/mixed.pcap"
"$qmxdump" --write-qmx "$work/mixed.qmx" "$work/mixed.pcap" 2>/dev/null
echo "qmxdump_bench: $frames frames of $(basename "$sample"), pcap $(stat -c %s "$work/mixed.pcap") bytes, capture file $(stat -c %s "$work/mixed.qmx") bytes"

measure qmxdump-details "$qmxdump" "$work/mixed.qmx"
measure qmxdump-no-details "$qmxdump" --no-details "$work/mixed.qmx"
measure qmxdump-details-pcap "$qmxdump" "$work/mixed.pcap"
measure qmxdump-details-one-thread "$qmxdump" --single-thread "$work/mixed.pcap"
measure qmxdump-no-details-pcap "$qmxdump" --no-details "$work/mixed.pcap"
measure qmxdump-json "$qmxdump" --json "$work/mixed.pcap"
rare='udp dst port 9999'
# The filtered runs take some 20 ms, where one run's figure is mostly the
# machine's noise: each command's fastest of twenty.
RUNS=20 measure qmxdump-filter-1pct "$qmxdump" "$work/mixed.pcap" "$rare"
if command -v tshark >/dev/null; then
  measure tshark-V tshark -n -V -r "$work/mixed.pcap"
  measure tshark-json tshark -n -T json -r "$work/mixed.pcap"
fi
if command -v tcpdump >/dev/null; then
  measure tcpdump-vv tcpdump -n -vv -r "$work/mixed.pcap"
  measure tcpdump-n tcpdump -n -r "$work/mixed.pcap"
  RUNS=20 measure tcpdump-filter-1pct tcpdump -n -r "$work/mixed.pcap" "$rare"
fi

ratio() { # a b: a's rate over b's
  [[ -f $work/rate.$1 && -f $work/rate.$2 ]] || return 0
  awk -v a="$(cat "$work/rate.$1")" -v b="$(cat "$work/rate.$2")" -v l="$1 / $2" \
    'BEGIN { if (b > 0) printf "%-40s %9.2f x\n", l, a / b }'
}
echo "ratios (wanted: 12, 1.0, 1.0, 25, 2):"
ratio qmxdump-details-pcap tshark-V
ratio qmxdump-details-pcap tcpdump-vv
ratio qmxdump-no-details-pcap tcpdump-n
ratio qmxdump-json tshark-json
ratio qmxdump-filter-1pct tcpdump-filter-1pct

# Memory stays flat: the same reading on a file four times as large.
big=$((frames * 4))
make_capture "$big" "$work/big.pcap"
rm -f "$work/mixed.pcap" "$work/mixed.qmx"
/usr/bin/time -f '%M' -o "$work/time" "$qmxdump" "$work/big.pcap" >/dev/null 2>/dev/null
echo "qmxdump peak memory on $big frames: $(cat "$work/time") kB"
