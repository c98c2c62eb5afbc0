#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their standard validators offline without a single
# note: both validators succeed on hints and pedantic notes, so any line they print other than the
# success line fails the check.
#   validate_desktop_files.sh PACKAGING_DIR
set -uo pipefail
dir=$1

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh --test installs desktop-file-utils and appstream)" >&2
        exit 77
    fi
done

# The validators word their notes, and mark success, by the caller's locale: the check reads one that every
# Debian system has, whatever the caller's is.
export LC_ALL=C.UTF-8 LANGUAGE=

status=0
notes=$(desktop-file-validate "$dir/org.corvane.corvane.desktop" 2>&1) || status=1
[[ -z $notes ]] || { echo "$notes" >&2; status=1; }
notes=$(appstreamcli validate --pedantic --no-net --no-color "$dir/org.corvane.corvane.metainfo.xml" 2>&1) || status=1
grep -v -e '^✔ Validation was successful\.$' -e '^$' <<<"$notes" >&2 && status=1
exit $status
