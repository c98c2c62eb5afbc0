"""Runs one end-to-end scenario: the real Corvane on a desktop in the network lab, read and driven
through its accessibility tree as a screen reader would.

    python3 SCENARIO.py CORVANE_BINARY FIXTURE

FIXTURE is the devsim fixture the lab runs. On failure a screenshot of the screen is kept in
$E2E_ARTIFACTS when that is set. Exit status: 0 passed, 1 failed, 77 skipped (outside the lab, or a
tool missing).
"""

import os
import sys

from lab_desktop import LabDesktop, require_lab_and_tools, skip


def run(body):
    """body(ui, desktop, fixture_devices) holds the scenario's steps and checks."""
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} CORVANE_BINARY FIXTURE")
    corvane, fixture = sys.argv[1:]
    require_lab_and_tools()
    try:
        import accessible_ui
        import lab_devices
    except (ImportError, ValueError) as error:
        skip(f"AT-SPI for Python is missing ({error}): install gir1.2-atspi-2.0 and python3-gi")

    with LabDesktop(corvane) as desktop:
        try:
            body(accessible_ui.AccessibleUi(desktop), desktop, lab_devices.load_fixture(fixture))
        except BaseException:
            keep_screenshot(desktop)
            raise


def keep_screenshot(desktop):
    folder = os.environ.get("E2E_ARTIFACTS")
    if folder:
        name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
        path = os.path.join(folder, f"{name}-failure.png")
        desktop.screenshot(path)
        print(f"screenshot at the failure: {path}", file=sys.stderr)
