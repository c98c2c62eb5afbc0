#!/usr/bin/env bash
# Devices missed on a network that loses broadcasts, in the network lab (root): twenty devices that
# answer at once, each missing 10 %, then 30 %, of the SCANs it receives (devsim --lose-scans, seed 1),
# searched 10 times by `corvane-cli scan --wait 3` and 10 times by the window's first search; then one
# device that answers within microseconds, searched 100 times by `corvane-cli scan --wait 0.5`.
#   bench/loss.sh [PROGRAMS_BUILD]
# PROGRAMS_BUILD holds the corvane-cli and corvane measured (default: CORVANE_BENCH_BUILD); devsim always
# comes from CORVANE_BENCH_BUILD (default build/bench), so an older build can be measured the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
# corvane-cli remembers the devices it hears: the measured runs keep that in a folder of their own.
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export XDG_STATE_HOME=$state

build=${CORVANE_BENCH_BUILD:-build/bench}
programs=${1:-$build}
for percent in 10 30; do
    echo "loss $percent %:"
    tests/lab/lab.sh run --ifaces 1 --devsim-bin "$build/tools/devsim/devsim" \
        --devsim "$build/bench/twenty-devices.json" --devsim-log "$build/bench/loss-$percent.devsim.log" \
        --devsim-arg --lose-scans --devsim-arg "$percent" -- \
        python3 bench/loss.py "$programs/cli/corvane-cli" "$programs/app/corvane" 10 10
done
echo "a device that answers at once:"
tests/lab/lab.sh run --ifaces 3 --devsim-bin "$build/tools/devsim/devsim" \
    --devsim tests/lab/fixtures/instant.json -- sh -c '
        found=0
        for _ in $(seq 100); do
            "$0" scan --wait 0.5 --json | grep -q "\"At-Once\"" && found=$((found + 1))
        done
        echo "found in $found of 100 searches"' "$programs/cli/corvane-cli"
