#!/usr/bin/env bash
# Started where it cannot show its window, corvane ends at once with one line that says why, and status
# 1: no display named at all, or one named that no server holds. It never gets as far as a window, so
# it never searches; as root it runs without a network all the same.
#   no_display_test.sh CORVANE
set -uo pipefail
corvane=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

isolated=()
if [[ $EUID -eq 0 ]] && unshare --net true 2>/dev/null; then
    isolated=(unshare --net)
fi

# A display number that no X server on this machine holds.
free_display=900
while [[ -e /tmp/.X11-unix/X$free_display ]]; do
    free_display=$((free_display + 1))
done

status=0
# case name | the one line expected (a prefix) | environment... [-- corvane's arguments...]
check() {
    local name=$1 expected=$2
    shift 2
    local environment=() arguments=()
    while (($#)) && [[ $1 != -- ]]; do
        environment+=("$1")
        shift
    done
    (($#)) && shift
    arguments=("$@")
    local output code lines
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" "${environment[@]}" \
        "${isolated[@]}" "$corvane" "${arguments[@]}" 2>&1 </dev/null)
    code=$?
    lines=$(printf '%s\n' "$output" | grep -c .)
    if [[ $code -ne 1 || $lines -ne 1 || $output != "$expected"* ]]; then
        echo "FAIL: $name: status $code, $lines lines: $output" >&2
        status=1
    fi
}

check "no display named" "corvane: no display: set DISPLAY or WAYLAND_DISPLAY"
check "an X display no server holds" "corvane: cannot open the display: could not connect to display :$free_display" \
    DISPLAY=:$free_display
check "only a Wayland display, which Qt is not asked for" "corvane: cannot open the display:" \
    WAYLAND_DISPLAY=corvane-test-no-such-wayland-$$ QT_QPA_PLATFORM=xcb
# Qt's own options name the display on the command line: Qt tries it, as it would without the check.
check "a display named by -display" "corvane: cannot open the display: could not connect to display :$free_display" \
    -- -platform xcb -display :$free_display
check "a display named by --display" "corvane: cannot open the display: could not connect to display :$free_display" \
    -- --display :$free_display
exit $status
