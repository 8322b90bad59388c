#!/usr/bin/env bash
# pingwerk --ping and --traceroute for an ordinary user on a system that
# allows nobody ICMP datagram sockets (net.ipv4.ping_group_range "1 0", as
# stock Debian): the window program holds no privilege and hands the forms
# to pingwerk-echo, which holds CAP_NET_RAW. Without the helper the same
# user is refused. In a network namespace of its own, as nobody.
#
# usage: echo_helper_test.sh BUILD_DIR    (exit 77 when not root or no setcap)
set -uo pipefail
build=$1
# shellcheck source=../../../testsupport/shell_test.sh
. "$(dirname "$0")/../../../testsupport/shell_test.sh"
skip_unless_root "needs root (namespace, setcap)"
skip_unless_tools unshare setpriv setcap
work_folder work echo-helper
chmod 0755 "$work"
tree=$work/tree
mkdir -p "$tree/bin" "$tree/libexec/zephrane"
cp -a "$build/lib" "$tree/lib"
cp "$build/bin/pingwerk" "$tree/bin/"
cp "$build/libexec/zephrane/pingwerk-echo" "$tree/libexec/zephrane/"
setcap cap_net_raw+ep "$tree/libexec/zephrane/pingwerk-echo" 2>/dev/null ||
    { echo "SKIP: this file system keeps no file capability"; exit 77; }
getcap "$tree/bin/pingwerk" | grep -q cap_ && fail "the window program holds a capability"

# One case per line: whether the helper is there, the form, the status and
# the words expected.
while IFS='|' read -r helper form status words; do
    [[ $helper == with ]] || mv "$tree/libexec/zephrane/pingwerk-echo" "$work/aside"
    unshare -n bash -c '
        ip link set lo up && sysctl -qw net.ipv4.ping_group_range="1 0" || exit 3
        env -i PATH=/usr/bin:/bin HOME=/ QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 \
            setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all "$1/bin/pingwerk" $2 >"$3" 2>&1
    ' sh "$tree" "$form" "$work/out"
    got=$?
    [[ $helper == with ]] || mv "$work/aside" "$tree/libexec/zephrane/pingwerk-echo"
    [[ $got != 3 ]] || fail "the namespace could not be set up"
    [[ $got == "$status" ]] || { cat "$work/out"; fail "$helper helper, pingwerk $form: status $got, not $status"; }
    grep -qF "$words" "$work/out" || { cat "$work/out"; fail "$helper helper, pingwerk $form: no '$words'"; }
done <<'CASES'
with|--ping 127.0.0.1 --count 2|0|Reply from 127.0.0.1
with|--traceroute 127.0.0.1|0|127.0.0.1
without|--ping 127.0.0.1 --count 1|1|ping_group_range
CASES
echo "an ordinary user pings through pingwerk-echo, and only through it"
