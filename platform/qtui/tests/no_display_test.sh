#!/bin/bash
# no_display_test.sh - every window program started without a display says
# so in one line, names its command-line form and exits with 1: once with no
# display named at all, once with one named that nobody serves.
# Arguments: pairs of PROGRAM "FORM"; a FORM starting with "named-only:"
# is checked only with a display named (the program has a terminal form of
# its own when none is).
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A display number no X server of this machine holds.
display=$((40000 + $$ % 20000))
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done

check() { # program form display-or-empty
    local program=$1 form=$2 shown=$3 name out err code lines
    name=$(basename "$program")
    out=$(mktemp) err=$(mktemp)
    if [ -z "$shown" ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$out" 2>"$err" </dev/null
    else
        env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$shown" "$program" >"$out" 2>"$err" </dev/null
    fi
    code=$?
    lines=$(wc -l <"$err")
    local expected="$name: no display found; use the command-line form: $form"
    [ "$code" -eq 1 ] || fail "$name (DISPLAY='$shown'): exit code $code, not 1"
    [ "$lines" -eq 1 ] || fail "$name (DISPLAY='$shown'): $lines lines on standard error: $(head -c 400 "$err")"
    [ "$(head -n 1 "$err")" = "$expected" ] || fail "$name (DISPLAY='$shown'): said '$(head -n 1 "$err")'"
    [ ! -s "$out" ] || fail "$name (DISPLAY='$shown'): wrote to standard output"
    rm -f "$out" "$err"
}

while [ $# -ge 2 ]; do
    program=$1 form=$2
    shift 2
    case $form in
    named-only:*) check "$program" "${form#named-only:}" ":$display" ;;
    *)
        check "$program" "$form" ""
        check "$program" "$form" ":$display"
        ;;
    esac
done
[ "$failures" -eq 0 ] && echo "every window program names its command-line form without a display"
[ "$failures" -eq 0 ]
