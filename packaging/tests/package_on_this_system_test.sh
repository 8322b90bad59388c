#!/usr/bin/env bash
# The packages as a Debian user gets them: installed with dpkg on a
# throwaway copy of this very system (an overlay over /, in a mount and
# network namespace of its own, all writes discarded): first a previous
# version, upgraded to this one with the port mapper unit enabled and a
# member in the capture group; used by a new user with no set-up (qmxdump on
# the sample, man qmxdump, replay adapters, pingwerk --ping with Debian's
# ping_group_range "1 0"), live capture for the member and refused to anyone
# else with the way in; then purged, leaving nothing, the unit's enable
# state included.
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
mkdir -p "$work/debs/new" "$work/debs/old"
cp "$work"/cpack/*.deb "$work/debs/new/"
# The previous version: the same build, a version below this one.
version=$(dpkg-deb --field "$work"/debs/new/zephrane_*.deb Version)
previous=${version%.*}.$((${version##*.} - 1))
sed "s/\b${version//./\\.}\b/$previous/g" "$build/CPackConfig.cmake" >"$work/CPackConfig-previous.cmake"
cpack --config "$work/CPackConfig-previous.cmake" -G DEB -B "$work/cpack-old" \
    >"$work/cpack-old.log" 2>&1 || { tail -20 "$work/cpack-old.log"; echo "FAIL: cpack of $previous"; exit 1; }
cp "$work"/cpack-old/*.deb "$work/debs/old/"
[[ $(dpkg-deb --field "$work"/debs/old/zephrane_*.deb Version) == "$previous" ]] || { echo "FAIL: no package $previous"; exit 1; }
cp "$source/samples/demo.pcap" "$work/some.pcap"

# What runs inside the copy of the system, as root there.
cat >"$work/inside.sh" <<'INSIDE'
set -u
fail() { echo "FAIL: $*"; exit 1; }
ip link set lo up
export ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
unit=zephrane-mapperd.service
wants=/etc/systemd/system/multi-user.target.wants/$unit
dpkg -i /tmp/debs/old/*.deb >/tmp/dpkg-old.txt 2>&1 || { cat /tmp/dpkg-old.txt; fail "dpkg -i of the previous version"; }
! systemctl is-enabled "$unit" >/dev/null 2>&1 || fail "the mapperd unit is enabled"
# An administrator's choices, which the upgrade keeps.
systemctl enable "$unit" >/dev/null 2>&1 || deb-systemd-helper enable "$unit" || fail "cannot enable $unit"
[[ -L $wants ]] || fail "enabling made no $wants"
useradd --create-home member || fail "useradd member"
usermod -a -G zephrane-capture member
gid=$(getent group zephrane-capture | cut -d: -f3)
dpkg -i /tmp/debs/new/*.deb >/tmp/dpkg-install.txt 2>&1 || { cat /tmp/dpkg-install.txt; fail "dpkg -i (upgrade)"; }
cat /tmp/dpkg-install.txt
[[ $(dpkg-query -W -f '${Version}' zephrane) == "$(dpkg-deb --field /tmp/debs/new/zephrane_*.deb Version)" ]] ||
    fail "the upgrade left zephrane at $(dpkg-query -W -f '${Version}' zephrane)"
[[ $(getent group zephrane-capture | cut -d: -f3) == "$gid" ]] || fail "the upgrade changed the group's id"
id -nG member | grep -qw zephrane-capture || fail "the upgrade dropped the member from the group"
[[ -L $wants ]] || fail "the upgrade disabled the unit"
[[ $(stat -c '%U %G %a' /usr/bin/snifferd) == "root zephrane-capture 750" ]] ||
    fail "snifferd is $(stat -c '%U %G %a' /usr/bin/snifferd)"
dpkg-statoverride --list /usr/bin/snifferd | grep -q "root zephrane-capture 750" || fail "no statoverride"
getcap /usr/bin/snifferd | grep -q cap_net_raw || grep -q "live capture stays off" /tmp/dpkg-install.txt ||
    fail "no capability and no word why"
getcap /usr/libexec/zephrane/pingwerk-echo | grep -q cap_net_raw || grep -q "pingwerk --ping needs" /tmp/dpkg-install.txt ||
    fail "pingwerk-echo holds no capability and no word why"

useradd --create-home stranger || fail "useradd stranger"
for user in member stranger; do install -d -o "$user" -m 0700 "/run/user-$user"; done
as() { local user=$1; shift; runuser -u "$user" -- env -u ZEPHRANE_REGISTRY HOME="/home/$user" \
    XDG_RUNTIME_DIR="/run/user-$user" PATH=/usr/bin:/bin "$@"; }

as stranger qmxdump /tmp/some.pcap >/tmp/rows.txt 2>/tmp/rows.err || { cat /tmp/rows.err; fail "qmxdump some.pcap"; }
[[ $(wc -l </tmp/rows.txt) -gt 100 ]] || fail "qmxdump printed $(wc -l </tmp/rows.txt) rows"
grep -q "registered the shipped decoders from /usr/share/zephrane/decoders.reg" /tmp/rows.err || fail "first start: $(cat /tmp/rows.err)"
as stranger man -w qmxdump | grep -q /usr/share/man/man1/qmxdump.1.gz || fail "man qmxdump finds no page"
as stranger zreg --version | grep -q '^zreg ' || fail "zreg --version"

# Replay adapters for a user outside the group: the capture file as an adapter.
as stranger zreg set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay' demo /tmp/some.pcap || fail "zreg set"
as stranger zreg set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay' Fast --dword 1 || fail "zreg set Fast"
as stranger pktcat --count 3 --seconds 20 demo >/tmp/replay.txt 2>&1 || { cat /tmp/replay.txt; fail "the stranger's pktcat demo"; }
as stranger qmxdump --live demo --count 3 --seconds 20 >/tmp/replay.txt 2>&1 ||
    { cat /tmp/replay.txt; fail "the stranger's qmxdump --live demo"; }
grep -qF "3 frame(s) captured" /tmp/replay.txt || { cat /tmp/replay.txt; fail "the stranger's replay captured no frame"; }

# pingwerk --ping for an ordinary user where Debian allows no ICMP datagram socket.
sysctl -qw net.ipv4.ping_group_range="1 0" || fail "cannot set ping_group_range"
if getcap /usr/libexec/zephrane/pingwerk-echo | grep -q cap_net_raw; then
    as stranger QT_QPA_PLATFORM=offscreen pingwerk --ping 127.0.0.1 --count 1 >/tmp/ping.txt 2>&1 ||
        { cat /tmp/ping.txt; fail "an ordinary user cannot pingwerk --ping"; }
    grep -q "Reply from 127.0.0.1" /tmp/ping.txt || { cat /tmp/ping.txt; fail "pingwerk --ping got no reply"; }
fi

if getcap /usr/bin/snifferd | grep -q cap_net_raw; then
    (sleep 1; ping -c 5 -i 0.2 127.0.0.1 >/dev/null 2>&1) &
    as member qmxdump --live lo --count 2 --seconds 10 >/tmp/live.txt 2>/tmp/live.err ||
        { cat /tmp/live.err; fail "a member of zephrane-capture cannot capture"; }
    grep -q "ICMP" /tmp/live.txt || { cat /tmp/live.txt /tmp/live.err; fail "the member's capture has no ICMP frame"; }
    wait
    for command in "qmxdump --live lo --count 1 --seconds 3" "pktcat --count 1 --seconds 3 lo"; do
        as stranger $command >/tmp/refused.txt 2>&1 && fail "a user outside zephrane-capture captured: $(cat /tmp/refused.txt)"
        grep -qF "live capture needs membership of the group zephrane-capture" /tmp/refused.txt &&
            grep -qF "usermod -a -G zephrane-capture USER" /tmp/refused.txt ||
            { cat /tmp/refused.txt; fail "$command: the refusal does not say how to capture live"; }
    done
    echo "-- a member captures, a stranger is refused: $(grep -m1 membership /tmp/refused.txt | head -c 200)"
else
    echo "-- this file system keeps no capability: live capture not tried"
fi

# As the unit's StateDirectory leaves it for a dynamic user.
mkdir -p /var/lib/private/zephrane && touch /var/lib/private/zephrane/registry.db
ln -s private/zephrane /var/lib/zephrane
dpkg --purge zephrane-dev zephrane-qt zephrane libpktlink1 libkvrpc1 >/tmp/dpkg-purge.txt 2>&1 ||
    { cat /tmp/dpkg-purge.txt; fail "dpkg --purge"; }
[[ ! -e $wants && ! -L $wants ]] || fail "purge left the enabled unit's link $wants"
! ls /var/lib/systemd/deb-systemd-helper-enabled/ /var/lib/systemd/deb-systemd-helper-masked/ 2>/dev/null |
    grep -q zephrane || fail "purge left the unit's state for deb-systemd-helper"
[[ -z $(find /etc/systemd -name "zephrane*") ]] || fail "purge left $(find /etc/systemd -name 'zephrane*')"
[[ ! -e /var/lib/private/zephrane ]] || fail "purge left the unit's state folder"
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
    cp -r "$work/debs" "$work/some.pcap" "$work/inside.sh" "$root/tmp/"
    if [[ -n $(chroot "$root" dpkg --audit 2>&1) ]]; then
        echo "SKIP: this system'"'"'s dpkg database is mid-change (another install runs)"; exit 77
    fi
    chroot "$root" bash /tmp/inside.sh
' sh "$work"
