#!/usr/bin/env bash
# The suite as a user gets it: installed into a prefix, staged with DESTDIR,
# and as the Debian package (contents, programs that run, lintian, and an
# install and purge with dpkg in a throwaway root).
#
# usage: install_and_package_test.sh BUILD_DIR SOURCE_DIR VERSION
# Exit 0 when everything checked holds, 1 on the first fault, 77 when the
# tools it needs are missing.
set -uo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrane-package.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }
for tool in cpack dpkg-deb ldd; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

# The programs a user runs; each is installed, packaged and has a man page.
programs=(qmx qmxdump zreg snifferd pktcat mapperd pingwerk dlclient dlserver timeclient timeserver
          rmshared_apps rmshared_ocx rmshared_dll rmshared_rpc)
declare -A man_section=([mapperd]=8 [snifferd]=8)
# Which package holds each program: the command-line tools and services
# without Qt, the window programs with it.
declare -A package_of=([qmxdump]=zephrane [zreg]=zephrane [snifferd]=zephrane [pktcat]=zephrane
    [mapperd]=zephrane)
for p in "${programs[@]}"; do package_of[$p]=${package_of[$p]:-zephrane-qt}; done
packages=(zephrane zephrane-qt libpktlink1 libkvrpc1 zephrane-dev)
# The shipped plug-ins, as the build lists them.
mapfile -t plugins < <(grep -o 'ParsingDLL\\[a-z0-9]*\]' "$build/share/zephrane/decoders.reg" | sed 's/.*\\//; s/\]//')
(( ${#plugins[@]} > 0 )) || fail "the build lists no plug-in in decoders.reg"

# Rows of qmxdump on the sample for a fresh user: an empty HOME, no registry.
fresh_dump() { # QMXDUMP HOME OUT ERR
    env -u ZEPHRANE_REGISTRY -u XDG_DATA_HOME HOME="$2" "$1" "$source/samples/demo.pcap" >"$3" 2>"$4"
}

note "install into a prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
for p in "${programs[@]}"; do
    [[ -x $prefix/bin/$p ]] || fail "bin/$p is not installed"
    s=${man_section[$p]:-1}
    [[ -f $prefix/share/man/man$s/$p.$s.gz ]] || fail "no man page share/man/man$s/$p.$s.gz"
done
for plugin in "${plugins[@]}"; do
    [[ -f $prefix/lib/zephrane/$plugin.so ]] || fail "plug-in lib/zephrane/$plugin.so is not installed"
done
for header in qmx_parser.h pktlink.h kvrpc.h; do
    [[ -f $prefix/include/zephrane/$header ]] || fail "include/zephrane/$header is not installed"
done
[[ -f $prefix/share/doc/zephrane/README.md.gz ]] || fail "the docs are not installed"
# The replay-only service and pingwerk's echo helper, where the programs look.
for helper in snifferd pingwerk-echo; do
    [[ -x $prefix/libexec/zephrane/$helper ]] || fail "libexec/zephrane/$helper is not installed"
done
# A plug-in author's build: the pkg-config files name the installed headers.
pcdir=$(dirname "$(find "$prefix/lib" -name zephrane-decoder.pc | head -1)")
[[ -f $pcdir/zephrane-decoder.pc ]] || fail "no pkg-config file zephrane-decoder.pc"
if command -v pkg-config >/dev/null; then
    for pc in zephrane-decoder pktlink kvrpc; do
        flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags "$pc" | xargs) || fail "pkg-config $pc"
        [[ $flags == "-I$prefix/include/zephrane" ]] || fail "pkg-config --cflags $pc says '$flags'"
    done
    libs=$(PKG_CONFIG_PATH=$pcdir pkg-config --libs pktlink | xargs)
    [[ $libs == "-L$prefix/lib -lpktlink" ]] || fail "pkg-config --libs pktlink says '$libs'"
fi
# The window programs' help pages, where each program looks for them.
help_pages=(share/zephrane/help/qmx/index.html share/zephrane/help/pingwerk.html)
for page in "${help_pages[@]}"; do
    [[ -f $prefix/$page ]] || fail "the help page $page is not installed"
done
for file in "$prefix"/bin/* "$prefix"/lib/*.so "$prefix"/libexec/zephrane/*; do
    ldd "$file" >"$work/ldd.txt" 2>&1
    ! grep -q "not found" "$work/ldd.txt" || { cat "$work/ldd.txt"; fail "$file misses a library"; }
    if grep -E '(libpktlink|libkvrpc)\.so' "$work/ldd.txt" | grep -qv "=> $prefix/bin/../lib/"; then
        cat "$work/ldd.txt"; fail "$file takes a library of the suite from outside the prefix"
    fi
done

note "the installed qmxdump on the sample, for a user with no set-up"
mkdir -p "$work/home-installed" "$work/home-build"
fresh_dump "$prefix/bin/qmxdump" "$work/home-installed" "$work/installed.txt" "$work/installed.err" ||
    { cat "$work/installed.err"; fail "the installed qmxdump failed"; }
fresh_dump "$build/bin/qmxdump" "$work/home-build" "$work/built.txt" "$work/built.err" ||
    { cat "$work/built.err"; fail "the build's qmxdump failed"; }
[[ -s $work/installed.txt ]] || fail "the installed qmxdump printed no row"
cmp -s "$work/installed.txt" "$work/built.txt" || { diff "$work/built.txt" "$work/installed.txt" | head; fail "rows differ"; }
grep -q "registered the shipped decoders from $prefix/share/zephrane/decoders.reg" "$work/installed.err" ||
    { cat "$work/installed.err"; fail "the first start did not say it registered the installed list"; }
paths=$(env -u ZEPHRANE_REGISTRY -u XDG_DATA_HOME HOME="$work/home-installed" "$prefix/bin/zreg" export \
        'HKLM\SOFTWARE\Zephrane\Apps\QMX\ParsingDLL' | grep '"Path"=')
[[ $(grep -c . <<<"$paths") -eq ${#plugins[@]} ]] || fail "registered $(grep -c . <<<"$paths") plug-ins, not ${#plugins[@]}"
! grep -v "\"Path\"=\"$prefix/lib/zephrane/" <<<"$paths" || fail "a registered plug-in lies outside the prefix"

note "staged with DESTDIR for another prefix"
DESTDIR=$work/stage cmake --install "$build" --prefix /opt/zephrane >"$work/stage.log" 2>&1 ||
    { cat "$work/stage.log"; fail "staged install"; }
staged=$work/stage/opt/zephrane
grep -q '"Path"="/opt/zephrane/lib/zephrane/qpdetnt.so"' "$staged/share/zephrane/decoders.reg" ||
    fail "the staged decoders.reg does not name /opt/zephrane"
! grep -q "$work" "$staged/share/zephrane/decoders.reg" || fail "the staged decoders.reg names the staging folder"
grep -qx 'ExecStart=/opt/zephrane/bin/mapperd --system-service' "$staged/lib/systemd/system/zephrane-mapperd.service" ||
    fail "the staged unit does not start /opt/zephrane/bin/mapperd"

note "the Debian packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
    { tail -30 "$work/cpack.log"; fail "cpack -G DEB"; }
declare -A deb
for package in "${packages[@]}"; do
    deb[$package]=$(ls "$work/cpack/${package}_${version}_"*.deb 2>/dev/null) || fail "no package $package $version"
    dpkg-deb --contents "${deb[$package]}" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents-$package.txt"
    # Every package has its copyright and changelog.
    for file in copyright changelog.gz; do
        grep -qx "/usr/share/doc/$package/$file" "$work/contents-$package.txt" || fail "$package lacks its $file"
    done
done
expect_in() { grep -qx "$2" "$work/contents-$1.txt" || fail "the package $1 lacks $2"; }
for p in "${programs[@]}"; do
    expect_in "${package_of[$p]}" "/usr/bin/$p"
    s=${man_section[$p]:-1}
    expect_in "${package_of[$p]}" "/usr/share/man/man$s/$p.$s.gz"
done
for plugin in "${plugins[@]}"; do expect_in zephrane "/usr/lib/zephrane/$plugin.so"; done
for page in "${help_pages[@]}"; do expect_in zephrane-qt "/usr/$page"; done
# One line per file: the package, the file.
while read -r package file; do expect_in "$package" "$file"; done <<'FILES'
zephrane /usr/share/zephrane/decoders.reg
zephrane /usr/lib/systemd/system/zephrane-mapperd.service
zephrane /usr/share/doc/zephrane/examples/demo.pcap
zephrane /usr/share/doc/zephrane/README.Debian.gz
zephrane /usr/share/doc/zephrane/install.md.gz
zephrane /usr/share/doc/zephrane/qmxdump-frame.schema.json
zephrane /usr/libexec/zephrane/snifferd
zephrane /usr/libexec/zephrane/pingwerk-echo
zephrane /usr/share/bash-completion/completions/qmxdump
zephrane /usr/share/bash-completion/completions/zreg
zephrane /usr/share/bash-completion/completions/pingwerk
zephrane /usr/share/bash-completion/completions/pktcat
zephrane-qt /usr/share/applications/zephrane-qmx.desktop
zephrane-qt /usr/share/applications/zephrane-pingwerk.desktop
zephrane-qt /usr/share/applications/zephrane-dlclient.desktop
zephrane-qt /usr/share/applications/zephrane-timeclient.desktop
zephrane-qt /usr/share/icons/hicolor/scalable/apps/zephrane-qmx.svg
zephrane-qt /usr/share/mime/packages/zephrane.xml
libpktlink1 /usr/lib/libpktlink.so.1
libpktlink1 /usr/lib/libpktlink.so.1.0.0
libkvrpc1 /usr/lib/libkvrpc.so.1
zephrane-dev /usr/lib/libpktlink.so
zephrane-dev /usr/lib/libkvrpc.so
zephrane-dev /usr/include/zephrane/qmx_parser.h
zephrane-dev /usr/include/zephrane/pktlink.h
zephrane-dev /usr/include/zephrane/kvrpc.h
FILES
grep -q '/pkgconfig/zephrane-decoder.pc$' "$work/contents-zephrane-dev.txt" || fail "zephrane-dev has no zephrane-decoder.pc"
# Installed docs are compressed, copyright excepted (policy 12.3).
! grep -E '^/usr/share/doc/.*\.(md|html|txt)$|README\.Debian$' "$work"/contents-*.txt || fail "an uncompressed doc"
# The command-line package works without Qt.
dpkg-deb --field "${deb[zephrane]}" Depends >"$work/depends.txt"
! grep -qi qt "$work/depends.txt" || fail "zephrane depends on Qt: $(cat "$work/depends.txt")"
# One package a line, then what it depends on ("_" stands for a space).
while read -r package dependencies; do
    dpkg-deb --field "${deb[$package]}" Depends >"$work/depends.txt"
    for dependency in $dependencies; do
        grep -qF "${dependency//_/ }" "$work/depends.txt" ||
            fail "$package does not depend on ${dependency//_/ }: $(cat "$work/depends.txt")"
    done
done <<DEPENDS
zephrane libcap2-bin passwd init-system-helpers libsqlite3-0 libpcap0.8 libpktlink1_(=_$version) libkvrpc1_(=_$version)
zephrane-qt libqt6widgets6 zephrane_(=_$version)
zephrane-dev libpktlink1_(=_$version)
DEPENDS
dpkg-deb --ctrl-tarfile "${deb[zephrane]}" | tar -t >"$work/control.txt"
for script in postinst prerm postrm; do grep -q "$script" "$work/control.txt" || fail "zephrane has no $script"; done
for package in libpktlink1 libkvrpc1; do
    dpkg-deb --ctrl-tarfile "${deb[$package]}" | tar -t >"$work/control-$package.txt"
    grep -q triggers "$work/control-$package.txt" || fail "$package has no ldconfig trigger"
done

if command -v desktop-file-validate >/dev/null; then
    note "desktop-file-validate"
    for entry in "$source"/packaging/desktop/*.desktop; do
        desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
        # Its icon is ours, packaged, and draws.
        icon=$(sed -n 's/^Icon=//p' "$entry")
        expect_in zephrane-qt "/usr/share/icons/hicolor/scalable/apps/$icon.svg"
        if command -v rsvg-convert >/dev/null; then
            rsvg-convert -w 48 -h 48 "$source/packaging/icons/$icon.svg" -o "$work/$icon.png" || fail "$icon.svg does not draw"
        fi
    done
else
    echo "SKIP (part): desktop-file-validate is not installed (desktop-file-utils)"
fi

note "the packaged programs run"
for package in "${packages[@]}"; do dpkg-deb -x "${deb[$package]}" "$work/extracted"; done
[[ $(cat "$work/extracted/usr/share/zephrane/decoders.reg") == *'"Path"="/usr/lib/zephrane/qpdetnt.so"'* ]] ||
    fail "the packaged decoders.reg does not name /usr/lib/zephrane"
for p in "${programs[@]}"; do
    out=$("$work/extracted/usr/bin/$p" --version 2>&1) || fail "$p --version: $out"
    [[ $out == "$p $version" ]] || fail "$p --version says '$out', not '$p $version'"
    out=$("$work/extracted/usr/bin/$p" --help 2>&1) || fail "$p --help: $out"
    [[ $out == *[Uu]sage* ]] || fail "$p --help shows no usage: $out"
done

if command -v lintian >/dev/null; then
    note "lintian"
    lintian --tag-display-limit 0 "${deb[@]}" >"$work/lintian.txt" 2>&1
    cat "$work/lintian.txt"
    ! grep -q '^[EW]:' "$work/lintian.txt" || fail "lintian reports errors or warnings"
else
    echo "SKIP (part): lintian is not installed, the package is not checked by it"
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP (part): not root, so no install with dpkg into a throwaway root"
    exit 0
fi
note "dpkg install and purge in a throwaway root"
root=$work/root
mkdir -p "$root"/var/lib/dpkg/{info,updates,triggers} "$root/etc"
touch "$root/var/lib/dpkg/status"
echo "root:x:0:" >"$root/etc/group"
echo "root:*::" >"$root/etc/gshadow"
echo "root:x:0:0:root:/root:/bin/sh" >"$root/etc/passwd"
echo "root:*:1::::::" >"$root/etc/shadow"
# Chrootless: the maintainer scripts run here with DPKG_ROOT set; the
# libraries the package depends on are this machine's, not the root's.
in_root() { dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null "$@"; }
in_root -i "${deb[@]}" >"$work/dpkg-install.txt" 2>&1 || { cat "$work/dpkg-install.txt"; fail "dpkg -i"; }
gid=$(awk -F: '$1 == "zephrane-capture" { print $3 }' "$root/etc/group")
[[ -n $gid ]] || fail "postinst created no group zephrane-capture"
[[ $(stat -c '%u %g %a' "$root/usr/bin/snifferd") == "0 $gid 750" ]] ||
    fail "snifferd is $(stat -c '%u %g %a' "$root/usr/bin/snifferd"), not 0 $gid 750"
if getcap "$root/usr/bin/snifferd" | grep -q cap_net_raw; then
    note "snifferd holds CAP_NET_RAW for the group"
else
    grep -q "live capture stays off" "$work/dpkg-install.txt" || fail "no capability and no word why"
    note "this file system keeps no capability; postinst said so"
fi
[[ $(stat -c %a "$root/usr/bin/qmxdump") == 755 ]] || fail "qmxdump is not 0755"
if getcap "$root/usr/bin/snifferd" | grep -q cap_net_raw; then
    getcap "$root/usr/libexec/zephrane/pingwerk-echo" | grep -q cap_net_raw || fail "pingwerk-echo holds no CAP_NET_RAW"
    [[ -z $(getcap "$root/usr/bin/pingwerk") ]] || fail "the window program pingwerk holds a capability"
    [[ $(stat -c %a "$root/usr/libexec/zephrane/snifferd") == 755 ]] || fail "the replay-only snifferd is not 0755"
    [[ -z $(getcap "$root/usr/libexec/zephrane/snifferd") ]] || fail "the replay-only snifferd holds a capability"
fi
in_root --purge "${packages[@]}" >"$work/dpkg-purge.txt" 2>&1 || { cat "$work/dpkg-purge.txt"; fail "dpkg --purge"; }
! grep -q zephrane-capture "$root/etc/group" || fail "purge left the group"
! grep -q snifferd "$root/var/lib/dpkg/statoverride" 2>/dev/null || fail "purge left the statoverride"
[[ ! -e $root/usr ]] || fail "purge left files: $(find "$root/usr" | head -5)"
echo "install, package and throwaway-root install all hold"
