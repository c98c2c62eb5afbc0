#!/usr/bin/env python3
"""Runs inside the network lab (bench/sweep.sh): `corvane-cli scan --to RANGE` sweeps a range that holds
devsim devices deaf to broadcasts (devsim --routed, each missing a share of the SCANs it is sent), and
prints, for each sweep, how many devices it missed, when the last one was listed and when the scan ended,
and how many SCANs left Corvane's side (counted by an nftables rule in the lab's own namespace); then one
more sweep under strace -T, for the longest sendmsg.

sweep.py CORVANE_CLI RUNS RANGE DEVICES [ADDRESS/PREFIX]
With ADDRESS/PREFIX, cv1 holds that address as well and the devices' side routes its subnet back: a range
of the host's own subnet wider than the lab's /24.
"""
import json
import os
import re
import subprocess
import sys
import time


def nft(commands):
    subprocess.run(["nft", "-f", "-"], input=commands, text=True, check=True)


def scans_sent():
    listing = subprocess.run(["nft", "list", "table", "inet", "sweepcount"], capture_output=True, text=True,
                             check=True).stdout
    return int(re.search(r"counter packets (\d+)", listing).group(1))


def sweep(cli, prefix, prefix_command=()):
    """One search; the devices listed, the seconds until the last of them and until the end, the SCANs."""
    before = scans_sent()
    start = time.monotonic()
    scan = subprocess.Popen([*prefix_command, cli, "scan", "--json", "--to", prefix], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    listed, last = 0, 0.0
    for line in scan.stdout:
        if json.loads(line).get("type") == "device":
            listed += 1
            last = time.monotonic() - start
    scan.wait(timeout=60)
    return listed, last, time.monotonic() - start, scans_sent() - before


def longest_send(cli, prefix):
    """The longest sendmsg of one sweep, as strace -T times it, in seconds."""
    trace = "/tmp/corvane-sweep-strace.%d" % os.getpid()
    sweep(cli, prefix, ["strace", "-f", "-T", "-e", "trace=sendmsg,sendto", "-o", trace])
    with open(trace, encoding="utf-8") as lines:
        times = [float(found.group(1)) for found in (re.search(r"<(\d+\.\d+)>$", line.strip()) for line in lines)
                 if found]
    os.unlink(trace)
    return max(times), len(times)


def main():
    cli, runs, prefix, devices = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    if len(sys.argv) > 5:
        own = sys.argv[5]
        subprocess.run(["ip", "addr", "add", own, "dev", "cv1"], check=True)
        network = subprocess.run(["python3", "-c", f"import ipaddress; print(ipaddress.ip_interface('{own}').network)"],
                                 capture_output=True, text=True, check=True).stdout.strip()
        subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "route", "add", network, "dev", "dv1"], check=True)
    nft("add table inet sweepcount\n"
        "add chain inet sweepcount output { type filter hook output priority 0 ; }\n"
        "add rule inet sweepcount output udp dport 6666 counter\n")
    missed = 0
    for run in range(runs):
        listed, last, end, sent = sweep(cli, prefix)
        missed += devices - listed
        print(f"{prefix} sweep {run + 1}: missed {devices - listed} of {devices}, last listed after {last:.3f} s, "
              f"ended after {end:.3f} s (from exec), {sent} SCANs sent")
    print(f"{prefix}: missed {missed} of {runs * devices} in {runs} sweeps")
    longest, sends = longest_send(cli, prefix)
    print(f"{prefix}: longest sendmsg {longest * 1000:.3f} ms of {sends} (strace -T)")
    nft("delete table inet sweepcount\n")


if __name__ == "__main__":
    main()
