#!/usr/bin/env bash
# timeclient_x11_test.sh BIN_DIR SHOT_DIR - the TIME programs on a real X
# server, used as a person would: timeserver's window serves, timeclient's
# menu Query opens the query dialog, an empty host keeps it open with "No
# host specified", a typed host gives the time; Exit on the server
# unregisters it; the two windows stand side by side. Screenshots go to SHOT_DIR.
set -euo pipefail
bin=$1 shots=$2
source "$(dirname "$0")/../../sample_support/testing/x11_session.sh"

start_server_window timeserver "Zephrane Time Server RPC Sample" 700000 2
shot timeserver

start_in_ns "$bin/timeclient"
client=$(window_named "Zephrane Time RPC Sample") || fail "no client window"
shot timeclient

# Started together, the two windows stand side by side, not one on the other.
eval "$(in_ns xdotool getwindowgeometry --shell "$server" | sed 's/^/server_/')"
eval "$(in_ns xdotool getwindowgeometry --shell "$client" | sed 's/^/client_/')"
((server_X + server_WIDTH <= client_X)) ||
  fail "the windows overlap: server at x $server_X (width $server_WIDTH), client at x $client_X"

click_in "$client" 28 9 # the menu command Query
dialog=$(window_named "Query Host") || fail "Query did not open the query dialog"
shot timeclient-query-dialog

# A message box has the client window's caption: it is the other window of that name.
message_box() {
  local id
  for ((i = 0; i < 300; i++)); do
    id=$(in_ns xdotool search --onlyvisible --name "^Zephrane Time RPC Sample\$" 2>/dev/null | grep -vx "$client" | head -n1) &&
      [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Presses Return on the message box $1 (its OK) and waits until it is gone.
dismiss() {
  in_ns xdotool mousemove --window "$1" 20 20 key Return
  wait_for 50 bash -c "! DISPLAY=$DISPLAY ip netns exec $ns xdotool getwindowname $1" || fail "the message box stayed"
}

# "&Query" with an empty host: "No host specified", and the dialog stays.
click_in "$dialog" 102 70
box=$(message_box) || fail "no message for an empty host"
sleep 0.3
shot timeclient-no-host
dismiss "$box"
[[ $(windows_named "Query Host") -eq 1 ]] || fail "the query dialog closed on an empty host"

# A host: its time in a message box, and the dialog closes.
click_in "$dialog" 120 41
in_ns xdotool type --delay 20 127.0.0.1
click_in "$dialog" 102 70
box=$(message_box) || fail "no message with the time"
sleep 0.3
shot timeclient-time
dismiss "$box"
wait_for 50 test "$(windows_named "Query Host")" -eq 0 || fail "the query dialog stayed after the query"

# About opens the About box; OK closes it.
click_in "$client" 78 9
about=$(window_named "About") || fail "About did not open the About box"
sleep 0.3
shot timeclient-about
in_ns xdotool mousemove --window "$about" 20 20 key Return
wait_for 50 test "$(windows_named "About")" -eq 0 || fail "OK did not close the About box"

# Exit (the menu command) on the server unregisters it and ends it.
click_in "$client" 110 9 # the client's Exit
wait_for 50 test "$(windows_named "Zephrane Time RPC Sample")" -eq 0 || fail "Exit did not close timeclient"
shot timeserver-before-exit
click_in "$server" 60 9 # the server menu has no Query: Exit comes second
expect_clean_end timeserver 700000 2
echo "PASS: time queried from the menu, empty host refused, Exit unregistered"
