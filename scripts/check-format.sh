#!/usr/bin/env bash
# Fails, naming each file and line, where a C++ file of the sources, tests, tools or benchmarks differs
# from the layout that .clang-format sets; `clang-format -i FILE` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -d '' files < <(find app bench cli model net protocol tests tools ui \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if clang-format --dry-run --Werror "${files[@]}"; then
    exit 0
fi
echo "check-format: the files above differ from .clang-format; run clang-format -i on them" >&2
exit 1
