"""Runs one end-to-end scenario: the real Corvane on a virtual desktop, its devices played by devsim in
the network lab, read and driven through its accessibility tree as a screen reader would.

    python3 SCENARIO.py CORVANE_BINARY FIXTURE

FIXTURE is the devsim fixture the lab runs. On failure a screenshot of the screen is kept in
$E2E_ARTIFACTS when that is set. Exit status: 0 passed, 1 failed, 77 skipped (outside the lab, or a
tool missing).
"""

import os
import sys

from virtual_desktop import VirtualDesktop, inside_the_lab, require_tools, skip


def arguments(names):
    if len(sys.argv) != len(names.split()) + 1:
        sys.exit(f"usage: {sys.argv[0]} {names}")
    return sys.argv[1:]


def run(body, **desktop_options):
    """Starts Corvane itself, which must be inside the lab; body(ui, desktop, fixture_devices) holds
    the scenario's steps and checks. desktop_options go to VirtualDesktop."""
    corvane, fixture = arguments("CORVANE_BINARY FIXTURE")
    if not inside_the_lab():
        skip("Corvane broadcasts; run this through tests/lab/lab.sh")
    drive([corvane], fixture, body, **desktop_options)


def drive(command, fixture, body, stderr=None, **desktop_options):
    """Runs body against the Corvane that command is or starts; stderr takes the command's error
    output, desktop_options go to VirtualDesktop."""
    require_tools()
    try:
        import accessible_ui
        import lab_devices
    except (ImportError, ValueError) as error:
        skip(f"AT-SPI for Python is missing ({error}): install gir1.2-atspi-2.0 and python3-gi")

    with VirtualDesktop(command, stderr, **desktop_options) as desktop:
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
