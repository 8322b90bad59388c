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
support=$(dirname "$0")/../../../testsupport
# shellcheck source=../../../testsupport/netns_lab.sh
. "$support/netns_lab.sh"
xs_shots=$shots xs_name="" xs_failure=pingwerk-failure
# shellcheck source=../../../testsupport/x_session.sh
. "$support/x_session.sh"
xs_require Xvfb xdotool xclip import ip
lab_skip_unless_possible

work=$(mktemp -d /tmp/pingwerk-x-XXXXXX)
on_exit "rm -rf '$work'"
app_pid=
on_exit '[[ -z $app_pid ]] || kill -9 "$app_pid"'
fail() { xs_fail "$@"; }

# The lab: A 10.77.1.1 -- R 10.77.1.254 | 10.77.2.254 -- B 10.77.2.2.
lab_ns A pwxA && lab_ns R pwxR && lab_ns B pwxB || fail "cannot make the namespaces"
lab_link "$A" vA 10.77.1.1/24 "$R" rA 10.77.1.254/24 || fail "cannot link A and R"
lab_link "$B" vB 10.77.2.2/24 "$R" rB 10.77.2.254/24 || fail "cannot link B and R"
ip -n "$A" route add default via 10.77.1.254
ip -n "$B" route add default via 10.77.2.254
ip netns exec "$R" sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward'
lab_etc "$A" resolv.conf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n'
lab_etc "$A" hosts '127.0.0.1 localhost\n10.77.1.254 gw.lab\n'

# The X server runs inside A with the program, so that the two meet on A's
# own sockets; the test's clicks, keys and screenshots go there too.
xs_start "$A"
export ZEPHRANE_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work
export ZEPHRANE_NBT_CACHE=$work/nbt-names
export LSAN_OPTIONS=suppressions=$(dirname "$0")/lsan.supp
chmod 700 "$work"
xs_log "$work/app.log"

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
controls=$work/controls
# shellcheck source=controls.sh
. "$(dirname "$0")/controls.sh"
shot() { xs_shot "$1"; }

ip netns exec "$A" "$pingwerk" > "$work/app.log" 2>&1 &
app_pid=$!
window=$(xs_window 'Zephrane Pingwerk' 20) || fail "no window"
xs_focus "$window"
shot window-start

# Ping: type the destination, click Start, watch replies come, click Stop.
before=$(echo_requests_at_b)
click 0 1000
xs_type "$window" 10.77.2.2
click 0 1014            # "Other"
click 0 1013
xs_type "$window" 50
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
xs_type "$window" 10.77.2.2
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
xs_type "$window" 10.77.2.2
before=$(udp_to_closed_ports_at_b)
click 2 1039            # Refresh: two attempts of a second each
sleep 3
shot nbt-remote
(( $(udp_to_closed_ports_at_b) > before )) || fail "the node status request did not reach B"

# The five tabs with the keyboard: the strip has the focus after a click on a tab.
click 0 tab
for tab in 0 1 2 3 4; do
  (( tab > 0 )) && xs_key "$window" Right && sleep 0.8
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
