# bash completion for corvane-cli

# The interfaces that --interface takes: up, with an IPv4 address, carrying a broadcast (the loopback and
# point-to-point links do not). zsh's and fish's completions ask the same.
_corvane_cli_interfaces() {
    { ip -o link show up && ip -o -4 address show up; } 2>/dev/null | awk '
        $3 ~ /^</ { name = $2; sub(/:$/, "", name); sub(/@.*/, "", name); if ($3 ~ /[<,]BROADCAST[,>]/) broadcast[name] = 1; next }
        $3 == "inet" && ($2 in broadcast) && !seen[$2]++ { print $2 }'
}

_corvane_cli() {
    local cur prev command word
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    command=""
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in
        scan | details | open | doctor | watch | wake | known | forget | help) command=$word; break ;;
        esac
    done
    case $prev in
    --wait | --to | --interval) return ;;
    --interface)
        COMPREPLY=($(compgen -W "$(_corvane_cli_interfaces)" -- "$cur"))
        return
        ;;
    --color)
        COMPREPLY=($(compgen -W "auto always never" -- "$cur"))
        return
        ;;
    esac
    case $command in
    "") COMPREPLY=($(compgen -W "scan details open doctor watch wake known forget help --help --version --color" -- "$cur")) ;;
    scan) COMPREPLY=($(compgen -W "--wait --json --color --interface --to --no-remembered --help" -- "$cur")) ;;
    details) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--wait --json --color --to --help" -- "$cur")) ;;
    open) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--share --print --color --to --help" -- "$cur")) ;;
    doctor) COMPREPLY=($(compgen -W "--wait --color --to --help" -- "$cur")) ;;
    watch) COMPREPLY=($(compgen -W "--interval --json --color --interface --to --no-remembered --notify --help" -- "$cur")) ;;
    wake) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--wait --no-wait --color --help" -- "$cur")) ;;
    known) COMPREPLY=($(compgen -W "--json --color --help" -- "$cur")) ;;
    forget) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--all --color --help" -- "$cur")) ;;
    help) COMPREPLY=($(compgen -W "scan details open doctor watch wake known forget" -- "$cur")) ;;
    esac
}
complete -F _corvane_cli corvane-cli
