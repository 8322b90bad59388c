#!/usr/bin/env bash
# The archive recipe of docs/qmxdump.md: a directory of capture files
# decoded in parallel with GNU parallel, `parallel qmxdump --json {} ::: *.pcap`.
# Each file's lines must stay together, be numbered from 1 and equal a run of
# qmxdump on that file alone; with --keep-order the files come in order.
# Exit 77 (skipped) without GNU parallel.
#
# usage: qmxdump_parallel_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
if ! parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
  echo "SKIP: GNU parallel is not installed (scripts/install-deps.sh)"
  exit 77
fi
work=$(mktemp -d "/tmp/qmxdump-parallel-$$-XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZEPHRANE_REGISTRY=$work/registry.db TZ=UTC
"$build/bin/zreg" import "$build/share/zephrane/decoders.reg" >/dev/null
export PATH=$build/bin:$PATH

mkdir "$work/archive"
cp "$source/samples/demo.pcap" "$work/archive/a.pcap"
"$build/bin/qmxdump" --write-pcap "$work/archive/b.pcap" --frames 5-20 "$source/samples/demo.pcap" 2>/dev/null
"$build/bin/qmxdump" --write-pcap "$work/archive/c.pcap" "$source/samples/demo.pcap" arp or icmp 2>/dev/null
cd "$work/archive"

fail() { echo "FAIL: $*" >&2; exit 1; }
frames_of() { jq -r '.frame' "$1" | tr '\n' ' '; }
for f in a b c; do qmxdump --json "$f.pcap" >"$work/$f.alone" 2>/dev/null; done

# The recipe as written: the lines of each file come together, as its own run.
parallel qmxdump --json {} ::: *.pcap >"$work/all.jsonl" 2>/dev/null
[[ $(wc -l <"$work/all.jsonl") -eq $(cat "$work"/*.alone | wc -l) ]] || fail "line counts differ"
for f in a b c; do
  grep -qxFf "$work/$f.alone" "$work/all.jsonl" || fail "$f.pcap's lines are missing"
  # Another file may hold the same first frame: try every place it is.
  together=no
  lines=$(wc -l <"$work/$f.alone")
  for start in $(grep -nxF "$(head -n 1 "$work/$f.alone")" "$work/all.jsonl" | cut -d: -f1); do
    if sed -n "${start},$((start + lines - 1))p" "$work/all.jsonl" | cmp -s - "$work/$f.alone"; then
      together=yes
    fi
  done
  [[ $together == yes ]] || fail "$f.pcap's lines are not together"
  [[ $(frames_of "$work/$f.alone" | cut -d' ' -f1) == 1 ]] || fail "$f.pcap is not numbered from 1"
done

# In order, and one output file per capture.
parallel -k qmxdump --json {} ::: a.pcap b.pcap c.pcap >"$work/ordered.jsonl" 2>/dev/null
cat "$work/a.alone" "$work/b.alone" "$work/c.alone" | cmp -s - "$work/ordered.jsonl" || fail "-k changed the order"
parallel 'qmxdump --json {} > {.}.json' ::: *.pcap 2>/dev/null
for f in a b c; do cmp -s "$f.json" "$work/$f.alone" || fail "$f.json differs"; done
echo "PASS: $(wc -l <"$work/all.jsonl") lines from 3 files"
