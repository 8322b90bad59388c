#!/usr/bin/env bash
# The build as the README gives it, on a machine without GoogleTest
# (find_package(GTest) turned off): a release build with CMake's default
# generator (Unix Makefiles, no -G) and with Ninja, each installed with
# DESTDIR under /usr as the package stages it; then every installed ELF
# file is checked for the hardening Debian expects (check_elf_hardening.sh).
#
# usage: default_generator_build_test.sh SOURCE_DIR
# Exit 0 when both builds install hardened files, 1 on a fault, 77 when a
# tool is missing.
set -uo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in make ninja readelf; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrane-generators.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
# Whatever generator the caller's environment would pick, the default one.
unset CMAKE_GENERATOR

# One build per line: its name, and the generator option ("-" for none).
while read -r name generator; do
    build=$work/$name
    options=()
    [[ $generator == - ]] || options=(-G "$generator")
    echo "-- $name: cmake -S . -B build ${options[*]} -DCMAKE_BUILD_TYPE=Release, no GoogleTest"
    cmake -S "$source" -B "$build" "${options[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/$name.configure.log" 2>&1 ||
        { tail -20 "$work/$name.configure.log"; fail "$name: the configure step failed"; }
    cmake --build "$build" >"$work/$name.build.log" 2>&1 ||
        { grep -iE 'error|no such|nonexistent' "$work/$name.build.log" | head -20; fail "$name: the build failed"; }
    DESTDIR=$work/$name-stage cmake --install "$build" --prefix /usr >"$work/$name.install.log" 2>&1 ||
        { tail -20 "$work/$name.install.log"; fail "$name: the install failed"; }
    [[ -f $work/$name-stage/usr/share/man/man1/qmxdump.1.gz ]] || fail "$name: no man page installed"
    mapfile -t files < <(find "$work/$name-stage" -type f)
    elves=0
    for file in "${files[@]}"; do [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] && elves=$((elves + 1)); done
    (( elves >= 20 )) || fail "$name: only $elves ELF files installed"
    "$here/check_elf_hardening.sh" "${files[@]}" >"$work/$name.hardening.txt" ||
        { cat "$work/$name.hardening.txt"; fail "$name: installed files are not hardened"; }
    echo "-- $name: builds, installs, and its $elves ELF files are hardened"
    rm -rf "$build" "$work/$name-stage"
done <<'BUILDS'
default -
ninja Ninja
BUILDS
