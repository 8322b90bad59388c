#!/usr/bin/env bash
# The pingwerk window of an ordinary user (nobody) on a system that allows
# nobody ICMP datagram sockets (net.ipv4.ping_group_range "1 0", as stock
# Debian), on a real X server driven with xdotool: the program holds no
# capability, its Ping and Traceroute pages run the copy of pingwerk-echo
# beside it, which holds cap_net_raw, and the replies of the namespace's
# peer show on the pages. "Until stopped" and Stop end the helper at once;
# SIGTERM closes the window. The screenshots land in SCREENSHOT_DIR.
#
# Usage: window_echo_helper_on_x_server.sh BUILD_DIR SCREENSHOT_DIR
# Exit 77 (skipped): not root, no setcap, or a tool is missing.
set -euo pipefail
build=$1 shots=$2
support=$(dirname "$0")/../../../testsupport
# shellcheck source=../../../testsupport/shell_test.sh
. "$support/shell_test.sh"
skip_unless_root "needs root (namespaces, setcap, another user)"
skip_unless_tools setcap getcap setpriv
# shellcheck source=../../../testsupport/netns_lab.sh
. "$support/netns_lab.sh"
xs_shots=$shots xs_name=echo-helper xs_failure=echo-helper-failure
# shellcheck source=../../../testsupport/x_session.sh
. "$support/x_session.sh"
xs_require Xvfb xdotool xclip import ip
lab_skip_unless_possible

# The installed layout, readable by nobody: bin/pingwerk, lib/, and
# libexec/zephrane/pingwerk-echo with the capability (a mktemp folder is
# 0700, closed to nobody: docs/testing.md).
work_folder work pingwerk-echo-x
chmod 0755 "$work"
tree=$work/tree
mkdir -p "$tree/bin" "$tree/libexec/zephrane" "$work/home"
cp -a "$build/lib" "$tree/lib"
cp "$build/bin/pingwerk" "$tree/bin/"
cp "$build/libexec/zephrane/pingwerk-echo" "$tree/libexec/zephrane/"
chmod -R a+rX "$tree"
setcap cap_net_raw+ep "$tree/libexec/zephrane/pingwerk-echo" 2>/dev/null ||
  { echo "SKIP: this file system keeps no file capability"; exit 77; }
chown 65534:65534 "$work/home"
chmod 0700 "$work/home"
app_pid=
on_exit '[[ -z $app_pid ]] || kill -9 "$app_pid"'
fail() { xs_fail "$@"; } # with the X session's screenshot and windows
getcap "$tree/bin/pingwerk" | grep -q cap_ && fail "the window program holds a capability"

# A (the user's) 10.78.1.1 -- B (the peer) 10.78.1.2, both at "1 0".
lab_ns A pweA && lab_ns B pweB || fail "cannot make the namespaces"
lab_link "$A" vA 10.78.1.1/24 "$B" vB 10.78.1.2/24 || fail "cannot link A and B"
ip netns exec "$A" sysctl -qw net.ipv4.ping_group_range="1 0"
lab_etc "$A" hosts '127.0.0.1 localhost\n10.78.1.2 peer.lab\n'
# Echo requests that reached B so far (the InEchos counter of its ICMP).
echo_requests_at_b() {
  ip netns exec "$B" awk '/^Icmp:/ { if (!n++) { for (i = 1; i <= NF; i++) if ($i == "InEchos") f = i } else print $f }' /proc/net/snmp
}
# pingwerk-echo processes of nobody.
helpers_of_nobody() { ps -u 65534 -o comm= | grep -c '^pingwerk-echo$' || true; }

xs_start "$A"
xs_log "$work/app.log"
# A command as nobody in A, with a home of its own; each step execs the next,
# so that the pid of "${as_nobody[@]}" CMD & is that of CMD.
as_nobody=(ip netns exec "$A" setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/home" DISPLAY="$DISPLAY"
  ZEPHRANE_REGISTRY="$work/home/registry.db" ZEPHRANE_NBT_CACHE="$work/home/nbt-names"
  ASAN_OPTIONS=detect_leaks=0)
# The user may open no ICMP socket of either kind: the case the helper is for.
"${as_nobody[@]}" "$tree/bin/pingwerk" --ping 10.78.1.2 --count 1 >/dev/null 2>&1 ||
  fail "nobody's command-line ping through the helper failed"
mv "$tree/libexec/zephrane/pingwerk-echo" "$work/aside"
refused=$("${as_nobody[@]}" "$tree/bin/pingwerk" --ping 10.78.1.2 --count 1 2>&1) || true
grep -q ping_group_range <<<"$refused" ||
  fail "nobody may open ICMP sockets without the helper, the test would prove nothing: $refused"
mv "$work/aside" "$tree/libexec/zephrane/pingwerk-echo"

"${as_nobody[@]}" "$tree/bin/pingwerk" --controls > "$work/controls" 2>>"$work/app.log" || fail "--controls failed"
controls=$work/controls
# shellcheck source=controls.sh
. "$(dirname "$0")/controls.sh"
# Waits at most SECONDS (by the clock: a check that reads a pane takes a
# while) until the command succeeds.
within() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
# The text of a page's pane, selected and copied as a person would.
pane_text() { click "$1" "$2"; xs_focus "$window"; xs_field_text; }
pane_has() { local text; text=$(pane_text "$1" "$2"); grep -qE "$3" <<<"$text"; }

"${as_nobody[@]}" "$tree/bin/pingwerk" > "$work/app.log" 2>&1 &
app_pid=$!
window=$(xs_window 'Zephrane Pingwerk' 20) || fail "no window"
xs_focus "$window"

# Ping: four requests to the peer by name, their replies on the page.
before=$(echo_requests_at_b)
click 0 1000
xs_type "$window" peer.lab
click 0 1005            # Start
within 15 eval '(( $(pane_text 0 1004 | grep -cE "^Reply from 10\.78\.1\.2  [0-9]+ ms$") == 4 ))' ||
  fail "the Ping page shows no four replies: $(pane_text 0 1004)"
shot_text=$(pane_text 0 1004)
xs_shot ping-replies
(( $(echo_requests_at_b) - before == 4 )) || fail "B got $(($(echo_requests_at_b) - before)) echo requests, not 4"
[[ $(grep -c . <<<"$shot_text") == 4 ]] || fail "the pane holds more than the replies: $shot_text"

# "Until stopped", then Stop: the helper ends at once and nothing more is sent.
click 0 1012
click 0 1005
within 10 eval '(( $(helpers_of_nobody) == 1 ))' || fail "no helper runs for Until stopped"
within 10 eval '(( $(pane_text 0 1004 | grep -c "^Reply from") >= 2 ))' || fail "no replies until stopped"
click 0 1008            # Stop
within 3 eval '(( $(helpers_of_nobody) == 0 ))' || fail "the helper still runs after Stop"
after_stop=$(echo_requests_at_b)
sleep 1.5
(( $(echo_requests_at_b) == after_stop )) || fail "requests went on after Stop"
xs_shot ping-stopped

# Traceroute to the peer: one hop, the peer itself.
click 1 tab
click 1 1000
xs_type "$window" 10.78.1.2
before=$(echo_requests_at_b)
click 1 1005
within 15 eval 'pane_has 1 1037 "^ 1\. +[0-9]+ : (peer\.lab \()?10\.78\.1\.2\)?$"' ||
  fail "the Traceroute page shows no hop to the peer: $(pane_text 1 1037)"
xs_shot traceroute
(( $(echo_requests_at_b) - before == 3 )) || fail "the traceroute sent $(($(echo_requests_at_b) - before)) probes, not 3"

# SIGTERM closes the window as the close box does.
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
(( status == 0 )) || { cat "$work/app.log"; fail "pingwerk ended with $status"; }
(( $(helpers_of_nobody) == 0 )) || fail "a helper outlived the window"
echo "ok: nobody pinged and traced through pingwerk-echo; screenshots in $shots"
