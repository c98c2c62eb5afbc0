#!/usr/bin/env python3
"""Under a window manager that shows new windows without activating them, Corvane still makes its first
search and lists every device, while its window stays inactive."""

import os

from accessible_ui import Atspi
from scenario import run
from user_steps import wait_for_devices

OPENBOX_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures",
                              "openbox-focus-new-no.xml")


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    states = ui.main_window().get_state_set()
    assert not states.contains(Atspi.StateType.ACTIVE), "the window manager activated the window after all"


run(scenario, openbox_config=OPENBOX_CONFIG)
