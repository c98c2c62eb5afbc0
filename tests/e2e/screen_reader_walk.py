#!/usr/bin/env python3
"""The keyboard walk of keyboard_walk.py under the Orca screen reader, which must say the picked
device's name, the language selector with its language, and the caption of every button reached."""

import screen_reader
from keyboard_walk import walk
from scenario import run
from virtual_desktop import skip

if not screen_reader.available():
    skip("orca is not installed (scripts/setup.sh installs it)")

listener = {}


def start_orca(desktop):
    listener["reader"] = screen_reader.ScreenReader(desktop)
    return listener["reader"]


run(lambda ui, desktop, devices: walk(ui, desktop, devices, listener["reader"]), companion=start_orca)
