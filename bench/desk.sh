#!/usr/bin/env bash
# A desk for programs under X: run inside the lab under xvfb-run (bench/run.sh and
# bench/callgrind-startup.sh do), it starts openbox, waits until it manages windows, and runs COMMAND.
#   desk.sh COMMAND [ARGS...]
set -euo pipefail
marker=$(mktemp -u)
openbox --startup "touch $marker" &
wm=$!
trap 'kill $wm 2>/dev/null; rm -f "$marker"' EXIT
for _ in $(seq 100); do
    [[ -e $marker ]] && break
    sleep 0.1
done
[[ -e $marker ]] || { echo "desk.sh: openbox did not start" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$@"
