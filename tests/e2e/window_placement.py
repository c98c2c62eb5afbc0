#!/usr/bin/env python3
"""Corvane's window opens centred on the screen by its frame, as the window manager draws it."""

import re
import subprocess

from accessible_ui import wait_until
from scenario import run
from user_steps import wait_for_devices

SCREEN = (1280, 1024)  # the virtual desktop's only screen, with no panel on it


def x_output(desktop, *command):
    return subprocess.run(command, env=desktop.env(), check=True, capture_output=True, text=True).stdout


def frame_of(desktop, window):
    """The window's frame as left, top, width, height; None until the window manager has framed it."""
    info = x_output(desktop, "xwininfo", "-id", window)
    left, top, width, height = (int(re.search(rf"{name}:\s+(-?\d+)", info).group(1)) for name in
                                ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
    extents = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)",
                        x_output(desktop, "xprop", "-id", window, "_NET_FRAME_EXTENTS"))
    if extents is None:
        return None
    frame_left, frame_right, frame_top, frame_bottom = (int(value) for value in extents.groups())
    return (left - frame_left, top - frame_top, width + frame_left + frame_right,
            height + frame_top + frame_bottom)


def centred(frame):
    if frame is None:
        return False
    left, top, width, height = frame
    gaps = (left, SCREEN[0] - left - width, top, SCREEN[1] - top - height)
    return min(gaps) >= 0 and abs(gaps[0] - gaps[1]) <= 1 and abs(gaps[2] - gaps[3]) <= 1


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    window = x_output(desktop, "xdotool", "search", "--onlyvisible", "--name", "^Corvane$").split()[0]
    wait_until(lambda: centred(frame_of(desktop, window)),
               "the window's frame centred on the screen")
    assert frame_of(desktop, window)[1] > 0, "the title bar is off the screen"


run(scenario)
