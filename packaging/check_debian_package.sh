#!/usr/bin/env bash
# The Debian package holds the programs, their manual pages (the window's with the section its notice
# names), corvane-cli's shell completions, the desktop files, the ufw profile and firewalld service, the
# copyright file and the changelog, depends on the Qt libraries the programs are linked against, and
# lintian finds nothing to say against it, pedantic notes included.
#   check_debian_package.sh PACKAGE_DIR
set -uo pipefail
package=$(echo "$1"/corvane_*.deb)

for tool in dpkg-deb lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup.sh --test installs it)" >&2
        exit 77
    fi
done
[[ -f $package ]] || { echo "FAIL: no corvane_*.deb in $1" >&2; exit 1; }

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
status=0
contents=$(dpkg-deb -c "$package" | awk '{print $6}')
for path in ./usr/bin/corvane ./usr/share/man/man1/corvane.1.gz \
    ./usr/bin/corvane-cli ./usr/share/man/man1/corvane-cli.1.gz \
    ./usr/share/bash-completion/completions/corvane-cli ./usr/share/zsh/vendor-completions/_corvane-cli \
    ./usr/share/fish/vendor_completions.d/corvane-cli.fish \
    ./usr/share/applications/org.corvane.corvane.desktop \
    ./usr/share/icons/hicolor/scalable/apps/org.corvane.corvane.svg \
    ./usr/share/metainfo/org.corvane.corvane.metainfo.xml \
    ./usr/share/doc/corvane/copyright ./usr/share/doc/corvane/changelog.Debian.gz \
    ./etc/ufw/applications.d/corvane ./usr/lib/firewalld/services/corvane.xml; do
    grep -qxF "$path" <<<"$contents" || { echo "FAIL: $path is not in the package" >&2; status=1; }
done
depends=$(dpkg-deb -f "$package" Depends)
# The pictures come rendered at build time, so Qt SVG is not among them.
for library in libqt6core6 libqt6gui6 libqt6widgets6 libfontconfig1; do
    grep -q "\b$library\b" <<<"$depends" || { echo "FAIL: Depends lacks $library: $depends" >&2; status=1; }
done

# The window's notice that no device answered points to this section of the installed manual page.
dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/man/man1/corvane.1.gz | zcat |
    grep -qx '\.SH TROUBLESHOOTING' ||
    { echo "FAIL: corvane.1 has no section TROUBLESHOOTING, which the window's notice names" >&2; status=1; }

# The ufw profile in /etc is kept as the administrator changed it.
conffiles=$(dpkg-deb --ctrl-tarfile "$package" | tar -xO ./conffiles 2>/dev/null)
[[ $conffiles == /etc/ufw/applications.d/corvane ]] ||
    { echo "FAIL: the conffiles are not the ufw profile: $conffiles" >&2; status=1; }

# The changelog and the metainfo's latest release name the version being packaged.
version=$(dpkg-deb -f "$package" Version)
dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/corvane/changelog.Debian.gz >"$workdir/changelog.gz"
changelog=$(zcat "$workdir/changelog.gz" | head -n 1)
[[ $changelog == "corvane ($version) "* ]] ||
    { echo "FAIL: the changelog's latest entry is not for $version: $changelog" >&2; status=1; }
metainfo=$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/metainfo/org.corvane.corvane.metainfo.xml)
release=$(grep -o -m 1 '<release version="[^"]*"' <<<"$metainfo")
[[ $release == "<release version=\"${version%-*}\"" ]] ||
    { echo "FAIL: the metainfo's latest release is not ${version%-*}: $release" >&2; status=1; }

# Every tag fails, down to the pedantic ones; packaging/lintian-overrides gives each override's reason.
# lintian's own remarks (it is not fond of running as root) go to standard error and count for nothing.
tags=$(lintian --pedantic --display-info --tag-display-limit 0 "$package" 2>"$workdir/lintian.err")
result=$?
if [[ -n $tags || $result -ne 0 ]]; then
    echo "FAIL: lintian (status $result) reports:" >&2
    cat "$workdir/lintian.err" >&2
    echo "$tags" >&2
    status=1
fi
exit $status
