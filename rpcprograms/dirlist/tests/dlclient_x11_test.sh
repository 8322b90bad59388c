#!/usr/bin/env bash
# dlclient_x11_test.sh BIN_DIR SHOT_DIR - the DIRLIST programs on a real X
# server, used as a person would: dlserver's dialog serves, a host and a path
# are typed into dlclient, "Query..." is clicked, the result list shows the
# files; Quit on the server unregisters it. Screenshots go to SHOT_DIR.
set -euo pipefail
bin=$1 shots=$2
source "$(dirname "$0")/../../sample_support/testing/x11_session.sh"

mkdir -p "$tmp/files"
for name in alpha.txt beta.txt gamma.txt; do printf '%s' "$name" >"$tmp/files/$name"; done

start_server_window dlserver "DIRLIST Server - Zephrane RPC Sample" 700001 1
shot dlserver

start_in_ns "$bin/dlclient"
client=$(window_named "DIRLIST Client - Zephrane RPC Sample") || fail "no client dialog"
shot dlclient-empty

# The fields as the dialog lays them out: Host Name, Path, Count in one
# column, "Query..." to the right of Host Name (window coordinates).
type_into() { click_in "$client" "$1" "$2"; in_ns xdotool key --clearmodifiers ctrl+a BackSpace; in_ns xdotool type --delay 20 "$3"; }
type_into 200 40 127.0.0.1
type_into 200 68 "$tmp/files/*.txt"
type_into 200 96 3
shot dlclient-filled
click_in "$client" 373 40
result=$(window_named "DIRLIST Listing") || fail "no result dialog after Query..."
sleep 0.5
shot dlclient-result
click_in "$result" 224 228 # OK
wait_for 50 test "$(windows_named "DIRLIST Listing")" -eq 0 || fail "OK did not close the result dialog"

# Once more over TCP.
click_in "$client" 180 152
click_in "$client" 373 40
result=$(window_named "DIRLIST Listing") || fail "no result dialog over TCP"
sleep 0.5
shot dlclient-result-tcp
click_in "$result" 224 228

# Exit ends the client; the server's dialog lay under it.
click_in "$client" 373 68
wait_for 50 test "$(windows_named "DIRLIST Client - Zephrane RPC Sample")" -eq 0 || fail "Exit did not close dlclient"

# Quit on the server unregisters both and ends the thread and the program.
shot dlserver-before-quit
eval "$(in_ns xdotool getwindowgeometry --shell "$server")"
click_in "$server" $((WIDTH / 2)) $((HEIGHT - 22))
expect_clean_end dlserver 700001 1
echo "PASS: query over UDP and TCP from the dialog, Quit unregistered"
