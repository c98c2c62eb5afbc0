"""Steps a user takes in Corvane's window, shared by the scenarios."""

import subprocess

from accessible_ui import (DEFAULT_TIMEOUT, Role, find, find_all, is_showing, item_names, table_rows, text_of,
                           wait_until)

ADDRESS_FIELDS = ("WAN IP:", "WAN MAC:", "LAN IP:", "LAN MAC:")
LANGUAGES = ("English", "简体中文", "繁體中文")  # the language selector's items


def wait_for_devices(ui, names, timeout=DEFAULT_TIMEOUT):
    device_list = ui.control(Role.LIST, "Device List")
    names = sorted(names)
    wait_until(lambda: sorted(item_names(device_list)) == names, f"the device list {names}", timeout)


def expected_details(device):
    fields = dict(zip(ADDRESS_FIELDS, (device["wan"]["ip"], device["wan"]["mac"],
                                       device["lan"]["ip"], device["lan"]["mac"])))
    folders = [[folder["name"], folder["space"], folder["free"]] for folder in device.get("folders", [])]
    return fields, folders


def shown_details(ui):
    fields = {name: text_of(ui.control(Role.TEXT, name)) for name in ADDRESS_FIELDS}
    return fields, table_rows(ui.control(Role.TABLE, "Folder Information"))


def select_device(ui, device):
    """Clicks the device in the list and waits until its addresses and folders are shown."""
    device_list = ui.control(Role.LIST, "Device List")
    ui.click(ui.control(Role.LIST_ITEM, device["name"], within=device_list))
    expected = expected_details(device)
    wait_until(lambda: shown_details(ui) == expected, f"the details of {device['name']}")


def close_message_box(ui):
    """Waits for the program's message box, clicks its OK and returns the texts it showed."""
    box = ui.wait_window("Corvane", Role.ALERT)
    texts = [label.get_name() for label in find_all(box, Role.LABEL)]
    ui.click_button("OK", within=box)
    wait_until(lambda: ui.window("Corvane", Role.ALERT) is None, "the message box to close")
    return texts


def quit_corvane(ui, desktop, timeout):
    """Clicks Quit and returns the exit status of the desktop's program once it has ended."""
    ui.click_button("Quit")
    try:
        return desktop.program.wait(timeout)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"the program still runs {timeout} s after Quit") from None


def choose_language(ui, language):
    selector = ui.control(Role.COMBO_BOX, None)
    ui.click(selector)
    name = LANGUAGES[language]
    ui.click(wait_until(lambda: dropped_down_item(selector, name), f"{name} in the dropped-down selector"))


def dropped_down_item(selector, name):
    drop_down = find(selector, Role.LIST)
    return find(drop_down, Role.LIST_ITEM, name) if drop_down is not None and is_showing(drop_down) else None
