#!/usr/bin/env bash
# Installs what is needed, builds Corvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$(nproc)"
exec "$build/app/corvane" "$@"
