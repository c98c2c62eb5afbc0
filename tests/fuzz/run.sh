#!/usr/bin/env bash
# Builds the reply fuzzer with clang, libFuzzer, ASan and UBSan, and fuzzes for the given number of
# seconds (default 60). New inputs go to a scratch folder; copy only small, interesting ones into
# corpus/ so the test suite replays them.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
# libFuzzer comes with clang's runtime; the normal build needs neither.
missing=()
for package in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
    -DCORVANE_SANITIZE=ON -DCORVANE_LIBFUZZER=ON >/dev/null
cmake --build "$build" --target corvane_reply_fuzzer

scratch="$build/corpus"
mkdir -p "$scratch" "$build/artifacts"
"$build/tests/fuzz/corvane_reply_fuzzer" "$scratch" tests/fuzz/corpus \
    -dict=tests/fuzz/reply.dict -max_len=8192 -max_total_time="$seconds" \
    -artifact_prefix="$build/artifacts/" -print_final_stats=1
