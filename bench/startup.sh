#!/usr/bin/env bash
# The start-up benchmark's desk: run inside the lab under xvfb-run (bench/run.sh does), it starts openbox,
# waits until it manages windows, and runs the benchmark on BUILD's Corvane and minimal window.
#   startup.sh BUILD [benchmark options]
set -euo pipefail
build=$1
shift
marker=$(mktemp -u)
openbox --startup "touch $marker" &
wm=$!
trap 'kill $wm 2>/dev/null; rm -f "$marker"' EXIT
for _ in $(seq 100); do
    [[ -e $marker ]] && break
    sleep 0.1
done
[[ -e $marker ]] || { echo "startup.sh: openbox did not start" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$build/bench/corvane_startup_bench" "$@" "$build/app/corvane" "$build/bench/minimal_window"
