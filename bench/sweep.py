#!/usr/bin/env python3
"""Runs inside the network lab (bench/sweep.sh): `corvane-cli scan --to 10.66.9.0/24` sweeps a /24 beyond a
router that holds twenty devsim devices (devsim --routed, each missing a share of the SCANs it is sent),
and prints, for each sweep, how many devices it missed, when the last one was listed, and how many SCANs
left Corvane's side (counted by an nftables rule in the lab's own namespace).

sweep.py CORVANE_CLI RUNS
"""
import json
import re
import subprocess
import sys
import time

DEVICES = 20


def nft(commands):
    subprocess.run(["nft", "-f", "-"], input=commands, text=True, check=True)


def scans_sent():
    listing = subprocess.run(["nft", "list", "table", "inet", "sweepcount"], capture_output=True, text=True,
                             check=True).stdout
    return int(re.search(r"counter packets (\d+)", listing).group(1))


def sweep(cli):
    """One search; the devices listed, the seconds until the last of them, the SCANs sent."""
    before = scans_sent()
    start = time.monotonic()
    scan = subprocess.Popen([cli, "scan", "--wait", "3", "--json", "--to", "10.66.9.0/24"], stdout=subprocess.PIPE,
                            text=True)
    listed, last = 0, 0.0
    for line in scan.stdout:
        if json.loads(line).get("type") == "device":
            listed += 1
            last = time.monotonic() - start
    scan.wait(timeout=60)
    return listed, last, scans_sent() - before


def main():
    cli, runs = sys.argv[1], int(sys.argv[2])
    nft("add table inet sweepcount\n"
        "add chain inet sweepcount output { type filter hook output priority 0 ; }\n"
        "add rule inet sweepcount output udp dport 6666 counter\n")
    missed = 0
    for run in range(runs):
        listed, last, sent = sweep(cli)
        missed += DEVICES - listed
        print(f"sweep {run + 1}: missed {DEVICES - listed} of {DEVICES}, last listed after {last:.3f} s "
              f"(from exec), {sent} SCANs sent")
    print(f"missed {missed} of {runs * DEVICES} in {runs} sweeps")
    nft("delete table inet sweepcount\n")


if __name__ == "__main__":
    main()
