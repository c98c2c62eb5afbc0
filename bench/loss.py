#!/usr/bin/env python3
"""Runs inside the network lab (bench/loss.sh): searches by corvane-cli and by the window against devsim's
twenty devices, each of which misses a share of the SCANs it receives (devsim --lose-scans), and prints
how many devices each search missed.

loss.py CORVANE_CLI CORVANE RUNS_CLI RUNS_WINDOW

A device is missed by a search when it lost every copy of that search's request: devsim's log names the
devices that lost each SCAN, so the same count comes out for either program. corvane-cli's own JSON is
compared with it; nothing else loses datagrams in the lab.
"""
import json
import os
import subprocess
import sys
import time

DEVICES = 20


def scans_by_token():
    """For each search's token, in order: the sets of devices that lost each of its SCANs."""
    searches = {}
    with open(os.environ["LAB_DEVSIM_LOG"], encoding="utf-8") as log:
        for line in log:
            words = line.split()
            if len(words) < 6 or words[4] != "SCAN":
                continue
            lost = set()
            if "(devices" in words:
                lost = {int(word.rstrip(")")) for word in words[words.index("(devices") + 1:]}
            searches.setdefault(words[5], []).append(lost)
    return searches


def missed(copies):
    return len(set.intersection(*copies)) if copies else DEVICES


def run_cli(cli, runs):
    listed = 0
    for _ in range(runs):
        result = subprocess.run([cli, "scan", "--wait", "3", "--json"], capture_output=True, text=True, timeout=60)
        # One document with every device, or one line per device (with an address) and a summary line.
        try:
            documents = [json.loads(result.stdout)]
        except json.JSONDecodeError:
            documents = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
        for document in documents:
            # The old document's list of devices, or a device line of the stream (its summary counts none).
            devices = document.get("devices")
            listed += len(devices) if isinstance(devices, list) else (1 if "address" in document else 0)
    return listed


def run_window(corvane, runs):
    tokens_before = set(scans_by_token())
    for _ in range(runs):
        window = subprocess.Popen([corvane], env={**os.environ, "QT_QPA_PLATFORM": "offscreen"},
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The first search listens three seconds; its last copy goes at 1.5 s.
        time.sleep(4)
        window.terminate()
        window.wait(timeout=10)
    return [token for token in scans_by_token() if token not in tokens_before]


def main():
    cli, corvane, runs_cli, runs_window = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    listed = run_cli(cli, runs_cli)
    searches = scans_by_token()
    by_log = sum(missed(copies) for copies in searches.values())
    copies = sorted({len(copies) for copies in searches.values()})
    print(f"corvane-cli: missed {runs_cli * DEVICES - listed} of {runs_cli * DEVICES} "
          f"(devsim's log: {by_log}); requests per search: {copies}")
    tokens = run_window(corvane, runs_window)
    searches = scans_by_token()
    by_log = sum(missed(searches[token]) for token in tokens)
    copies = sorted({len(searches[token]) for token in tokens})
    print(f"window: missed {by_log} of {len(tokens) * DEVICES} (devsim's log); requests per search: {copies}")


if __name__ == "__main__":
    main()
