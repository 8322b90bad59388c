#!/usr/bin/env bash
# The pingwerk window on a real X server (Xvfb), driven as a person would with
# xdotool: on the Ping page type a destination over a history entry that
# begins with it, click Start, let replies come, click Stop; run a traceroute
# and ask for a remote name table the same way; walk through the five tabs
# with the keyboard;
# close with SIGTERM as with the close box. The program runs in namespace A of
# a lab A - R - B; the screenshots land in build-test/screenshots/.
# Usage: window_on_x_server.sh PINGWERK ZREG SCREENSHOT_DIR. Exit 77: skipped.
set -euo pipefail
pingwerk=$1 zreg=$2 shots=$3

for tool in Xvfb xdotool import ip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
[[ $(id -u) == 0 ]] || { echo "skipped: needs root for network namespaces"; exit 77; }

tag=$$
A=pwxA$tag R=pwxR$tag B=pwxB$tag
work=$(mktemp -d /tmp/pingwerk-x-XXXXXX)
xvfb_pid= app_pid=
cleanup() {
  [[ -n $app_pid ]] && kill -9 "$app_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  for ns in $A $R $B; do ip netns del "$ns" 2>/dev/null || true; done
  rm -rf "/etc/netns/$A" "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [[ -s $work/app.log ]] && { echo "--- pingwerk's output"; tail -n 40 "$work/app.log"; }
  exit 1
}

# The lab: A 10.77.1.1 -- R 10.77.1.254 | 10.77.2.254 -- B 10.77.2.2.
for ns in $A $R $B; do ip netns add "$ns"; ip -n "$ns" link set lo up; done
ip link add vA netns "$A" type veth peer name rA netns "$R"
ip link add vB netns "$B" type veth peer name rB netns "$R"
ip -n "$A" addr add 10.77.1.1/24 dev vA; ip -n "$A" link set vA up
ip -n "$R" addr add 10.77.1.254/24 dev rA; ip -n "$R" link set rA up
ip -n "$R" addr add 10.77.2.254/24 dev rB; ip -n "$R" link set rB up
ip -n "$B" addr add 10.77.2.2/24 dev vB; ip -n "$B" link set vB up
ip -n "$A" route add default via 10.77.1.254
ip -n "$B" route add default via 10.77.2.254
ip netns exec "$R" sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward'
mkdir -p "/etc/netns/$A"
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' > "/etc/netns/$A/resolv.conf"
printf '127.0.0.1 localhost\n10.77.1.254 gw.lab\n' > "/etc/netns/$A/hosts"

# The X server, on a display number of its own, runs inside A with the
# program, so that the two meet on A's own sockets; the test's clicks, keys
# and screenshots go there too.
xdotool_program=$(command -v xdotool) import_program=$(command -v import)
xdotool() { ip netns exec "$A" "$xdotool_program" "$@"; }
import() { ip netns exec "$A" "$import_program" "$@"; }
exec 3> "$work/display"
ip netns exec "$A" Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
unset QT_QPA_PLATFORM # the real X server, whatever the caller chose
export DISPLAY=:$(cat "$work/display")
export ZEPHRANE_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work
export ZEPHRANE_NBT_CACHE=$work/nbt-names
export LSAN_OPTIONS=suppressions=$(dirname "$0")/lsan.supp
chmod 700 "$work"
mkdir -p "$shots"

# Histories whose entry begins with the address typed below: a box that
# completed 10.77.2.2 from them would ping and trace R's 10.77.2.254 instead.
history_key='HKLM\SOFTWARE\Zephrane\Apps\PINGWERK'
"$zreg" set "$history_key\PingIP" 0000 10.77.2.254 >/dev/null
"$zreg" set "$history_key\TraceIP" 0000 10.77.2.254 >/dev/null

in_a() { ip netns exec "$A" "$@"; }
# UDP datagrams that reached B for a port nobody listens on (NoPorts of its UDP).
udp_to_closed_ports_at_b() {
  ip netns exec "$B" awk '/^Udp:/ { if (!n++) { for (i = 1; i <= NF; i++) if ($i == "NoPorts") f = i } else print $f }' /proc/net/snmp
}
# Echo requests that reached B so far (the InEchos counter of its ICMP).
echo_requests_at_b() {
  ip netns exec "$B" awk '/^Icmp:/ { if (!n++) { for (i = 1; i <= NF; i++) if ($i == "InEchos") f = i } else print $f }' /proc/net/snmp
}

in_a "$pingwerk" --controls > "$work/controls" || fail "--controls failed"
# Centre of control ID on tab TAB, or of the tab itself when ID is "tab".
centre() {
  awk -v tab="$1" -v id="$2" '
    ($1 == "control" && $2 == tab && $3 == id) || ($1 == "tab" && $2 == tab && id == "tab") {
      printf "%d %d\n", $4 + $6 / 2, $5 + $7 / 2; found = 1; exit }
    END { if (!found) exit 1 }' "$work/controls"
}
click() {
  local xy; xy=$(centre "$1" "$2") || fail "no control $2 on tab $1"
  xdotool mousemove --window "$window" $xy click 1
  sleep 0.3
}
shot() { import -window root "$shots/$1.png"; }

answers() { timeout 2 ip netns exec "$A" "$xdotool_program" getdisplaygeometry >/dev/null 2>&1; }
for _ in $(seq 50); do answers && break; sleep 0.1; done
answers || fail "the X server does not answer"
ip netns exec "$A" "$pingwerk" > "$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 20 ip netns exec "$A" "$xdotool_program" search --sync --name '^Zephrane Pingwerk$' | head -1) ||
  fail "no window"
sleep 1
shot window-start

# Ping: type the destination, click Start, watch replies come, click Stop.
before=$(echo_requests_at_b)
click 0 1000
xdotool type --window "$window" --delay 30 10.77.2.2
click 0 1014            # "Other"
click 0 1013
xdotool type --window "$window" 50
click 0 1005            # Start
sleep 3.5
shot ping-running
click 0 1008            # Stop
sleep 1.5
shot ping-stopped
after_stop=$(echo_requests_at_b)
sent=$((after_stop - before))
(( sent >= 3 && sent <= 6 )) || fail "Start/Stop sent $sent echo requests to B"
sleep 2
(( $(echo_requests_at_b) == after_stop )) || fail "requests went on after Stop"

# Traceroute to B: hop 1 is R, hop 2 is B.
click 1 tab
click 1 1000
xdotool type --window "$window" --delay 30 10.77.2.2
before=$(echo_requests_at_b)
click 1 1005
sleep 3
shot traceroute
(( $(echo_requests_at_b) - before == 3 )) || fail "traceroute did not reach B with three probes"

# A remote name table, the address typed over the same history entry: the
# node status requests reach B (where nothing listens on port 137), not R.
click 2 tab
click 2 1043            # "Remote Machine Name Table"
click 2 1044
xdotool type --window "$window" --delay 30 10.77.2.2
before=$(udp_to_closed_ports_at_b)
click 2 1039            # Refresh: two attempts of a second each
sleep 3
shot nbt-remote
(( $(udp_to_closed_ports_at_b) > before )) || fail "the node status request did not reach B"

# The five tabs with the keyboard: the strip has the focus after a click on a tab.
click 0 tab
for tab in 0 1 2 3 4; do
  (( tab > 0 )) && xdotool key --window "$window" Right && sleep 0.8
  shot "page-$tab"
done
n=$(for tab in 0 1 2 3 4; do md5sum < "$shots/page-$tab.png"; done | sort -u | wc -l)
(( n == 5 )) || fail "the keyboard showed $n different pages, not 5"

# SIGTERM closes the window as the close box does: histories saved, exit 0.
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
(( status == 0 )) || { cat "$work/app.log"; fail "pingwerk ended with $status"; }
for history in PingIP TraceIP; do
  [[ $("$zreg" get "$history_key\\$history" 0000) == 10.77.2.2 ]] || fail "$history not saved"
  [[ $("$zreg" get "$history_key\\$history" 0001) == 10.77.2.254 ]] || fail "$history lost its older entry"
done
echo "ok: screenshots in $shots"
