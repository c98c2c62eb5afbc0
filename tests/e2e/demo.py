#!/usr/bin/env python3
"""The demo builds a lab of its own and starts Corvane in it on the user's display, where Corvane finds
the fixture's devices; when the user quits Corvane, the demo ends too.

    python3 demo.py DEMO_SCRIPT BUILD_DIR FIXTURE

Run it under a D-Bus session that Corvane reaches from inside the demo's lab (session-bus.conf).
"""

import os

from scenario import arguments, drive
from user_steps import quit_corvane, wait_for_devices
from virtual_desktop import skip

QUIT_TIMEOUT = 30  # Corvane ends, then the demo takes its lab down


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    status = quit_corvane(ui, desktop, QUIT_TIMEOUT)
    assert status == 0, f"the demo ended with status {status}"


demo, build, fixture = arguments("DEMO_SCRIPT BUILD_DIR FIXTURE")
if os.geteuid() != 0:
    skip("the demo builds network namespaces, which needs root")
drive([demo, "--build-dir", build, fixture], fixture, scenario)
