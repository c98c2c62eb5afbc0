#!/usr/bin/env bash
# A /24 beyond a router, in the network lab (root): twenty devices at 10.66.9.1 to 10.66.9.20, deaf to
# broadcasts and each answering only the SCANs sent to its own address (devsim --routed), each missing
# 10 % of them (--lose-scans 10, seed 1), swept ten times by `corvane-cli scan --to 10.66.9.0/24 --wait 3`.
#   bench/sweep.sh [PROGRAMS_BUILD]
# PROGRAMS_BUILD holds the corvane-cli measured (default: CORVANE_BENCH_BUILD, default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${CORVANE_BENCH_BUILD:-build/bench}
programs=${1:-$build}
tests/lab/lab.sh run --ifaces 1 --devsim-bin "$build/tools/devsim/devsim" \
    --devsim "$build/bench/beyond-router-twenty.json" --devsim-log "$build/bench/sweep.devsim.log" \
    --devsim-arg --routed --devsim-arg --lose-scans --devsim-arg 10 -- \
    python3 bench/sweep.py "$programs/cli/corvane-cli" 10
