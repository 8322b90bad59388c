# x11_session.sh - sourced by the X tests of the sample programs: a private
# network namespace with mapperd, an X server of the shared window-test
# harness inside it, and helpers to start programs there, find their
# windows, click, type and take screenshots.
# Needs $bin (the programs) and $shots (the screenshot folder) set. Exits
# with 77 (skip) when root, ip, Xvfb, xdotool or import are missing.
support=$(dirname "${BASH_SOURCE[0]}")/../../../testsupport
# shellcheck source=../../../testsupport/netns_lab.sh
. "$support/netns_lab.sh"
xs_shots=$shots xs_name="" xs_failure=$(basename "$0" .sh)-failure
# shellcheck source=../../../testsupport/x_session.sh
. "$support/x_session.sh"

lab_skip_unless_possible
xs_require ip Xvfb xdotool import rpcinfo

tmp=$(mktemp -d /tmp/zephrane-x11-XXXXXX)
on_exit "rm -rf '$tmp'"
pids=()
on_exit 'for pid in "${pids[@]}"; do kill "$pid"; done; for pid in "${pids[@]}"; do wait "$pid"; done'
fail() { xs_fail "$@"; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1 i; shift
  for ((i = 0; i < tenths; i++)); do "$@" >/dev/null 2>&1 && { xs_alive; return 0; }; sleep 0.1; done
  return 1
}

# Runs a command inside the namespace with the session's display.
in_ns() { xs_run "$@"; }
# Starts a program inside the namespace in the background; its pid in
# $last_pid. The subshell becomes the program (ip netns exec and env exec
# it in turn), so the pid is the program's own and the cleanup ends it.
start_in_ns() {
  local log=$tmp/$(basename "$1")
  (exec ip netns exec "$ns" env DISPLAY="$DISPLAY" "$@") >"$log.out" 2>"$log.err" &
  last_pid=$!
  pids+=("$last_pid")
  xs_log "$log.err"
}

lab_ns ns zx11 || fail "cannot make the namespace"
export XDG_RUNTIME_DIR=$tmp/run ZEPHRANE_REGISTRY=$tmp/registry.db
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Sanitizer builds: Qt's platform plugin leaves D-Bus and fontconfig
# allocations behind at exit, which are not the programs' to report.
printf 'leak:libdbus-1\nleak:libfontconfig\n' >"$tmp/lsan.supp"
export LSAN_OPTIONS=suppressions=$tmp/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}
"$bin/zreg" set 'HKLM\SOFTWARE\Zephrane\DLLS\Rpc32\Mapperd' ShutDown --dword 0 >/dev/null || fail "zreg"

xs_start "$ns"

start_in_ns "$bin/mapperd"
wait_for 100 test -e "$XDG_RUNTIME_DIR/zephrane/pmapstarted" || fail "mapperd did not start"

# The id of the first window named exactly $1, waiting up to 20 s.
window_named() { xs_window "$1" 20; }
# How many visible windows are named exactly $1.
windows_named() { xdo search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
# Clicks at x y inside window $1 (which gives it the focus).
click_in() { xs_click "$1" "$2" "$3"; sleep 0.3; }
# Whether the port mapper lists program $1 version $2 on $3.
registered() { in_ns rpcinfo -p 127.0.0.1 | awk -v p="$1" -v v="$2" -v t="$3" '$1 == p && $2 == v && $3 == t {f = 1} END {exit !f}'; }
shot() { xs_shot "$1"; }

# Starts server program $1 with its window titled $2 and waits until it has
# registered program $3 version $4 on UDP and TCP; sets $server (the
# window) and $server_pid.
start_server_window() {
  start_in_ns "$bin/$1"
  server_pid=$last_pid
  server=$(window_named "$2") || fail "no window of $1"
  wait_for 100 registered "$3" "$4" udp || fail "$1 did not register on UDP"
  wait_for 100 registered "$3" "$4" tcp || fail "$1 did not register on TCP"
}
# After Quit or Exit: server $1 ends with code 0, program $2 version $3 is
# no longer registered, and the loop's end was reported.
expect_clean_end() {
  wait_for 100 bash -c "! kill -0 $server_pid" || fail "$1 did not end"
  wait "$server_pid" || fail "$1 ended with code $?"
  registered "$2" "$3" udp && fail "$1 still registered on UDP"
  registered "$2" "$3" tcp && fail "$1 still registered on TCP"
  grep -qx "svc_run_ex returned" "$tmp/$1.err" || fail "no 'svc_run_ex returned' from $1"
}
