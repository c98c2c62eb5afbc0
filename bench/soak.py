#!/usr/bin/env python3
"""Runs inside the network lab (bench/soak.sh): `corvane-cli watch --interval 2 --json` for MINUTES against
forty devsim devices that churn, and prints, every SAMPLE seconds, watch's resident memory, its open
descriptors, the events so far and how late they came, so that growth shows the day it appears.

soak.py CORVANE_CLI DEVSIM MINUTES [SAMPLE_SECONDS]

Every round (six seconds, three searches) devsim starts again with a new set: of the forty devices at
10.66.1.100 to 10.66.1.139 a quarter is away (a different quarter each round) and one in eight answers
under a round's name. So each round some devices are added, some changed and some removed. An event's
lag is from the first SCAN of the search that told it (seen on the devices' side of the link by a packet
socket, on the clock both namespaces share) to the moment watch's line was read: for added and changed
the device's own delay (0 to 195 ms) and watch's work; a removed device is told at the search's end, an
interval after its start.
"""
import contextlib
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

POOL = 40
ROUND_SECONDS = 6
INTERVAL = "2"


def address(index):
    return f"10.66.1.{100 + index}"


def round_devices(number):
    """The devices of a round: (name, address), a quarter away and one in eight renamed."""
    devices = []
    for index in range(POOL):
        if (index + number) % 4 == 0:
            continue
        renamed = (index + number) % 8 == 1
        devices.append({"name": f"Soak-{index:02d}" + (f"-r{number}" if renamed else ""),
                        "address": address(index), "delay_ms": index * 5})
    return devices


# Prints the monotonic time and the token of each search's first request that crosses dv1.
SNIFFER = r"""
import socket, struct, time
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.ntohs(0x0800))
s.bind(("dv1", 0))
print("ready", flush=True)
last = b""
while True:
    frame = s.recv(65535)
    ip = frame[14:]
    if len(ip) < 20 or ip[9] != 17:
        continue
    udp = ip[(ip[0] & 15) * 4:]
    if struct.unpack("!H", udp[2:4])[0] != 6666 or ip[12:16] != bytes([10, 66, 1, 1]):
        continue
    token = udp[9:26]
    if token != last:
        last = token
        print(time.monotonic(), token.decode("latin-1"), flush=True)
"""


class Devsim:
    def __init__(self, binary, devices):
        self.fixture = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
        json.dump({"devices": devices}, self.fixture)
        self.fixture.close()
        self.process = subprocess.Popen(["ip", "netns", "exec", os.environ["LAB_DEVICES_NS"], binary, "--log",
                                         os.devnull, self.fixture.name], stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline() != "ready\n":
            sys.exit("devsim did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        os.unlink(self.fixture.name)


def resident_kb(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def lags_text(lags):
    if not lags:
        return "-"
    return f"median {statistics.median(lags) * 1000:.0f} ms, max {max(lags) * 1000:.0f} ms"


def main():
    cli, devsim, minutes = sys.argv[1], sys.argv[2], float(sys.argv[3])
    sample = float(sys.argv[4]) if len(sys.argv) > 4 else min(30.0, max(5.0, minutes * 6))
    batch = "".join(f"addr add {address(index)}/24 dev dv1\n" for index in range(POOL))
    subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "-batch", "-"], input=batch, text=True, check=True)
    state = tempfile.mkdtemp(prefix="soak-state-")
    lock = threading.Lock()
    searches = [0.0]  # when the latest search's first SCAN crossed the link
    events = []  # (kind, lag)

    sniffer = subprocess.Popen(["ip", "netns", "exec", os.environ["LAB_DEVICES_NS"], sys.executable, "-u", "-c",
                                SNIFFER], stdout=subprocess.PIPE, text=True)
    if sniffer.stdout.readline() != "ready\n":
        sys.exit("the sniffer did not start")

    def read_searches():
        for line in sniffer.stdout:
            with lock:
                searches[0] = float(line.split()[0])

    simulator = Devsim(devsim, round_devices(0))
    watch = subprocess.Popen([cli, "watch", "--interval", INTERVAL, "--json"], stdout=subprocess.PIPE,
                             text=True, env={**os.environ, "XDG_STATE_HOME": state})

    def read_events():
        for line in watch.stdout:
            arrived = time.monotonic()
            with lock:
                events.append((json.loads(line)["event"], arrived - searches[0]))

    for work in (read_searches, read_events):
        threading.Thread(target=work, daemon=True).start()
    start = time.monotonic()
    end = start + minutes * 60
    next_round, next_sample, number, seen = start + ROUND_SECONDS, start + sample, 0, 0
    samples = []
    print(f"watch --interval {INTERVAL} against {POOL} devices churning every {ROUND_SECONDS} s, "
          f"for {minutes:g} min, a sample every {sample:g} s")
    while time.monotonic() < end:
        now = time.monotonic()
        if now >= next_round:
            number += 1
            simulator.stop()
            simulator = Devsim(devsim, round_devices(number))
            next_round += ROUND_SECONDS
        if now >= next_sample:
            with lock:
                recent = events[seen:]
                seen = len(events)
            rss, fds = resident_kb(watch.pid), descriptors(watch.pid)
            samples.append((rss, fds))
            print(f"{now - start:6.0f} s  rss {rss / 1024:5.1f} MB  fds {fds:3d}  events {seen:5d}  "
                  f"lag added/changed {lags_text([lag for kind, lag in recent if kind != 'removed'])}, "
                  f"removed {lags_text([lag for kind, lag in recent if kind == 'removed'])}", flush=True)
            next_sample += sample
        time.sleep(max(0.0, min(next_round, next_sample, end) - time.monotonic()))
    watch.send_signal(signal.SIGTERM)
    status = watch.wait(timeout=10)
    simulator.stop()
    sniffer.terminate()
    sniffer.wait(timeout=10)
    remembered = 0
    with contextlib.suppress(OSError), open(os.path.join(state, "corvane", "known-devices"), encoding="utf-8") as file:
        remembered = sum(1 for _ in file) - 1  # below its heading line
    shutil.rmtree(state)
    if samples:
        print(f"rss {samples[0][0] / 1024:.1f} -> {samples[-1][0] / 1024:.1f} MB (most "
              f"{max(rss for rss, _ in samples) / 1024:.1f}), fds {samples[0][1]} -> {samples[-1][1]}, "
              f"{len(events)} events in {number + 1} rounds, {remembered} devices remembered (each new name is "
              f"one), watch ended with status {status}")


if __name__ == "__main__":
    main()
