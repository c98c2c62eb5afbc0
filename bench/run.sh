#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: the protocol ones as they are, the receive ones on
# loopback inside a private network namespace, so the datagrams they send never touch the machine's
# interfaces. Extra arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=ON -DCORVANE_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target corvane_bench corvane_protocol_bench

isolate=(unshare -n)
if [[ $(id -u) -ne 0 ]]; then
    isolate=(unshare -rn)
fi
"$build/bench/corvane_protocol_bench" "$@"
"${isolate[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$build/bench/corvane_bench" "$@"
