#!/usr/bin/env python3
""""Access via web" hands the selected device's management page to the desktop's URL opener, tells in
a message box when the opener could not open it, and refuses an address that is not a web page with a
message box, opening nothing."""

from accessible_ui import wait_until
from scenario import run
from user_steps import close_message_box, select_device, wait_for_devices


def is_web_page(device):
    return device["access"].startswith(("http://", "https://"))


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    web = next(device for device in devices if is_web_page(device))
    other = next(device for device in devices if not is_web_page(device))

    select_device(ui, web)
    ui.click_button("Access via web")
    wait_until(lambda: desktop.opened() == [web["access"]], f"{web['access']} handed to the opener")

    select_device(ui, other)
    ui.click_button("Access via web")
    texts = close_message_box(ui)
    assert any(other["access"] in text for text in texts), texts

    # The opener runs on its own: a page opened after the refusal comes after anything the refusal
    # might have started.
    select_device(ui, web)
    ui.click_button("Access via web")
    wait_until(lambda: len(desktop.opened()) == 2, "the second page handed to the opener")
    assert desktop.opened() == [web["access"]] * 2, desktop.opened()

    # No browser: the opener exits with an error, and the window says so with the address.
    desktop.fail_launcher("xdg-open")
    ui.click_button("Access via web")
    texts = close_message_box(ui)
    assert any(text.startswith("No web browser could open the management page.") and web["access"] in text
               for text in texts), texts
    assert desktop.opened() == [web["access"]] * 3, desktop.opened()


run(scenario)
