#!/usr/bin/env python3
"""Under a dark and under a high-contrast colour scheme of the desktop (set the way a user sets one, with
the qt6ct platform theme), every caption on the window's light artwork and the texts of the device list,
the address fields, the folder table and the language selector keep at least 4.5:1 contrast with what
lies behind them, measured on a screenshot."""

import glob
import os
import shutil
import subprocess
import tempfile

from accessible_ui import Role, children, find_all, screen_box as box
from contrast import ENOUGH, Screenshot, text_contrast
from scenario import run, skip
from user_steps import ADDRESS_FIELDS, select_device, wait_for_devices

# qt6ct's colour scheme: one colour per palette role, in the order of QPalette::ColorRole: WindowText,
# Button, Light, Midlight, Dark, Mid, Text, BrightText, ButtonText, Base, Window, Shadow, Highlight,
# HighlightedText, Link, LinkVisited, AlternateBase, NoRole, ToolTipBase, ToolTipText, PlaceholderText.
SCHEMES = {
    "dark": "#eeeeec #353535 #4a4a4a #3e3e3e #232323 #2c2c2c #eeeeec #ffffff #eeeeec #2d2d2d #353535 "
            "#000000 #15539e #ffffff #3584e4 #1b6acb #303030 #000000 #000000 #ffffff #8b8e8f",
    "high contrast": "#ffffff #000000 #ffffff #000000 #ffffff #ffffff #ffffff #ffff00 #ffffff #000000 "
                     "#000000 #ffffff #ffff00 #000000 #00ffff #ff00ff #000000 #000000 #000000 #ffffff "
                     "#ffffff",
}

CAPTIONS = ("Language", "Refresh List", "Access via web", "File Share", "About", "Quit", "Basic Information",
            *ADDRESS_FIELDS)
GROUP_BOXES = ("Device List", "Folder Information")
TITLE_HEIGHT = 14  # a group box's caption stands in its top rows, above the control it holds


def scheme_environment(folder, colours):
    """The environment that makes Qt take its colours from a qt6ct scheme kept in folder."""
    scheme = os.path.join(folder, "scheme.conf")
    line = ", ".join(colours.split())
    with open(scheme, "w") as out:
        out.write(f"[ColorScheme]\nactive_colors={line}\ninactive_colors={line}\ndisabled_colors={line}\n")
    os.makedirs(os.path.join(folder, "qt6ct"))
    with open(os.path.join(folder, "qt6ct", "qt6ct.conf"), "w") as out:
        out.write(f"[Appearance]\ncolor_scheme_path={scheme}\ncustom_palette=true\nstyle=Fusion\n")
    return {"QT_QPA_PLATFORMTHEME": "qt6ct", "XDG_CONFIG_HOME": folder}


def texts_to_measure(ui):
    """(what, rectangle) of every text to measure."""
    window = ui.main_window()
    measured = [(f'caption "{name}"', box(ui.control(Role.LABEL, name))) for name in CAPTIONS]
    measured += [(f'group box "{name}"', box(ui.control(Role.PANEL, name), height=TITLE_HEIGHT))
                 for name in GROUP_BOXES]
    measured += [(f'field "{name}"', box(ui.control(Role.TEXT, name), inset=3)) for name in ADDRESS_FIELDS]
    device_list = ui.control(Role.LIST, "Device List")
    measured += [(f'device "{item.get_name()}"', box(item, inset=1))
                 for item in children(device_list) if item.get_role() == Role.LIST_ITEM]
    table = ui.control(Role.TABLE, "Folder Information")
    for header in find_all(table, Role.TABLE_COLUMN_HEADER):
        measured.append((f'column "{header.get_name()}"', box(header, inset=3)))
    for column in range(table.get_n_columns()):
        measured.append((f"folder cell 0,{column}", box(table.get_accessible_at(0, column), inset=2)))
    measured.append(("language selector", box(ui.control(Role.COMBO_BOX, None, within=window), inset=3)))
    return measured


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    select_device(ui, devices[0])
    # The pointer leaves the window, so that no control is drawn hovered.
    subprocess.run(["xdotool", "mousemove", "--sync", "0", "0"], env=desktop.env(), check=True)
    measured = texts_to_measure(ui)
    shot = Screenshot(desktop)
    failures = []
    for what, (x, y, width, height) in measured:
        contrast = text_contrast(shot.luminances(x, y, width, height))
        if contrast < ENOUGH:
            failures.append(f"{what} at {x},{y} {width}x{height}: {contrast:.2f}:1")
    assert not failures, "texts below 4.5:1: " + "; ".join(failures)


def main():
    if shutil.which("import") is None:
        skip("ImageMagick's import is not installed (scripts/setup.sh installs it)")
    if not glob.glob("/usr/lib/*/qt6/plugins/platformthemes/libqt6ct.so"):
        skip("qt6ct is not installed (scripts/setup.sh installs it)")
    for name, colours in SCHEMES.items():
        with tempfile.TemporaryDirectory(prefix="corvane-scheme-") as folder:
            print(f"under the {name} scheme")
            run(scenario, program_env=scheme_environment(folder, colours))


main()
