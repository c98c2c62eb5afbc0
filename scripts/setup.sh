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
# The demo adds these: devsim reads its fixtures with nlohmann-json; the lab needs ip.
demo_packages=(
    nlohmann-json3-dev iproute2
)
# Testing adds these (and everything above).
test_packages=(
    # build
    pkg-config clang-format libgtest-dev libgmock-dev libbenchmark-dev
    # the network test lab and real-window checks (window frames read with xwininfo and xprop), the dark
    # and high-contrast schemes through qt6ct
    xvfb xauth openbox xdotool x11-utils imagemagick qt6ct
    # corvane-cli watch tells local times with their offset: its test runs in a zone far from UTC
    tzdata
    # corvane-cli doctor's firewall test puts a rule into the lab; its completion is tried in each shell
    nftables zsh fish
    # the start-up benchmark watches the X server directly
    libxcb1-dev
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
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
