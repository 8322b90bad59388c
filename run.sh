#!/usr/bin/env bash
# Installs what the build needs, makes a release build in build/ and runs the
# monitor's decoding on the bundled sample capture. It keeps its own registry
# in build/ (never a user's), seeded afresh from decoders.reg on every run.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHRANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
# Live capture needs CAP_NET_RAW on the capture service; explained when it cannot be granted.
if [[ -x build/bin/snifferd ]]; then scripts/grant-capture.sh build/bin/snifferd >/dev/null || true; fi

export ZEPHRANE_REGISTRY="$PWD/build/registry.db"
rm -f "$ZEPHRANE_REGISTRY" "$ZEPHRANE_REGISTRY-wal" "$ZEPHRANE_REGISTRY-shm"
build/bin/zreg import build/share/zephrane/decoders.reg

sample=samples/demo.pcap
# With a display, the monitor's window, with the sample as a replay adapter
# "demo": File, Open Adapter..., then Capture, To Screen shows its frames.
# The working capture file ethernet.cap lands in build/.
if [[ -x build/bin/qmx && -f $sample ]] && timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1; then
  build/bin/zreg set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay' demo "$PWD/$sample"
  build/bin/zreg set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay' Fast --dword 1
  echo "== qmx (File, Open Adapter..., demo; then Capture, To Screen)" >&2
  cd build
  exec bin/qmx
fi
if [[ -x build/bin/qmxdump && -f $sample ]]; then
  echo "== qmxdump $sample" >&2
  build/bin/qmxdump "$sample"
else
  echo "== registered decoder plug-ins" >&2
  build/bin/zreg export 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Apps\QMX\ParsingDLL'
  echo "== decode chain benchmark" >&2
  build/bin/decode_chain_bench 200000
fi
echo "== pingwerk: build/bin/pingwerk opens the window; build/bin/pingwerk --ping HOST and" \
     "--traceroute HOST print to the terminal (build/bin/pingwerk --help lists every form)" >&2
