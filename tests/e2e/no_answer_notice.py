#!/usr/bin/env python3
"""When no device answers the first search, the empty device list says so, readably, in the language
picked, and a screen reader hears it as the list's description."""

from accessible_ui import Role, item_names, screen_box, wait_until
from contrast import ENOUGH, Screenshot, text_contrast
from scenario import run
from user_steps import choose_language

# The first line of the notice in each language; the notice names the causes and the manual page's section.
NO_ANSWER = ("No device answered.", "没有设备回应。", "沒有設備回應。")
LIST_NAMES = ("Device List", "设备列表", "設備列表")


def notice_heard(ui, language):
    """The notice names the search beyond a router and its key; a build run from its build folder has no
    manual page installed beside it, so it points to the README's section."""
    device_list = ui.control(Role.LIST, LIST_NAMES[language])
    description = device_list.get_description()
    return (description.startswith(NO_ANSWER[language]) and "(Ctrl+L)" in description
            and "Troubleshooting" in description and description.endswith("/README.md"))


def scenario(ui, desktop, devices):
    wait_until(lambda: notice_heard(ui, 0), "the notice that no device answered")
    device_list = ui.control(Role.LIST, LIST_NAMES[0])
    assert item_names(device_list) == [], item_names(device_list)
    x, y, width, height = screen_box(device_list, inset=2)
    # The notice stands in the list's top part: no more than the text is measured there.
    contrast = text_contrast(Screenshot(desktop).luminances(x, y, width, 40))
    assert contrast >= ENOUGH, f"the notice drawn in the list stands out {contrast:.2f}:1"

    for language in (1, 2):
        choose_language(ui, language)
        wait_until(lambda: notice_heard(ui, language), f"the notice in language {language}")


run(scenario)
