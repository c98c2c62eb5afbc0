#!/usr/bin/env python3
"""Answers every SCAN on port 6666 with the claims given, each from its own sender address:
claimants.py SENDER=NAME@CLAIMED... Prints "ready" once it listens. A test helper for the boxes that devsim
does not play: one that names another's address, two that answer from one address."""
import socket
import sys

claims = []
for argument in sys.argv[1:]:
    sender, _, rest = argument.partition("=")
    name, _, claimed = rest.partition("@")
    out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    out.bind((sender, 0))
    claims.append((out, name.encode(), claimed.encode()))
listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
listener.bind(("0.0.0.0", 6666))
print("ready", flush=True)
while True:
    request, (host, port) = listener.recvfrom(9000)
    if request[:1] != b"\x05" or request[19:23] != b"SCAN":
        continue
    token = request[1:18]
    for out, name, claimed in claims:
        out.sendto(b"\x06" + token + b"\x01DEVICE\x02" + name + b"\x03\x01IP\x02" + claimed + b"\x03\x04",
                   (host, port))
