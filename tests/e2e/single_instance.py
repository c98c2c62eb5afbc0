#!/usr/bin/env python3
"""A second start of Corvane brings the running window back to the front and ends with status 0: no
second window, no second search."""

import subprocess

import lab_devices
from accessible_ui import wait_until
from scenario import arguments, run
from user_steps import wait_for_devices

SECOND_START_TIMEOUT = 30


def active_window_name(desktop):
    found = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], env=desktop.env(),
                           capture_output=True, text=True)
    return found.stdout.strip() if found.returncode == 0 else None


def scenario(ui, desktop, devices):
    corvane, _ = arguments("CORVANE_BINARY FIXTURE")
    wait_for_devices(ui, [device["name"] for device in devices])
    wait_until(lambda: active_window_name(desktop) == "Corvane", "the window to be active")
    searches = {scan.token for scan in lab_devices.requests("SCAN")}

    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Corvane$", "windowminimize"],
                   env=desktop.env(), check=True)
    wait_until(lambda: active_window_name(desktop) != "Corvane", "the window to be minimised")

    second = subprocess.run([corvane], env=desktop.env(), timeout=SECOND_START_TIMEOUT)
    assert second.returncode == 0, f"the second start ended with status {second.returncode}"
    wait_until(lambda: active_window_name(desktop) == "Corvane", "the first window back in front")

    assert desktop.program.poll() is None, "the first Corvane has ended"
    assert {scan.token for scan in lab_devices.requests("SCAN")} == searches, "the second start searched"


run(scenario)
