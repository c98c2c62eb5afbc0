#!/usr/bin/env bash
# Counts the instructions Corvane runs from exec until it is idle after its first search, with callgrind,
# in the network lab under Xvfb and openbox. Wall times on the shared machine vary by ±20 %; these
# counts hold still, so they decide what start-up work to cut. Needs root (the lab).
#   bench/callgrind-startup.sh BUILD OUT_FILE [SECONDS]
# After SECONDS (default 60: callgrind runs the program some fifty times slower) Corvane gets SIGTERM
# and callgrind writes OUT_FILE; read it with callgrind_annotate --inclusive=yes OUT_FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
(($# >= 2)) || { sed -n '5p' "$0" | sed 's/^# //' >&2; exit 2; }
build=$1
out=$(realpath -m "$2")
seconds=${3:-60}
status=0
tests/lab/lab.sh run --ifaces 1 -- xvfb-run -a bench/desk.sh \
    timeout -s TERM "$seconds" valgrind --tool=callgrind --callgrind-out-file="$out" "$build/app/corvane" ||
    status=$?
# timeout's 124 is the planned end.
((status == 0 || status == 124)) || exit "$status"
[[ -s $out ]] || { echo "callgrind-startup.sh: no profile written" >&2; exit 1; }
