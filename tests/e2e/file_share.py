#!/usr/bin/env python3
""""File Share" hands the selected device's share address to the desktop's file manager service
(org.freedesktop.FileManager1 on the session bus, played by a recorder), else to `gio open`, else to
`xdg-open` (recorders on PATH); where none takes it, a message box shows the address. The button is
enabled only while a device's details are shown, by pointer and keyboard alike (Return on a folder row,
the device list's context menu by the Menu key); the menu's copies reach the clipboard and the selection."""

import subprocess

from accessible_ui import Atspi, Role, wait_until
from file_manager import FileManager
from scenario import run
from user_steps import close_message_box, select_device, wait_for_devices

GIVE_UP_TIMEOUT = 30  # a detail query without an answer is given up after about eight seconds
REFRESH_TIMEOUT = 40  # the Refresh wait alone holds the window for about ten seconds


def copied(desktop):
    """The clipboard's and the primary selection's text, as another X client reads them."""
    def read(selection):
        result = subprocess.run(["xclip", "-o", "-selection", selection], env=desktop.env(),
                                capture_output=True, text=True, timeout=10)
        return result.stdout if result.returncode == 0 else None
    return read("clipboard"), read("primary")


def enabled(node):
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def file_share_button(ui):
    return ui.control(Role.PUSH_BUTTON, "File Share")


def folder_cell(ui, name):
    table = ui.control(Role.TABLE, "Folder Information")
    for row in range(table.get_n_rows()):
        cell = table.get_accessible_at(row, 0)
        if cell.get_name() == name:
            return cell
    raise AssertionError(f'no folder row "{name}"')


def scenario(ui, desktop, devices):
    by_name = {device["name"]: device for device in devices}
    wait_for_devices(ui, list(by_name))
    button = file_share_button(ui)
    assert not enabled(button), "File Share is enabled before a device's details are shown"

    select_device(ui, by_name["Share-Box"])
    wait_until(lambda: enabled(button), "File Share enabled by the device's details")

    manager = FileManager(desktop)
    try:
        # No folder row selected: the list of the device's shares.
        ui.click(button)
        wait_until(lambda: manager.shown() == ["ShowFolders\tsmb://10.66.1.20/"], "the shares shown")

        ui.click(folder_cell(ui, "照片 2024"))
        ui.click(button)
        photos = "smb://10.66.1.20/%E7%85%A7%E7%89%87%202024"
        wait_until(lambda: manager.shown()[1:] == [f"ShowFolders\t{photos}"], "the folder shown")

        # By keyboard: Return on a folder row, and the device list's menu by the Menu key.
        ui.click(folder_cell(ui, "100%#?"))
        desktop.key("Return")
        odd_name = "smb://10.66.1.20/100%25%23%3F"
        wait_until(lambda: manager.shown()[2:] == [f"ShowFolders\t{odd_name}"], "the folder opened by Return")
        device_list = ui.control(Role.LIST, "Device List")
        ui.click(ui.control(Role.LIST_ITEM, "Share-Box", within=device_list))
        # The menu opens as the Menu key is handled, so the key after it picks its entry "Open &shares".
        desktop.key("Menu", "s")
        wait_until(lambda: manager.shown()[3:] == ["ShowFolders\tsmb://10.66.1.20/"], "the shares by the menu")
        # A copy reaches the clipboard and the X11 selection alike, for Ctrl+V and the middle button.
        desktop.key("Menu", "m")
        wait_until(lambda: copied(desktop) == ("00:11:22:33:44:55", "00:11:22:33:44:55"), "the LAN MAC copied")
    finally:
        manager.stop()
    assert not desktop.launched("gio") and not desktop.opened(), "a launcher ran beside the service"

    # Without the service, gio takes it; where gio fails, xdg-open; where both fail, a box shows it.
    ui.click(button)
    wait_until(lambda: desktop.launched("gio") == ["open smb://10.66.1.20/"], "the address handed to gio")
    desktop.fail_launcher("gio")
    ui.click(button)
    wait_until(lambda: desktop.opened() == ["smb://10.66.1.20/"], "the address handed to xdg-open")
    desktop.fail_launcher("xdg-open")
    ui.click(button)
    texts = close_message_box(ui)
    assert any("smb://10.66.1.20/" in text for text in texts), texts
    desktop.fail_launcher("gio", False)
    desktop.fail_launcher("xdg-open", False)

    # A LAN IP field that holds no address: the address the device answered from.
    select_device(ui, by_name["Odd-Lan"])
    wait_until(lambda: enabled(button), "File Share enabled for Odd-Lan")
    ui.click(button)
    wait_until(lambda: desktop.launched("gio")[-1:] == ["open smb://10.66.2.30/"], "Odd-Lan's own address")

    # A detail query given up leaves it disabled, as it leaves Access via web.
    ui.click(ui.control(Role.LIST_ITEM, "Silent-Box", within=ui.control(Role.LIST, "Device List")))
    wait_until(lambda: not enabled(button), "File Share disabled by the detail query")
    wait_until(lambda: enabled(ui.control(Role.LIST, "Device List")), "the query given up", GIVE_UP_TIMEOUT)
    assert not enabled(button), "File Share enabled after a query was given up"

    # The known device shows its details at once, but Access via web stays disabled, and so does this.
    select_device(ui, by_name["Share-Box"])
    assert not enabled(button), "File Share enabled after a query was given up"

    # Refresh forgets the devices; a new answer enables it again.
    ui.click_button("Refresh List")
    wait_for_devices(ui, list(by_name), REFRESH_TIMEOUT)
    assert not enabled(button), "File Share enabled after Refresh"
    select_device(ui, by_name["Share-Box"])
    wait_until(lambda: enabled(button), "File Share enabled by the new answer")


run(scenario)
