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
build=$(realpath "$1") samples=$(realpath "$2") shots=$(realpath -m "$3")
bin=$build/bin
for tool in Xvfb xdotool import pdftotext pdfinfo pdftoppm; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$shots"
work=$(mktemp -d /tmp/qmx-filter-display-XXXXXX)
xpid= qpid=
cleanup() {
  [[ -n $qpid ]] && kill $qpid 2>/dev/null || true
  [[ -n $qpid ]] && wait $qpid 2>/dev/null || true
  [[ -n $xpid ]] && kill $xpid 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export ZEPHRANE_REGISTRY=$work/registry.db XDG_RUNTIME_DIR=$work/run
export ASAN_OPTIONS=detect_leaks=0 HOME=$work
mkdir -m 0700 "$work/run"
unset QT_QPA_PLATFORM
"$bin/zreg" import "$build/share/zephrane/decoders.reg" >/dev/null
"$bin/zreg" set 'HKLM\SOFTWARE\Zephrane\Sniffer\Replay' demo "$samples/demo.qmx"
"$bin/zreg" set 'HKLM\SOFTWARE\Zephrane\Sniffer\Replay' Fast --dword 1

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

find_window() { # title: the id of the visible window of that title
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n $id ]] && break
    sleep 0.1
  done
  [[ -n $id ]] || { echo "FAIL: no window \"$1\"" >&2; cat "$work/stderr" >&2 2>/dev/null; exit 1; }
  echo "$id"
}
# Does an action until the window of the title shows, and gives its id: on
# a busy machine a click or key sent while the window is still busy can be
# lost, so a menu left open is closed and the action done again.
open_window() { # title action...
  local title=$1 id= try
  shift
  for try in 1 2 3; do
    "$@"
    id=$(find_window "$title" 2>/dev/null) && { echo "$id"; return 0; }
    xdotool key --window "$main" Escape 2>/dev/null || true
  done
  echo "FAIL: no window \"$title\" after three tries" >&2
  cat "$work/stderr" >&2 2>/dev/null
  exit 1
}
# Opens a menu of the menu bar by a click on its title, then picks an item
# by its mnemonic letter.
menu() { # x-of-title letter
  xdotool mousemove --window "$main" "$1" 12 click 1
  sleep 0.4
  xdotool key --window "$main" "$2"
  sleep 0.4
}

cd "$work"
"$bin/qmx" >"$work/stdout" 2>"$work/stderr" &
qpid=$!
main=$(find_window 'Zephrane Network Monitor')
sleep 1

# Edit is the second title of the menu bar.
dialog=$(open_window 'Filter Settings' menu 52 f)
sleep 0.3
# The focus starts in the first MAC field: two tabs reach the first IP field.
xdotool key --window "$dialog" Tab Tab
xdotool type --window "$dialog" --delay 30 '10.77.0.53'
sleep 0.3
import -window root "$shots/qmx-filter-dialog.png"
# Return presses OK, the default button. The dialog is gone before the
# key's release reaches it, which xdotool reports as an error.
xdotool key --window "$dialog" Return 2>/dev/null || true
sleep 0.5
if xdotool search --onlyvisible --name '^Filter Settings$' >/dev/null 2>&1; then
  echo "FAIL: the dialog is still open"; exit 1
fi

# The toolbar's Open Adapter button (File's mnemonic "a" also names Save
# As): the replay adapter "demo" comes first in the sorted list.
adapter=$(open_window 'Open Adapter' xdotool mousemove --window "$main" 104 34 click 1)
sleep 0.3
xdotool key --window "$adapter" Return 2>/dev/null || true
sleep 0.5
# Capture, To Screen.
menu 150 s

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
import -window root "$shots/qmx-filtered-capture.png"
"$bin/qmxdump" --no-details ethernet.cap >"$work/arrived" 2>"$work/arrived.err" || {
  echo "FAIL: qmxdump of the working file"; cat "$work/arrived.err"; exit 1; }
arrived=$(frames_of "$work/arrived")
with_host=$(grep -c '^  IP  .*010\.077\.000\.053' "$work/arrived" || true)
all=$(frames_of "$work/all")
echo "frames: $all in the demo, $host of the host, $arrived arrived, $with_host of them name the host"
[[ $arrived -gt 0 && $arrived -eq $host && $with_host -eq $arrived && $arrived -lt $all ]] || {
  echo "FAIL: not exactly the host's frames arrived"; cat "$work/arrived"; exit 1; }

# File, Print: the print dialog speaks of packets.
printing=$(open_window 'Print' menu 18 p)
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$printing")"
# Options >> at the bottom left shows the range: the dialog grows.
closed_height=$HEIGHT
xdotool mousemove $((X + 60)) $((Y + HEIGHT - 20)) click 1
for _ in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$printing")"
  [[ $HEIGHT -gt $closed_height ]] && break
  sleep 0.1
done
[[ $HEIGHT -gt $closed_height ]] || { echo "FAIL: the print dialog shows no options"; exit 1; }
sleep 0.5
at() { xdotool mousemove $((X + $1)) $((Y + $2)) click --repeat "${3:-1}" --delay 80 1; sleep 0.2; }
# The output file, then Packets from 10 to 20 (each field's text selected
# by a triple click and typed over), then Print.
at 231 117 3
xdotool type --window "$printing" --delay 10 "$work/frames.pdf"
at 38 242
at 124 242 3
xdotool type --window "$printing" --delay 30 10
at 197 242 3
xdotool type --window "$printing" --delay 30 20
sleep 0.3
import -window root "$shots/qmx-print-dialog.png"
at $((WIDTH - 138)) $((HEIGHT - 23))
for _ in $(seq 150); do [[ -s $work/frames.pdf ]] && break; sleep 0.1; done
[[ -s $work/frames.pdf ]] || { import -window root "$shots/qmx-print-failure.png"; echo "FAIL: nothing printed"; exit 1; }
# The printing is done when the dialog has gone and the file stops growing.
for _ in $(seq 50); do
  size=$(stat -c %s "$work/frames.pdf"); sleep 0.2
  [[ $(stat -c %s "$work/frames.pdf") == "$size" ]] && ! xdotool search --onlyvisible --name '^Print$' >/dev/null 2>&1 && break
done

# The PDF holds exactly the rows of frames 10 to 20, page after page.
words() { tr -s ' \f' ' ' | sed 's/^ //; s/ $//' | grep -v '^$'; }
pdftotext -layout "$work/frames.pdf" - | words >"$work/printed"
"$bin/qmxdump" --frames 10-20 ethernet.cap 2>/dev/null | words >"$work/rows"
pages=$(pdfinfo "$work/frames.pdf" | sed -n 's/^Pages: *//p')
echo "printed: $(wc -l <"$work/printed") lines on $pages pages, $(wc -l <"$work/rows") rows of frames 10 to 20"
diff "$work/rows" "$work/printed" >/dev/null || { echo "FAIL: the printed rows differ"; diff "$work/rows" "$work/printed" | head; exit 1; }
[[ $pages -gt 1 ]] || { echo "FAIL: one page only"; exit 1; }
pdftoppm -png -r 60 -f 2 -l 2 -singlefile "$work/frames.pdf" "$shots/qmx-print-page2"
echo "PASS (screenshots in $shots)"
