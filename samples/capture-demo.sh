#!/usr/bin/env bash
# Recreates samples/demo.pcap and samples/demo.qmx: a few dozen frames of
# real traffic between two network namespaces, captured with tcpdump on the
# server's end of a veth pair: DHCP (dnsmasq and dhclient), ARP, ping, an
# HTTP GET over TCP (python3 -m http.server) and a TFTP read (dnsmasq, curl).
# Offloads are switched off on both ends so that no frame exceeds 1514 bytes.
#
# Usage (as root): samples/capture-demo.sh [QMXDUMP]
#   QMXDUMP converts the pcap to the capture file (default build/bin/qmxdump).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
qmxdump=${1:-$here/../build/bin/qmxdump}
[[ $(id -u) -eq 0 ]] || { echo "capture-demo: must run as root (network namespaces)" >&2; exit 1; }
for tool in ip ethtool tcpdump dnsmasq dhclient curl python3; do
  command -v "$tool" >/dev/null || { echo "capture-demo: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[[ -x $qmxdump ]] || { echo "capture-demo: $qmxdump not found; build qmxdump first" >&2; exit 1; }

server=qmxdemo-s-$$
client=qmxdemo-c-$$
veth_s=qds$$
veth_c=qdc$$
work=$(mktemp -d /tmp/qmxdemo.XXXXXX)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  ip netns del "$server" 2>/dev/null || true
  ip netns del "$client" 2>/dev/null || true
  [[ -n ${QMXDEMO_KEEP:-} ]] && echo "capture-demo: kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

in_s() { ip netns exec "$server" "$@"; }
in_c() { ip netns exec "$client" "$@"; }

# Waits up to 10 s for a command to succeed.
wait_for() {
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "capture-demo: timed out waiting for: $*" >&2
  return 1
}

# ---- Network: two namespaces joined by a veth pair ------------------------
ip netns add "$server"
ip netns add "$client"
ip link add "$veth_s" netns "$server" type veth peer name "$veth_c" netns "$client"
for ns in "$server" "$client"; do
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  # Ports 1024 to 2047 are those the UDP decoder follows across a transfer,
  # so the TFTP blocks sent from the server's new port decode as TFTP too.
  ip netns exec "$ns" sysctl -qw net.ipv4.ip_local_port_range="1100 1999"
  ip -n "$ns" link set lo up
done
in_s ethtool -K "$veth_s" tx off tso off gso off >/dev/null
in_c ethtool -K "$veth_c" tx off tso off gso off >/dev/null
ip -n "$server" addr add 10.77.0.1/24 dev "$veth_s"
ip -n "$server" link set "$veth_s" up
ip -n "$client" link set "$veth_c" up

# The file served over HTTP and TFTP: long enough for a full 1514-byte frame
# and several TFTP blocks.
mkdir -p "$work/root"
for i in $(seq 1 30); do printf 'Line %02d of the Zephrane demo file, served over HTTP and TFTP.\n' "$i"; done \
  >"$work/root/demo.txt"

# ---- Capture ----------------------------------------------------------------
ip netns exec "$server" tcpdump -i "$veth_s" -U -s 0 -Z root -w "$work/demo.pcap" 2>"$work/tcpdump.log" &
pids+=($!)
wait_for grep -q "listening on" "$work/tcpdump.log"

# ---- DHCP and TFTP server -----------------------------------------------------
ip netns exec "$server" dnsmasq -k --conf-file=/dev/null --port=0 --interface="$veth_s" --bind-interfaces \
  --dhcp-range=10.77.0.50,10.77.0.60,2m --dhcp-leasefile="$work/leases" --pid-file="$work/dnsmasq.pid" \
  --user=root --no-ping --enable-tftp --tftp-root="$work/root" --log-facility="$work/dnsmasq.log" &
pids+=($!)
wait_for in_s sh -c "ss -lun | grep -q ':67 '"

# dhclient's own script would rewrite the machine's resolv.conf: this one only
# puts the leased address on the interface.
cat >"$work/dhclient-script" <<'EOF'
#!/bin/sh
case "$reason" in
  BOUND|RENEW|REBIND|REBOOT) ip addr add "$new_ip_address/24" dev "$interface" ;;
esac
exit 0
EOF
chmod +x "$work/dhclient-script"
in_c timeout 30 dhclient -1 -sf "$work/dhclient-script" -pf "$work/dhclient.pid" -lf "$work/dhclient.leases" \
  "$veth_c" 2>"$work/dhclient.log"
kill "$(cat "$work/dhclient.pid")" 2>/dev/null || true
address=$(ip -n "$client" -4 -o addr show dev "$veth_c" | awk '{print $4}')
[[ -n $address ]] || { echo "capture-demo: the client got no address" >&2; exit 1; }

# ---- ARP and ping --------------------------------------------------------------
ip -n "$client" neigh flush dev "$veth_c"
in_c ping -c 3 -i 0.2 -W 2 10.77.0.1 >/dev/null

# ---- HTTP GET over TCP -----------------------------------------------------------
ip netns exec "$server" python3 -m http.server 80 --bind 10.77.0.1 --directory "$work/root" >"$work/http.log" 2>&1 &
pids+=($!)
wait_for in_s sh -c "ss -ltn | grep -q '10.77.0.1:80 '"
in_c curl -s -o /dev/null --max-time 10 http://10.77.0.1/demo.txt

# ---- TFTP read ---------------------------------------------------------------------
in_c curl -s -o /dev/null --max-time 10 --tftp-no-options tftp://10.77.0.1/demo.txt

# ---- Done: stop the capture and convert ----------------------------------------------
sleep 0.5
kill -INT "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
cp "$work/demo.pcap" "$here/demo.pcap"
"$qmxdump" --write-qmx "$here/demo.qmx" "$here/demo.pcap"
echo "capture-demo: wrote $here/demo.pcap and $here/demo.qmx" >&2
