#!/usr/bin/env bash
# corvane-cli's benchmarks in the network lab, which needs root (lab.sh exits 77 otherwise): exec to the
# first SCAN beside a minimal sender and a whole `scan --wait 1`, in a lab without devices (the benchmark
# itself catches the SCAN there); then a thousand devices answering one scan. Runs what bench/run.sh
# built in CORVANE_BENCH_BUILD (default build/bench); extra arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."
# corvane-cli remembers the devices it hears: the measured runs keep that in a folder of their own.
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export XDG_STATE_HOME=$state

build=${CORVANE_BENCH_BUILD:-build/bench}
bench=$build/bench/corvane_cli_bench
cli=$build/cli/corvane-cli
tests/lab/lab.sh run --ifaces 1 -- "$bench" "$@" start "$cli" "$build/bench/minimal_sender"
tests/lab/lab.sh run --ifaces 1 --devsim-bin "$build/tools/devsim/devsim" \
    --devsim "$build/bench/thousand-devices.json" -- "$bench" "$@" thousand "$cli"
