#!/usr/bin/env bash
# Every program the build puts in bin/ answers --version with "NAME VERSION"
# and --help with its usage, both with status 0 (the test helpers of other
# modules that live there excepted). Each runs in a network namespace of its
# own, so a program that took the option for something else could not reach
# the host's network or ports.
#
# usage: every_program_answers_test.sh BUILD_DIR VERSION    (exit 77 when not root)
set -uo pipefail
build=$1 version=$2
[[ $(id -u) -eq 0 ]] || { echo "SKIP: the network namespace needs root"; exit 77; }
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
helpers=" mapperd_flood_client mapperd_wait_started "
failures=0
for file in "$build"/bin/*; do
    name=${file##*/}
    [[ -x $file && ! -d $file && $helpers != *" $name "* ]] || continue
    out=$(unshare -n timeout 10 "$file" --version </dev/null 2>&1)
    status=$?
    if [[ $status -ne 0 || $out != "$name $version" ]]; then
        echo "FAIL: $name --version: status $status, '$out'"; failures=$((failures + 1))
    fi
    out=$(unshare -n timeout 10 "$file" --help </dev/null 2>&1)
    status=$?
    if [[ $status -ne 0 || $out != *[Uu]sage* ]]; then
        echo "FAIL: $name --help: status $status, '${out:0:200}'"; failures=$((failures + 1))
    fi
done
[[ $failures -eq 0 ]] || exit 1
echo "every program answers --help and --version"
