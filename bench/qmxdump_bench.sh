#!/usr/bin/env bash
# qmxdump's speed and memory beside the standard tools, on one file.
#
# Makes a pcap of at least 200,000 mixed frames (the frames of
# samples/demo.pcap repeated: DHCP, ARP, ICMP, TCP with HTTP, TFTP, one
# millisecond apart; or of another sample, such as samples/lan-ipv6.pcap:
# IPv6, ICMPv6, tags and DNS), converts it to a capture file, and prints
# frames per second of
#   qmxdump (details on and off, on the capture file and on the pcap),
#   tshark -n -V -r FILE and tcpdump -n -vv -r FILE,
# all writing to /dev/null, with qmxdump's peak memory on this file and on one
# four times as large. Prints figures only; it asserts nothing.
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
    for i in range(count):
        frame, original = frames[i % len(frames)]
        ms = i  # one millisecond apart
        out.write(struct.pack('<IIII', start + ms // 1000, ms % 1000 * 1000, len(frame), original))
        out.write(frame)
EOF
}

# Seconds and peak memory (kB) of a command whose output goes to /dev/null.
measure() { # label command...
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
    echo "qmxdump_bench: $label failed: $(tail -n 3 "$work/stderr")" >&2
    return 1
  }
  read -r seconds kilobytes <"$work/time"
  local rate
  rate=$(awk -v n="$frames" -v s="$seconds" 'BEGIN { printf "%.0f", (s > 0 ? n / s : 0) }')
  printf '%-40s %9.2f s %12s frames/s %9s kB peak\n' "$label" "$seconds" "$rate" "$kilobytes"
  echo "$rate" >"$work/rate.$label"
}

make_capture "$frames" "$work/mixed.pcap"
"$qmxdump" --write-qmx "$work/mixed.qmx" "$work/mixed.pcap" 2>/dev/null
echo "qmxdump_bench: $frames frames of $(basename "$sample"), pcap $(stat -c %s "$work/mixed.pcap") bytes, capture file $(stat -c %s "$work/mixed.qmx") bytes"

measure qmxdump-details "$qmxdump" "$work/mixed.qmx"
measure qmxdump-no-details "$qmxdump" --no-details "$work/mixed.qmx"
measure qmxdump-details-pcap "$qmxdump" "$work/mixed.pcap"
if command -v tshark >/dev/null; then measure tshark-V tshark -n -V -r "$work/mixed.pcap"; fi
if command -v tcpdump >/dev/null; then measure tcpdump-vv tcpdump -n -vv -r "$work/mixed.pcap"; fi

ratio() { # a b: a's rate over b's
  [[ -f $work/rate.$1 && -f $work/rate.$2 ]] || return 0
  awk -v a="$(cat "$work/rate.$1")" -v b="$(cat "$work/rate.$2")" -v l="$1 / $2" \
    'BEGIN { if (b > 0) printf "%-40s %9.2f x\n", l, a / b }'
}
ratio qmxdump-details tshark-V
ratio qmxdump-details tcpdump-vv

# Memory stays flat: the same reading on a file four times as large.
big=$((frames * 4))
make_capture "$big" "$work/big.pcap"
rm -f "$work/mixed.pcap" "$work/mixed.qmx"
/usr/bin/time -f '%M' -o "$work/time" "$qmxdump" "$work/big.pcap" >/dev/null 2>/dev/null
echo "qmxdump peak memory on $big frames: $(cat "$work/time") kB"
