# veth_lab.sh - sourced by the capture benchmarks: two network namespaces of
# the shared namespace lab joined by a veth pair whose offloads are off
# (frames stay as they were sent), a work folder holding the capture
# service's runtime folder and the registry, wait_for, and a cleanup at exit
# that ends the background jobs and removes it all.
#
# veth_lab NS_PREFIX IF_PREFIX: sets nsA nsB (NS_PREFIX A/B and the pid),
# ifA ifB (IF_PREFIX a/b and the pid; at most 15 characters) and work.
# shellcheck source=../testsupport/netns_lab.sh
. "$(dirname "${BASH_SOURCE[0]}")/../testsupport/netns_lab.sh"

veth_lab() {
    local id=$$ ns
    ifA=$2a$id ifB=$2b$id
    work=$(mktemp -d)
    on_exit 'for pid in $(jobs -p); do kill "$pid"; done'
    on_exit "rm -rf '$work'"
    lab_ns nsA "$1A"
    lab_ns nsB "$1B"
    for ns in "$nsA" "$nsB"; do lab_quiet "$ns"; done
    lab_link "$nsA" "$ifA" "" "$nsB" "$ifB" ""
    lab_offloads_off "$nsA" "$ifA"
    lab_offloads_off "$nsB" "$ifB"
    export XDG_RUNTIME_DIR=$work/run ZEPHRANE_REGISTRY=$work/registry.db
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

wait_for() { # FILE TEXT: waits up to 10 s for TEXT to appear in FILE
    for _ in $(seq 200); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.05; done
    return 1
}
