# on_exit.sh - sourced by the shell test helpers: one EXIT trap that runs
# every registered clean-up step, newest first, so that the helpers and the
# test script itself can each register theirs without replacing another's.
[[ -n ${on_exit_loaded-} ]] && return 0
on_exit_loaded=1
on_exit_steps=()

# on_exit COMMAND...: run COMMAND (as one eval'ed line) when the shell exits.
on_exit() { on_exit_steps+=("$*"); }

on_exit_run() {
  local status=$? i
  set +e # a step that finds its process gone must not stop the others
  for ((i = ${#on_exit_steps[@]} - 1; i >= 0; i--)); do eval "${on_exit_steps[i]}" 2>/dev/null; done
  on_exit_steps=()
  exit "$status"
}
trap on_exit_run EXIT
# A TERM (CTest's time-out, the watchdog) ends the script through the
# clean-up too; bash otherwise dies without running the EXIT trap.
trap 'exit 143' TERM
trap 'exit 130' INT
