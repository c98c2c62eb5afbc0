#!/usr/bin/env bash
# The programs in the Debian package are hardened: hardening-check finds every protection in them.
#   check_hardening.sh PACKAGE_DIR RELEASE_DIR
# Control-flow protection shows on a program only when every object linked into it carries the mark,
# the C library's start files included. Where the toolchain's start files lack it (Debian 12's do), no
# program linked there can carry it honestly, so the check then looks at Corvane's own objects instead,
# each of which must carry it.
# Fortification shows on a program only when it holds a checked libc call. A program whose every such
# call has a size the compiler proves safe holds none, and hardening-check then reports it unfortified;
# for such a program the check is that each of Corvane's translation units was compiled fortified.
set -uo pipefail
package=$(echo "$1"/corvane_*.deb)
release=$2

for tool in dpkg-deb hardening-check readelf; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh --test installs it)" >&2
        exit 77
    fi
done
[[ -f $package ]] || { echo "FAIL: no corvane_*.deb in $1" >&2; exit 1; }

marked() { readelf -n "$1" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; }

options=()
start_files=$(c++ -print-file-name=Scrt1.o)
if ! marked "$start_files"; then
    echo "note: $start_files has no control-flow protection mark; checking Corvane's objects for it" >&2
    options+=(--nocfprotection)
fi

status=0
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
programs=("$root"/usr/bin/*)
[[ -f ${programs[0]} ]] || { echo "FAIL: the package has no programs" >&2; exit 1; }
unchecked_only='Fortify Source functions: no, only unprotected functions found'
for program in "${programs[@]}"; do
    report=$(hardening-check "${options[@]}" "$program")
    if grep -q "$unchecked_only" <<<"$report"; then
        echo "note: ${program#"$root"} holds no checked libc call; checking that it was compiled fortified" >&2
        hardening-check "${options[@]}" --nofortify "$program" || status=1
        unfortified=$(grep '"command"' "$release/compile_commands.json" | grep -vc -- '-D_FORTIFY_SOURCE=')
        ((unfortified == 0)) || { echo "FAIL: $unfortified translation units compiled without _FORTIFY_SOURCE" >&2; status=1; }
    else
        hardening-check "${options[@]}" "$program" || status=1
    fi
done

if ((${#options[@]})); then
    objects=$(find "$release" -name '*.o' -path '*/CMakeFiles/*')
    [[ -n $objects ]] || { echo "FAIL: no objects in $release" >&2; status=1; }
    for object in $objects; do
        marked "$object" || { echo "FAIL: $object has no control-flow protection mark" >&2; status=1; }
    done
fi
exit $status
