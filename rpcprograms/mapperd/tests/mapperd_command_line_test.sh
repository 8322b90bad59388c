#!/usr/bin/env bash
# mapperd's command line and what it says when port 111 cannot be bound:
# taken by another port mapper, or no privilege. Runs in a network namespace
# of its own (never the host's port 111).
#
# usage: mapperd_command_line_test.sh MAPPERD VERSION    (exit 77 when not root)
set -uo pipefail
mapperd=$1 version=$2
# shellcheck source=../../../testsupport/shell_test.sh
. "$(dirname "$0")/../../../testsupport/shell_test.sh"

out=$("$mapperd" --version) || fail "--version failed"
[[ $out == "mapperd $version" ]] || fail "--version says '$out'"
out=$("$mapperd" --help) || fail "--help failed"
[[ $out == Usage:* ]] || fail "--help says '$out'"
out=$("$mapperd" --port 112 2>&1); status=$?
[[ $status -eq 2 ]] || fail "an unknown option: exit status $status, not 2 (a usage error)"
[[ $out == *"takes no argument but --system-service"*Usage:* ]] || fail "an unknown option: '$out'"

skip_unless_root "the port 111 cases need root (network namespace)"
skip_unless_tools unshare setpriv
work_folder work mapperd-cli
mkdir -p "$work/first" "$work/second" "$work/nobody"
chmod 0711 "$work"
chown 65534:65534 "$work/nobody"
# nobody runs a copy with the suite's libraries beside it: the build tree's
# folders need not be open to other users (a clone in a 0700 folder is not).
mkdir "$work/bin" "$work/lib"
cp "$mapperd" "$work/bin/"
cp -P "$(dirname "$mapperd")"/../lib/*.so* "$work/lib/"
chmod 0755 "$work/bin" "$work/lib"
export ZEPHRANE_REGISTRY=$work/registry.db ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

# In the namespace: a first mapperd holds port 111; a second one, and one
# run as nobody, must each fail and say why.
unshare -n bash -c '
    mapperd=$1 work=$2
    ip link set lo up
    XDG_RUNTIME_DIR=$work/first "$mapperd" & first=$!
    for _ in $(seq 100); do [[ -s $work/first/zephrane/pmapstarted ]] && break; sleep 0.1; done
    [[ -s $work/first/zephrane/pmapstarted ]] || { echo "first mapperd did not start"; kill $first; exit 1; }
    XDG_RUNTIME_DIR=$work/second timeout 10 "$mapperd" 2>"$work/taken.err"; echo "taken=$?" >"$work/taken.status"
    kill -TERM $first; wait $first
    XDG_RUNTIME_DIR=$work/nobody ZEPHRANE_REGISTRY=$work/nobody/registry.db timeout 10 \
        setpriv --reuid=65534 --regid=65534 --clear-groups "$work/bin/$(basename "$mapperd")" 2>"$work/nobody.err"
    echo "nobody=$?" >"$work/nobody.status"
' sh "$mapperd" "$work" || fail "the namespace run failed"

# Each case: its status file, the words its message must hold.
while IFS='|' read -r name words; do
    [[ $(cat "$work/$name.status") == "$name=1" ]] || fail "$name: $(cat "$work/$name.status"), not 1"
    grep -qF "$words" "$work/$name.err" || fail "$name: '$(cat "$work/$name.err")' lacks '$words'"
done <<'CASES'
taken|UDP port 111 is in use: another port mapper (rpcbind?) is serving
nobody|UDP port 111 needs root or CAP_NET_BIND_SERVICE
CASES
echo "mapperd explains a port 111 it cannot have"
