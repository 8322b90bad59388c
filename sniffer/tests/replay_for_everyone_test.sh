#!/usr/bin/env bash
# The capture service given to one group, as the package installs it: a user
# outside the group still replays capture files through pktcat and qmxdump
# (the unprivileged copy of the service serves them) and is refused a live
# capture with a message that says which group it needs and how to join;
# the status codes stay those of a bind that fails.
# A copy of the build's programs, with snifferd root:root 0750, run as nobody.
#
# usage: replay_for_everyone_test.sh BUILD_DIR SOURCE_DIR GROUP    (exit 77 when not root)
set -uo pipefail
build=$1 source=$2 group=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root to run as another user"; exit 77; }
command -v setpriv >/dev/null || { echo "SKIP: setpriv is missing"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrane-replay-everyone.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
tree=$work/tree
mkdir -p "$tree/bin" "$tree/libexec/zephrane" "$work/home" "$work/run"
cp -a "$build/lib" "$tree/lib"
cp -a "$build/share" "$tree/share"
cp "$build/bin/pktcat" "$build/bin/qmxdump" "$build/bin/zreg" "$build/bin/snifferd" "$tree/bin/"
cp "$build/libexec/zephrane/snifferd" "$tree/libexec/zephrane/"
cp "$source/samples/demo.pcap" "$work/demo.pcap"
chmod 0750 "$tree/bin/snifferd"
chown -R 65534:65534 "$work/home" "$work/run"
chmod 0700 "$work/run"

as_nobody() {
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/run" ZEPHRANE_REGISTRY="$work/home/registry.db" \
        ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
}
as_nobody "$tree/bin/zreg" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay' demo "$work/demo.pcap" ||
    fail "zreg set"
as_nobody "$tree/bin/zreg" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay' Fast --dword 1 || fail "zreg set Fast"
as_nobody test -x "$tree/bin/snifferd" && fail "nobody may run the group's snifferd: the test shows nothing"

# Replays, one command per line: the program and its arguments.
while read -r -a command; do
    program=${command[0]}
    as_nobody timeout 30 "$tree/bin/$program" "${command[@]:1}" >"$work/out" 2>"$work/err" ||
        { cat "$work/out" "$work/err"; fail "a user outside the group cannot replay: ${command[*]}"; }
    [[ $(grep -c . "$work/out") -ge 3 ]] || { cat "$work/out" "$work/err"; fail "${command[*]} printed no frames"; }
done <<'CASES'
pktcat --count 3 --seconds 20 demo
qmxdump --live demo --count 3 --seconds 20
CASES

# Live capture on lo, refused with the group and the way in; pktcat names
# the failing call's code, as for any failed bind.
while read -r -a command; do
    program=${command[0]}
    as_nobody timeout 30 "$tree/bin/$program" "${command[@]:1}" >"$work/out" 2>"$work/err" &&
        fail "a user outside the group captured live: ${command[*]}"
    for words in "live capture needs membership of the group $group" "usermod -a -G $group USER"; do
        grep -qF "$words" "$work/err" || { cat "$work/err"; fail "${command[*]}: the refusal lacks '$words'"; }
    done
done <<'CASES'
pktcat --count 1 --seconds 3 lo
qmxdump --live lo --count 1 --seconds 3
CASES
echo "replay for everyone, live capture refused with the way in"
