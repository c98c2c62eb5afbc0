#!/usr/bin/env python3
"""Start-up lists every device of the fixture; Refresh forgets them all and lists those that still
answer (one of them is taken off the network first)."""

import lab_devices
from scenario import run
from user_steps import wait_for_devices

REFRESH_TIMEOUT = 40  # the Refresh wait alone holds the window for about ten seconds


def scenario(ui, desktop, devices):
    wait_for_devices(ui, [device["name"] for device in devices])
    scans = lab_devices.requests("SCAN")
    assert {scan.sender for scan in scans} == {"10.66.1.1", "10.66.2.1", "10.66.3.1"}, scans
    assert len({scan.token for scan in scans}) == 1, scans

    gone, still_there = devices[-1], devices[:-1]
    lab_devices.take_off_the_network(gone["address"])
    ui.click_button("Refresh List")

    wait_for_devices(ui, [device["name"] for device in still_there], REFRESH_TIMEOUT)
    tokens = [scan.token for scan in lab_devices.requests("SCAN")]
    assert len(set(tokens)) == 2 and tokens[-1] != scans[0].token, tokens


run(scenario)
