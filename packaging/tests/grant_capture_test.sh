#!/usr/bin/env bash
# scripts/grant-capture.sh on a build tree's snifferd: afterwards only the
# file's owner may run it (0700) and, as root, it holds CAP_NET_RAW; the
# script says both, and explains itself when there is nothing to grant.
#
# usage: grant_capture_test.sh SOURCE_DIR      (exit 77 when not root)
set -uo pipefail
grant=$1/scripts/grant-capture.sh
[[ $(id -u) -eq 0 ]] || { echo "SKIP: setcap needs root"; exit 77; }
command -v setcap >/dev/null || { echo "SKIP: setcap is missing"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrane-grant.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each case: how the file starts (mode, and whether it holds the capability
# already, as a build granted by the earlier script did).
for start in "0755 fresh" "0755 granted" "0711 fresh"; do
    read -r mode granted <<<"$start"
    target=$work/snifferd
    cp /bin/true "$target"
    chmod "$mode" "$target"
    if [[ $granted == granted ]]; then
        setcap cap_net_raw+ep "$target" || { echo "SKIP: this file system keeps no capability"; exit 77; }
    fi
    out=$("$grant" "$target" 2>&1) || fail "$start: exit $?: $out"
    [[ $(stat -c %a "$target") == 700 ]] || fail "$start: mode $(stat -c %a "$target"), not 700"
    getcap "$target" | grep -q cap_net_raw || fail "$start: no CAP_NET_RAW"
    [[ $out == *"only its owner (root) may run it"* ]] || fail "$start: does not say who may run it: $out"
done

out=$("$grant" "$work/missing" 2>&1) && fail "a missing program reported as granted"
[[ $out == *"no such program"* && $out == *"setcap cap_net_raw+ep"* ]] || fail "no explanation: $out"
echo "grant-capture leaves snifferd to its owner alone"
