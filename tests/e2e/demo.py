#!/usr/bin/env python3
"""The demo builds a lab of its own and starts Corvane in it on the user's display, where Corvane finds
the fixture's devices. "Access via web" and "File Share" only name the address on the terminal, so that
no browser and no file manager goes to a simulated address on the real network: neither the desktop's
launchers nor its file manager service on the session bus hear of it. When the user quits Corvane, the
demo ends too.

    python3 demo.py DEMO_SCRIPT BUILD_DIR FIXTURE

Run it under a D-Bus session that Corvane reaches from inside the demo's lab (session-bus.conf).
"""

import os
import sys
import tempfile

from accessible_ui import Atspi, Role, wait_until
from file_manager import FileManager
from scenario import arguments, drive
from user_steps import quit_corvane, select_device, wait_for_devices
from virtual_desktop import skip

QUIT_TIMEOUT = 30  # Corvane ends, then the demo takes its lab down


def scenario(ui, desktop, devices, terminal):
    wait_for_devices(ui, [device["name"] for device in devices])

    device = devices[0]
    select_device(ui, device)
    ui.click_button("Access via web")
    named = f"demo: Corvane asks the desktop to open {device['access']};"
    wait_until(lambda: named in terminal.read_text(), "the demo to name the page")
    assert desktop.opened() == [], desktop.opened()

    # The desktop's file manager service is on the session bus that the demo was started with.
    manager = FileManager(desktop)
    try:
        share = ui.control(Role.PUSH_BUTTON, "File Share")
        wait_until(lambda: share.get_state_set().contains(Atspi.StateType.ENABLED), "File Share enabled")
        ui.click(share)
        named = f"demo: Corvane asks the file manager to open smb://{device['lan']['ip']}/;"
        wait_until(lambda: named in terminal.read_text(), "the demo to name the shares")
        assert manager.shown() == [], manager.shown()
    finally:
        manager.stop()
    assert desktop.launched("gio") == [] and desktop.opened() == [], (desktop.launched("gio"), desktop.opened())

    status = quit_corvane(ui, desktop, QUIT_TIMEOUT)
    assert status == 0, f"the demo ended with status {status}"


class Terminal:
    """What the demo writes for its user, kept in a file and shown again at the end."""

    def __init__(self):
        self.file = tempfile.TemporaryFile("w+", encoding="utf-8", errors="replace")

    def read_text(self):
        self.file.seek(0)
        return self.file.read()


demo, build, fixture = arguments("DEMO_SCRIPT BUILD_DIR FIXTURE")
if os.geteuid() != 0:
    skip("the demo builds network namespaces, which needs root")
terminal = Terminal()
try:
    drive([demo, "--build-dir", build, fixture], fixture,
          lambda ui, desktop, devices: scenario(ui, desktop, devices, terminal), terminal.file)
finally:
    sys.stderr.write(terminal.read_text())
