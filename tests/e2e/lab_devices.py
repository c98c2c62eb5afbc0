"""The devices' side of the lab: devsim's fixture, its log of received datagrams, and its addresses."""

import json
import os
import re
import socket
import subprocess
from dataclasses import dataclass

from accessible_ui import wait_until

LOG_LINE = re.compile(r"^from (?P<sender>\S+):(?P<port>\d+) to (?P<to>\S+) (?P<kind>\S+) (?P<token>\S+)$")


@dataclass(frozen=True)
class Datagram:
    sender: str
    port: int
    to: str
    kind: str
    token: str


def load_fixture(path):
    with open(path, encoding="utf-8") as fixture:
        return json.load(fixture)["devices"]


def received():
    """Every datagram devsim has received so far, in order."""
    with open(os.environ["LAB_DEVSIM_LOG"], encoding="utf-8", errors="replace") as log:
        matches = (LOG_LINE.match(line.rstrip("\n")) for line in log)
        return [Datagram(m["sender"], int(m["port"]), m["to"], m["kind"], m["token"]) for m in matches if m]


def requests(kind, to=None):
    return [d for d in received() if d.kind == kind and (to is None or d.to == to)]


def flush_towards(address):
    """Sends devsim a datagram it logs and ignores, and waits until it is logged. Corvane's datagrams to
    the same address take the same way, so whatever it sent there before is in the log by then."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.sendto(b"end-to-end test mark", (address, 6666))
        port = sock.getsockname()[1]
        wait_until(lambda: any(d.port == port and d.to == address for d in received()),
                   f"devsim to log the mark sent to {address}")


def take_off_the_network(address):
    """Removes a device's address from the devices' side: devsim can no longer answer for it."""
    namespace = os.environ["LAB_DEVICES_NS"]
    listing = subprocess.run(["ip", "-n", namespace, "-o", "-4", "addr", "show"], check=True,
                             capture_output=True, text=True).stdout
    for line in listing.splitlines():
        fields = line.split()
        if fields[3].split("/")[0] == address:
            subprocess.run(["ip", "-n", namespace, "addr", "del", fields[3], "dev", fields[1]], check=True)
            return
    raise AssertionError(f"{address} is not on the devices' side of the lab")
