#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Corvane needs. Safe to run again.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config clang-format
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    # running on a Wayland desktop: Qt's Wayland plugin
    qt6-wayland
    # the network test lab and real-window checks, the dark and high-contrast schemes through qt6ct
    iproute2 xvfb xauth openbox xdotool imagemagick qt6ct
    # the start-up benchmark watches the X server directly
    libxcb1-dev
    # end-to-end tests through the accessibility tree, on a private D-Bus session
    dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
    # validators of the desktop entry and the metainfo, and the Debian package's dependencies
    desktop-file-utils appstream file dpkg-dev
    # fonts: Tahoma's stand-in and the Chinese captions
    fonts-dejavu-core fonts-noto-cjk
)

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
