#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: the protocol, memory and window ones as they are, the
# receive ones on loopback inside a private network namespace, so the datagrams they send never touch the
# machine's interfaces, and, as root, in the network lab: start-up under Xvfb and openbox, and corvane-cli
# (bench/cli.sh). Extra arguments go to every benchmark binary (--benchmark_filter=...,
# --benchmark_repetitions=...).
# CORVANE_BENCH_BUILD names the build folder (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${CORVANE_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=ON -DCORVANE_BUILD_TESTS=OFF \
    -DCORVANE_BUILD_TOOLS=ON
cmake --build "$build" -j "$(nproc)" \
    --target corvane_bench corvane_protocol_bench corvane_memory_bench corvane_paint_bench corvane_window_intake_bench \
    corvane_startup_bench minimal_window minimal_text_window corvane corvane_cli_bench minimal_sender \
    corvane-cli devsim

isolate=(unshare -n)
if [[ $(id -u) -ne 0 ]]; then
    isolate=(unshare -rn)
fi
"$build/bench/corvane_protocol_bench" "$@"
"$build/bench/corvane_memory_bench" "$@"
"$build/bench/corvane_paint_bench" "$@"
"$build/bench/corvane_window_intake_bench" "$@"
"${isolate[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$build/bench/corvane_bench" "$@"

# Corvane and corvane-cli broadcast as they start, so only inside the lab, which needs root (lab.sh exits
# 77 otherwise).
in_lab() {
    local what=$1 status=0
    shift
    "$@" || status=$?
    if ((status == 77)); then
        echo "bench/run.sh: $what benchmark skipped: the network lab needs root" >&2
    elif ((status != 0)); then
        exit "$status"
    fi
}
in_lab start-up tests/lab/lab.sh run --ifaces 1 -- xvfb-run -a bench/desk.sh \
    "$build/bench/corvane_startup_bench" "$@" "$build/app/corvane" "$build/bench/minimal_window" \
    "$build/bench/minimal_text_window"
in_lab corvane-cli env CORVANE_BENCH_BUILD="$build" bench/cli.sh "$@"
in_lab loss env CORVANE_BENCH_BUILD="$build" bench/loss.sh
