# netns_lab.sh - sourced by shell tests and benchmarks that need network
# namespaces: namespaces and veth links with names that carry the shell's
# pid (parallel runs never meet), each removed at exit with the files that
# `ip netns exec` lays over /etc.
here_lab=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=on_exit.sh
. "$here_lab/on_exit.sh"

# Why namespaces cannot be made here, or nothing when they can.
lab_unavailable() {
  [[ $(id -u) == 0 ]] || { echo "needs root for network namespaces"; return; }
  command -v ip >/dev/null || echo "needs the ip command (iproute2)"
}

# lab_skip_unless_possible: exits 77 (skipped) with the reason when namespaces cannot be made.
lab_skip_unless_possible() {
  local why; why=$(lab_unavailable)
  [[ -z $why ]] || { echo "SKIP: $why"; exit 77; }
}

# lab_ns VAR TAG: makes namespace TAG<pid> with lo up, removed at exit; its name in VAR.
lab_ns() {
  local name=$2$$
  ip netns add "$name" || return 1
  on_exit "ip netns del '$name'; rm -rf '/etc/netns/$name'"
  ip -n "$name" link set lo up || return 1
  printf -v "$1" '%s' "$name"
}

# lab_quiet NS: IPv6 off in NS (no router solicitations among captured frames).
lab_quiet() {
  ip netns exec "$1" sysctl -qw net.ipv6.conf.default.disable_ipv6=1 net.ipv6.conf.all.disable_ipv6=1
}

# lab_link NS1 IF1 CIDR1 NS2 IF2 CIDR2: a veth pair IF1 in NS1 - IF2 in NS2,
# up, with the addresses ("" for none). Interface names are local to their
# namespace, so fixed ones do not collide.
lab_link() {
  ip link add "$2" netns "$1" type veth peer name "$5" netns "$4" || return 1
  [[ -z $3 ]] || ip -n "$1" addr add "$3" dev "$2" || return 1
  [[ -z $6 ]] || ip -n "$4" addr add "$6" dev "$5" || return 1
  ip -n "$1" link set "$2" up && ip -n "$4" link set "$5" up
}

# lab_offloads_off NS IF: frames stay as sent (at most 1514 bytes, good checksums).
lab_offloads_off() { ip netns exec "$1" ethtool -K "$2" tx off tso off gso off gro off >/dev/null; }

# lab_etc NS FILE TEXT: FILE (resolv.conf, hosts) as `ip netns exec NS` shows it.
lab_etc() {
  mkdir -p "/etc/netns/$1" && printf '%b' "$3" >"/etc/netns/$1/$2"
}
