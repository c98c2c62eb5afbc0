# fish completion for corvane-cli
set -l commands scan details open doctor watch wake known forget help

complete -c corvane-cli -f

# The interfaces that --interface takes: up, with an IPv4 address, carrying a broadcast (the loopback and
# point-to-point links do not), as bash's completion asks.
function __corvane_cli_interfaces
    begin
        ip -o link show up; and ip -o -4 address show up
    end 2>/dev/null | awk '
        $3 ~ /^</ { name = $2; sub(/:$/, "", name); sub(/@.*/, "", name); if ($3 ~ /[<,]BROADCAST[,>]/) broadcast[name] = 1; next }
        $3 == "inet" && ($2 in broadcast) && !seen[$2]++ { print $2 }'
end
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a scan -d 'Find the storage devices on the network'
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a details -d "Show a device's addresses and shared folders"
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a open -d "Open a device's management page or shared folders"
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a doctor -d 'Explain why devices are not found'
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Tell each device that appears, changes or leaves'
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a wake -d 'Wake a sleeping device and wait until it answers'
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a known -d 'List the devices corvane-cli remembers'
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a forget -d 'Forget a remembered device, or all of them'
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Show what a command does'
complete -c corvane-cli -n "not __fish_seen_subcommand_from $commands" -s v -l version -d 'Show the version'
complete -c corvane-cli -s h -l help -d 'Show the help'

complete -c corvane-cli -n "not __fish_seen_subcommand_from help" -l color -x -a 'auto always never' -d 'Colour the output'
complete -c corvane-cli -n "__fish_seen_subcommand_from scan details doctor wake" -l wait -x -d 'Seconds to wait'
complete -c corvane-cli -n "__fish_seen_subcommand_from scan details watch known" -l json -d 'Print JSON'
complete -c corvane-cli -n "__fish_seen_subcommand_from open" -l share -d 'Open the shared folders in the file manager'
complete -c corvane-cli -n "__fish_seen_subcommand_from open" -l print -d 'Print the address instead of opening it'
complete -c corvane-cli -n "__fish_seen_subcommand_from watch" -l interval -x -d 'Seconds between searches'
complete -c corvane-cli -n "__fish_seen_subcommand_from scan watch" -l interface -x -a '(__corvane_cli_interfaces)' -d 'Search only out of this interface'
complete -c corvane-cli -n "__fish_seen_subcommand_from scan watch doctor details open" -l to -x -a '(__fish_print_hostnames)' -d 'Send the request to this address or range'
complete -c corvane-cli -n "__fish_seen_subcommand_from scan watch" -l no-remembered -d 'Leave out the remembered devices beyond a router'
complete -c corvane-cli -n "__fish_seen_subcommand_from watch" -l notify -d 'Show the events as desktop notifications as well'
complete -c corvane-cli -n "__fish_seen_subcommand_from wake" -l no-wait -d 'Send the magic packet and end'
complete -c corvane-cli -n "__fish_seen_subcommand_from forget" -l all -d 'Forget every remembered device'
complete -c corvane-cli -n "__fish_seen_subcommand_from help" -a "$commands[1..8]"
