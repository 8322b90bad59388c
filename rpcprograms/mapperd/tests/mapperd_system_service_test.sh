#!/usr/bin/env bash
# mapperd as the machine's port mapper (--system-service, how the systemd
# unit runs it) against a plain run: after a request with nothing
# registered, the plain run ends by itself once the idle delay has passed
# (status 1); the service stays up past it, and a stop with SIGTERM or
# SIGINT is a success (status 0). A start that fails is still status 1.
# Runs in a network namespace of its own (never the host's port 111).
#
# usage: mapperd_system_service_test.sh MAPPERD    (exit 77 when not root)
set -uo pipefail
mapperd=$1
# shellcheck source=../../../testsupport/shell_test.sh
. "$(dirname "$0")/../../../testsupport/shell_test.sh"
skip_unless_root "port 111 in a network namespace needs root"
skip_unless_tools unshare setpriv rpcinfo
work_folder work mapperd-service
chmod 0711 "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

# One case per line: name, mapperd's option, the signal sent once the idle
# delay (1 s) is long past ("-": none, it must have ended by itself), the
# status expected.
while read -r name option signal expected; do
    mkdir -p "$work/$name"
    [[ $option == - ]] && option=
    unshare -n bash -c '
        mapperd=$1 dir=$2 option=$3 signal=$4
        ip link set lo up
        export ZEPHRANE_REGISTRY=$dir/registry.db XDG_RUNTIME_DIR=$dir
        "${mapperd%/*}/zreg" set "HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\DLLS\Rpc32\Mapperd" ShutDown --dword 1 >/dev/null
        "$mapperd" $option 2>"$dir/err" & pid=$!
        for _ in $(seq 100); do [[ -s $dir/zephrane/pmapstarted ]] && break; sleep 0.1; done
        [[ -s $dir/zephrane/pmapstarted ]] || { echo "mapperd did not start: $(cat "$dir/err")"; kill $pid; exit 1; }
        # The request that starts the idle time.
        rpcinfo -p 127.0.0.1 >/dev/null || { echo "rpcinfo got no answer"; kill $pid; exit 1; }
        sleep 4
        if kill -0 $pid 2>/dev/null; then echo up >"$dir/state"; else echo ended >"$dir/state"; fi
        [[ $signal == - ]] || kill -"$signal" $pid 2>/dev/null
        wait $pid; echo $? >"$dir/status"
    ' sh "$mapperd" "$work/$name" "$option" "$signal" || fail "$name: the namespace run failed"
    state=$(cat "$work/$name/state") status=$(cat "$work/$name/status")
    want_state=up
    [[ $signal == - ]] && want_state=ended
    [[ $state == "$want_state" ]] || fail "$name: mapperd $option was $state past the idle delay, not $want_state"
    [[ $status == "$expected" ]] || fail "$name: mapperd $option ended with $status, not $expected: $(cat "$work/$name/err")"
done <<'CASES'
plain - - 1
service_term --system-service TERM 0
service_int --system-service INT 0
CASES

# A service that cannot start fails: nobody may not bind port 111.
mkdir -p "$work/nobody"
chown 65534:65534 "$work/nobody"
unshare -n bash -c '
    ip link set lo up
    XDG_RUNTIME_DIR=$2 ZEPHRANE_REGISTRY=$2/registry.db timeout 10 \
        setpriv --reuid=65534 --regid=65534 --clear-groups "$1" --system-service 2>"$2/err"
    echo $? >"$2/status"
' sh "$mapperd" "$work/nobody" || fail "the namespace run as nobody failed"
[[ $(cat "$work/nobody/status") == 1 ]] || fail "a failed start ended with $(cat "$work/nobody/status"), not 1"
grep -q "needs root or CAP_NET_BIND_SERVICE" "$work/nobody/err" || fail "a failed start said: $(cat "$work/nobody/err")"
echo "mapperd --system-service stays up and ends with success when stopped"
