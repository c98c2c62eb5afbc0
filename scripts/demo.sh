#!/usr/bin/env bash
# Shows Corvane at work on a machine without storage devices: builds it, then starts it on your desktop
# inside the network test lab, where devsim plays the devices of a fixture. Nothing is sent on your
# real network, and the lab is removed again when Corvane quits.
#
#   sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR,DBUS_SESSION_BUS_ADDRESS \
#       scripts/demo.sh [--build-dir DIR] [FIXTURE]
#
# FIXTURE defaults to tools/devsim/fixtures/sample.json. --build-dir runs the corvane and devsim of an
# existing build instead of installing packages and building build/release.
set -euo pipefail

say() { echo "demo: $*" >&2; }

build=""
while (($#)); do
    case $1 in
    --build-dir) build=${2:?--build-dir needs a folder}; shift 2 ;;
    -h | --help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) break ;;
    esac
done
# Paths given are the caller's; the rest of the script works from the project's folder.
fixture=$(realpath -- "${1:-$(dirname "$0")/../tools/devsim/fixtures/sample.json}")
[[ -z $build ]] || build=$(realpath -- "$build")
cd "$(dirname "$0")/.."

if [[ $(id -u) -ne 0 ]]; then
    say "the demo builds network namespaces for Corvane and the simulated devices, which needs root."
    say "Run it with sudo, keeping your display:"
    say "  sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR,DBUS_SESSION_BUS_ADDRESS $0"
    exit 1
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    say "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (sudo drops them unless told to keep them)."
    exit 1
fi
if [[ ${DISPLAY:-} == ?*:* && -z ${WAYLAND_DISPLAY:-} ]]; then
    say "DISPLAY=$DISPLAY goes over the network, which the lab cannot reach; use a local display."
    exit 1
fi
[[ -r $fixture ]] || { say "cannot read the fixture $fixture"; exit 1; }

# Under sudo, Corvane runs as the user who called it, as it would on their desktop; so does the build,
# which then stays theirs.
as_user=()
if [[ -n ${SUDO_USER:-} && $SUDO_USER != root ]]; then
    home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
    as_user=(setpriv --reuid="$SUDO_USER" --regid="$(id -g "$SUDO_USER")" --init-groups
             env HOME="$home" USER="$SUDO_USER" LOGNAME="$SUDO_USER")
    if [[ -n ${WAYLAND_DISPLAY:-} && -z ${XDG_RUNTIME_DIR:-} ]]; then
        export XDG_RUNTIME_DIR=/run/user/$(id -u "$SUDO_USER")
    fi
fi

if [[ -z $build ]]; then
    build=build/release
    scripts/setup.sh --demo
    "${as_user[@]}" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF \
        -DCORVANE_BUILD_TOOLS=ON
    "${as_user[@]}" cmake --build "$build" --target corvane devsim -j "$(nproc)"
fi
for binary in app/corvane tools/devsim/devsim; do
    [[ -x $build/$binary ]] || { say "$build/$binary is missing: build it first"; exit 1; }
done

# Corvane's openers would send the browser or the file manager to a simulated address on the real
# network: in the demo, an xdg-open and a gio of our own only say what Corvane asked to open.
demo_dir=$(mktemp -d)
tail_pid=""
proxy_pid=""
trap '[[ -n $tail_pid ]] && kill "$tail_pid" 2>/dev/null; [[ -n $proxy_pid ]] && kill "$proxy_pid" 2>/dev/null
      rm -rf "$demo_dir"' EXIT
cat >"$demo_dir/xdg-open" <<'EOF'
#!/bin/sh
echo "demo: Corvane asks the desktop to open $*; the simulated devices have no web pages, so nothing opens." >&2
EOF
cat >"$demo_dir/gio" <<'EOF'
#!/bin/sh
# gio open ADDRESS
echo "demo: Corvane asks the file manager to open $2; the simulated devices share no folders, so nothing opens." >&2
EOF
chmod 755 "$demo_dir" "$demo_dir/xdg-open" "$demo_dir/gio"

# The desktop's file manager service, on the session bus, would open the shares as well. Corvane gets a
# view of the session bus that shows it only what a window needs of the desktop (the accessibility bus,
# the desktop portal, the input methods), so File Share passes on to the gio above. With no session bus,
# it gets an address where none listens: left unset, D-Bus would find the desktop's bus by itself.
mkdir -m 700 "$demo_dir/bus"
[[ -z ${SUDO_USER:-} || $SUDO_USER == root ]] || chown "$SUDO_USER:" "$demo_dir/bus"
corvane_bus=unix:path=$demo_dir/bus/none
if [[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]]; then
    command -v xdg-dbus-proxy >/dev/null ||
        { say "xdg-dbus-proxy is missing: scripts/setup.sh --demo installs it"; exit 1; }
    # It tells that it is ready with a byte on the descriptor, and ends when the demo closes it.
    exec {proxy_ready}< <(exec "${as_user[@]}" xdg-dbus-proxy --fd=1 "$DBUS_SESSION_BUS_ADDRESS" \
        "$demo_dir/bus/session" --filter --talk=org.a11y.Bus --talk=org.freedesktop.portal.Desktop \
        --talk=org.freedesktop.portal.IBus --talk=org.freedesktop.IBus --talk=org.fcitx.Fcitx5 \
        --talk=org.fcitx.Fcitx)
    proxy_pid=$!
    if ! read -r -N 1 -t 20 -u "$proxy_ready" _; then
        say "cannot reach the session bus at $DBUS_SESSION_BUS_ADDRESS"
        exit 1
    fi
    corvane_bus=unix:path=$demo_dir/bus/session
fi

# devsim's log of the datagrams it receives, shown as they come.
touch "$demo_dir/devsim.log"
tail -n +1 -f "$demo_dir/devsim.log" >&2 &
tail_pid=$!

say "starting Corvane in the lab with the devices of $fixture; devsim's log follows. Quit Corvane to end."
status=0
tests/lab/lab.sh run --ifaces 3 --devsim-bin "$build/tools/devsim/devsim" --devsim "$fixture" \
    --devsim-log "$demo_dir/devsim.log" -- \
    "${as_user[@]}" env PATH="$demo_dir:$PATH" DBUS_SESSION_BUS_ADDRESS="$corvane_bus" "$build/app/corvane" ||
    status=$?
kill "$tail_pid" 2>/dev/null
tail_pid=""
if ((status == 0)); then
    say "Corvane has quit; the lab is gone."
else
    say "ended with status $status; the lab is gone."
fi
exit "$status"
