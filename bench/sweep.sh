#!/usr/bin/env bash
# Sweeps by `corvane-cli scan --to`, in the network lab (root), ten of each, devices deaf to broadcasts
# (devsim --routed) and each missing 10 % of the SCANs sent to it (--lose-scans 10, seed 1):
# - a /24 beyond a router: twenty devices at 10.66.9.1 to 10.66.9.20;
# - the host's own /24 (cv1's 10.66.1.0/24) and a /22 of its own (10.66.4.0/22 on cv1 beside it), seven
#   devices each, the other addresses empty, so the kernel's ARP waits for each of them.
#   bench/sweep.sh [PROGRAMS_BUILD]
# PROGRAMS_BUILD holds the corvane-cli measured (default: CORVANE_BENCH_BUILD, default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${CORVANE_BENCH_BUILD:-build/bench}
programs=${1:-$build}
fixtures=tests/cli/fixtures
lossy=(--devsim-arg --routed --devsim-arg --lose-scans --devsim-arg 10 --devsim-arg --seed --devsim-arg 1)
tests/lab/lab.sh run --ifaces 1 --devsim-bin "$build/tools/devsim/devsim" \
    --devsim "$build/bench/beyond-router-twenty.json" --devsim-log "$build/bench/sweep.devsim.log" "${lossy[@]}" \
    -- python3 bench/sweep.py "$programs/cli/corvane-cli" 10 10.66.9.0/24 20
tests/lab/lab.sh run --ifaces 1 --devsim-bin "$build/tools/devsim/devsim" \
    --devsim "$fixtures/own-subnet-24.json" --devsim-log "$build/bench/sweep.devsim.log" "${lossy[@]}" \
    -- python3 bench/sweep.py "$programs/cli/corvane-cli" 10 10.66.1.0/24 7
tests/lab/lab.sh run --ifaces 1 --devsim-bin "$build/tools/devsim/devsim" \
    --devsim "$fixtures/own-subnet-22.json" --devsim-log "$build/bench/sweep.devsim.log" "${lossy[@]}" \
    -- python3 bench/sweep.py "$programs/cli/corvane-cli" 10 10.66.4.0/22 7 10.66.4.1/22
