#!/usr/bin/env bash
# watch for minutes against devices that come, change and go, in the network lab (root): forty devsim
# devices at 10.66.1.100 to 10.66.1.139, a new set every 6 seconds. Prints watch's resident memory, its
# open descriptors and the lag of its events as it goes, and the first and last figures at the end.
#   bench/soak.sh [MINUTES [SAMPLE_SECONDS [PROGRAMS_BUILD]]]
# MINUTES defaults to 1, a quick look; a soak wants 20 or more. PROGRAMS_BUILD holds the corvane-cli
# measured (default: CORVANE_BENCH_BUILD, default build/bench), which holds devsim too.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${CORVANE_BENCH_BUILD:-build/bench}
minutes=${1:-1}
sample=${2:-}
programs=${3:-$build}
tests/lab/lab.sh run --ifaces 1 -- python3 bench/soak.py "$programs/cli/corvane-cli" \
    "$build/tools/devsim/devsim" "$minutes" $sample
