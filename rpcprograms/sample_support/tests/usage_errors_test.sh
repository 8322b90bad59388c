#!/usr/bin/env bash
# usage_errors_test.sh BIN_DIR MAN_DIR - every RPC program refuses a command
# line it does not take with exit status 2 and its usage on standard error,
# and its manual page says so under EXIT STATUS.
set -uo pipefail
bin=$1 man=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# program|manual page|arguments it does not take (one case per line)
while IFS='|' read -r program page arguments; do
    read -ra argv <<<"$arguments"
    err=$("$bin/$program" "${argv[@]}" 2>&1 >/dev/null </dev/null); status=$?
    [[ $status -eq 2 ]] || fail "$program $arguments: exit status $status, not 2"
    [[ $err == *Usage:* ]] || fail "$program $arguments: no usage on standard error: '$err'"
    section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$man/$page")
    [[ $section == *"2 for a"*"not take"* ]] || fail "$page: EXIT STATUS does not give 2 for a usage error"
done <<'CASES'
mapperd|mapperd.8|--port 112
dlclient|dlclient.1|--bogus
dlclient|dlclient.1|--host
dlserver|dlserver.1|--window
timeclient|timeclient.1|--host
timeclient|timeclient.1|-h x
timeserver|timeserver.1|--no-windows
CASES
echo "PASS: usage errors exit 2 and the manual pages say so"
