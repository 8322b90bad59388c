#!/usr/bin/env bash
# filter_display_test.sh BUILD_DIR SAMPLES_DIR SHOT_DIR - qmx on a real X
# server, used as a person uses it: Edit, Filter from the menu, an IP
# address typed into the Filter Settings dialog, OK; then Open Adapter (the
# replay of the demo capture) and Capture, To Screen. Only the frames of
# that host arrive: the working capture file holds exactly them. Then File,
# Print, packets 10 to 20 to a PDF file, which holds exactly their rows.
# Screenshots of the dialogs, the captured rows and a printed page land in
# SHOT_DIR.
set -euo pipefail
build=$(realpath "$1") samples=$(realpath "$2")
bin=$build/bin
xs_shots=$(realpath -m "$3") xs_name=qmx-filter
# shellcheck source=../../../testsupport/x_session.sh
. "$(dirname "$0")/../../../testsupport/x_session.sh"
xs_require Xvfb xdotool xclip import pdftotext pdfinfo pdftoppm
shots=$xs_shots
work=$(mktemp -d /tmp/qmx-filter-display-XXXXXX)
on_exit "rm -rf '$work'"
qpid=
on_exit '[[ -z $qpid ]] || { kill $qpid; wait $qpid; }'

# The print dialog offers HOME/QmxPrint.pdf as its file when there is no printer.
export ZEPHRANE_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work/run
export ASAN_OPTIONS=detect_leaks=0 HOME=$work
mkdir -m 0700 "$work/run"
"$bin/zreg" import "$build/share/zephrane/decoders.reg" >/dev/null
"$bin/zreg" set 'HKLM\SOFTWARE\Zephrane\Sniffer\Replay' demo "$samples/demo.qmx"
"$bin/zreg" set 'HKLM\SOFTWARE\Zephrane\Sniffer\Replay' Fast --dword 1

xs_start
xs_log "$work/stderr"
# Opens a menu of the menu bar by a click on its title, then picks an item
# by its mnemonic letter; the dialog titled $3 must open.
menu_dialog() { # x-of-title letter title
  xs_click "$main" "$1" 12
  sleep 0.3
  xs_key "$main" "$2"
  xs_window "$3" 10 || xs_fail "no window \"$3\""
}

cd "$work"
"$bin/qmx" >"$work/stdout" 2>"$work/stderr" &
qpid=$!
main=$(xs_window 'Zephrane Network Monitor' 20) || xs_fail "no main window"
xs_focus "$main"

# Edit is the second title of the menu bar.
dialog=$(menu_dialog 52 f 'Filter Settings')
# The focus starts in the first MAC field: two tabs reach the first IP field.
xs_key "$dialog" Tab Tab
xs_type "$dialog" '10.77.0.53'
xs_shot dialog
# Return presses OK, the default button.
xs_key "$dialog" Return
xs_gone 'Filter Settings' || xs_fail "the dialog is still open"

# The toolbar's Open Adapter button (File's mnemonic "a" also names Save
# As): the replay adapter "demo" comes first in the sorted list.
xs_click "$main" 104 34
adapter=$(xs_window 'Open Adapter' 10) || xs_fail "no Open Adapter dialog"
xs_key "$adapter" Return
xs_gone 'Open Adapter' || xs_fail "the Open Adapter dialog is still open"
xs_until 5 eval '[[ $(xdo getwindowname "$main") == *"[Replay (fast) of demo.qmx]" ]]' ||
  xs_fail "caption after Open Adapter: $(xdo getwindowname "$main")"
# Capture, To Screen.
xs_click "$main" 150 12
sleep 0.3
xs_key "$main" s
xs_until 10 test -e ethernet.cap || xs_fail "To Screen wrote no working capture file"

# The working capture file holds the frames that arrived: wait (bounded)
# until as many as the demo has of the host are in, and a moment more.
"$bin/qmxdump" --no-details "$samples/demo.qmx" >"$work/all" 2>/dev/null
frames_of() { grep -c '^ *[0-9]\+  [0-9][0-9]:' "$1" || true; }
host=$(grep -c '^  IP  .*010\.077\.000\.053' "$work/all" || true)
for _ in $(seq 150); do
  "$bin/qmxdump" --no-details ethernet.cap >"$work/arrived" 2>"$work/arrived.err" || true
  [[ $(frames_of "$work/arrived") -ge $host ]] && break
  sleep 0.1
done
sleep 1
xs_shot capture
"$bin/qmxdump" --no-details ethernet.cap >"$work/arrived" 2>"$work/arrived.err" ||
  xs_fail "qmxdump of the working file: $(cat "$work/arrived.err")"
arrived=$(frames_of "$work/arrived")
with_host=$(grep -c '^  IP  .*010\.077\.000\.053' "$work/arrived" || true)
all=$(frames_of "$work/all")
echo "frames: $all in the demo, $host of the host, $arrived arrived, $with_host of them name the host"
[[ $arrived -gt 0 && $arrived -eq $host && $with_host -eq $arrived && $arrived -lt $all ]] || {
  cat "$work/arrived"; xs_fail "not exactly the host's frames arrived"; }

# File, Print: the print dialog speaks of packets.
printing=$(menu_dialog 18 p 'Print')
eval "$(xdo getwindowgeometry --shell "$printing")"
# Options >> at the bottom left shows the range: the dialog grows.
closed_height=$HEIGHT
xs_click "$printing" 60 $((HEIGHT - 20))
grown() { eval "$(xdo getwindowgeometry --shell "$printing")"; [[ $HEIGHT -gt $closed_height ]]; }
xs_until 10 grown || xs_fail "the print dialog shows no options"
eval "$(xdo getwindowgeometry --shell "$printing")"
sleep 0.5
# Packets from 10 to 20 (each field chosen by a click, its text replaced
# and read back), then Print; the output file is the one offered.
xs_click "$printing" 38 242
xs_click "$printing" 124 242
xs_type "$printing" 10
xs_click "$printing" 197 242
xs_type "$printing" 20
xs_shot print-dialog
xs_click "$printing" $((WIDTH - 138)) $((HEIGHT - 23))
xs_until 15 test -s "$work/QmxPrint.pdf" || xs_fail "nothing printed"
# The printing is done when the dialog has gone and the file stops growing.
xs_gone 'Print' 10 || xs_fail "the print dialog stayed"
for _ in $(seq 50); do
  size=$(stat -c %s "$work/QmxPrint.pdf"); sleep 0.2
  [[ $(stat -c %s "$work/QmxPrint.pdf") == "$size" ]] && break
done
mv "$work/QmxPrint.pdf" "$work/frames.pdf"

# The PDF holds exactly the rows of frames 10 to 20, page after page.
words() { tr -s ' \f' ' ' | sed 's/^ //; s/ $//' | grep -v '^$'; }
pdftotext -layout "$work/frames.pdf" - | words >"$work/printed"
"$bin/qmxdump" --frames 10-20 ethernet.cap 2>/dev/null | words >"$work/rows"
pages=$(pdfinfo "$work/frames.pdf" | sed -n 's/^Pages: *//p')
echo "printed: $(wc -l <"$work/printed") lines on $pages pages, $(wc -l <"$work/rows") rows of frames 10 to 20"
diff "$work/rows" "$work/printed" >/dev/null || { diff "$work/rows" "$work/printed" | head; xs_fail "the printed rows differ"; }
[[ $pages -gt 1 ]] || xs_fail "one page only"
pdftoppm -png -r 60 -f 2 -l 2 -singlefile "$work/frames.pdf" "$shots/qmx-filter-print-page2"
echo "PASS (screenshots in $shots)"
