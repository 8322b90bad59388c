# x_session.sh - sourced by the tests that drive windows on a real X server
# (Xvfb) as a person does: one server per test on a display no other test
# can take, waits for windows and states instead of sleeps, keys and text
# sent through the X test extension to a window that has been given the
# focus and checked to hold it, typed text read back, a screenshot and the
# window list on every failure, and a watchdog that ends a test that makes
# no progress.
#
# Before sourcing, set xs_shots (screenshot folder), xs_name (a prefix for
# the screenshots, may be empty) and optionally xs_failure (the failure
# screenshot's name). Then:
#   xs_require TOOL...        exit 77 (skipped) when a tool is missing
#   xs_start [NETNS]          starts Xvfb (inside NETNS when given), exports DISPLAY
#   xs_log FILE               a log whose tail a failure shows
#   xs_run CMD...             CMD with the session's display (inside NETNS)
#   xs_window TITLE [SECONDS] the id of the visible window titled exactly TITLE
#   xs_gone TITLE [SECONDS]   waits until no visible window has that title
#   xs_focus W                gives W the focus and checks it has it
#   xs_key W KEY...           keys to W, press and release by the same device
#   xs_type W TEXT            replaces the focused field's text of W, read back
#   xs_click W X Y [N]        N clicks at X,Y of window W
#   xs_until SECONDS CMD...   waits for a state; false when it never comes
#   xs_shot NAME              a screenshot of the whole screen
#   xs_fail TEXT              reports, takes a screenshot and the window list, exits 1
here_xs=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=on_exit.sh
. "$here_xs/on_exit.sh"

xs_shots=${xs_shots:?set xs_shots before sourcing x_session.sh}
xs_name=${xs_name-x}
xs_failure=${xs_failure:-${xs_name:-x}-failure}
xs_in=() # the prefix that runs a command inside the server's namespace
xs_logs=()
xs_dir=$(mktemp -d "/tmp/x-session-$$-XXXXXX")
on_exit "rm -rf '$xs_dir'"
mkdir -p "$xs_shots"
unset QT_QPA_PLATFORM # the real X server, whatever the caller chose

xs_require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}

xs_log() { xs_logs+=("$1"); }

# A command of the session: inside the namespace, with the display, never
# longer than 20 seconds (a client that hangs on a server fails its step).
xs_run() { timeout 20 "${xs_in[@]}" env DISPLAY="$DISPLAY" "$@"; }
xdo() { xs_run xdotool "$@"; }

xs_alive() { : >"$xs_dir/alive"; }

# Waits until the command succeeds, checking ten times a second.
xs_until() {
  local tenths=$(($1 * 10)) i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && { xs_alive; return 0; }
    sleep 0.1
  done
  return 1
}

xs_window_list() {
  local id
  for id in $(xdo search --onlyvisible --name '' 2>/dev/null); do
    printf '  %s "%s" %s\n' "$id" "$(xdo getwindowname "$id" 2>/dev/null)" \
      "$(xdo getwindowgeometry "$id" 2>/dev/null | tr -s '\n ' ' ')"
  done
  printf '  focus: %s\n' "$(xdo getwindowfocus -f 2>/dev/null)"
}

# Whether the session's server still runs and still holds its display's lock.
xs_server_state() {
  [[ -n ${xs_xvfb_pid-} ]] || return 0
  local number=${DISPLAY#:} holder
  holder=$(tr -dc '0-9' <"/tmp/.X$number-lock" 2>/dev/null)
  if kill -0 "$xs_xvfb_pid" 2>/dev/null; then
    echo "X server: pid $xs_xvfb_pid on $DISPLAY runs; the lock names pid ${holder:-none}"
  else
    echo "X server: pid $xs_xvfb_pid on $DISPLAY has ended; the lock names pid ${holder:-none}"
  fi
}

# What a failure leaves behind: a screenshot, the windows and the logs.
xs_report() {
  xs_run import -window root "$xs_shots/$xs_failure.png" 2>/dev/null &&
    echo "screenshot: $xs_shots/$xs_failure.png" >&2
  xs_server_state >&2
  echo "windows:" >&2
  xs_window_list >&2
  local log
  for log in "${xs_logs[@]}"; do
    [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; tail -n 30 "$log" >&2; }
  done
  return 0
}

xs_fail() {
  echo "FAIL: $*" >&2
  xs_report
  exit 1
}

# Ends the test when no step has made progress for $1 seconds: the report,
# then TERM to the test's own processes and to the script (whose EXIT trap
# cleans up). The script's pid and its children are the test's own.
xs_watchdog() {
  local stall=$1 script=$$
  xs_alive
  (
    trap - EXIT TERM INT
    set +e
    while sleep 1; do
      kill -0 "$script" 2>/dev/null || exit 0
      (($(date +%s) - $(stat -c %Y "$xs_dir/alive" 2>/dev/null || echo 0) < stall)) && continue
      echo "FAIL: no progress for $stall seconds; the watchdog ends the test" >&2
      xs_report
      kill -TERM "$script"
      pkill -TERM -P "$script" 2>/dev/null
      exit 0
    done
  ) &
  local watchdog=$!
  on_exit "kill $watchdog"
}

# xs_start [NETNS]: Xvfb picks a free display number itself (-displayfd);
# inside a namespace it also gets a /tmp/.X11-unix of its own, so that no
# server of another namespace can remove its socket; its clients there
# reach it through the namespace's abstract socket.
xs_start() {
  local ns=${1-}
  # -noreset: the server otherwise resets whenever its last client leaves
  # (each xdotool call is one), and a program that connects during the
  # reset fails with "could not connect to display".
  local xvfb=(Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset)
  if [[ -n $ns ]]; then
    xs_in=(ip netns exec "$ns")
    ip netns exec "$ns" unshare -m --propagation private sh -c \
      'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' sh "${xvfb[@]}" \
      3>"$xs_dir/display" 2>"$xs_dir/xvfb.log" &
  else
    "${xvfb[@]}" 3>"$xs_dir/display" 2>"$xs_dir/xvfb.log" &
  fi
  xs_xvfb_pid=$!
  on_exit "kill $xs_xvfb_pid; wait $xs_xvfb_pid"
  xs_log "$xs_dir/xvfb.log"
  xs_until 10 test -s "$xs_dir/display" || xs_fail "Xvfb did not start"
  export DISPLAY=:$(head -n1 "$xs_dir/display")
  xs_until 10 xdo getdisplaygeometry || xs_fail "the X server on $DISPLAY does not answer"
  xs_watchdog "${XS_STALL_SECONDS:-45}"
}

xs_window() {
  local title=$1 seconds=${2:-20} id
  local tenths=$((seconds * 10)) i
  for ((i = 0; i < tenths; i++)); do
    id=$(xdo search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
    [[ -n $id ]] && { xs_alive; echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

xs_gone() {
  local title=$1 seconds=${2:-10}
  xs_until "$seconds" eval "! xdo search --onlyvisible --name '^$title\$' >/dev/null 2>&1"
}

# The window (or its top-level) holds the input focus.
xs_has_focus() { [[ $(xdo getwindowfocus 2>/dev/null) == "$1" || $(xdo getwindowfocus -f 2>/dev/null) == "$1" ]]; }

xs_focus() {
  local try
  for try in 1 2 3 4 5; do
    timeout 3 "${xs_in[@]}" env DISPLAY="$DISPLAY" xdotool windowfocus --sync "$1" >/dev/null 2>&1
    xs_until 1 xs_has_focus "$1" && return 0
  done
  xs_fail "window $1 ($(xdo getwindowname "$1" 2>/dev/null)) does not take the focus"
}

# Keys through the X test extension to the focused window: press and
# release come from the same device even when a key opens a modal dialog.
xs_key() {
  local window=$1
  shift
  xs_focus "$window"
  xdo key --clearmodifiers "$@" || xs_fail "xdotool key $*"
  xs_alive
}

# The text of the focused field of W, through the clipboard.
xs_field_text() {
  xdo key --clearmodifiers ctrl+a ctrl+c >/dev/null 2>&1
  sleep 0.2
  xs_run xclip -o -selection clipboard 2>/dev/null
}

# Replaces the text of W's focused field with TEXT and reads it back;
# typed again once when a key was lost.
xs_type() {
  local window=$1 text=$2 try got
  for try in 1 2; do
    xs_focus "$window"
    xdo key --clearmodifiers ctrl+a BackSpace
    xdo type --clearmodifiers --delay 20 "$text"
    got=$(xs_field_text)
    [[ $got == "$text" ]] && { xs_alive; return 0; }
  done
  xs_fail "typed \"$text\", the field holds \"$got\""
}

xs_click() {
  xdo mousemove --window "$1" "$2" "$3" click --repeat "${4:-1}" --delay 80 1 || xs_fail "click at $2,$3 of $1"
  xs_alive
}

xs_shot() { xs_run import -window root "$xs_shots/${xs_name:+$xs_name-}$1.png" || xs_fail "screenshot $1"; xs_alive; }
