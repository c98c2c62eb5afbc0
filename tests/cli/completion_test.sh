#!/usr/bin/env bash
# corvane-cli's completion in bash, zsh and fish: what each half-typed command line completes to, the
# matches compared as a set.
#   completion_test.sh BASH_COMPLETION ZSH_COMPLETION FISH_COMPLETION
set -uo pipefail
bash_script=$1 zsh_script=$2 fish_script=$3
here=$(dirname "$0")
for shell in zsh fish; do
    if ! command -v $shell >/dev/null; then
        echo "skipped: $shell is not installed (scripts/setup.sh --test installs it)" >&2
        exit 77
    fi
done
# zsh finds a completion as a file named after its function in a folder of its fpath.
fpath_dir=$(mktemp -d)
trap 'rm -rf "$fpath_dir"' EXIT
cp "$zsh_script" "$fpath_dir/_corvane-cli"

source "$bash_script"
in_bash() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _corvane_cli
    printf '%s\n' "${COMPREPLY[@]}"
}
in_zsh() {
    timeout 60 zsh -f "$here/zsh_completions.zsh" "$fpath_dir" "$1"
}
in_fish() {
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$fish_script" "$1" | cut -f1
}

failures=0
# line typed so far (the last word is being completed) | the completions expected
while IFS='|' read -r line expected; do
    want=$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | LC_ALL=C sort)
    for shell in bash zsh fish; do
        got=$("in_$shell" "$line" | sed '/^$/d' | LC_ALL=C sort)
        if [[ $got != "$want" ]]; then
            echo "$shell, \"$line\": expected \"$expected\", got \"$(tr '\n' ' ' <<<"$got")\""
            failures=$((failures + 1))
        fi
    done
done <<'EOF_CASES'
corvane-cli d|details doctor
corvane-cli f|forget
corvane-cli w|watch wake
corvane-cli --|--help --version
corvane-cli scan --|--wait --json --color --interface --to --no-remembered --help
corvane-cli scan --json --i|--interface
corvane-cli scan --interface lo|lo
corvane-cli scan --wait |
corvane-cli scan --color |auto always never
corvane-cli details Storage-1 --j|--json
corvane-cli details --|--wait --json --color --to --help
corvane-cli details Sto|
corvane-cli open --|--share --print --color --to --help
corvane-cli open Storage-1 --s|--share
corvane-cli open Storage-1 --share --p|--print
corvane-cli open Storage-1 --share Pub|
corvane-cli help sc|scan
corvane-cli help w|watch wake
corvane-cli doctor --w|--wait
corvane-cli watch --|--interval --json --color --interface --to --no-remembered --notify --help
corvane-cli wake Storage-1 --|--wait --no-wait --color --help
corvane-cli known --|--json --color --help
corvane-cli forget --|--all --color --help
corvane-cli help k|known
corvane-cli watch --interval |
EOF_CASES
exit $((failures > 0))
