#!/usr/bin/env bash
# Grants the capture service snifferd the one capability it needs to capture
# live frames, CAP_NET_RAW, as a file capability (setcap), and first makes
# the file runnable by its owner alone (mode 0700): a capability on a file
# every user may run would let every local user capture every frame. The
# Debian package instead gives snifferd to the members of a capture group.
# Explains the step when it cannot. Replay adapters need no privilege.
#
# usage: scripts/grant-capture.sh [SNIFFERD]    (default: build/bin/snifferd)
# Exit 0 when snifferd is its owner's alone and holds the capability
# afterwards, 1 when it does not.
set -u
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-$here/../build/bin/snifferd}

explain() {
    cat >&2 <<TEXT
grant-capture: $1
  Live capture needs CAP_NET_RAW on snifferd (replay adapters work without it).
  As root, run:   chmod 0700 $target && setcap cap_net_raw+ep $target
  (setcap is in the package libcap2-bin; the file system must keep extended
  attributes and must not be mounted nosuid; a rebuild of snifferd drops the
  capability, so grant it again after each build.)
TEXT
}

if [[ ! -x $target ]]; then
    explain "$target: no such program"
    exit 1
fi
setcap=$(command -v setcap || echo /usr/sbin/setcap)
getcap=$(command -v getcap || echo /usr/sbin/getcap)
owner=$(stat -c %U "$target")

runner=()
if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        runner=(sudo -n)
    fi
fi

# Owner alone, before the capability: never a moment with both 0755 and it.
if ! chmod 0700 "$target" 2>/dev/null && ! "${runner[@]}" chmod 0700 "$target" 2>/dev/null; then
    explain "cannot make $target its owner's alone (chmod 0700)"
    exit 1
fi
if "$getcap" "$target" 2>/dev/null | grep -q cap_net_raw; then
    echo "grant-capture: $target already holds CAP_NET_RAW; only its owner ($owner) may run it (mode 0700)"
    exit 0
fi
if [[ $(id -u) -ne 0 && ${#runner[@]} -eq 0 ]]; then
    explain "not root, and sudo is not available without a password"
    exit 1
fi
if [[ ! -x $setcap ]]; then
    explain "setcap is not installed"
    exit 1
fi
if "${runner[@]}" "$setcap" cap_net_raw+ep "$target"; then
    echo "grant-capture: $target may now capture live frames (CAP_NET_RAW); only its owner ($owner) may run it (mode 0700)"
    exit 0
fi
explain "setcap failed on $target"
exit 1
