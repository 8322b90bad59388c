#!/usr/bin/env bash
# launcher_display_test.sh BIN_DIR TEST_BIN_DIR SHOT_DIR - rmshared_ocx on a
# real X server, answered by mouse clicks as a person answers it: No changes
# nothing; Yes shows the wait dialog while the older installation's
# uninstaller runs, then hands the last installation over. Screenshots of the
# question and of the wait dialog land in SHOT_DIR.
set -euo pipefail
bin=$1 testbin=$2 shots=$3
for tool in Xvfb xdotool import; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"
work=$(mktemp -d /tmp/rmshared-display-XXXXXX)
xpid=
cleanup() {
  pkill -P $$ rmshared_ocx 2>/dev/null || true
  [[ -n $xpid ]] && kill $xpid 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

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

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

# Starts the launcher (its pid in $pid) and clicks a button of its question:
# the buttons sit at the bottom right, Yes left of No.
ask_and_click() {
  local button=$1 shot=$2
  "$bin/rmshared_ocx" Zephrane Chart Control >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  local window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Zephrane$' 2>/dev/null | head -1) && [[ -n $window ]] && break
    sleep 0.1
  done
  [[ -n $window ]] || { echo "FAIL: no question box"; cat "$work/stderr"; exit 1; }
  sleep 0.5
  import -window root "$shots/$shot"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local x=$((WIDTH - 52))
  [[ $button == Yes ]] && x=$((WIDTH - 137))
  xdotool mousemove --window "$window" $x $((HEIGHT - 24)) click 1
}

ask_and_click No rmshared-question.png
wait $pid || true
[[ ! -e $work/record ]] || { echo "FAIL: No started the uninstaller"; exit 1; }
[[ $("$bin/zreg" get 'HKLM\SOFTWARE\ZEPHRANE' MFC40.DLL) == 4 ]] || { echo "FAIL: No changed a count"; exit 1; }

export UNINST_SLEEP_MS=3000
ask_and_click Yes rmshared-question-yes.png
# The older installation's uninstaller has started and sleeps: the wait
# dialog is up.
for _ in $(seq 50); do [[ -s $work/record ]] && break; sleep 0.1; done
sleep 0.5
xwininfo -root -tree | grep -q '"rmshared_ocx": ("rmshared_ocx"' || { echo "FAIL: no wait dialog"; exit 1; }
import -window root "$shots/rmshared-wait.png"
wait $pid || true
expected=$(printf 'Apps/Chart2\t-y\t-a\t%s\nApps/Chart\t-y\t%s' "$work/Apps/Chart2/DEISL2.ISU" "$work/Apps/Chart/DEISL1.ISU")
[[ $(cat "$work/record") == "$expected" ]] || { echo "FAIL: uninstaller runs:"; cat "$work/record"; exit 1; }
[[ $("$bin/zreg" get 'HKLM\SOFTWARE\ZEPHRANE' MFC40.DLL) == 2 ]] || { echo "FAIL: count not lowered twice"; exit 1; }
echo "PASS (screenshots in $shots)"
