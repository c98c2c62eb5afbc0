#compdef corvane-cli
# zsh completion for corvane-cli

# The interfaces that --interface takes: up, with an IPv4 address, carrying a broadcast (the loopback and
# point-to-point links do not), as bash's completion asks.
_corvane_cli_interfaces() {
    local -a names
    names=(${(f)"$({ ip -o link show up && ip -o -4 address show up; } 2>/dev/null | awk '
        $3 ~ /^</ { name = $2; sub(/:$/, "", name); sub(/@.*/, "", name); if ($3 ~ /[<,]BROADCAST[,>]/) broadcast[name] = 1; next }
        $3 == "inet" && ($2 in broadcast) && !seen[$2]++ { print $2 }')"})
    compadd -- $names
}

_corvane-cli() {
    local -a commands common
    commands=(
        'scan:find the storage devices on the network'
        "details:show a device's addresses and shared folders"
        "open:open a device's management page, or its shared folders"
        'doctor:explain why devices are not found'
        'watch:tell each device that appears, changes or leaves'
        'wake:wake a sleeping device and wait until it answers'
        'known:list the devices corvane-cli remembers'
        'forget:forget a remembered device, or all of them'
        'help:show what a command does and its options'
    )
    common=(
        '(- *)'{-h,--help}'[show the help]'
        '--color=[colour the output]:when:(auto always never)'
    )
    # --color may come before the command, where it is passed over.
    if [[ $words[CURRENT-1] == --color ]]; then
        compadd -- auto always never
        return
    fi
    while (( CURRENT > 2 )) && [[ $words[2] == --color=* || ( $words[2] == --color && CURRENT > 3 ) ]]; do
        if [[ $words[2] == --color ]]; then
            words[2,3]=()
            (( CURRENT -= 2 ))
        else
            words[2]=()
            (( CURRENT-- ))
        fi
    done
    if (( CURRENT == 2 )); then
        if [[ $words[CURRENT] == -* ]]; then
            compadd -- --help --version --color
        else
            _describe -t commands 'corvane-cli command' commands
        fi
        return
    fi
    local command=$words[2]
    shift words
    (( CURRENT-- ))
    case $command in
    scan)
        _arguments -S $common \
            '--wait=[listen for SECONDS (default 3)]:seconds' \
            '--json[print one JSON object a line]' \
            '*--interface=[search only out of interface NAME]:interface:_corvane_cli_interfaces' \
            '*--to=[send the request to ADDRESS or a range instead of broadcasting]:address:_hosts' \
            '--no-remembered[leave out the remembered devices beyond a router]'
        ;;
    details)
        _arguments -S $common \
            '--wait=[wait SECONDS for the answer (default 8.2)]:seconds' \
            '--json[print the details as a JSON document]' \
            '*--to=[search for a name at ADDRESS or a range instead of broadcasting]:address:_hosts' \
            ':device (an address or a name):'
        ;;
    open)
        _arguments -S $common \
            '--share[open the shared folders in the file manager]' \
            '--print[print the address instead of opening it]' \
            '*--to=[search for a name at ADDRESS or a range instead of broadcasting]:address:_hosts' \
            ':device (an address or a name):' \
            '::folder (with --share, one of the device'"'"'s folders):'
        ;;
    doctor)
        _arguments -S $common '--wait=[listen SECONDS on each interface (default 3)]:seconds' \
            '*--to=[search ADDRESS or a range as well, and tell whether it answered]:address:_hosts'
        ;;
    watch)
        _arguments -S $common \
            '--interval=[search every SECONDS (default 10)]:seconds' \
            '--json[print one JSON object a line for each event]' \
            '*--interface=[search only out of interface NAME]:interface:_corvane_cli_interfaces' \
            '*--to=[send the request to ADDRESS or a range instead of broadcasting]:address:_hosts' \
            '--no-remembered[leave out the remembered devices beyond a router]' \
            '--notify[show the events as desktop notifications as well]'
        ;;
    wake)
        _arguments -S $common \
            '(--no-wait)--wait=[wait up to SECONDS for it to answer (default 120)]:seconds' \
            '(--wait)--no-wait[send the magic packet and end]' \
            ':device (a remembered name or address, or a MAC):'
        ;;
    known)
        _arguments -S $common '--json[print them as a JSON array]'
        ;;
    forget)
        _arguments -S $common \
            '(:)--all[forget every remembered device]' \
            '(--all):device (a remembered name, address or MAC):'
        ;;
    help)
        (( CURRENT == 2 )) && _describe -t commands 'corvane-cli command' commands
        ;;
    esac
}

_corvane-cli "$@"
