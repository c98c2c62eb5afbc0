#!/usr/bin/env bash
# Installs the Debian packages Corvane needs. Safe to run again.
#   scripts/setup.sh           what building and running Corvane needs
#   scripts/setup.sh --demo    that, and what the demo adds (devsim and the network test lab)
#   scripts/setup.sh --test    everything: that, and what the tests, benchmarks and package checks add
set -euo pipefail

# Building and running Corvane.
run_packages=(
    build-essential cmake ninja-build qt6-base-dev qt6-svg-dev libfontconfig-dev
    # the management page opens through the desktop's URL opener
    xdg-utils
    # running on a Wayland desktop: Qt's Wayland plugin
    qt6-wayland
    # fonts: Tahoma's stand-in and the Chinese captions
    fonts-dejavu-core fonts-noto-cjk
)
# The demo adds these: devsim reads its fixtures with nlohmann-json; the lab needs ip; Corvane sees the
# session bus through xdg-dbus-proxy, which hides the desktop's file manager service from it.
demo_packages=(
    nlohmann-json3-dev iproute2 xdg-dbus-proxy
)
# Testing adds these (and everything above).
test_packages=(
    # build
    pkg-config clang-format libgtest-dev libgmock-dev libbenchmark-dev
    # the network test lab and real-window checks (window frames read with xwininfo and xprop), the dark
    # and high-contrast schemes through qt6ct
    xvfb xauth openbox xdotool x11-utils imagemagick qt6ct
    # another X client reading the clipboard and the selection that the context menus copy to
    xclip
    # corvane-cli watch tells local times with their offset: its test runs in a zone far from UTC
    tzdata
    # corvane-cli doctor's firewall test puts a rule into the lab; its completion is tried in each shell
    nftables zsh fish
    # doctor's firewall tests run ufw and firewalld, each in a private mount namespace of the lab, and
    # iptables rules on ipsets
    ufw firewalld ipset
    # the start-up benchmark watches the X server directly
    libxcb1-dev
    # the sweep benchmark times each send of a search (strace -T); a lab test counts a sweep's reads with it
    strace
    # the lab's judges of what the kernel really does: ICMP errors, ARP answers, what leaves each link
    iputils-ping arping tcpdump
    # end-to-end tests through the accessibility tree, on a private D-Bus session
    dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
    # the screen reader that the keyboard walk runs under
    orca
    # share addresses opened for real: an SMB server in the lab, listed through GIO's SMB support
    samba gvfs-backends libglib2.0-bin
    # validators of the desktop entry and the metainfo; the Debian package, its lintian and
    # hardening checks
    desktop-file-utils appstream file dpkg-dev lintian devscripts
)

packages=("${run_packages[@]}")
case ${1:-} in
"") ;;
--demo) packages+=("${demo_packages[@]}") ;;
--test) packages+=("${demo_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: scripts/setup.sh [--demo | --test]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq

# The tests run samba and firewalld themselves, inside the lab. Installed on a machine with systemd, their
# packages would start and enable them for the machine itself: firewalld would take over its firewall,
# samba would serve and announce itself on the real network. While they are installed, a policy keeps
# every service from starting, and the units of those that this run installed are disabled after.
daemon_units=()
for package in "${missing[@]}"; do
    case $package in
    samba) daemon_units+=(smbd nmbd samba-ad-dc) ;;
    firewalld) daemon_units+=(firewalld) ;;
    esac
done
policy=/usr/sbin/policy-rc.d
own_policy=false
if ((${#daemon_units[@]} > 0)) && [[ ! -e $policy ]]; then
    printf '#!/bin/sh\n# scripts/setup.sh: no service starts while it installs\nexit 101\n' |
        "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
    own_policy=true
fi
status=0
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    status=$?
if $own_policy; then
    "${sudo_cmd[@]}" rm -f "$policy"
fi
if ((${#daemon_units[@]} > 0)) && [[ -d /run/systemd/system ]]; then
    "${sudo_cmd[@]}" systemctl disable --quiet "${daemon_units[@]}" 2>/dev/null || true
fi
exit "$status"
