#!/usr/bin/env bash
# Installs everything the tests need, checks the layout of the C++ files, builds Corvane with
# AddressSanitizer and UBSan, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --test
# A layout that differs from .clang-format fails before anything is built.
scripts/check-format.sh
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_WERROR=ON
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
