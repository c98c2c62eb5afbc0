#!/usr/bin/env bash
# Installs what building and running Corvane needs, builds the program alone (no tests, no
# benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
exec "$build/app/corvane" "$@"
