#!/usr/bin/env bash
# launcher_display_test.sh BIN_DIR TEST_BIN_DIR SHOT_DIR - rmshared_ocx on a
# real X server, answered by mouse clicks as a person answers it: No changes
# nothing; Yes shows the wait dialog while the older installation's
# uninstaller runs, then hands the last installation over. Screenshots of the
# question and of the wait dialog land in SHOT_DIR.
set -euo pipefail
bin=$1 testbin=$2 shots=$3
xs_shots=$shots xs_name="" xs_failure=rmshared-failure
# shellcheck source=../../testsupport/x_session.sh
. "$(dirname "$0")/../../testsupport/x_session.sh"
xs_require Xvfb xdotool import xwininfo
work=$(mktemp -d /tmp/rmshared-display-XXXXXX)
on_exit "rm -rf '$work'"
pid=
on_exit '[[ -z $pid ]] || { kill "$pid"; wait "$pid"; }'

mkdir -p "$work/WINDOWS" "$work/Program Files/Common Files/ZephraneShared"
cp "$testbin/uninst_recorder" "$work/WINDOWS/uninst.exe"
export ZEPHRANE_REGISTRY=$work/registry.db ZEPHRANE_WINDIR=$work/WINDOWS UNINST_RECORD=$work/record
export ASAN_OPTIONS=detect_leaks=0 XDG_RUNTIME_DIR=$work/run
mkdir -m 0700 "$work/run"
unset ZEPHRANE_CONFIRM QT_QPA_PLATFORM
key='HKLM\SOFTWARE\ZEPHRANE\Zephrane Chart Control'
"$bin/zreg" set "$key" InstallNo --dword 2
"$bin/zreg" set "$key" Key1 "$work/Apps/Chart/DEISL1.ISU"
"$bin/zreg" set "$key" Key2 "$work/Apps/Chart2/DEISL2.ISU"
"$bin/zreg" set 'HKLM\SOFTWARE\ZEPHRANE' MFC40.DLL 4

xs_start
xs_log "$work/stderr"

# Starts the launcher (its pid in $pid) and clicks a button of its question:
# the buttons sit at the bottom right, Yes left of No.
ask_and_click() {
  local button=$1 shot=$2
  "$bin/rmshared_ocx" Zephrane Chart Control >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  local window
  window=$(xs_window 'Zephrane' 10) || xs_fail "no question box"
  sleep 0.5
  xs_shot "${shot%.png}"
  # The box may still be settling its size when it first shows: a click
  # that closed nothing is aimed again at the button's new place.
  local try
  for try in 1 2 3; do
    question_gone "$window" && return 0
    eval "$(xdo getwindowgeometry --shell "$window")"
    local x=$((WIDTH - 52))
    [[ $button == Yes ]] && x=$((WIDTH - 137))
    xs_click "$window" $x $((HEIGHT - 24))
    xs_until 3 question_gone "$window" && return 0
  done
  xs_fail "$button did not close the question"
}
question_gone() { ! xdo search --onlyvisible --name '^Zephrane$' 2>/dev/null | grep -qx "$1"; }

ask_and_click No rmshared-question.png
xs_until 10 eval '! kill -0 $pid' || xs_fail "No did not end the launcher"
wait $pid || true
pid=
[[ ! -e $work/record ]] || xs_fail "No started the uninstaller"
[[ $("$bin/zreg" get 'HKLM\SOFTWARE\ZEPHRANE' MFC40.DLL) == 4 ]] || xs_fail "No changed a count"

export UNINST_SLEEP_MS=3000
ask_and_click Yes rmshared-question-yes.png
# The older installation's uninstaller has started and sleeps: the wait
# dialog is up.
xs_until 5 test -s "$work/record" || xs_fail "Yes did not start the uninstaller"
wait_dialog_up() { xs_run xwininfo -root -tree | grep -q '"rmshared_ocx": ("rmshared_ocx"'; }
xs_until 3 wait_dialog_up || xs_fail "no wait dialog while the uninstaller runs"
xs_shot rmshared-wait
wait $pid || true
pid=
expected=$(printf 'Apps/Chart2\t-y\t-a\t%s\nApps/Chart\t-y\t%s' "$work/Apps/Chart2/DEISL2.ISU" "$work/Apps/Chart/DEISL1.ISU")
[[ $(cat "$work/record") == "$expected" ]] || xs_fail "uninstaller runs: $(cat "$work/record")"
[[ $("$bin/zreg" get 'HKLM\SOFTWARE\ZEPHRANE' MFC40.DLL) == 2 ]] || xs_fail "count not lowered twice"
echo "PASS (screenshots in $shots)"
