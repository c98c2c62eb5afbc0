#!/usr/bin/env python3
"""Runs inside the network lab (bench/soak.sh): `corvane-cli watch --interval 2 --json` for MINUTES against
forty devsim devices that churn, and prints, every SAMPLE seconds, watch's resident memory, its open
descriptors, the events so far and how late they came, so that growth shows the day it appears.

soak.py CORVANE_CLI DEVSIM MINUTES [SAMPLE_SECONDS]

Every round (six seconds, three searches) devsim starts again with a new set: of the forty devices at
10.66.1.100 to 10.66.1.139 a quarter is away (a different quarter each round) and one in eight answers
under a round's name. So each round some devices are added, some changed and some removed. An event's
lag is from the moment devsim was ready with the round's set to the moment watch's line was read: for
added and changed at most an interval and the copies of a search, for removed two whole searches more.
"""
import json
import os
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
    return f"median {statistics.median(lags):.1f} s, max {max(lags):.1f} s"


def main():
    cli, devsim, minutes = sys.argv[1], sys.argv[2], float(sys.argv[3])
    sample = float(sys.argv[4]) if len(sys.argv) > 4 else min(30.0, max(5.0, minutes * 6))
    batch = "".join(f"addr add {address(index)}/24 dev dv1\n" for index in range(POOL))
    subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "-batch", "-"], input=batch, text=True, check=True)
    state = tempfile.mkdtemp(prefix="soak-state-")
    lock = threading.Lock()
    round_started = [time.monotonic()]
    events = []  # (kind, lag)

    simulator = Devsim(devsim, round_devices(0))
    round_started[0] = time.monotonic()
    watch = subprocess.Popen([cli, "watch", "--interval", INTERVAL, "--json"], stdout=subprocess.PIPE,
                             text=True, env={**os.environ, "XDG_STATE_HOME": state})

    def read_events():
        for line in watch.stdout:
            arrived = time.monotonic()
            with lock:
                events.append((json.loads(line)["event"], arrived - round_started[0]))

    reader = threading.Thread(target=read_events, daemon=True)
    reader.start()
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
            with lock:
                round_started[0] = time.monotonic()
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
    if samples:
        print(f"rss {samples[0][0] / 1024:.1f} -> {samples[-1][0] / 1024:.1f} MB (most "
              f"{max(rss for rss, _ in samples) / 1024:.1f}), fds {samples[0][1]} -> {samples[-1][1]}, "
              f"{len(events)} events in {number + 1} rounds, watch ended with status {status}")


if __name__ == "__main__":
    main()
