#!/usr/bin/env python3
"""Holds the tun device NAME open as a VPN client does, so that it has a carrier and routes through it
carry datagrams: tun_holder.py NAME. Prints "ready" once attached, then one line for each IPv4 UDP
datagram the kernel sends into the tunnel ("udp SOURCE:PORT > DESTINATION:PORT"), and reads on until it
is terminated. A test helper for a VPN's full tunnel; nothing is forwarded anywhere."""
import fcntl
import os
import socket
import struct
import sys

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000

tun = os.open("/dev/net/tun", os.O_RDWR)
fcntl.ioctl(tun, TUNSETIFF, struct.pack("16sH", sys.argv[1].encode(), IFF_TUN | IFF_NO_PI))
print("ready", flush=True)
while True:
    packet = os.read(tun, 65536)
    if len(packet) < 28 or packet[0] >> 4 != 4 or packet[9] != socket.IPPROTO_UDP:
        continue
    header = (packet[0] & 0x0F) * 4
    source_port, destination_port = struct.unpack("!HH", packet[header:header + 4])
    print(f"udp {socket.inet_ntoa(packet[12:16])}:{source_port} > {socket.inet_ntoa(packet[16:20])}:"
          f"{destination_port}", flush=True)
