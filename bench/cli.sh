#!/usr/bin/env bash
# corvane-cli's benchmarks in the network lab, which needs root (lab.sh exits 77 otherwise): exec to the
# first SCAN beside a minimal sender and a whole `scan --wait 1`, in a lab without devices (the benchmark
# itself catches the SCAN there); then a thousand devices answering one scan; then `doctor --wait 1` beside
# `scan --wait 1` on three interfaces, and on 32, under rules that drop the answers (so doctor's copy proves
# a fix for each interface). Runs what bench/run.sh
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
devices=tests/cli/fixtures/devices.json
drop="nft -f tests/cli/fixtures/firewall/catch-all-drop.nft"
tests/lab/lab.sh run --ifaces 3 --devsim-bin "$build/tools/devsim/devsim" --devsim "$devices" -- \
    bash -c "$drop"' && exec "$0" "$@"' "$bench" "$@" doctor "$cli" three_interfaces
# 29 more interfaces, each a veth whose peer stays beside it: nothing answers on them.
more='for k in $(seq 4 32); do ip link add cvb$k type veth peer name cvp$k && ip addr add 10.67.$k.1/24 dev cvb$k &&
    ip link set cvb$k up && ip link set cvp$k up || exit 1; done'
tests/lab/lab.sh run --ifaces 3 --devsim-bin "$build/tools/devsim/devsim" --devsim "$devices" -- \
    bash -c "$more && $drop"' && exec "$0" "$@"' "$bench" "$@" doctor "$cli" 32_interfaces
