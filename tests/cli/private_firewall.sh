#!/bin/bash
# private_firewall.sh ufw|ufw-german|firewalld SETUP -- COMMAND...: runs ufw or firewalld in this network
# namespace with its configuration in a private mount namespace (copies over /etc/ufw, /etc/firewalld),
# so nothing of the machine's own is changed; then SETUP (shell commands for the firewall), then COMMAND.
# ufw-german makes ufw speak German, as it does on a desktop whose language pack is installed.
# Exits with COMMAND's status; 77 when the firewall is not installed.
set -euo pipefail
kind=$1 setup=$2
shift 3
here=$(cd "$(dirname "$0")" && pwd)
packaging=$here/../../packaging/firewall
if [[ ${PRIVATE_FIREWALL_INSIDE:-} != 1 ]]; then
    case $kind in ufw*) tool=ufw ;; *) tool=firewalld ;; esac
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed" >&2; exit 77; }
    exec env PRIVATE_FIREWALL_INSIDE=1 unshare --mount --propagation private "$0" "$kind" "$setup" -- "$@"
fi
scratch=$(mktemp -d)
private() {  # private PATH: a copy of PATH in its place
    if [[ -d $1 ]]; then mkdir -p "$scratch$1" && cp -a "$1/." "$scratch$1/"; else mkdir -p "$(dirname "$scratch$1")" && cp -a "$1" "$scratch$1"; fi
    mount --bind "$scratch$1" "$1"
}
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done; done
    rm -rf "$scratch"
}
trap finish EXIT
case $kind in
ufw | ufw-german)
    private /etc/ufw
    private /etc/default/ufw
    cp "$packaging/corvane.ufw" /etc/ufw/applications.d/corvane
    if [[ $kind == ufw-german ]]; then
        private /usr/share/locale/de/LC_MESSAGES
        cp /usr/share/ufw/messages/de.mo /usr/share/locale/de/LC_MESSAGES/ufw.mo
    fi
    ufw --force enable >/dev/null
    ;;
firewalld)
    private /etc/firewalld
    cp "$packaging/corvane.xml" /etc/firewalld/services/corvane.xml
    mount -t tmpfs tmpfs /run
    mkdir -p /run/dbus
    pids+=("$(dbus-daemon --system --fork --nopidfile --print-pid)")
    firewalld --nofork --nopid --log-file "$scratch/firewalld.log" &
    pids+=($!)
    # Ready once it answers on the bus: each try is a round trip to it, not a guessed delay.
    for _ in $(seq 300); do
        [[ $(firewall-cmd --state 2>/dev/null) == running ]] && break
        kill -0 "${pids[1]}" || { cat "$scratch/firewalld.log" >&2; exit 1; }
    done
    ;;
esac
bash -c "$setup" >/dev/null
status=0
"$@" || status=$?
exit $status
