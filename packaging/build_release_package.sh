#!/usr/bin/env bash
# Builds the Debian package the way a distribution would ship it: from an optimised (Release) build of
# the programs alone, never from the sanitizer build the tests run. The Release build folder is kept,
# so a later run rebuilds only what changed.
#   build_release_package.sh SOURCE_DIR RELEASE_DIR GENERATOR CXX_COMPILER [COMPILER_LAUNCHER]
# leaves RELEASE_DIR/package/corvane_*.deb.
set -euo pipefail
source=$1 release=$2 generator=$3 compiler=$4 launcher=${5:-}

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh --test installs it)" >&2
        exit 77
    fi
done

log=$release/build.log
mkdir -p "$release"
run() { "$@" >>"$log" 2>&1 || { cat "$log" >&2; echo "FAIL: $*" >&2; exit 1; }; }
: >"$log"
run cmake -S "$source" -B "$release" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$compiler" ${launcher:+"-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher"} \
    -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_TOOLS=OFF -DCORVANE_WERROR=ON
run cmake --build "$release" -j "$(nproc)"
rm -rf "$release/package"
run cpack -G DEB -B "$release/package" --config "$release/CPackConfig.cmake"
ls "$release"/package/corvane_*.deb
