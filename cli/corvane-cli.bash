# bash completion for corvane-cli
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
        COMPREPLY=($(compgen -W "$(ls /sys/class/net 2>/dev/null)" -- "$cur"))
        return
        ;;
    --color)
        COMPREPLY=($(compgen -W "auto always never" -- "$cur"))
        return
        ;;
    esac
    case $command in
    "") COMPREPLY=($(compgen -W "scan details open doctor watch wake known forget help --help --version" -- "$cur")) ;;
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
