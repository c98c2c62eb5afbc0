#!/usr/bin/env bash
# The help and version of both programs: printed to standard output with status 0, the window's before any
# window exists (no display here, and Qt told to use X: a window would fail to start).
#   help_test.sh CORVANE CORVANE_CLI VERSION
set -uo pipefail
corvane=$1 cli=$2 version=$3
failures=0
# program | arguments | status expected | first line of standard output expected
while IFS='|' read -r program arguments status first; do
    read -r -a words <<<"$arguments"
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "${!program}" "${words[@]}" 2>/dev/null)
    got=$?
    if [[ $got != "$status" || "${output%%$'\n'*}" != "$first" ]]; then
        echo "$program $arguments: expected $status \"$first\", got $got \"${output%%$'\n'*}\""
        failures=$((failures + 1))
    fi
done <<EOF_CASES
corvane|--help|0|Usage: corvane
corvane|-platform offscreen --version|0|corvane $version
corvane|-v|0|corvane $version
cli|--help|0|Usage: corvane-cli COMMAND [OPTIONS]
cli|--version|0|corvane-cli $version
cli|help scan|0|Usage: corvane-cli scan [--wait SECONDS] [--json] [--color WHEN] [--interface NAME]... [--to ADDRESS]... [--no-remembered]
cli|help wake|0|Usage: corvane-cli wake DEVICE [--wait SECONDS] [--no-wait] [--color WHEN]
cli|wake|2|
cli|wake a --wait 0.5|2|
cli|wake a --wait 5 --no-wait|2|
cli|known extra|2|
cli|forget|2|
cli|forget a --all|2|
cli|help details|0|Usage: corvane-cli details DEVICE [--wait SECONDS] [--json] [--color WHEN] [--to ADDRESS]...
cli|open --help|0|Usage: corvane-cli open DEVICE [--share [FOLDER]] [--print] [--color WHEN] [--to ADDRESS]...
cli|open a b|2|
cli|open --share a b c|2|
cli|help nothing|2|
cli|help help|0|Usage: corvane-cli help [COMMAND]
cli|--color=never --version|0|corvane-cli $version
cli|--color never help known|0|Usage: corvane-cli known [--json] [--color WHEN]
cli|-x|2|
cli||2|
cli|scan --bogus|2|
cli|scan extra|2|
cli|details|2|
cli|details a b|2|
cli|doctor --wait 0|2|
cli|scan --wait 3601|2|
EOF_CASES
# Each command's usage line names every option its help lists (-h/--help and --version aside).
for command in scan details open doctor watch wake known forget; do
    help=$("$cli" help "$command")
    usage=${help%%$'\n'*}
    for option in $(sed -n '/^Options:/,/^$/p' <<<"$help" | grep -o '^  \(-[a-z], \)\?--[a-z-]*' | grep -o -- '--[a-z-]*'); do
        if [[ $option != --help && ! " $usage " =~ [[\ ]$option[]\ ] ]]; then
            echo "cli help $command: the usage line does not name $option: $usage"
            failures=$((failures + 1))
        fi
    done
done
# Each command's help fits 79 columns below its usage line: its description is wrapped as Qt wraps the
# options.
for command in scan details open doctor watch; do
    long=$("$cli" help "$command" | tail -n +2 | awk 'length > 79')
    if [[ -n $long ]]; then
        echo "cli help $command: lines wider than 79 columns:"$'\n'"$long"
        failures=$((failures + 1))
    fi
done
exit $((failures > 0))
