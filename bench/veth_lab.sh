# veth_lab.sh - sourced by the capture benchmarks: two network namespaces
# joined by a veth pair whose offloads are off (frames stay as they were
# sent), a work folder holding the capture service's runtime folder and the
# registry, wait_for, and a cleanup at exit that ends the background jobs and
# removes it all.
#
# veth_lab NS_PREFIX IF_PREFIX: sets nsA nsB (NS_PREFIX A/B and the pid),
# ifA ifB (IF_PREFIX a/b and the pid; at most 15 characters) and work.
veth_lab() {
    local id=$$
    nsA=$1A$id nsB=$1B$id ifA=$2a$id ifB=$2b$id
    work=$(mktemp -d)
    trap veth_lab_cleanup EXIT
    ip netns add "$nsA"
    ip netns add "$nsB"
    for ns in "$nsA" "$nsB"; do
        ip netns exec "$ns" sysctl -qw net.ipv6.conf.default.disable_ipv6=1 net.ipv6.conf.all.disable_ipv6=1
        ip -n "$ns" link set lo up
    done
    ip link add "$ifA" netns "$nsA" type veth peer name "$ifB" netns "$nsB"
    ip netns exec "$nsA" ethtool -K "$ifA" tx off tso off gso off gro off >/dev/null
    ip netns exec "$nsB" ethtool -K "$ifB" tx off tso off gso off gro off >/dev/null
    ip -n "$nsA" link set "$ifA" up
    ip -n "$nsB" link set "$ifB" up
    export XDG_RUNTIME_DIR=$work/run ZEPHRANE_REGISTRY=$work/registry.db
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

veth_lab_cleanup() {
    for pid in $(jobs -p); do kill "$pid" 2>/dev/null || true; done
    ip netns del "$nsA" 2>/dev/null || true
    ip netns del "$nsB" 2>/dev/null || true
    rm -rf "$work"
}

wait_for() { # FILE TEXT: waits up to 10 s for TEXT to appear in FILE
    for _ in $(seq 200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
    return 1
}
