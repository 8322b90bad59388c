# controls.sh - sourced by the window's X server tests: the centre of a
# control in the list `pingwerk --controls` printed, and a click on it as a
# person's. Set `controls` (that list's file) and `window` (the window's id)
# before use; `fail` reports.
# Centre of control ID on tab TAB, or of the tab itself when ID is "tab".
centre() {
  awk -v tab="$1" -v id="$2" '
    ($1 == "control" && $2 == tab && $3 == id) || ($1 == "tab" && $2 == tab && id == "tab") {
      printf "%d %d\n", $4 + $6 / 2, $5 + $7 / 2; found = 1; exit }
    END { if (!found) exit 1 }' "$controls"
}
click() {
  local xy; xy=$(centre "$1" "$2") || fail "no control $2 on tab $1"
  xs_click "$window" $xy
  sleep 0.3
}
