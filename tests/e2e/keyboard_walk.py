#!/usr/bin/env python3
"""The keyboard alone: reach the device list, pick a device with an arrow key and see its details, Tab
through the selector and the image buttons to "Access via web" and open the page with Return, on past
"File Share", refresh with F5 and quit with Ctrl+Q. The focus stays in the list while the device's
details are fetched.

With a screen reader (screen_reader_walk.py runs this walk under Orca) every step is also heard: the
device's name, the language selector with its language, and each button's caption."""

import lab_devices
from accessible_ui import Atspi, Role, children, wait_until
from scenario import run
from user_steps import expected_details, shown_details, wait_for_devices

REFRESH_TIMEOUT = 40  # the Refresh wait alone holds the window for about ten seconds
QUIT_TIMEOUT = 15
# From the device list, Tab visits these in turn; Access via web and File Share are enabled by the
# picked device's details.
TAB_STOPS = (
    (Role.TABLE, "Folder Information", ()),
    (Role.COMBO_BOX, "Language", ("Language", "English")),
    (Role.PUSH_BUTTON, "Refresh List", ("Refresh List",)),
    (Role.PUSH_BUTTON, "Access via web", ("Access via web",)),
    (Role.PUSH_BUTTON, "File Share", ("File Share",)),
    (Role.PUSH_BUTTON, "About", ("About",)),
    (Role.PUSH_BUTTON, "Quit", ("Quit",)),
)


def has_state(node, state):
    return node.get_state_set().contains(state)


def selected_item(device_list):
    items = [item for item in children(device_list) if has_state(item, Atspi.StateType.SELECTED)]
    return items[0].get_name() if len(items) == 1 else None


class Ears:
    """What a screen reader heard, or nothing to check without one."""

    def __init__(self, reader):
        self.reader = reader
        self.since = 0

    def listen(self):
        if self.reader:
            self.since = self.reader.mark()

    def expect(self, *texts):
        if self.reader and texts:
            self.reader.wait_to_hear(*texts, since=self.since)


def walk(ui, desktop, devices, reader=None):
    ears = Ears(reader)
    by_name = {device["name"]: device for device in devices}
    wait_for_devices(ui, list(by_name))
    window = ui.main_window()
    wait_until(lambda: has_state(window, Atspi.StateType.ACTIVE), "the window to be active")

    device_list = ui.control(Role.LIST, "Device List")
    focused = lambda node: has_state(node, Atspi.StateType.FOCUSED)  # noqa: E731
    for _ in range(len(TAB_STOPS) + 1):
        if focused(device_list):
            break
        desktop.key("Tab")
        wait_until(lambda: any(focused(node) for node in (device_list, *tab_stops(ui))), "a focused control")
    assert focused(device_list), "Tab never reached the device list"

    ears.listen()
    desktop.key("Down")
    name = wait_until(lambda: selected_item(device_list), "a device picked with the Down key")
    wait_until(lambda: shown_details(ui) == expected_details(by_name[name]), f"the details of {name}")
    wait_until(lambda: focused(device_list), "the focus back in the device list")
    ears.expect(name)

    for (role, control_name, heard), node in zip(TAB_STOPS, tab_stops(ui)):
        ears.listen()
        desktop.key("Tab")
        wait_until(lambda: focused(node), f'the focus on {role.value_nick} "{control_name}"')
        ears.expect(*heard)
        if control_name == "Access via web":
            desktop.key("Return")
            page = by_name[name]["access"]
            wait_until(lambda: desktop.opened() == [page], f"{page} handed to the opener")

    tokens_before = {scan.token for scan in lab_devices.requests("SCAN")}
    desktop.key("F5")
    wait_until(lambda: {scan.token for scan in lab_devices.requests("SCAN")} - tokens_before,
               "a new search after F5")
    wait_for_devices(ui, list(by_name), REFRESH_TIMEOUT)

    desktop.key("ctrl+q")
    status = desktop.program.wait(QUIT_TIMEOUT)
    assert status == 0, f"Corvane ended with status {status}"


def tab_stops(ui):
    window = ui.main_window()
    return [ui.control(role, name, within=window) for role, name, _ in TAB_STOPS]


if __name__ == "__main__":
    run(walk)
