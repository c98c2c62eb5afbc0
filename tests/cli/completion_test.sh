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
# --interface offers what a search can go out of: in a network namespace of the test's own (root can make
# one; nothing is sent), a veth with an address, and beside it the loopback, one that is down, one without
# an IPv4 address and a point-to-point tunnel, none of which a search takes.
if [[ -z ${CORVANE_COMPLETION_NS-} ]] && unshare --net true 2>/dev/null; then
    exec env CORVANE_COMPLETION_NS=1 unshare --net "$0" "$@"
fi
interfaces_known=0
if [[ -n ${CORVANE_COMPLETION_NS-} ]] &&
    ip link set lo up &&
    ip link add cvbcast type veth peer name cvbare && ip address add 10.99.0.1/24 dev cvbcast &&
    ip link set cvbcast up && ip link set cvbare up &&
    ip link add cvdown type veth peer name cvdownpeer && ip address add 10.99.1.1/24 dev cvdown &&
    ip tuntap add dev cvtun mode tun && ip address add 10.99.2.1 peer 10.99.2.2 dev cvtun &&
    ip link set cvtun up; then
    interfaces_known=1
else
    echo "note: --interface's completion is left untried: it needs interfaces of its own, which root can make" >&2
fi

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
    if [[ $line == *--interface* ]] && ((!interfaces_known)); then
        continue
    fi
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
corvane-cli --|--help --version --color
corvane-cli --color |auto always never
corvane-cli --color=never s|scan
corvane-cli --color never w|watch wake
corvane-cli --color=never scan --j|--json
corvane-cli scan --|--wait --json --color --interface --to --no-remembered --help
corvane-cli scan --json --i|--interface
corvane-cli scan --interface |cvbcast
corvane-cli scan --interface lo|
corvane-cli watch --json --interface cv|cvbcast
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
