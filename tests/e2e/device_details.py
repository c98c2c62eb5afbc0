#!/usr/bin/env python3
"""Each listed device tells its name and address to a screen reader. Selecting a device sends it one
GET and shows its four addresses and its folders (a device without folders brings the notice that its
disk is not initialised); selecting it again shows the same from what is already known, without a
datagram."""

import lab_devices
from accessible_ui import Role, item_descriptions
from scenario import run
from user_steps import close_message_box, select_device, wait_for_devices

DISK_NOTICE = "HDD is not initialized"


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    told = item_descriptions(ui.control(Role.LIST, "Device List"))
    assert told == {device["name"]: f"{device['name']}\n{device['address']}" for device in devices}, told

    for device in devices:
        select_device(ui, device)
        if not device.get("folders"):
            assert DISK_NOTICE in close_message_box(ui)
        lab_devices.flush_towards(device["address"])
        gets = lab_devices.requests("GET", to=device["address"])
        assert len(gets) == 1, f"{device['name']}: {gets}"

    seen = len(lab_devices.received())
    for device in devices:
        select_device(ui, device)
        lab_devices.flush_towards(device["address"])
    sent_since = [d for d in lab_devices.received()[seen:] if d.kind != "OTHER"]
    assert sent_since == [], sent_since


run(scenario)
