#!/usr/bin/env bash
# The bash completion of qmxdump, zreg, pingwerk and pktcat, as bash
# completes a half-typed word: options, subcommands, adapter names from the
# build's pktcat (a replay adapter among them) and capture files.
#
# usage: bash_completion_test.sh BUILD_DIR SOURCE_DIR
# Exit 77 when bash-completion is not installed.
set -uo pipefail
build=$1 source=$2
framework=/usr/share/bash-completion/bash_completion
[[ -r $framework ]] || { echo "SKIP: bash-completion is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zephrane-completion.$$.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ZEPHRANE_REGISTRY=$work/registry.db ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$build/bin/zreg" set 'HKEY_LOCAL_MACHINE\SOFTWARE\Zephrane\Sniffer\Replay' demo "$source/samples/demo.pcap" >/dev/null
mkdir "$work/files" && touch "$work/files/"{monday.qmx,tuesday.pcap,notes.txt}

# One case per line: the command line typed so far (the last word is the one
# being completed, "" for an empty one) | words that must be offered | a
# word that must not be.
failures=0
while IFS='|' read -r line offered absent; do
    result=$(cd "$work/files" && PATH=$build/bin:$PATH bash -c '
        source "$1" && source "$2/packaging/completion/zephrane" || exit 3
        read -r -a COMP_WORDS <<<"$3"
        [[ $3 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$3 COMP_POINT=${#3}
        spec=$(complete -p "${COMP_WORDS[0]}") || exit 4
        function=${spec#*-F } function=${function%% *}
        "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf "%s\n" "${COMPREPLY[@]}"
    ' sh "$framework" "$source" "$line")
    for word in $offered; do
        grep -qx -- "$word" <<<"$result" || { echo "FAIL: '$line' does not offer $word: $(echo $result)"; failures=$((failures + 1)); }
    done
    if [[ -n $absent ]] && grep -qx -- "$absent" <<<"$result"; then
        echo "FAIL: '$line' offers $absent"; failures=$((failures + 1))
    fi
done <<'CASES'
qmxdump --li|--list-adapters --live|--help
qmxdump --live |demo lo|--help
qmxdump --type |BYTE WORD DWORD STRING|
qmxdump |monday.qmx tuesday.pcap|notes.txt
zreg |get set delete list import export|
zreg set KEY NAME --d|--dword|
pingwerk --tr|--traceroute|--ping
pingwerk --ping host --c|--count|
pingwerk --nbt |local cache|
pktcat |demo lo|
pktcat --q|--quiet|
CASES
(( failures == 0 )) || exit 1
echo "qmxdump, zreg, pingwerk and pktcat complete their words"
