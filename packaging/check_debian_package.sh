#!/usr/bin/env bash
# The Debian package that CPack builds holds the program and its desktop files, and depends on the Qt
# libraries the program is linked against.
#   check_debian_package.sh BUILD_DIR
set -uo pipefail
build=$1

for tool in cpack dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh installs it)" >&2
        exit 77
    fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}
package=$(echo "$out"/corvane_*.deb)
[[ -f $package ]] || { echo "FAIL: no corvane_*.deb in $out" >&2; exit 1; }

status=0
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for path in ./usr/bin/corvane ./usr/share/applications/org.corvane.corvane.desktop \
    ./usr/share/icons/hicolor/scalable/apps/org.corvane.corvane.svg \
    ./usr/share/metainfo/org.corvane.corvane.metainfo.xml; do
    grep -qxF "$path" <<<"$contents" || { echo "FAIL: $path is not in the package" >&2; status=1; }
done
depends=$(dpkg-deb -f "$package" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
    grep -q "\b$library\b" <<<"$depends" || { echo "FAIL: Depends lacks $library: $depends" >&2; status=1; }
done
exit $status
