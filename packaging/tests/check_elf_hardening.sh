#!/usr/bin/env bash
# Checks that ELF files are built as Debian hardens its packages, from what
# the files themselves hold (readelf): a PIE program, full RELRO (a
# GNU_RELRO segment and BIND_NOW), the stack protector (__stack_chk_fail
# imported) and glibc's checked functions (__*_chk imported; a file that
# calls none of the functions they stand for needs none).
#
# usage: check_elf_hardening.sh FILE...
# Prints one line per fault and exits 1 when there is any; a file that is
# not ELF is passed over.
set -uo pipefail
faults=0
fault() { echo "$1: $2"; faults=$((faults + 1)); }
# Calls that _FORTIFY_SOURCE turns into checked ones where it can.
fortifiable='^(snprintf|vsnprintf|sprintf|vsprintf|printf|fprintf|vfprintf|memcpy|memmove|memset|strcpy|strncpy|strcat|read|fgets|recv|recvfrom|poll|realpath)$'

for file in "$@"; do
    [[ $(head -c 4 "$file" 2>/dev/null | od -An -c | tr -d ' ') == 177ELF ]] || continue
    header=$(readelf -hW "$file") dynamic=$(readelf -dW "$file") segments=$(readelf -lW "$file")
    imports=$(readelf --dyn-syms -W "$file" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')
    if grep -q 'INTERP' <<<"$segments"; then
        grep -q 'Type:[[:space:]]*DYN' <<<"$header" && grep -q 'FLAGS_1.*PIE' <<<"$dynamic" ||
            fault "$file" "a program that is not PIE"
    fi
    grep -q 'GNU_RELRO' <<<"$segments" || fault "$file" "no RELRO segment"
    grep -Eq '\(BIND_NOW\)|FLAGS_1.*NOW|FLAGS\).*BIND_NOW' <<<"$dynamic" || fault "$file" "not bound at start (no BIND_NOW)"
    grep -qx '__stack_chk_fail' <<<"$imports" || fault "$file" "no stack protector (__stack_chk_fail)"
    if ! grep -Eq '^__.*_chk$' <<<"$imports" && grep -Eq "$fortifiable" <<<"$imports"; then
        fault "$file" "unchecked calls ($(grep -E "$fortifiable" <<<"$imports" | tr '\n' ' ')) and no checked one (_FORTIFY_SOURCE)"
    fi
done
(( faults == 0 ))
