# shell_test.sh - sourced by shell tests: how they fail, how they skip
# (exit 77, CTest's SKIP_RETURN_CODE) and a work folder removed at exit.
# shellcheck source=on_exit.sh
. "$(dirname "${BASH_SOURCE[0]}")/on_exit.sh"

# fail MESSAGE: the test fails with MESSAGE.
fail() { echo "FAIL: $*" >&2; exit 1; }

# skip_unless_root WHY: skips with WHY unless the test runs as root.
skip_unless_root() { [[ $(id -u) -eq 0 ]] || { echo "SKIP: $*"; exit 77; }; }

# skip_unless_tools TOOL...: skips naming the first TOOL that is not installed.
skip_unless_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
  done
}

# work_folder VAR NAME: a new folder zephrane-NAME.<pid>.* in $TMPDIR (or
# /tmp), removed with its contents at exit; its path in VAR.
work_folder() {
  local folder
  folder=$(mktemp -d "${TMPDIR:-/tmp}/zephrane-$2.$$.XXXXXX") || fail "cannot make a work folder"
  on_exit "rm -rf '$folder'"
  printf -v "$1" '%s' "$folder"
}
