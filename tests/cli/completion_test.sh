#!/usr/bin/env bash
# corvane-cli's bash completion: what each half-typed command line completes to.
#   completion_test.sh COMPLETION_SCRIPT
set -uo pipefail
source "$1"
failures=0
# line typed so far (the last word is being completed) | the completions expected
while IFS='|' read -r line expected; do
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _corvane_cli
    if [[ "${COMPREPLY[*]}" != "$expected" ]]; then
        echo "\"$line\": expected \"$expected\", got \"${COMPREPLY[*]}\""
        failures=$((failures + 1))
    fi
done <<'EOF_CASES'
corvane-cli |scan details open doctor help --help --version
corvane-cli d|details doctor
corvane-cli scan --|--wait --json --interface --to --help
corvane-cli scan --json --i|--interface
corvane-cli scan --interface lo|lo
corvane-cli scan --wait |
corvane-cli details Storage-1 --j|--json
corvane-cli details Sto|
corvane-cli help sc|scan
corvane-cli doctor --w|--wait
EOF_CASES
exit $((failures > 0))
