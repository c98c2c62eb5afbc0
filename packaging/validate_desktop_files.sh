#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their standard validators, offline.
#   validate_desktop_files.sh PACKAGING_DIR
set -uo pipefail
dir=$1

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh installs desktop-file-utils and appstream)" >&2
        exit 77
    fi
done

status=0
desktop-file-validate "$dir/org.corvane.Corvane.desktop" || status=1
appstreamcli validate --no-net "$dir/org.corvane.Corvane.metainfo.xml" || status=1
exit $status
