#!/usr/bin/env bash
# The package as a Debian user gets it: installed with dpkg on a throwaway
# copy of this very system (an overlay over /, in a mount and network
# namespace of its own, all writes discarded), used by a new user with no
# set-up (qmxdump on the sample, man qmxdump), live capture for a member of
# the capture group and refused to anyone else, then purged.
#
# usage: package_on_this_system_test.sh BUILD_DIR SOURCE_DIR
# Exit 0 when it all holds, 1 on a fault, 77 when it cannot run here (not
# root, no overlay file system, or this system's dpkg is busy or broken).
set -uo pipefail
build=$1 source=$2
[[ $(id -u) -eq 0 ]] || { echo "SKIP: needs root (namespaces, dpkg)"; exit 77; }
for tool in unshare chroot cpack runuser; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrane-system.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { tail -20 "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
cp "$work"/cpack/*.deb "$work/zephrane.deb"
cp "$source/samples/demo.pcap" "$work/some.pcap"

# What runs inside the copy of the system, as root there.
cat >"$work/inside.sh" <<'INSIDE'
set -u
fail() { echo "FAIL: $*"; exit 1; }
ip link set lo up
export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
dpkg -i /tmp/zephrane.deb >/tmp/dpkg-install.txt 2>&1 || { cat /tmp/dpkg-install.txt; fail "dpkg -i"; }
cat /tmp/dpkg-install.txt
[[ $(stat -c '%U %G %a' /usr/bin/snifferd) == "root zephrane-capture 750" ]] ||
    fail "snifferd is $(stat -c '%U %G %a' /usr/bin/snifferd)"
dpkg-statoverride --list /usr/bin/snifferd | grep -q "root zephrane-capture 750" || fail "no statoverride"
getcap /usr/bin/snifferd | grep -q cap_net_raw || grep -q "live capture stays off" /tmp/dpkg-install.txt ||
    fail "no capability and no word why"
! systemctl is-enabled zephrane-mapperd.service >/dev/null 2>&1 || fail "the mapperd unit is enabled"

for user in member stranger; do
    useradd --create-home "$user" || fail "useradd $user"
    install -d -o "$user" -m 0700 "/run/user-$user"
done
usermod -a -G zephrane-capture member
as() { local user=$1; shift; runuser -u "$user" -- env -u ZEPHRANE_REGISTRY HOME="/home/$user" \
    XDG_RUNTIME_DIR="/run/user-$user" PATH=/usr/bin:/bin "$@"; }

as stranger qmxdump /tmp/some.pcap >/tmp/rows.txt 2>/tmp/rows.err || { cat /tmp/rows.err; fail "qmxdump some.pcap"; }
[[ $(wc -l </tmp/rows.txt) -gt 100 ]] || fail "qmxdump printed $(wc -l </tmp/rows.txt) rows"
grep -q "registered the shipped decoders from /usr/share/zephrane/decoders.reg" /tmp/rows.err || fail "first start: $(cat /tmp/rows.err)"
as stranger man -w qmxdump | grep -q /usr/share/man/man1/qmxdump.1.gz || fail "man qmxdump finds no page"
as stranger zreg --version | grep -q '^zreg ' || fail "zreg --version"

if getcap /usr/bin/snifferd | grep -q cap_net_raw; then
    (sleep 1; ping -c 5 -i 0.2 127.0.0.1 >/dev/null 2>&1) &
    as member qmxdump --live lo --count 2 --seconds 10 >/tmp/live.txt 2>/tmp/live.err ||
        { cat /tmp/live.err; fail "a member of zephrane-capture cannot capture"; }
    grep -q "ICMP" /tmp/live.txt || { cat /tmp/live.txt /tmp/live.err; fail "the member's capture has no ICMP frame"; }
    wait
    as stranger qmxdump --live lo --count 1 --seconds 3 >/tmp/refused.txt 2>&1 &&
        fail "a user outside zephrane-capture captured: $(cat /tmp/refused.txt)"
    echo "-- a member captures, a stranger is refused: $(head -c 200 /tmp/refused.txt)"
else
    echo "-- this file system keeps no capability: live capture not tried"
fi

mkdir -p /var/lib/zephrane && touch /var/lib/zephrane/registry.db   # as the unit's StateDirectory leaves it
dpkg --purge zephrane >/tmp/dpkg-purge.txt 2>&1 || { cat /tmp/dpkg-purge.txt; fail "dpkg --purge"; }
! getent group zephrane-capture >/dev/null || fail "purge left the group"
! dpkg-statoverride --list /usr/bin/snifferd >/dev/null || fail "purge left the statoverride"
[[ ! -e /usr/bin/qmxdump && ! -e /usr/lib/zephrane && ! -e /usr/share/zephrane && ! -e /var/lib/zephrane ]] ||
    fail "purge left files"
echo "installed, used and purged"
INSIDE

unshare -m -n --propagation private bash -c '
    work=$1
    root=$work/merged
    mkdir -p "$work/upper" "$work/overlay-work" "$root"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/overlay-work" "$root" ||
        { echo "SKIP: no overlay over / here"; exit 77; }
    mount --bind /proc "$root/proc" && mount --rbind /dev "$root/dev" && mount --rbind /sys "$root/sys" &&
        mount -t tmpfs tmpfs "$root/tmp" && mount -t tmpfs tmpfs "$root/run" || { echo "FAIL: mounts"; exit 1; }
    cp "$work/zephrane.deb" "$work/some.pcap" "$work/inside.sh" "$root/tmp/"
    if [[ -n $(chroot "$root" dpkg --audit 2>&1) ]]; then
        echo "SKIP: this system'"'"'s dpkg database is mid-change (another install runs)"; exit 77
    fi
    chroot "$root" bash /tmp/inside.sh
' sh "$work"
