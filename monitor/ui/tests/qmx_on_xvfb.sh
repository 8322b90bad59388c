#!/usr/bin/env bash
# qmx on a real X server (Xvfb), driven with xdotool as a person uses it:
# opens the replay adapter from the File menu, captures to screen, clicks a
# frame, switches level 3 off with Alt+3, stops, saves with Save As, checks
# that a second start only brings the first forward, ends qmx with SIGTERM
# (settings written), reopens the saved file, shows About and the help, and
# the fault box.
# Screenshots go to BUILD_DIR/screenshots. Exit 77 (skipped) without Xvfb.
#
# usage: qmx_on_xvfb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d "/tmp/qmx-xvfb-$$-XXXXXX")
shots="$build/screenshots"
mkdir -p "$shots"
xvfb_pid=""
qmx_pid=""
cleanup() {
  set +e # a process that has ended already must not stop the cleanup
  if [[ -n $qmx_pid ]]; then kill "$qmx_pid" 2>/dev/null; wait "$qmx_pid" 2>/dev/null; fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  tail -n 40 "$work/qmx.log" >&2 2>/dev/null || true
  import -window root "$shots/qmx-failure.png" 2>/dev/null || true
  exit 1
}

# Waits (at most $1 tenths of a second) until the command succeeds.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

export ZEPHRANE_REGISTRY="$work/registry.db"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
zreg="$build/bin/zreg"
qmx="$build/bin/qmx"
qmx_key='HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Apps\QMX'
replay_key='HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay'
"$zreg" import "$build/share/zephrane/decoders.reg"
"$zreg" set "$replay_key" demo "$source/samples/demo.qmx"
"$zreg" set "$replay_key" Fast --dword 1
"$zreg" set "$qmx_key" QmxRect L100T50R900B650

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

cd "$work" # the working capture file ethernet.cap lands here

find_window() { xdotool search --name "$1" 2>/dev/null | head -n1; }
title_is() { [[ $(xdotool getwindowname "$main") == "$1" ]]; }
shot() { import -window root "$shots/qmx-$1.png"; }
# The share of pure red pixels in a region of the last screenshot.
red_share() { convert "$shots/qmx-$1.png" -crop "$2" -fuzz 20% -fill white -opaque red -fill black +opaque white -format '%[fx:mean]' info:; }
start_qmx() {
  "$qmx" >>"$work/qmx.log" 2>&1 &
  qmx_pid=$!
  wait_for 150 find_window '^Zephrane Network Monitor' || fail "no main window"
  main=$(find_window '^Zephrane Network Monitor')
  sleep 0.5
}
# Opens menu $1 (x of its title) and types the keys.
menu() {
  local x=$1
  shift
  xdotool mousemove --window "$main" "$x" 10 click 1
  sleep 0.4
  xdotool key --window "$main" "$@"
  sleep 0.4
}
# Keys for a dialog go to the focused window through XTEST (a dialog's own
# window refuses sent events).
dialog_keys() {
  xdotool windowfocus "$1" 2>/dev/null || true
  shift
  xdotool "$@"
}
file_menu=20
capture_menu=150
help_menu=200

# ---- first run: capture, select, switch, save ----
start_qmx
shot 01-started
geometry=$(xdotool getwindowgeometry "$main")
grep -q "Position: 100,50" <<<"$geometry" || fail "QmxRect not applied: $geometry"

menu $file_menu a a Return # "Save &As" and "Open &Adapter" share the letter
wait_for 50 find_window '^Open Adapter$' || fail "no Open Adapter dialog"
dialog=$(find_window '^Open Adapter$')
shot 02-open-adapter
dialog_keys "$dialog" key Return
wait_for 50 title_is 'Zephrane Network Monitor - [Replay (fast) of demo.qmx]' ||
  fail "caption after Open Adapter: $(xdotool getwindowname "$main")"

menu $capture_menu s
sleep 2
shot 03-capturing
xdotool mousemove --window "$main" 300 78 click 1 # the second frame's row
sleep 0.7
shot 04-frame-selected
# The hex pane (the strip above the status bar) shows the layer's bytes in red.
share=$(red_share 04-frame-selected 800x70+100+555)
awk -v s="$share" 'BEGIN { exit !(s > 0.002) }' || fail "no red bytes in the hex pane ($share)"

# Drag the border between the panes (the hex pane's top edge, 80 pixels
# above the status bar) 80 pixels up: the band shows while dragging, and the
# hex pane, taller now, shows the red bytes higher up.
xdotool mousemove --window "$main" 400 499 mousedown 1
sleep 0.2
xdotool mousemove --window "$main" 400 460
sleep 0.2
xdotool mousemove --window "$main" 400 419
sleep 0.4
shot 05-border-dragged
xdotool mouseup 1
sleep 0.5
shot 06-hex-pane-taller
share=$(red_share 06-hex-pane-taller 800x70+100+470)
awk -v s="$share" 'BEGIN { exit !(s > 0.002) }' || fail "the hex pane did not grow ($share)"

xdotool key --window "$main" alt+3
sleep 0.3
menu $capture_menu o # St&op
shot 07-level3-off-stopped

menu $file_menu a Return
wait_for 50 find_window '^Save As$' || fail "no Save As dialog"
dialog=$(find_window '^Save As$')
sleep 0.5
dialog_keys "$dialog" type --delay 20 "$work/monday"
dialog_keys "$dialog" key Return
wait_for 50 test -s "$work/monday.qmx" || fail "Save As wrote no monday.qmx"
cmp -s "$work/monday.qmx" "$work/ethernet.cap" || fail "the saved file differs from ethernet.cap"
[[ $(head -c4 "$work/monday.qmx") == QMXC ]] || fail "the saved file lacks the capture header"
[[ $(stat -c %s "$work/monday.qmx") -gt 1000 ]] || fail "the saved file holds no frames"

# A second start brings the first forward and ends.
timeout 10 "$qmx" >>"$work/qmx.log" 2>&1 || fail "the second start did not end by itself"
kill -0 "$qmx_pid" || fail "the first instance has gone"

# SIGTERM ends the program as Exit does: the settings are written.
kill -TERM "$qmx_pid"
wait_for 100 bash -c "! kill -0 $qmx_pid" || fail "qmx did not end on SIGTERM"
wait "$qmx_pid" || fail "qmx ended with $? on SIGTERM"
qmx_pid=""
[[ $("$zreg" get "$qmx_key" ViewLevel) == 1101111 ]] || fail "ViewLevel: $("$zreg" get "$qmx_key" ViewLevel)"
[[ $("$zreg" get "$qmx_key" QmxRect) == L100T50R900B650 ]] || fail "QmxRect: $("$zreg" get "$qmx_key" QmxRect)"
[[ $("$zreg" get "$qmx_key" Build) =~ ^[0-9]{4}$ ]] || fail "Build: $("$zreg" get "$qmx_key" Build)"
wait_for 100 bash -c "! test -e '$XDG_RUNTIME_DIR/zephrane/Sniffer.sock'" || fail "the capture service still runs"

# ---- second run: reopen the saved file, then a fatal fault ----
start_qmx
menu $file_menu o # &Open...
wait_for 50 find_window '^Open$' || fail "no Open dialog"
dialog=$(find_window '^Open$')
sleep 0.5
dialog_keys "$dialog" type --delay 20 "$work/monday.qmx"
dialog_keys "$dialog" key Return
wait_for 50 title_is 'Zephrane Network Monitor - [monday.qmx]' ||
  fail "caption after Open: $(xdotool getwindowname "$main")"
sleep 1.5
shot 08-file-reopened

menu $file_menu a a Return
wait_for 50 find_window '^Open Adapter$' || fail "no Open Adapter dialog"
dialog_keys "$(find_window '^Open Adapter$')" key Return
wait_for 50 test -e "$XDG_RUNTIME_DIR/zephrane/Sniffer.sock" || fail "no capture service"
# The help window opens over the menus: it comes last.
menu $help_menu a # &About...
wait_for 50 find_window '^About QMX$' || fail "no About dialog"
shot 09-about
dialog_keys "$(find_window '^About QMX$')" key Return
menu $help_menu h # &Help Topics
wait_for 50 find_window '^QMX Help$' || fail "no help window"
sleep 0.5
shot 10-help
kill -SEGV "$qmx_pid"
wait_for 100 find_window '^QMX$' || fail "no fault box"
sleep 0.5
shot 11-fault-box
# The fault has shut the connection: the capture service ends while the box is up.
wait_for 100 bash -c "! test -e '$XDG_RUNTIME_DIR/zephrane/Sniffer.sock'" || fail "the capture service still runs"
dialog_keys "$(find_window '^QMX$')" key Return
wait_for 100 bash -c "! kill -0 $qmx_pid" || fail "qmx did not end after the fault box"
set +e
wait "$qmx_pid"
status=$?
set -e
qmx_pid=""
[[ $status -ne 0 ]] || fail "qmx ended with 0 after a fault"
echo "qmx on Xvfb: all steps passed; screenshots in $shots"
