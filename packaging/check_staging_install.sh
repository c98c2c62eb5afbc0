#!/usr/bin/env bash
# An installation into a staging prefix stays inside it: a user who may write neither /etc nor /usr
# installs everything without an error, and the install manifest lists the ufw profile and the firewalld
# service, every file it lists is there, and none lies outside the prefix.
#   check_staging_install.sh BUILD_DIR
set -uo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
install=(cmake --install "$build" --prefix "$stage/prefix")
manifest=$build/install_manifest.txt
rm -f "$manifest"

if [[ $EUID -eq 0 ]]; then
    # Root may write anywhere: for this one command, in a mount namespace of its own, /etc and /usr are
    # read-only, as they are for a user.
    readonly_system='mount --bind /etc /etc && mount -o remount,bind,ro /etc &&
        mount --bind /usr /usr && mount -o remount,bind,ro /usr && exec "$@"'
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: no mount namespace can be made here" >&2
        exit 77
    fi
    unshare --mount --propagation private -- sh -c "$readonly_system" sh "${install[@]}" >"$stage/log" 2>&1
else
    "${install[@]}" >"$stage/log" 2>&1
fi
installed=$?
status=0
if [[ $installed -ne 0 ]]; then
    cat "$stage/log" >&2
    echo "FAIL: cmake --install --prefix into a staging folder ended with status $installed" >&2
    status=1
fi

[[ -f $manifest ]] || { echo "FAIL: the installation wrote no $manifest" >&2; exit 1; }
for wanted in "$stage/prefix/etc/ufw/applications.d/corvane" "$stage/prefix/etc/firewalld/services/corvane.xml"; do
    grep -qxF "$wanted" "$manifest" || { echo "FAIL: the manifest does not list $wanted" >&2; status=1; }
done
# The manifest's last line has no line break after it.
while IFS= read -r path || [[ -n $path ]]; do
    [[ $path == "$stage/prefix/"* ]] || { echo "FAIL: installed outside the prefix: $path" >&2; status=1; }
    [[ -e $path ]] || { echo "FAIL: the manifest lists $path, which is not there" >&2; status=1; }
done <"$manifest"
exit $status
