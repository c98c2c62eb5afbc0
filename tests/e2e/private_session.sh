#!/usr/bin/env bash
# Runs a command on a D-Bus session of its own, with a runtime folder of its own: the accessibility bus
# that the session starts puts its socket in that folder, so tests that run side by side never meet.
#   private_session.sh DBUS_RUN_SESSION_OPTIONS... -- COMMAND [ARGS...]
set -euo pipefail
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
dbus-run-session "$@"
