#!/usr/bin/env python3
"""The About box opens and closes, as often as the user likes; Quit ends the program."""

from accessible_ui import Role, wait_until
from scenario import run
from user_steps import quit_corvane, wait_for_devices

QUIT_TIMEOUT = 15


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    for _ in range(2):
        ui.click_button("About")
        box = ui.wait_window("About", Role.DIALOG)
        ui.control(Role.LABEL, "Corvane Version 1.032", within=box)
        ui.click_button("Close", within=box)
        wait_until(lambda: ui.window("About") is None, "the About box to close")

    status = quit_corvane(ui, desktop, QUIT_TIMEOUT)
    assert status == 0, f"Corvane ended with status {status}"


run(scenario)
