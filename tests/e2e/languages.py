#!/usr/bin/env python3
"""Picking a language in the selector rewrites the window's captions, and the names that a screen
reader reads for the controls they caption, in that language."""

from accessible_ui import Role, find_all, wait_until
from scenario import run
from user_steps import LANGUAGES, choose_language, wait_for_devices

# One caption of each kind: under an image button (which is named by it), beside an address field
# (which is named by it too), over a group box, over a folder column, beside the selector.
CAPTIONS = (
    (Role.LABEL, ("Refresh List", "搜寻设备", "搜尋設備")),
    (Role.PUSH_BUTTON, ("Refresh List", "搜寻设备", "搜尋設備")),
    (Role.LABEL, ("LAN MAC:", "对内网卡网卡号码:", "對內網卡網卡號碼:")),
    (Role.TEXT, ("LAN MAC:", "对内网卡网卡号码:", "對內網卡網卡號碼:")),
    (Role.PANEL, ("Device List", "设备列表", "設備列表")),
    (Role.TABLE_COLUMN_HEADER, ("Free Space", "剩余容量", "剩餘容量")),
    (Role.LABEL, ("Language", "语系", "語系")),
)


def captions_in(ui, language):
    window = ui.main_window()
    for role, texts in CAPTIONS:
        names = {node.get_name() for node in find_all(window, role)}
        if texts[language] not in names or any(texts[other] in names for other in range(3) if other != language):
            return False
    return True


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    assert captions_in(ui, 0)
    for language in (1, 2, 0):
        choose_language(ui, language)
        wait_until(lambda: captions_in(ui, language), f"the captions in {LANGUAGES[language]}")


run(scenario)
