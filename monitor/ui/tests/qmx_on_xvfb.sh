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
xs_shots="$build/screenshots" xs_name=qmx
# shellcheck source=../../../testsupport/x_session.sh
. "$source/testsupport/x_session.sh"
xs_require Xvfb xdotool xclip import convert

work=$(mktemp -d "/tmp/qmx-xvfb-$$-XXXXXX")
on_exit "rm -rf '$work'"
qmx_pid=""
on_exit 'if [[ -n $qmx_pid ]]; then kill "$qmx_pid"; wait "$qmx_pid"; fi'
fail() { xs_fail "$@"; }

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

xs_start
xs_log "$work/qmx.log"
cd "$work" # the working capture file ethernet.cap lands here

title_is() { [[ $(xdo getwindowname "$main") == "$1" ]]; }
shot() { xs_shot "$1"; }
# The share of pure red pixels in a region of the last screenshot.
red_share() { convert "$xs_shots/qmx-$1.png" -crop "$2" -fuzz 20% -fill white -opaque red -fill black +opaque white -format '%[fx:mean]' info:; }
start_qmx() {
  "$qmx" >>"$work/qmx.log" 2>&1 &
  qmx_pid=$!
  main=$(xs_window 'Zephrane Network Monitor' 15) || fail "no main window"
  # The window takes keys once it has the focus.
  xs_focus "$main"
}
# Opens menu $1 (x of its title) with a click and picks its item by the keys.
menu() {
  local x=$1
  shift
  xs_focus "$main"
  xs_click "$main" "$x" 10
  xs_until 5 eval "xdo search --onlyvisible --name '' | grep -qvx '$main'" || fail "menu at $x did not open"
  xs_key "$main" "$@"
}
# A dialog titled $1 opened by the command after it; its id in $dialog.
opens() {
  local title=$1
  shift
  "$@"
  dialog=$(xs_window "$title" 10) || fail "no $title dialog"
}
# Return on a dialog that must close.
accept_dialog() {
  xs_key "$1" Return
  xs_gone "$2" || fail "the $2 dialog is still open"
}
file_menu=20
capture_menu=150
help_menu=200

# ---- first run: capture, select, switch, save ----
start_qmx
shot 01-started
geometry=$(xdo getwindowgeometry "$main")
grep -q "Position: 100,50" <<<"$geometry" || fail "QmxRect not applied: $geometry"

opens 'Open Adapter' menu $file_menu a a Return # "Save &As" and "Open &Adapter" share the letter
shot 02-open-adapter
accept_dialog "$dialog" 'Open Adapter'
xs_until 5 title_is 'Zephrane Network Monitor - [Replay (fast) of demo.qmx]' ||
  fail "caption after Open Adapter: $(xdo getwindowname "$main")"

menu $capture_menu s
xs_until 10 test -s "$work/ethernet.cap" || fail "To Screen wrote no working capture file"
xs_until 10 bash -c '[[ $(stat -c %s ethernet.cap) -gt 1000 ]]' || fail "no frames reached the working file"
sleep 1 # the rows reach the screen after the file
shot 03-capturing
xs_click "$main" 300 78 # the second frame's row
sleep 0.7
shot 04-frame-selected
# The hex pane (the strip above the status bar) shows the layer's bytes in red.
share=$(red_share 04-frame-selected 800x70+100+555)
awk -v s="$share" 'BEGIN { exit !(s > 0.002) }' || fail "no red bytes in the hex pane ($share)"

# Drag the border between the panes (the hex pane's top edge, 80 pixels
# above the status bar) 80 pixels up: the band shows while dragging, and the
# hex pane, taller now, shows the red bytes higher up.
xdo mousemove --window "$main" 400 499 mousedown 1
sleep 0.2
xdo mousemove --window "$main" 400 460
sleep 0.2
xdo mousemove --window "$main" 400 419
sleep 0.4
shot 05-border-dragged
xdo mouseup 1
sleep 0.5
shot 06-hex-pane-taller
share=$(red_share 06-hex-pane-taller 800x70+100+470)
awk -v s="$share" 'BEGIN { exit !(s > 0.002) }' || fail "the hex pane did not grow ($share)"

xs_key "$main" alt+3
sleep 0.3
menu $capture_menu o # St&op
shot 07-level3-off-stopped

opens 'Save As' menu $file_menu a Return
xs_type "$dialog" "$work/monday"
accept_dialog "$dialog" 'Save As'
xs_until 5 test -s "$work/monday.qmx" || fail "Save As wrote no monday.qmx"
cmp -s "$work/monday.qmx" "$work/ethernet.cap" || fail "the saved file differs from ethernet.cap"
[[ $(head -c4 "$work/monday.qmx") == QMXC ]] || fail "the saved file lacks the capture header"
[[ $(stat -c %s "$work/monday.qmx") -gt 1000 ]] || fail "the saved file holds no frames"

# A second start brings the first forward and ends.
timeout 10 "$qmx" >>"$work/qmx.log" 2>&1 || fail "the second start did not end by itself"
kill -0 "$qmx_pid" || fail "the first instance has gone"

# SIGTERM ends the program as Exit does: the settings are written.
kill -TERM "$qmx_pid"
xs_until 10 bash -c "! kill -0 $qmx_pid" || fail "qmx did not end on SIGTERM"
wait "$qmx_pid" || fail "qmx ended with $? on SIGTERM"
qmx_pid=""
[[ $("$zreg" get "$qmx_key" ViewLevel) == 1101111 ]] || fail "ViewLevel: $("$zreg" get "$qmx_key" ViewLevel)"
[[ $("$zreg" get "$qmx_key" QmxRect) == L100T50R900B650 ]] || fail "QmxRect: $("$zreg" get "$qmx_key" QmxRect)"
[[ $("$zreg" get "$qmx_key" Build) =~ ^[0-9]{4}$ ]] || fail "Build: $("$zreg" get "$qmx_key" Build)"
xs_until 10 bash -c "! test -e '$XDG_RUNTIME_DIR/zephrane/Sniffer.sock'" || fail "the capture service still runs"

# ---- second run: reopen the saved file, then a fatal fault ----
start_qmx
opens 'Open' menu $file_menu o # &Open...
xs_type "$dialog" "$work/monday.qmx"
accept_dialog "$dialog" 'Open'
xs_until 5 title_is 'Zephrane Network Monitor - [monday.qmx]' ||
  fail "caption after Open: $(xdo getwindowname "$main")"
sleep 1.5
shot 08-file-reopened

opens 'Open Adapter' menu $file_menu a a Return
accept_dialog "$dialog" 'Open Adapter'
xs_until 5 title_is 'Zephrane Network Monitor - [Replay (fast) of demo.qmx]' ||
  fail "caption after the second Open Adapter: $(xdo getwindowname "$main")"
xs_until 5 test -e "$XDG_RUNTIME_DIR/zephrane/Sniffer.sock" || fail "no capture service"
# The help window opens over the menus: it comes last.
opens 'About QMX' menu $help_menu a # &About...
shot 09-about
accept_dialog "$dialog" 'About QMX'
menu $help_menu h # &Help Topics
xs_window 'QMX Help' 5 >/dev/null || fail "no help window"
sleep 0.5
shot 10-help
kill -SEGV "$qmx_pid"
box=$(xs_window 'QMX' 10) || fail "no fault box"
sleep 0.5
shot 11-fault-box
# The fault has shut the connection: the capture service ends while the box is up.
xs_until 10 bash -c "! test -e '$XDG_RUNTIME_DIR/zephrane/Sniffer.sock'" || fail "the capture service still runs"
xs_key "$box" Return
xs_until 10 bash -c "! kill -0 $qmx_pid" || fail "qmx did not end after the fault box"
set +e
wait "$qmx_pid"
status=$?
set -e
qmx_pid=""
[[ $status -ne 0 ]] || fail "qmx ended with 0 after a fault"
echo "qmx on Xvfb: all steps passed; screenshots in $xs_shots"
