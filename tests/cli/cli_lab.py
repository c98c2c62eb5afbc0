#!/usr/bin/env python3
"""corvane-cli in the network lab against devsim: cli_lab.py CORVANE_CLI CASE.

Each CASE is a function below; lab.sh builds the lab that its CTest entry names. Exits 0 when the case
holds, 1 with the differences when it does not, 77 outside a lab (nothing here may broadcast elsewhere).
"""
import contextlib
import fcntl
import json
import re
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

CLI = sys.argv[1]
# The lab helpers that the window's tests share: the SMB server, the file manager service.
SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")
FAILURES = []

# Characters a terminal acts on: an escape sequence, a right-to-left override, the C1 CSI, an isolate, a
# zero-width joiner and a line separator.
ESC_NAME = "Evil\x1b[31mRed\u202eTxt\u009b2J\u2066\u200d\u2028"
# Each of them as corvane-cli's text shows it, and as its JSON writes it.
ESC_SHOWN = "Evil\\x1b[31mRed\\u202eTxt\\u009b2J\\u2066\\u200d\\u2028"
ESC_JSON = b'"Evil\\u001b[31mRed\\u202eTxt\\u009b2J\\u2066\\u200d\\u2028"'
# Every device of tests/cli/fixtures/devices.json: name, address, and the interface of a three-interface lab.
DEVICES = [
    ("Storage-1", "10.66.1.20", "cv1"),
    ("书房存储", "10.66.2.30", "cv2"),
    ("New-Box", "10.66.1.40", "cv1"),
    ("Twin", "10.66.3.50", "cv3"),
    ("Twin", "10.66.1.60", "cv1"),
    ("Quiet", "10.66.1.70", "cv1"),
    (ESC_NAME, "10.66.1.80", "cv1"),
]
STORAGE_1 = {
    "name": "Storage-1",
    "address": "10.66.1.20",
    "sender": "10.66.1.20",
    "lan": {"ip": "10.66.1.20", "mac": "00:11:22:33:44:55"},
    "wan": {"ip": "10.0.0.7", "mac": "00:11:22:33:44:56"},
    "access": "http://10.66.1.20/",
    "folders": [
        {"name": "Public", "space": "931.5 GB", "free": "512.0 GB", "share": "smb://10.66.1.20/Public"},
        {"name": "Media", "space": "931.5 GB", "free": "402.3 GB", "share": "smb://10.66.1.20/Media"},
    ],
}
# details --json of Storage-1: its keys in the documented order, two spaces a level.
STORAGE_1_DOCUMENT = """{
  "name": "Storage-1",
  "address": "10.66.1.20",
  "sender": "10.66.1.20",
  "lan": {
    "ip": "10.66.1.20",
    "mac": "00:11:22:33:44:55"
  },
  "wan": {
    "ip": "10.0.0.7",
    "mac": "00:11:22:33:44:56"
  },
  "access": "http://10.66.1.20/",
  "folders": [
    {
      "name": "Public",
      "space": "931.5 GB",
      "free": "512.0 GB",
      "share": "smb://10.66.1.20/Public"
    },
    {
      "name": "Media",
      "space": "931.5 GB",
      "free": "402.3 GB",
      "share": "smb://10.66.1.20/Media"
    }
  ]
}
"""
# The search lasts WAIT seconds: its request goes out at once and again at 0.5 s and 1.5 s, and the
# fixtures' devices answer within 450 ms.
WAIT = "2"


def make_peers_routers():
    """Every device of the lab answers with the one MAC of its side's veth, as a router would: the peer
    addresses are put into the neighbour table with it, so corvane-cli takes no device's MAC from there.
    Under a private firewalld the devices' namespace cannot be named (/run is a fresh one); those cases
    do not look at what is remembered."""
    if os.environ.get("LAB_NET_CHECKED"):
        return
    links = json.loads(subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "-j", "link", "show"],
                                      stdout=subprocess.PIPE, text=True, check=True).stdout)
    for link in links:
        name = link.get("ifname", "")
        if re.fullmatch(r"dv[1-3]", name):
            subprocess.run(["ip", "neigh", "replace", f"10.66.{name[2]}.2", "lladdr", link["address"], "dev",
                            "cv" + name[2], "nud", "permanent"], check=True)


def inside_the_lab():
    # Under a private firewalld, /run is a fresh one: the lab's namespace is known by what was checked outside.
    if os.environ.get("LAB_NET_CHECKED"):
        own = os.stat("/proc/self/ns/net")
        return f"{own.st_dev}:{own.st_ino}" == os.environ["LAB_NET_CHECKED"]
    name = os.environ.get("LAB_NS", "")
    if not name.startswith("cvlab-c-"):
        return False
    try:
        own, lab = os.stat("/proc/self/ns/net"), os.stat("/run/netns/" + name)
    except OSError:
        return False
    return (own.st_dev, own.st_ino) == (lab.st_dev, lab.st_ino)


def check(what, actual, expected):
    if actual != expected:
        FAILURES.append(f"{what}:\n  expected {expected!r}\n  got      {actual!r}")


def cli(*arguments, env=None, text=True, stdout=subprocess.PIPE, user=None):
    """corvane-cli run to its end; text=False gives the raw bytes of its output."""
    prefix = ["setpriv", f"--reuid={user}", f"--regid={user}", "--clear-groups"] if user is not None else []
    if user is not None:
        env = {"XDG_STATE_HOME": state_folder_of(user), **(env or {})}
    return subprocess.run([*prefix, CLI, *arguments], stdout=stdout, stderr=subprocess.PIPE, text=text,
                          timeout=60, env={**os.environ, **(env or {})})


def state_folder_of(user):
    """A state folder of the case's own that user may write to."""
    folder = tempfile.mkdtemp(prefix="state-", dir=os.environ["XDG_STATE_HOME"])
    os.chown(folder, user, user)
    os.chmod(os.environ["XDG_STATE_HOME"], 0o711)
    return folder


def known(env=None):
    """What corvane-cli remembers, as known --json lists it."""
    result = cli("known", "--json", env=env)
    check("known's status", (result.returncode, result.stderr), (0, ""))
    return json.loads(result.stdout)


def json_lines(stdout):
    """scan --json's stream: every line one JSON object."""
    return [json.loads(line) for line in stdout.splitlines()]


def scanned_devices(stdout, marks=None):
    """The devices of scan --json's stream, after checking that a summary of them ends it. Their marks
    ("new" and "moved_from") are taken out of each, and put into marks by address when it is given."""
    lines = json_lines(stdout)
    devices = [line for line in lines if line.get("type") == "device"]
    check("the summary ends the stream", lines[-1:], [{"type": "summary", "devices": len(devices)}])
    for device in devices:
        mark = (device.pop("new", "missing"), device.pop("moved_from", "missing"))
        check("the marks of " + str(device.get("address")), isinstance(mark[0], bool) and mark[1] != "missing",
              True)
        if marks is not None:
            marks[device["address"]] = mark
    return devices


def rows(stdout, marks=None):
    """The table of scan's text output, each row split into its columns; the first, the mark, is put into
    marks by address when it is given."""
    lines = stdout.splitlines()
    check("the heading", lines[0].split() if lines else [], ["MARK", "ADDRESS", "INTERFACE", "NAME"])
    table = [line.split(None, 3) for line in lines[1:]]
    if marks is not None:
        marks.update({row[1]: row[0] for row in table})
    return [row[1:] for row in table]


def expected_rows(interfaces):
    shown = lambda name: ESC_SHOWN if name == ESC_NAME else name
    return sorted([address, interfaces(address, iface), shown(name)] for name, address, iface in DEVICES)


def scan_lists_every_device(interfaces):
    result = cli("scan", "--wait", WAIT)
    check("scan's status", (result.returncode, result.stderr), (0, ""))
    check("scan's rows", sorted(rows(result.stdout)), expected_rows(interfaces))
    result = cli("scan", "--wait", WAIT, "--json")
    check("scan --json's status", result.returncode, 0)
    devices = scanned_devices(result.stdout)
    check("scan --json's devices", sorted((d["address"], d["name"], d["interface"]) for d in devices),
          sorted((address, name, interfaces(address, iface)) for name, address, iface in DEVICES))
    for device in devices:
        check("local address of " + device["address"], device["local_address"],
              "10.66.%s.1" % device["interface"][2:])
        check("sender of " + device["address"], device["sender"], device["address"])


def scan_one_interface():
    scan_lists_every_device(lambda address, iface: "cv1")


def scan_three_interfaces():
    scan_lists_every_device(lambda address, iface: iface)


def devsim_log():
    with open(os.environ["LAB_DEVSIM_LOG"], encoding="utf-8") as log:
        return [line.split() for line in log]


def devsim_scans():
    """The (sender, destination) of every SCAN devsim has logged."""
    return [(words[1], words[3]) for words in devsim_log() if len(words) > 5 and words[4] == "SCAN"]


def searches():
    """The SCANs devsim has logged, one list of (sender, destination) per search's token, in order."""
    by_token = {}
    for words in devsim_log():
        if len(words) > 5 and words[4] == "SCAN":
            by_token.setdefault(words[5], []).append((words[1], words[3]))
    return list(by_token.values())


def scan_named_interface():
    result = cli("scan", "--wait", WAIT, "--interface", "cv2")
    check("scan --interface's status", result.returncode, 0)
    check("SCANs sent, with their copies", searches(), [[("10.66.2.1:6666", "255.255.255.255")] * 3])
    # Only the device on cv2's own link hears a search sent out of cv2 alone.
    check("devices listed", rows(result.stdout), [["10.66.2.30", "cv2", "书房存储"]])
    for arguments, status, error in [
        (["--interface", "cv9"], 2, "corvane-cli: there is no interface cv9\n"),
        # Up, with 127.0.0.1, and never searched.
        (["--interface", "lo"], 2, "corvane-cli: interface lo is the loopback, which is not searched: no device "
                                   "answers there\n"),
        (["--interface", "cv1", "--to", "10.66.1.20"], 2, None),
    ]:
        result = cli("scan", "--wait", "0.1", *arguments)
        check(f"scan {arguments}'s status", result.returncode, status)
        if error is not None:
            check(f"scan {arguments}'s error", result.stderr.splitlines()[0] + "\n", error)
    check("SCANs sent after the refusals", len(devsim_scans()), 3)


def scan_to_remote_device():
    result = cli("scan", "--wait", WAIT)
    check("a broadcast past the router", (result.returncode, result.stdout), (1, ""))
    check("its message", result.stderr, "corvane-cli: no device answered.\n")
    result = cli("scan", "--wait", WAIT, "--to", "10.66.9.20", "--json")
    check("scan --to's status", result.returncode, 0)
    check("scan --to's devices", scanned_devices(result.stdout),
          [{"type": "device", "name": "Remote-Box", "address": "10.66.9.20", "sender": "10.66.9.20",
            "interface": "cv1", "local_address": "10.66.1.1"}])
    # A device that answered has no need of the copies, which go only to the targets still silent.
    check("SCANs that reached the device", devsim_scans(), [("10.66.1.1:6666", "10.66.9.20")])


BEYOND_ROUTER = [("Far-Ten", "10.66.9.10"), ("Far-Thirty", "10.66.9.30"), ("Far-Twenty", "10.66.9.20")]


def scan_range_beyond_router():
    """A range is swept address by address through the default route; each device is listed once, by its
    own address, and an address that answered gets no copy. A broadcast does not get there."""
    result = cli("scan", "--wait", WAIT)
    check("a broadcast past the router", (result.returncode, result.stdout), (1, ""))
    result = cli("scan", "--wait", WAIT, "--to", "10.66.9.0/24", "--json")
    check("scan --to RANGE's status", (result.returncode, result.stderr), (0, ""))
    check("its devices", sorted((device["name"], device["address"]) for device in scanned_devices(result.stdout)),
          BEYOND_ROUTER)
    swept = searches()[-1]
    check("the SCANs that reached the devices, one each", sorted(swept),
          [("10.66.1.1:6666", address) for _, address in sorted(BEYOND_ROUTER, key=lambda device: device[1])])
    result = cli("scan", "--wait", WAIT, "--to", "10.66.9.20", "--to", "10.66.9.30/32")
    check("an address and a /32", sorted(line.split()[-1] for line in result.stdout.splitlines()[1:]),
          ["Far-Thirty", "Far-Twenty"])
    # A target that cannot be sent to is told once, however often its SCAN goes; the others are searched.
    nft("add table inet cvout\n"
        "add chain inet cvout output { type filter hook output priority 0 ; }\n"
        "add rule inet cvout output ip daddr 10.66.9.20 udp dport 6666 drop\n")
    result = cli("scan", "--wait", WAIT, "--to", "10.66.9.20", "--to", "10.66.9.30")
    nft("delete table inet cvout\n")
    check("scan's status and the one device", (result.returncode, [row[2] for row in rows(result.stdout)]),
          (0, ["Far-Thirty"]))
    check("the warning", result.stderr,
          "corvane-cli: warning: the search could not reach 10.66.9.20: Socket Error # 1: Operation not permitted.\n")
    # Another subnet's broadcast address is not forwarded by the router: scan says so, and names the range.
    # This subnet's own is no directed broadcast beyond a router, and gets no such word.
    for target, errors in [
        ("10.66.9.255", "corvane-cli: warning: no device of 10.66.9.0/24 answered its broadcast address "
                        "10.66.9.255: routers do not forward directed broadcasts unless set to; search the subnet "
                        "as a range instead: --to 10.66.9.0/24\ncorvane-cli: no device answered.\n"),
        ("10.66.1.255", "corvane-cli: no device answered.\n"),
    ]:
        result = cli("scan", "--wait", WAIT, "--to", target)
        check(f"scan --to {target}", (result.returncode, result.stderr), (1, errors))


def watch_range_beyond_router():
    """watch --to RANGE tells each device beyond the router as it appears."""
    import signal
    watch = subprocess.Popen([CLI, "watch", "--interval", "2", "--json", "--to", "10.66.9.0/24"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        lines = [json.loads(watch.stdout.readline()) for _ in range(3)]
        check("devices appearing", sorted((line["event"], line["name"], line["address"]) for line in lines),
              [("added", name, address) for name, address in BEYOND_ROUTER])
        watch.send_signal(signal.SIGTERM)
        check("SIGTERM ends it", (watch.wait(timeout=10), watch.stderr.read()), (0, ""))
    finally:
        if watch.poll() is None:
            watch.kill()
            watch.wait()


def doctor_targets_beyond_router():
    """doctor --to tells of each target whether it answered, and what may stop one that did not."""
    result = cli("doctor", "--wait", WAIT, "--to", "10.66.9.0/24", "--to", "10.66.9.99", "--to", "10.66.9.20")
    check("doctor's status: a target told FAIL fails it", result.returncode, 1)
    lines = [" ".join(line.split()) for line in result.stdout.splitlines()]
    check("the range", [line for line in lines if line.startswith("target 10.66.9.0/24")],
          ["target 10.66.9.0/24 ok 3 of its 254 addresses answered"])
    check("the silent address", [line for line in lines if line.startswith("target 10.66.9.99")],
          ["target 10.66.9.99 FAIL no answer: a router or its firewall may stop unicast to UDP port 6666"])
    check("an address inside the range, told by what answered there",
          [line for line in lines if line.startswith("target 10.66.9.20")], ["target 10.66.9.20 ok answered"])
    check("the cause", lines[-1], "Most likely cause: Nothing answered within 10.66.9.99: no device is there, or "
          "a router or its firewall stops unicast to UDP port 6666.")
    result = cli("doctor", "--wait", WAIT, "--to", "10.66.9.0/24", "--to", "10.66.9.30")
    check("every target answered", (result.returncode, result.stdout.splitlines()[-1]),
          (0, "All is well: 3 devices answered, and nothing keeps them from being found."))
    # Another subnet's broadcast address: no router forwards it by default, and the range does reach it.
    result = cli("doctor", "--wait", WAIT, "--to", "10.66.9.255")
    lines = [" ".join(line.split()) for line in result.stdout.splitlines()]
    check("a directed broadcast beyond the router",
          [line for line in lines if line.startswith(("target 10.66.9.", "fix: search the subnet"))],
          ["target 10.66.9.255 FAIL no answer: routers do not forward directed broadcasts unless set to",
           "fix: search the subnet as a range instead: --to 10.66.9.0/24"])
    check("the cause of a directed broadcast", lines[-1],
          "Most likely cause: Nothing answered within 10.66.9.255: routers do not forward directed broadcasts "
          "unless set to; search the subnet as a range instead: --to 10.66.9.0/24.")
    # Beside a silent address, each is told its own cause.
    result = cli("doctor", "--wait", WAIT, "--to", "10.66.9.255", "--to", "10.66.9.99")
    check("the causes of a directed broadcast and a silent address", result.stdout.splitlines()[-1],
          "Most likely cause: Nothing answered within 10.66.9.99: no device is there, or a router or its firewall "
          "stops unicast to UDP port 6666. Nothing answered within 10.66.9.255 either: routers do not forward "
          "directed broadcasts unless set to; search the subnet as a range instead: --to 10.66.9.0/24.")


def details_text(stdout):
    fields = {}
    for line in stdout.splitlines():
        if not line:
            break
        label, _, value = line.partition("  ")
        fields[label] = value.strip()
    return fields


def details_by_address():
    """The device's name, and the link it is on, come from its answer to a search sent by broadcast and to
    its address, as the window finds it; its answer ends the search, so no copy follows."""
    result = cli("details", "10.66.1.20", "--wait", WAIT, "--json")
    check("details by address's status", (result.returncode, result.stderr), (0, ""))
    check("details by address", json.loads(result.stdout), STORAGE_1)
    check("the search for its name", [sorted(search) for search in searches()],
          [[("10.66.1.1:6666", "10.66.1.20"), ("10.66.1.1:6666", "255.255.255.255")]])
    result = cli("details", "10.66.1.20", "--wait", WAIT)
    check("its name in the text", details_text(result.stdout).get("Name"), "Storage-1")
    # Leading zeros read as they show, never as octal (010 is not 8); what the device did not send is "-".
    result = cli("details", "010.066.001.060", "--wait", WAIT)
    check("details of a padded address, in text", (result.returncode, details_text(result.stdout)),
          (0, {"Name": "Twin", "Address": "10.66.1.60", "Answered from": "10.66.1.60", "LAN IP": "10.66.1.60",
               "LAN MAC": "00:11:22:33:44:99", "WAN IP": "-", "WAN MAC": "-", "Web page": "-",
               "Folders": "none: HDD is not initialized"}))
    result = cli("details", "010.066.001.060", "--wait", WAIT, "--json")
    check("in JSON", [json.loads(result.stdout)[key] for key in ("address", "wan", "access")],
          ["10.66.1.60", {"ip": None, "mac": None}, None])


def details_by_name():
    """In JSON and in text, and by a name in Chinese."""
    result = cli("details", "Storage-1", "--wait", WAIT, "--json")
    check("details by name's status", (result.returncode, result.stderr), (0, ""))
    check("details by name", json.loads(result.stdout), STORAGE_1)
    result = cli("details", "Storage-1", "--wait", WAIT)
    check("details' status", result.returncode, 0)
    check("details' fields", details_text(result.stdout),
          {"Name": "Storage-1", "Address": "10.66.1.20", "Answered from": "10.66.1.20", "LAN IP": "10.66.1.20",
           "LAN MAC": "00:11:22:33:44:55", "WAN IP": "10.0.0.7", "WAN MAC": "00:11:22:33:44:56", "Web page": "http://10.66.1.20/"})
    check("details' folders", result.stdout.split("\n\n")[1].splitlines(),
          ["FOLDER  TOTAL     FREE      SHARE", "Public  931.5 GB  512.0 GB  smb://10.66.1.20/Public",
           "Media   931.5 GB  402.3 GB  smb://10.66.1.20/Media"])
    result = cli("details", "书房存储", "--wait", WAIT)
    check("details by a Chinese name", details_text(result.stdout).get("LAN MAC"), "00:11:22:33:44:66")
    # No device has it in this case, and one has it in another.
    result = cli("details", "storage-1", "--wait", WAIT, "--json")
    check("details by a name in another case", (result.returncode, json.loads(result.stdout or "null")),
          (0, STORAGE_1))


def details_without_folders():
    result = cli("details", "New-Box", "--wait", WAIT)
    check("no folders", (result.returncode, details_text(result.stdout).get("Folders")),
          (0, "none: HDD is not initialized"))
    check("no folders in JSON", json.loads(cli("details", "10.66.1.40", "--json", "--wait", WAIT).stdout)["folders"], [])


def details_by_name_refused():
    """A name that several devices carry, and one that no device carries."""
    for name, status, error in [
        ("Twin", 2, 'corvane-cli: 2 devices are named "Twin"; name one by its address:\n'
                    "  10.66.1.60\n  10.66.3.50\nTry 'corvane-cli help details'.\n"),
        ("No-Such-Box", 1, 'corvane-cli: no device named "No-Such-Box" answered.\n'),
        ("twin", 2, 'corvane-cli: 2 devices are named "twin" in another case; name one by its address:\n'
                    "  10.66.1.60  Twin\n  10.66.3.50  Twin\nTry 'corvane-cli help details'.\n"),
    ]:
        result = cli("details", name, "--wait", WAIT)
        # The addresses between the first line and the last in either order: they are listed as they answered.
        lines = result.stderr.splitlines(keepends=True)
        shown = lines[:1] + sorted(lines[1:-1]) + lines[-1:] if len(lines) > 1 else lines
        check(f"details {name}", (result.returncode, result.stdout, "".join(shown)), (status, "", error))


def details_of_silent_device():
    """A device that never answers a GET: exit 1 once the wait is over, and not before."""
    started = time.monotonic()
    result = cli("details", "10.66.1.70", "--wait", "1")
    check("a silent device", (result.returncode, result.stdout, result.stderr),
          (1, "", "corvane-cli: 10.66.1.70 did not answer within 1 s.\n"))
    check("it waited its second", time.monotonic() - started >= 1, True)


def raw_characters(output):
    """Which of the hostile name's characters reach the terminal as they are, in output's bytes."""
    return [char for char in ESC_NAME if not char.isalnum() and char not in "[" and char.encode() in output]


def escaped_names():
    """The raw bytes of every output, text and JSON: no character of the hostile name reaches the terminal."""
    result = cli("scan", "--wait", WAIT, text=False)
    check("scan's text holds none of them raw", raw_characters(result.stdout), [])
    check("the name escaped", f"10.66.1.80       cv1              {ESC_SHOWN}".encode() in result.stdout, True)
    result = cli("details", "10.66.1.80", "--wait", WAIT)
    check("a folder name escaped", result.stdout.split("\n\n")[1].splitlines()[1], "x\\x07y  1 GB   1 GB  smb://10.66.1.80/x%07y")
    check("the name matched as shown",
          details_text(cli("details", ESC_SHOWN, "--wait", WAIT).stdout).get("LAN MAC"), "00:11:22:33:44:aa")
    for command in (["scan", "--json"], ["details", ESC_SHOWN, "--json"]):
        result = cli(*command, "--wait", WAIT, text=False)
        check(f"{command}'s JSON holds none of them raw", raw_characters(result.stdout), [])
        check(f"{command}'s JSON escapes them", b'"name": ' + ESC_JSON in result.stdout, True)
        check(f"{command}'s folder name", b'"x\\u0007y"' in result.stdout, command[0] == "details")
    names = [device["name"] for device in scanned_devices(cli("scan", "--wait", WAIT, "--json").stdout)]
    check("the name in JSON as sent", ESC_NAME in names, True)


def json_stream():
    """scan --json prints each device as it answers, one object a line, while it goes on listening."""
    scan = subprocess.Popen([CLI, "scan", "--wait", "30", "--json"], stdout=subprocess.PIPE, text=True)
    try:
        lines = [json.loads(scan.stdout.readline()) for _ in DEVICES]
        check("still listening after the last answer", scan.poll(), None)
        check("each line a device, its keys in order", {tuple(line) for line in lines},
              {("type", "name", "address", "sender", "interface", "local_address", "new", "moved_from")})
        check("every device", sorted(line["address"] for line in lines), sorted(d[1] for d in DEVICES))
    finally:
        scan.terminate()
        scan.wait(timeout=30)
    # details stays one document, its keys in order, two spaces a level.
    result = cli("details", "Storage-1", "--wait", WAIT, "--json")
    check("details' document", result.stdout, STORAGE_1_DOCUMENT)


def opener(name="xdg-open", status=0):
    """A stand-in for the desktop's opener name that writes down what it was given and ends with status, and
    the record it writes."""
    folder = tempfile.mkdtemp()
    record = os.path.join(folder, "opened")
    with open(os.path.join(folder, name), "w", encoding="utf-8") as script:
        script.write(f'#!/bin/sh\nprintf "%s\\n" "$@" > {record}.part && mv {record}.part {record}\n'
                     f'exit {status}\n')
    os.chmod(os.path.join(folder, name), 0o755)
    return {"PATH": folder + ":" + os.environ["PATH"]}, record


def open_page():
    env, record = opener()
    result = cli("open", "Storage-1", env=env)
    check("open's status", (result.returncode, result.stdout), (0, "Opening http://10.66.1.20/ with xdg-open\n"))
    # open waits for the opener's verdict, so the record is there once it has ended.
    with open(record, encoding="utf-8") as opened:
        check("what the opener got", opened.read(), "http://10.66.1.20/\n")
    os.remove(record)
    result = cli("open", "10.66.1.80", env=env)
    check("a file address refused", (result.returncode, result.stderr),
          (1, "corvane-cli: access address is not a web address: file:///etc/passwd\n"))
    check("the opener not started", os.path.exists(record), False)
    result = cli("open", "10.66.1.20", "--print", env=env)
    check("open --print", (result.returncode, result.stdout, result.stderr), (0, "http://10.66.1.20/\n", ""))
    check("the opener not started for --print", os.path.exists(record), False)
    failing, _ = opener(status=4)
    result = cli("open", "10.66.1.20", env=failing)
    check("an opener that fails", (result.returncode, result.stdout, result.stderr),
          (3, "", "corvane-cli: the desktop's opener did not open http://10.66.1.20/: xdg-open: exit status 4\n"))
    result = cli("open", "10.66.1.20", env={"PATH": "/nonexistent"})
    check("no opener at all", (result.returncode, result.stderr),
          (3, "corvane-cli: the desktop's opener did not open http://10.66.1.20/: xdg-open: not installed\n"))


# What tests/cli/fixtures/shares.json's Share-Box shares, and the real SMB server serves: each folder's
# name, its share address, and its files.
SHARES = [
    ("Public", "smb://10.66.1.20/Public", ["read-me.txt"]),
    ("共享 文件", "smb://10.66.1.20/%E5%85%B1%E4%BA%AB%20%E6%96%87%E4%BB%B6", ["照片 2026.jpg", "年度报告.txt"]),
    ("100% #1?", "smb://10.66.1.20/100%25%20%231%3F", ["odd.txt"]),
]


def open_share():
    """The address corvane-cli prints lists that share's files through GIO's SMB support, from Samba
    serving the device's folders in the devices' namespace; without --print a launcher receives it. The
    device is named by its address but once: a name costs a search."""
    for program in ("smbd", "gio"):
        if shutil.which(program) is None:
            print(f"skipped: {program} is not installed (scripts/setup.sh --test installs it)")
            sys.exit(77)
    sys.path.insert(0, SUPPORT)
    from smb_lab import SambaServer, SmbLabError, gio_list

    listed = lambda address: sorted(gio_list(address))
    served = {folder: {name: name + "\n" for name in files} for folder, _, files in SHARES}
    with SambaServer(served):
        document = json.loads(cli("details", "10.66.1.20", "--json").stdout)
        check("details' share addresses", [folder["share"] for folder in document["folders"]],
              [address for _, address, _ in SHARES])
        text = cli("details", "10.66.1.20").stdout.split("\n\n")[1].splitlines()
        check("details' SHARE column", [line.split()[-1] for line in text],
              ["SHARE"] + [address for _, address, _ in SHARES])
        for folder, address, files in SHARES:
            result = cli("open", "10.66.1.20", "--share", folder, "--print")
            check(f"open --share {folder} --print", (result.returncode, result.stdout, result.stderr),
                  (0, address + "\n", ""))
            check(f"the files of {folder}", listed(result.stdout.strip()), sorted(files))
        # As SMB matches share names: in any case.
        result = cli("open", "10.66.1.20", "--share", "public", "--print")
        check("a share named in another case", (result.returncode, result.stdout), (0, SHARES[0][1] + "\n"))
        result = cli("open", "10.66.1.20", "--share", "--print")
        check("the list of shares", (result.returncode, result.stdout), (0, "smb://10.66.1.20/\n"))
        check("the shares listed", listed(result.stdout.strip()), sorted(folder for folder, _, _ in SHARES))
        # Its LAN IP field holds no address: the share is where it answered from.
        result = cli("open", "10.66.1.30", "--share", "Public", "--print")
        check("a device without a LAN IP", (result.returncode, result.stdout), (0, "smb://10.66.1.30/Public\n"))
        check("its files", listed(result.stdout.strip()), ["read-me.txt"])
        try:
            gio_list("smb://10.66.1.20/No-Such-Share")
            FAILURES.append("a share that Samba does not serve was listed")
        except SmbLabError:
            pass
    result = cli("open", "10.66.1.20", "--share", "Nope")
    check("a folder the device does not share", (result.returncode, result.stdout, result.stderr),
          (1, "", 'corvane-cli: 10.66.1.20 has no folder "Nope"; its folders:\n  Public\n  共享 文件\n  100% #1?\n'))
    # No session bus here: gio open is the first launcher; it gets the verb and the address, nothing else.
    env, record = opener("gio")
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent"
    result = cli("open", "Share-Box", "--share", "共享 文件", env=env)
    check("open --share's status", (result.returncode, result.stdout), (0, f"Opening {SHARES[1][1]} with gio open\n"))
    with open(record, encoding="utf-8") as opened:
        check("what gio got", opened.read(), f"open\n{SHARES[1][1]}\n")


@contextlib.contextmanager
def session_bus():
    """A session bus of this test's own, on which nothing starts by itself; yields its address."""
    bus = subprocess.Popen(["dbus-daemon", "--config-file=" + os.path.join(SUPPORT, "bare-session-bus.conf"),
                            "--nofork", "--print-address=1"], stdout=subprocess.PIPE, text=True)
    try:
        yield bus.stdout.readline().strip()
    finally:
        bus.terminate()
        bus.wait(timeout=30)


def open_share_in_file_manager():
    """With a file manager service on the session bus, it alone is asked: to show exactly that address."""
    env, record = opener("gio")
    os.symlink(os.path.join(os.path.dirname(record), "gio"), os.path.join(os.path.dirname(record), "xdg-open"))
    shown = record + ".shown"
    with session_bus() as address:
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        fake = subprocess.Popen(["/usr/bin/python3", os.path.join(SUPPORT, "fake_file_manager.py"), shown],
                                stdout=subprocess.PIPE, text=True, env={**os.environ, **env})
        try:
            check("the file manager service", fake.stdout.readline(), "ready\n")
            result = cli("open", "10.66.1.20", "--share", "100% #1?", env=env)
            check("open --share's status", (result.returncode, result.stdout, result.stderr),
                  (0, f"Opening {SHARES[2][1]} with the file manager service\n", ""))
        finally:
            fake.terminate()
            fake.wait(timeout=30)
    with open(shown, encoding="utf-8") as calls:
        check("what it was asked to show", [json.loads(line) for line in calls],
              [{"method": "ShowFolders", "uris": [SHARES[2][1]], "startup_id": ""}])
    check("no launcher started", os.path.exists(record), False)


def doctor_lines(result):
    """doctor's report as label: verdict and text; each label stands apart from its verdict by two spaces
    at least, however long it is."""
    lines = {}
    for line in result.stdout.splitlines():
        match = re.match(r"(\S(?:.*?\S)?) {2,}(\S.*)$", line)
        if match:
            lines[match[1]] = match[2].strip()
    return lines


def fixes(result, label=""):
    """The fix lines of doctor's report, each with the lines that go on from it; only those under the lines
    whose label starts with label, when given."""
    found = []
    current = ""
    for line in result.stdout.splitlines():
        if line and not line.startswith(" "):
            current = line
        if not current.startswith(label):
            continue
        if line.strip().startswith("fix: "):
            found.append(line.strip()[5:])
        elif found and line.startswith(" " * 20) and not line.strip().startswith(("refused", "and ")):
            found[-1] += "\n" + line.strip()
    return found


def doctor_healthy():
    # Long enough for the answers to the last copy to be counted.
    result = cli("doctor", "--wait", "3")
    lines = doctor_lines(result)
    check("doctor's status", result.returncode, 0)
    # The lab gives its interfaces no broadcast address; 255.255.255.255 reaches the subnet all the same.
    check("the interface", lines.get("interface"), "ok    cv1 10.66.1.1/24, searched by broadcast to 255.255.255.255")
    check("the firewall", lines.get("firewall cv1"), "ok    the answers to SCAN and GET from 10.66.1.0/24 pass the "
          "host's rules")
    check("the port", lines.get("port 6666"), "ok    free")
    # Every device answers the request and each of its copies.
    copies = len(searches()[-1])
    answers = copies * len(DEVICES)
    check("the search", lines.get("search cv1"), f"ok    {answers} datagrams, {answers} answers, 0 refused; {len(DEVICES)} devices")
    # The devices of the other subnets sit behind the lab's gateway, which is their own namespace: their
    # details answer through it.
    check("the reach", lines.get("reach cv1"), "ok    7 devices heard on it, reached through it")
    check("the devices reached through the gateway", [line.strip() for line in result.stdout.splitlines()
                                                      if "yet its details answer" in line],
          ["书房存储 (10.66.2.30), Twin (10.66.3.50): default via 10.66.1.2 dev cv1, and yet its details answer, so "
           "it is reached"])
    check("the last line", result.stdout.splitlines()[-1],
          f"All is well: {len(DEVICES)} devices answered, and nothing keeps them from being found.")


@contextlib.contextmanager
def port_held(name=None, dual_stack=False):
    """Another program holding UDP port 6666 meanwhile, under its own name or the one given, on 0.0.0.0 or
    on [::] taking IPv4 as well; yields its process id."""
    rename = f"import ctypes\nctypes.CDLL(None).prctl(15, {name.encode()!r})\n" if name else ""
    bind = ("s = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)\n"
            "s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)\ns.bind(('::', 6666))\n") if dual_stack else \
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\ns.bind(('0.0.0.0', 6666))\n"
    holder = subprocess.Popen([sys.executable, "-c", "import socket, sys\n" + rename + bind +
                               "print('ready', flush=True)\nsys.stdin.read()\n"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        check("the holder ready", holder.stdout.readline(), "ready\n")
        yield holder.pid
    finally:
        holder.stdin.close()
        holder.wait(timeout=10)


def doctor_port_held():
    with port_held() as pid:
        result = cli("doctor", "--wait", "0.5")
        lines = doctor_lines(result)
        check("doctor's status", result.returncode, 1)
        check("the port", lines.get("port 6666"), f"FAIL  held by python3 (pid {pid})")
        check("the fix", f"fix: stop it: kill {pid}" in result.stdout, True)
        check("the search", lines.get("search cv1"),
              "FAIL  cannot search: Could not bind socket. Address and port are already in use.")
        check("the cause", result.stdout.splitlines()[-1],
              f"Most likely cause: Port 6666 is held by python3 (pid {pid}): the answers go to it, and "
              "Corvane cannot listen.")
        result = cli("scan", "--wait", "0.5")
        check("scan's error", (result.returncode, result.stderr),
              (3, f"corvane-cli: UDP port 6666 is in use by python3 (pid {pid}): end it, or run corvane-cli "
                  "doctor\n"))
    for dual_stack in (False, True):
        with port_held(name="corvane", dual_stack=dual_stack) as pid:
            result = cli("scan", "--wait", "0.5")
            check(f"scan's error, a window holding {'[::]' if dual_stack else '0.0.0.0'}",
                  (result.returncode, result.stderr),
                  (3, f"corvane-cli: UDP port 6666 is in use by corvane (pid {pid}): close the Corvane window, or "
                      "run corvane-cli doctor\n"))


def usage_before_sockets():
    """Wrong usage is found before any socket opens: with the port held, a command that bound it first
    would fail with status 3. What the user typed is escaped as device texts are."""
    with port_held():
        for arguments, error in [
            (["scan", "--to", "300.1.1.1"],
             '--to "300.1.1.1" is not an IPv4 address, a host name or a range such as 192.168.2.0/24 (a prefix '
             'length of 0 to 32)'),
            (["scan", "--to", "10.66.9.0/33"],
             '--to "10.66.9.0/33" is not an IPv4 address, a host name or a range such as 192.168.2.0/24 (a '
             'prefix length of 0 to 32)'),
            (["watch", "--to", "10.66.0.0/19"],
             '--to "10.66.0.0/19" holds 8190 addresses; a search reaches at most 4096 (a /20)'),
            (["scan", "--to", "10.66.8.0/21", "--to", "10.66.16.0/21", "--to", "10.66.24.0/29"],
             '--to "10.66.8.0/21", "10.66.16.0/21" and "10.66.24.0/29" hold 4098 addresses together; a search '
             'reaches at most 4096 (a /20)'),
            (["doctor", "--to", "nosuch-nas.lan"], '--to "nosuch-nas.lan" could not be looked up'),
            (["watch", "--to", "nosuch-nas.lan\x1b"],
             '--to "nosuch-nas.lan\\x1b" is not an IPv4 address, a host name or a range such as 192.168.2.0/24 '
             '(a prefix length of 0 to 32)'),
            # What was typed stands in quotes, so that the words around it read as words.
            (["scan", "--to", "no such host"],
             '--to "no such host" is not an IPv4 address, a host name or a range such as 192.168.2.0/24 (a '
             'prefix length of 0 to 32)'),
            # No device answers on this computer's own addresses, however they are written.
            (["scan", "--to", "0.0.0.0"],
             "--to \"0.0.0.0\" leads to this computer (0.0.0.0 stands for it): no device answers there; name a "
             "device's address on the network"),
            (["doctor", "--to", "127.0.0.1"],
             "--to \"127.0.0.1\" leads to this computer's loopback (127.0.0.1): no device answers there; name a "
             "device's address on the network"),
            (["watch", "--to", "localhost"],
             "--to \"localhost\" leads to this computer's loopback (127.0.0.1): no device answers there; name a "
             "device's address on the network"),
            (["scan", "--to", "10.66.9.20", "--to", "127.0.0.0/30"],
             "--to \"127.0.0.0/30\" leads to this computer's loopback (127.0.0.1): no device answers there; name "
             "a device's address on the network"),
            (["details", ""], "DEVICE is empty: name a device by its address or its name"),
            (["open", "", "--print"], "DEVICE is empty: name a device by its address or its name"),
            (["wake", ""], "DEVICE is empty: name a device by its address or its name"),
            # Before the command, an option is an option, and --color is taken there too.
            (["-x"], 'unknown option "-x"'),
            (["--bogus=1", "scan"], 'unknown option "--bogus"'),
            (["--color=sometimes", "scan"], '--color takes auto, always or never, not "sometimes"'),
            (["--color"], "--color needs a value"),
            (["scan", "--interface", "cv1", "--interface", "cv1"], '--interface "cv1" is given twice'),
            (["scan", "--wait", "0.05"], '--wait takes a number of seconds from 0.1 to 3600, not "0.05"'),
            (["details", "10.66.1.20", "--wait", "0.01"],
             '--wait takes a number of seconds from 0.1 to 3600, not "0.01"'),
            (["doctor", "--wait", "0"], '--wait takes a number of seconds from 0.1 to 3600, not "0"'),
            (["scan", "--color=sometimes"], '--color takes auto, always or never, not "sometimes"'),
            (["scan", "--interface", "\x1b[2J\u202e"], "there is no interface \\x1b[2J\\u202e"),
            (["scan", "--bogus\x9b"], 'unknown option "--bogus\\u009b"'),
            (["scan", "-bogus=1"], 'unknown option "-bogus"'),
            (["details", "10.66.1.20", "--wait"], "--wait needs a value"),
            (["scan", "--json=yes"], "--json takes no value"),
            (["scan", "extra\u2028"], 'scan takes no argument: "extra\\u2028"'),
        ]:
            result = cli(*arguments)
            check(f"{arguments}'s status and error", (result.returncode, result.stderr.split("\n")[0]),
                  (2, "corvane-cli: " + error))
    check("SCANs sent", devsim_scans(), [])


def output_not_written():
    """Output that cannot be written fails the command, whatever it found."""
    with open("/dev/full", "w", encoding="utf-8") as full:
        for arguments in (["scan", "--wait", WAIT, "--json"], ["scan", "--wait", WAIT],
                          ["details", "10.66.1.20", "--wait", WAIT, "--json"], ["--version"], ["help", "scan"],
                          # watch runs until it is stopped: its first event's line, lost, stops it.
                          ["watch", "--interval", "1"], ["watch", "--interval", "1", "--json"]):
            result = cli(*arguments, stdout=full)
            check(f"{arguments} into a full disk", (result.returncode, result.stderr),
                  (4, "corvane-cli: cannot write the output: No space left on device\n"))
    check("what the scans heard is remembered", len(known()), len(DEVICES))
    # A reader that has gone (scan | head -1): the scan goes on to its end and remembers all it heard.
    for arguments in (["scan", "--wait", WAIT], ["scan", "--wait", WAIT, "--json"]):
        check("forget --all", cli("forget", "--all").returncode, 0)
        reading, writing = os.pipe()
        os.close(reading)
        try:
            result = cli(*arguments, stdout=writing)
        finally:
            os.close(writing)
        check(f"{arguments} into a closed pipe", (result.returncode, result.stderr),
              (4, "corvane-cli: cannot write the output: Broken pipe\n"))
        check(f"{arguments}: what it heard is remembered", len(known()), len(DEVICES))
    check("forget --all", cli("forget", "--all").returncode, 0)
    head = subprocess.run(["sh", "-c", f"'{CLI}' scan --wait {WAIT} | head -1"], stdout=subprocess.PIPE, text=True,
                          timeout=60)
    check("scan | head -1", head.stdout.split(), ["MARK", "ADDRESS", "INTERFACE", "NAME"])
    check("scan | head -1 remembers every device", len(known()), len(DEVICES))


def scan_as_a_user():
    """A user without privileges, whom the system gives a smaller receive buffer than asked for: a scan
    that finds every device says nothing on standard error."""
    result = cli("scan", "--wait", WAIT, user=65534)  # nobody
    check("scan's status and errors", (result.returncode, result.stderr), (0, ""))
    check("devices listed", len(rows(result.stdout)), len(DEVICES))


FIREWALL_FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "firewall")
PRIVATE_FIREWALL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private_firewall.sh")
def ruleset_lines():
    """The lab's whole packet filter as nft lists it, without handles and what counters counted."""
    listing = subprocess.run(["nft", "list", "ruleset"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             check=True).stdout
    return [re.sub(r"counter packets \d+ bytes \d+", "counter", line.strip()) for line in listing.splitlines()
            if line.strip() and not line.strip().startswith("#")]


def contains_in_order(before, after):
    """Whether every line of before stands in after, in the same order: nothing removed or changed."""
    rest = iter(after)
    return all(any(line == later for later in rest) for line in before)


def fix_commands(result):
    """The commands of doctor's firewall fixes, without the lines that tell how to keep them."""
    return [line for fix in fixes(result, "firewall") for line in fix.split("\n") if line.startswith("sudo ")]


def same_commands(printed, wanted):
    """Whether the printed commands are the wanted ones; one wanted as "re:PATTERN" is matched by it (where
    a rule's position depends on ufw's own files)."""
    return len(printed) == len(wanted) and all(
        re.fullmatch(want[3:], got) if want.startswith("re:") else got == want for got, want in zip(printed, wanted))


def ground_truth(details_address, user=None):
    """What the lab itself says: the addresses scan hears, and whether details gets an answer from
    details_address; for user, when given."""
    found = [device["address"] for device in json_lines(cli("scan", "--wait", "1", "--json", user=user).stdout)
             if device.get("type") == "device"]
    return found, cli("details", details_address, "--wait", "1", user=user).returncode == 0


NFT_RULE = "ip saddr 10.66.1.0/24 udp dport 6666 accept"
FIREWALLD_RICH = "'rule family=\"ipv4\" source address=\"10.66.1.0/24\" port port=\"6666\" protocol=\"udp\" accept'"
FIREWALLD_FIX = ("sudo firewall-cmd --zone={0} --add-rich-rule=" + FIREWALLD_RICH + " && "
                 "sudo firewall-cmd --permanent --zone={0} --add-rich-rule=" + FIREWALLD_RICH)
# Each row: the firewall run privately (None: rules loaded straight into the lab), its setup, doctor's
# verdict on cv1 (the answers dropped [from whom, when not the subnet]: who drops them, or "never asked
# for: ..." where the requests cannot go out; firewalld's handles vary, so its verdict ends before them),
# the fix commands it prints, the address that a rule before the dropping one keeps out, and optionally:
# "user", whom doctor judges for through sudo's variables (and whose scan and details are the truth);
# "warn", the start of its warning on new devices; "after", a device the fix lets in (else 10.66.1.60).
ALLOW_LISTED = "ip saddr '{{ 10.66.1.20, 10.66.1.40 }}' udp sport 6666"
OUTPUT_CHAIN = "nft add table inet filter && nft add chain inet filter output '{{ type filter hook output priority 0; }}'"
DV1_MAC = "$(ip -n \"$LAB_DEVICES_NS\" -br link show dv1 | awk '{{print $3}}')"
# The lab's devices share one network stack, so only the first of them asks for the host's MAC: each
# device of a real LAN does, and the host's neighbour table then holds every device's MAC.
NEIGHBOURS = "for a in 20 40 60 70 80; do ip neigh replace 10.66.1.$a lladdr " + DV1_MAC + " dev cv1; done && "
NEW_DEVICES = "warn  the answers to {} from new devices of 10.66.1.0/24 (tried from 10.66.1.254) are dropped by "
# Echo replies from the devices' side count against a quota on what comes from the subnet: three of 228
# bytes spend 200.
SPEND_QUOTA = "(ping -c 3 -i 0.2 -W 1 -s 200 10.66.1.20 >/dev/null || true)"
CGROUP_NOTE = ("no fix is offered: the rules choose by the cgroup of the program ({}), and an allow for the subnet "
               "would let the answers in for every program; run Corvane in a cgroup they let in")
DOCTOR_RULESETS = {
    "nft_accepts": (None, "nft -f {fixtures}/stateful-open.nft", "ok", [], None),
    "nft_catch_all_drop": (None, "nft -f {fixtures}/catch-all-drop.nft",
                           "SCAN: nftables: rule inet filter input handle 6 (counter drop)",
                           [f"sudo nft insert rule inet filter input position 6 {NFT_RULE}"], None),
    "nft_policy_drop": (None, "nft -f {fixtures}/stateful-closed.nft",
                        "SCAN: nftables: the policy of chain inet filter input",
                        [f"sudo nft add rule inet filter input {NFT_RULE}"], None),
    "nft_port_drop": (None, "nft -f {fixtures}/port-drop.nft",
                      "SCAN and GET: nftables: rule inet filter input handle 2 (udp dport 6666 drop)",
                      [f"sudo nft insert rule inet filter input position 2 {NFT_RULE}"], None),
    "nft_quarantined_host": (None, "nft -f {fixtures}/catch-all-drop.nft && "
                             "nft insert rule inet filter input position 6 ip saddr 10.66.1.20 drop",
                             "SCAN: nftables: rule inet filter input handle 6 (counter drop)",
                             [f"sudo nft insert rule inet filter input position 6 {NFT_RULE}"], "10.66.1.20"),
    "nft_ingress_drop": (None, "nft add table netdev edge && nft add chain netdev edge in '{{ type filter hook ingress "
                         "device \"cv1\" priority 0; }}' && nft add rule netdev edge in udp sport 6666 drop",
                         "SCAN and GET: nftables: rule netdev edge in handle 2 (udp sport 6666 drop)",
                         [f"sudo nft insert rule netdev edge in position 2 {NFT_RULE}"], None),
    "nft_notrack": (None, "nft -f {fixtures}/stateful-closed.nft && nft add table inet raw && nft add chain inet raw pre "
                    "'{{ type filter hook prerouting priority raw; }}' && nft add rule inet raw pre udp sport 6666 notrack",
                    "SCAN and GET: nftables: the policy of chain inet filter input",
                    [f"sudo nft add rule inet filter input {NFT_RULE}"], None),
    "nft_two_tables": (None, "nft -f {fixtures}/port-drop.nft && nft add table ip other && nft add chain ip other in "
                       "'{{ type filter hook input priority 10; policy drop; }}'",
                       "SCAN and GET: nftables: rule inet filter input handle 2 (udp dport 6666 drop)",
                       [f"sudo nft insert rule inet filter input position 2 {NFT_RULE}",
                        f"sudo nft add rule ip other in {NFT_RULE}"], None),
    # A drop in a nat chain on prerouting: the kernel lets these answers in all the same, and so does the
    # lab's own scan and details.
    "nft_nat_prerouting": (None, "nft add table ip nat && nft add chain ip nat pre '{{ type nat hook prerouting "
                           "priority dstnat; }}' && nft add rule ip nat pre udp sport 6666 drop", "ok", [], None),
    "nft_mangle_prerouting": (None, "nft add table ip mangle && nft add chain ip mangle pre '{{ type filter hook "
                              "prerouting priority mangle; }}' && nft add rule ip mangle pre udp sport 6666 drop",
                              "SCAN and GET: nftables: rule ip mangle pre handle 2 (udp sport 6666 drop)",
                              [f"sudo nft insert rule ip mangle pre position 2 {NFT_RULE}"], None),
    # An ingress chain of lo sees nothing of cv1.
    "nft_lo_ingress": (None, "nft add table inet edge && nft add chain inet edge in '{{ type filter hook ingress "
                       "device \"lo\" priority 0; }}' && nft add rule inet edge in udp sport 6666 drop", "ok", [], None),
    "iptables_xt_matches": (None, "iptables-nft -A INPUT -m addrtype --dst-type LOCAL -m iprange --src-range "
                            "10.66.1.100-10.66.1.200 -j DROP && iptables-nft -A INPUT -p udp -m multiport --sports "
                            "6666,6667 -m conntrack --ctstate NEW,ESTABLISHED -j ACCEPT && iptables-nft -P INPUT DROP",
                            "ok", [], None),
    "iptables_debian": (None, "iptables-nft -A INPUT -m conntrack --ctstate RELATED,ESTABLISHED -j ACCEPT && "
                        "iptables-nft -A INPUT -p tcp -m multiport --dports 22,80 -j ACCEPT && iptables-nft -A INPUT -j REJECT",
                        "SCAN: iptables-nft: rule 3 of chain INPUT (-A INPUT -j REJECT --reject-with icmp-port-unreachable)",
                        ["sudo iptables-nft -I INPUT 3 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT"], None),
    # Every rule native to nftables: no warning marks the table, its shape tells iptables-nft's.
    "iptables_native_rules": (None, "iptables-nft -A INPUT -p udp --dport 6666 -j DROP",
                              "SCAN and GET: iptables-nft: rule 1 of chain INPUT (-A INPUT -p udp -m udp --dport 6666 -j DROP)",
                              ["sudo iptables-nft -I INPUT 1 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT"], None),
    "iptables_native_rules_allow": (None, "iptables-nft -A INPUT -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT && "
                                    "iptables-nft -A INPUT -p udp --dport 6666 -j DROP", "ok", [], None),
    "iptables_allows": (None, "iptables-nft -A INPUT -m state --state RELATED,ESTABLISHED -j ACCEPT && "
                        "iptables-nft -A INPUT -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT && iptables-nft -P INPUT DROP",
                        "ok", [], None),
    "iptables_not_loadable": (None, "iptables-nft -A INPUT -p tcp -m recent --name ssh --rcheck -j DROP && "
                              "nft add rule ip filter INPUT udp dport 6666 ct count over 3 drop",
                              "?: cannot tell: the host's rules cannot be loaded into a private copy: nft -f: Error: "
                              "unsupported xtables compat expression, use iptables-nft with this ruleset", [], None),
    "legacy_policy_drop": (None, "iptables-legacy -A INPUT -m state --state RELATED,ESTABLISHED -j ACCEPT && "
                           "iptables-legacy -A INPUT -s 10.66.1.20 -j DROP && iptables-legacy -P INPUT DROP",
                           "SCAN: legacy iptables: the policy of chain INPUT",
                           ["sudo iptables-legacy -A INPUT -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT"], "10.66.1.20"),
    "legacy_rule_drop": (None, "iptables-legacy -A INPUT -p udp --dport 6666 -j DROP",
                         "SCAN and GET: legacy iptables: rule 1 of chain INPUT (-A INPUT -p udp -m udp --dport 6666 -j DROP)",
                         ["sudo iptables-legacy -I INPUT 1 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT"], None),
    "ufw_default_deny": ("ufw", "ufw allow 22/tcp", "SCAN: ufw: its default policy for incoming traffic",
                         ["sudo ufw allow from 10.66.1.0/24 to any app corvane"], None),
    "ufw_allows": ("ufw", "ufw allow from 10.66.1.0/24 to any app corvane", "ok", [], None),
    "ufw_deny_rule": ("ufw", "ufw default allow incoming && ufw allow 22/tcp && ufw deny 6666/udp",
                      "SCAN: ufw: its rule 2 (-A ufw-user-input -p udp -m udp --dport 6666 -j DROP)",
                      ["sudo ufw insert 2 allow from 10.66.1.0/24 to any app corvane"], None),
    # Appended to before.rules, after its rule for established connections: the answers to SCAN only.
    "ufw_before_rules": ("ufw", "sed -i '/^COMMIT/i -A ufw-before-input -p udp --sport 6666 -j DROP' "
                         "/etc/ufw/before.rules && ufw reload",
                         "SCAN: ufw: the rule \"-A ufw-before-input -p udp -m udp --sport 6666 -j DROP\" of "
                         "/etc/ufw/before.rules",
                         [r"re:sudo iptables-nft -I ufw-before-input \d+ -s 10\.66\.1\.0/24 -p udp --dport 6666 -j ACCEPT"],
                         None),
    "ufw_rule_beside": ("ufw", "ufw default allow incoming && iptables-nft -I INPUT -p udp --dport 6666 -j DROP",
                        "SCAN and GET: iptables-nft: rule 1 of chain INPUT (-A INPUT -p udp -m udp --dport 6666 -j DROP)",
                        ["sudo iptables-nft -I INPUT 1 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT"], None),
    "firewalld_zone": ("firewalld", "firewall-cmd --zone=public --change-interface=cv1",
                       "SCAN: firewalld: its zone public, by rule inet firewalld filter_IN_public handle",
                       [FIREWALLD_FIX.format("public")], None),
    "firewalld_allows": ("firewalld", "firewall-cmd --zone=public --change-interface=cv1 && "
                         "firewall-cmd --zone=public --add-service=corvane", "ok", [], None),
    # A policy's drop comes before any service a zone or the policy allows: it is named, with no fix.
    "firewalld_policy": ("firewalld", "firewall-cmd --permanent --new-policy=cvblock && "
                         "firewall-cmd --permanent --policy=cvblock --add-ingress-zone=ANY && "
                         "firewall-cmd --permanent --policy=cvblock --add-egress-zone=HOST && "
                         "firewall-cmd --permanent --policy=cvblock --add-rich-rule='rule family=ipv4 source "
                         "address=10.66.1.0/24 port port=6666 protocol=udp drop' && firewall-cmd --reload && "
                         "firewall-cmd --zone=public --change-interface=cv1 && firewall-cmd --zone=public "
                         "--add-service=corvane",
                         "SCAN: firewalld: its policy cvblock, by rule inet firewalld filter_IN_policy_cvblock_deny handle",
                         [], None),
    "firewalld_runtime_only": ("firewalld", "firewall-cmd --permanent --zone=public --add-interface=cv1 && "
                               "firewall-cmd --reload && firewall-cmd --zone=internal --change-interface=cv1 && "
                               "firewall-cmd --zone=internal --add-port=8080/tcp",
                               "SCAN: firewalld: its zone internal, by rule inet firewalld filter_IN_internal handle",
                               ["sudo firewall-cmd --zone=internal --add-rich-rule=" + FIREWALLD_RICH +
                                " && sudo firewall-cmd --permanent --zone=public --add-rich-rule=" + FIREWALLD_RICH], None,
                               {"keep": "cv1 is in zone internal at runtime only: after a reload or a reboot it is in "
                                "zone public, which the permanent half opens"}),
    # A direct rule of firewalld: the allow is a direct rule too, or the next reload would lose it.
    "firewalld_direct_rule": ("firewalld", "firewall-cmd --zone=public --change-interface=cv1 && firewall-cmd --zone=public "
                              "--add-service=corvane && firewall-cmd --direct --add-rule ipv4 filter INPUT 0 -p udp "
                              "--dport 6666 -j DROP",
                              "SCAN and GET: iptables-nft: rule 1 of chain INPUT (-A INPUT -p udp -m udp --dport 6666 -j "
                              "DROP), which firewalld's direct rule (priority 0) made",
                              ["sudo firewall-cmd --direct --add-rule ipv4 filter INPUT -1 -s 10.66.1.0/24 -p udp --dport "
                               "6666 -j ACCEPT && sudo firewall-cmd --permanent --direct --add-rule ipv4 filter INPUT -1 -s "
                               "10.66.1.0/24 -p udp --dport 6666 -j ACCEPT"], None),
    # Who sends: rules on the socket's owner judge the requests of the user who asked.
    "nft_owner_drops_user": (None, OUTPUT_CHAIN + " && nft add rule inet filter output meta skuid 65534 udp dport 6666 drop",
                             "SCAN and GET: never asked for: the requests are dropped on their way out by nftables: rule "
                             "inet filter output handle 2 (meta skuid 65534 udp dport 6666 drop)", [], None, {"user": 65534}),
    "nft_owner_other_user": (None, OUTPUT_CHAIN + " && nft add rule inet filter output meta skuid 1234 udp dport 6666 drop",
                             "ok", [], None, {"user": 65534}),
    "nft_owner_drops_user_as_root": (None, OUTPUT_CHAIN + " && nft add rule inet filter output meta skgid 65534 udp dport "
                                     "6666 drop", "ok", [], None),
    # A rule on root's own requests: the asker's search and verdict pass, root's fail alike.
    "nft_owner_drops_root": (None, OUTPUT_CHAIN + " && nft add rule inet filter output meta skuid 0 udp dport 6666 drop",
                             "ok", [], None, {"user": 65534}),
    "iptables_owner_drops_root": (None, "iptables-nft -A OUTPUT -m owner --uid-owner 0 -p udp --dport 6666 -j DROP",
                                  "SCAN and GET: never asked for: the requests are dropped on their way out by iptables-nft: "
                                  "rule 1 of chain OUTPUT (-A OUTPUT -p udp -m owner --uid-owner 0 -m udp --dport 6666 "
                                  "-j DROP)", [], None),
    "iptables_owner_drops_user": (None, "iptables-nft -A OUTPUT -m owner --uid-owner 65534 -p udp --dport 6666 -j DROP",
                                  "SCAN and GET: never asked for: the requests are dropped on their way out by iptables-nft: "
                                  "rule 1 of chain OUTPUT (-A OUTPUT -p udp -m owner --uid-owner 65534 -m udp --dport 6666 "
                                  "-j DROP)", [], None, {"user": 65534}),
    # Who receives: rules on the cgroup of the socket see the asker's, which doctor shares (the case runs in
    # a cgroup of its own, and a child cgroup "other" stands for one the asker is not in). No fix lets
    # answers in past such a rule for every program.
    "nft_cgroup_allows": ("cgroup", "nft -f {fixtures}/stateful-closed.nft && nft add rule inet filter input udp sport "
                          "6666 socket cgroupv2 level 1 '\"{cgroup}\"' accept", "ok", [], None),
    "nft_cgroup_allows_user": ("cgroup", "nft -f {fixtures}/stateful-closed.nft && nft add rule inet filter input udp "
                               "sport 6666 socket cgroupv2 level 1 '\"{cgroup}\"' accept", "ok", [], None,
                               {"user": 65534}),
    "nft_cgroup_allows_another": ("cgroup", "mkdir /sys/fs/cgroup/{cgroup}/other && nft -f {fixtures}/stateful-closed.nft "
                                  "&& nft add rule inet filter input udp sport 6666 socket cgroupv2 level 2 "
                                  "'\"{cgroup}/other\"' accept",
                                  "SCAN: nftables: the policy of chain inet filter input", [], None,
                                  {"user": 65534, "note": CGROUP_NOTE.format("socket cgroupv2 level 2 \"{cgroup}/other\"")}),
    "nft_cgroup_drops": ("cgroup", OUTPUT_CHAIN + " && nft add rule inet filter output socket cgroupv2 level 1 "
                         "'\"{cgroup}\"' udp dport 6666 drop",
                         "SCAN and GET: never asked for: the requests are dropped on their way out by nftables: rule "
                         "inet filter output handle 2 (socket cgroupv2 level 1 \"{cgroup}\" udp dport 6666 drop)",
                         [], None, {"user": 65534}),
    # A cgroup gone since the rule was made: nft names it by number only, which the copy cannot load.
    "nft_cgroup_gone": ("cgroup", "mkdir /sys/fs/cgroup/{cgroup}/gone && nft -f {fixtures}/stateful-closed.nft && nft add "
                        "rule inet filter input udp sport 6666 socket cgroupv2 level 2 '\"{cgroup}/gone\"' accept && "
                        "rmdir /sys/fs/cgroup/{cgroup}/gone",
                        r"?: re:cannot tell: a rule matches a cgroup that nft names only by its number \(socket cgroupv2 "
                        r"level 2 \d+\): the cgroup is gone, or this host has no cgroup v2 hierarchy at /sys/fs/cgroup, so "
                        r"the private copy cannot be given the rule", [], None),
    # iptables' cgroup match looks at the socket a packet carries: a new answer coming in carries none yet,
    # so an allow of it keyed on the cgroup lets nothing in, on the host as in the copy.
    "iptables_cgroup_allows_input": ("cgroup", "iptables-nft -A INPUT -m state --state RELATED,ESTABLISHED -j ACCEPT && "
                                     "iptables-nft -A INPUT -p udp --sport 6666 -m cgroup --path {cgroup} -j ACCEPT && "
                                     "iptables-nft -P INPUT DROP", "SCAN: iptables-nft: the policy of chain INPUT", [],
                                     None, {"user": 65534, "note": CGROUP_NOTE.format("-m cgroup --path {cgroup}")}),
    "iptables_cgroup_drops": ("cgroup", "iptables-nft -A OUTPUT -p udp --dport 6666 -m cgroup --path {cgroup} -j DROP",
                              "SCAN and GET: never asked for: the requests are dropped on their way out by iptables-nft: "
                              "rule 1 of chain OUTPUT (-A OUTPUT -p udp -m udp --dport 6666 -m cgroup --path {cgroup} "
                              "-j DROP)", [], None, {"user": 65534}),
    "iptables_cgroup_drops_another": ("cgroup", "mkdir /sys/fs/cgroup/{cgroup}/other && iptables-nft -A OUTPUT -p udp "
                                      "--dport 6666 -m cgroup --path {cgroup}/other -j DROP", "ok", [], None),
    # Which host: an allow-list passes the devices it lists; others are told apart, and no fix lets them in.
    "nft_allow_list": (None, "nft -f {fixtures}/stateful-closed.nft && nft add rule inet filter input " + ALLOW_LISTED +
                       " accept", "ok", [], None,
                       {"warn": NEW_DEVICES.format("SCAN") + "nftables: the policy of chain inet filter input"}),
    "nft_allow_list_without_replies": (None, "nft add table inet filter && nft add chain inet filter input '{{ type filter "
                                       "hook input priority 0; policy drop; }}' && nft add rule inet filter input " +
                                       ALLOW_LISTED + " ct state new accept",
                                       "GET from 10.66.1.20 and 10.66.1.40: nftables: the policy of chain inet filter input",
                                       ["sudo nft add rule inet filter input ip saddr 10.66.1.20 udp dport 6666 accept",
                                        "sudo nft add rule inet filter input ip saddr 10.66.1.40 udp dport 6666 accept"],
                                       "10.66.1.60",
                                       {"warn": NEW_DEVICES.format("SCAN and GET") + "nftables: the policy of chain inet "
                                        "filter input", "after": "10.66.1.40"}),
    # Probes the search never makes: a flood guard and a guard per sender pass the search's pace.
    "nft_flood_guard": (None, "nft -f {fixtures}/stateful-open.nft && nft insert rule inet filter input limit rate over "
                        "1000/second drop", "ok", [], None),
    "nft_meter_guard": (None, "nft -f {fixtures}/stateful-open.nft && nft insert rule inet filter input udp sport 6666 meter "
                        "guard '{{ ip saddr limit rate over 5/second }}' drop", "ok", [], None),
    # Quotas: the copy gets the host's count of what each has used (after doctor's own search), so a spent
    # one drops there too, and one with room lets the copy's probes through as it lets a search through.
    "nft_quota_room": (None, "nft -f {fixtures}/stateful-open.nft && nft insert rule inet filter input ip saddr "
                       "10.66.1.0/24 quota over 1 mbytes drop", "ok", [], None),
    "nft_quota_spent": (None, "nft -f {fixtures}/stateful-open.nft && nft insert rule inet filter input ip saddr "
                        "10.66.1.0/24 quota over 200 bytes drop && " + SPEND_QUOTA,
                        "SCAN and GET: nftables: rule inet filter input handle 9 (ip saddr 10.66.1.0/24 quota over 200 "
                        "bytes used 200 bytes drop)",
                        [f"sudo nft insert rule inet filter input position 9 {NFT_RULE}"], None),
    "nft_named_quota_spent": (None, "nft -f {fixtures}/stateful-open.nft && nft add quota inet filter cap '{{ over 200 "
                              "bytes }}' && nft insert rule inet filter input ip saddr 10.66.1.0/24 quota name cap drop "
                              "&& " + SPEND_QUOTA,
                              "SCAN and GET: nftables: rule inet filter input handle 10 (ip saddr 10.66.1.0/24 quota name "
                              "\"cap\" drop)", [f"sudo nft insert rule inet filter input position 10 {NFT_RULE}"], None),
    "nft_quota_until_room": (None, "nft -f {fixtures}/stateful-closed.nft && nft add rule inet filter input udp sport "
                             "6666 quota 1 mbytes accept", "ok", [], None),
    "nft_quota_until_spent": (None, "nft -f {fixtures}/stateful-closed.nft && nft add rule inet filter input udp sport "
                              "6666 quota 2000 bytes used 2000 bytes accept",
                              "SCAN: nftables: the policy of chain inet filter input",
                              [f"sudo nft add rule inet filter input {NFT_RULE}"], None),
    # The copy's answers are short: rules on a packet's length or its fragments (which a device's long
    # answer becomes where the link's MTU is smaller) cannot be judged by them; one on TCP alone is no matter.
    "nft_length_drops": (None, "nft -f {fixtures}/stateful-open.nft && nft insert rule inet filter input udp sport 6666 "
                         "meta length '>' 200 drop", "?: cannot tell: a rule matches the length of a packet (meta "
                         "length), and the private copy's answers are not as long as the devices' own", [], None),
    "nft_length_of_tcp": (None, "nft -f {fixtures}/stateful-open.nft && nft insert rule inet filter input tcp dport 22 "
                          "meta length '>' 1000 drop", "ok", [], None),
    "iptables_fragments_drop": (None, "ip link set cv1 mtu 576 && iptables-nft -A INPUT -f -j DROP",
                                "?: cannot tell: a rule matches fragments (-f), and the private copy's answers are "
                                "never long enough to be split, as a device's long answer is where the link's MTU is "
                                "smaller", [], None),
    # Which link: the interface's group and the devices' MACs are mirrored.
    "nft_iifgroup_allows": (None, "ip link set cv1 group 7 && nft -f {fixtures}/stateful-closed.nft && nft add rule inet "
                            "filter input iifgroup 7 udp sport 6666 accept", "ok", [], None),
    "nft_iifgroup_drops": (None, "ip link set cv1 group 7 && nft -f {fixtures}/stateful-open.nft && nft insert rule inet "
                           "filter input iifgroup 7 udp sport 6666 drop",
                           "SCAN and GET: nftables: rule inet filter input handle 9 (iifgroup 7 udp sport 6666 drop)",
                           [f"sudo nft insert rule inet filter input position 9 {NFT_RULE}"], None),
    "nft_mac_allows": (None, NEIGHBOURS + "nft -f {fixtures}/stateful-closed.nft && nft add rule inet filter input ether saddr " +
                       DV1_MAC + " udp sport 6666 accept", "ok", [], None,
                       {"warn": NEW_DEVICES.format("SCAN") + "nftables: the policy of chain inet filter input"}),
    "nft_mac_allows_another": (None, NEIGHBOURS + "nft -f {fixtures}/stateful-closed.nft && nft add rule inet filter input ether saddr "
                               "02:00:00:00:00:99 udp sport 6666 accept",
                               "SCAN: nftables: the policy of chain inet filter input",
                               [f"sudo nft add rule inet filter input {NFT_RULE}"], None),
    # A chain per interface, reached by goto: the allow goes last in the chain the answers went through.
    "nft_interface_vmap": (None, "nft -f {fixtures}/per-interface-vmap.nft",
                           "SCAN: nftables: the policy of chain inet filter input, after chain lan_in",
                           [f"sudo nft add rule inet filter lan_in {NFT_RULE}"], None),
    "nft_interface_vmap_allows": (None, "nft -f {fixtures}/per-interface-vmap.nft && nft add rule inet filter lan_in udp "
                                  "dport 6666 accept", "ok", [], None),
    # A DNAT of UDP 6666 (a container publishing the port) sends new answers elsewhere: named, with where.
    "iptables_dnat_elsewhere": (None, "iptables-nft -t nat -A PREROUTING -p udp --dport 6666 -j DNAT --to-destination "
                                "10.66.1.99:6666", "SCAN: turned aside by NAT before they reach Corvane, by iptables-nft: "
                                "rule 1 of chain PREROUTING of table nat (-A PREROUTING -p udp -m udp --dport 6666 -j DNAT "
                                "--to-destination 10.66.1.99:6666), which sends them to 10.66.1.99:6666", [], None),
    "nft_dnat_elsewhere": (None, "nft add table ip nat && nft add chain ip nat pre '{{ type nat hook prerouting priority "
                           "dstnat; }}' && nft add rule ip nat pre udp dport 6666 dnat to 10.66.1.99",
                           "SCAN: turned aside by NAT before they reach Corvane, by nftables: rule ip nat pre handle 2 "
                           "(udp dport 6666 dnat to 10.66.1.99), which sends them to 10.66.1.99", [], None),
    "nft_dnat_other_port": (None, "nft add table ip nat && nft add chain ip nat pre '{{ type nat hook prerouting priority "
                            "dstnat; }}' && nft add rule ip nat pre udp dport 7777 dnat to 10.66.1.99", "ok", [], None),
    # ipsets belong to a network namespace: the copy gets the host's.
    "iptables_ipset_allows": (None, "ipset create cvallowed hash:ip && ipset add cvallowed 10.66.1.20 && iptables-nft -A "
                              "INPUT -m state --state RELATED,ESTABLISHED -j ACCEPT && iptables-nft -A INPUT -m set "
                              "--match-set cvallowed src -p udp --sport 6666 -j ACCEPT && iptables-nft -P INPUT DROP",
                              "ok", [], None,
                              {"warn": NEW_DEVICES.format("SCAN") + "iptables-nft: the policy of chain INPUT"}),
    "iptables_ipset_drops": (None, "ipset create cvblocked hash:net && ipset add cvblocked 10.66.1.0/24 && iptables-nft "
                             "-A INPUT -m set --match-set cvblocked src -p udp --sport 6666 -j DROP",
                             "SCAN and GET: iptables-nft: rule 1 of chain INPUT (-A INPUT -p udp -m set --match-set "
                             "cvblocked src -m udp --sport 6666 -j DROP)",
                             ["sudo iptables-nft -I INPUT 1 -s 10.66.1.0/24 -p udp --dport 6666 -j ACCEPT"], None),
    "iptables_mac_allows": (None, NEIGHBOURS + "iptables-nft -A INPUT -m state --state RELATED,ESTABLISHED -j ACCEPT && iptables-nft -A "
                            "INPUT -m mac --mac-source " + DV1_MAC + " -p udp --sport 6666 -j ACCEPT && iptables-nft -P "
                            "INPUT DROP", "ok", [], None,
                            {"warn": NEW_DEVICES.format("SCAN") + "iptables-nft: the policy of chain INPUT"}),
}


PRIVATE_CGROUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private_cgroup.sh")
def under_private_cgroup(case):
    """Runs this case again in a cgroup of its own (cgroup v2, in a private mount namespace), so that it,
    doctor and the scan it is checked against are all that cgroup's; returns at once when it runs there."""
    if os.environ.get("PRIVATE_CGROUP"):
        return
    result = subprocess.run([PRIVATE_CGROUP, "--", sys.executable, os.path.abspath(__file__), CLI, case], timeout=300)
    sys.exit(result.returncode)


def under_private_firewall(kind, setup, case):
    """Runs this case again under a private ufw or firewalld set up by setup, and ends with its status;
    returns at once when it runs there already."""
    if os.environ.get("PRIVATE_FIREWALL_INSIDE") == "1":
        return
    own = os.stat("/proc/self/ns/net")
    result = subprocess.run([PRIVATE_FIREWALL, kind, setup, "--", sys.executable, os.path.abspath(__file__), CLI, case],
                            timeout=300, env={**os.environ, "LAB_NET_CHECKED": f"{own.st_dev}:{own.st_ino}"})
    sys.exit(result.returncode)


def doctor_firewalld_panic():
    """firewalld in panic mode drops every packet: told as such, with the command that ends it."""
    under_private_firewall("firewalld", "firewall-cmd --zone=public --change-interface=cv1 && firewall-cmd --panic-on",
                           "doctor_firewalld_panic")
    result = cli("doctor", "--wait", "0.5")
    check("the verdict", doctor_lines(result).get("firewall"),
          "FAIL  firewalld is in panic mode: it drops every packet, in and out")
    check("the fix", fix_commands(result), ["sudo firewall-cmd --panic-off"])
    check("doctor's status", result.returncode, 1)


def firewall_lines(result, label="firewall cv1"):
    """Each verdict line of doctor's report that label starts, in order."""
    return [text for found, text in (re.match(r"(\S(?:.*?\S)?) {2,}(\S.*)$", line).groups()
                                     for line in result.stdout.splitlines() if re.match(r"\S(?:.*?\S)? {2,}\S", line))
            if found == label]


def doctor_rules(row):
    """One ruleset of the table, checked three ways: doctor's verdict against what scan and details get in
    the same lab (for the user it judges for), the printed fix run in the lab makes both work, and the rules
    before stand unchanged in the rules after (the host kept out before stays out)."""
    kind, setup, verdict, commands, quarantined, *more = DOCTOR_RULESETS[row]
    options = more[0] if more else {}
    user = options.get("user")
    if kind == "cgroup":
        under_private_cgroup("doctor_rules_" + row)
        named = os.environ["PRIVATE_CGROUP"]
        kind, setup, verdict = None, setup.replace("{cgroup}", named), verdict.replace("{cgroup}", named)
        options = {key: value.replace("{cgroup}", named) if isinstance(value, str) else value
                   for key, value in options.items()}
    setup = setup.format(fixtures=FIREWALL_FIXTURES)
    if kind:
        under_private_firewall(kind, setup, "doctor_rules_" + row)
    if not kind:
        subprocess.run(["sh", "-c", setup], check=True)
    before = ruleset_lines()
    sudo = {"SUDO_UID": str(user), "SUDO_GID": str(user)} if user is not None else {}
    result = cli("doctor", "--wait", "1", env=sudo)
    lines = firewall_lines(result)
    shown = lines[0] if lines else ""
    kinds, _, where = verdict.partition(": ")
    kinds, _, scope = kinds.partition(" from ")
    if kinds == "?":
        told = doctor_lines(result).get("firewall", "")
        if where.startswith("re:"):  # where it names what changes from run to run
            check("the verdict", re.fullmatch(r"\?     " + where[3:], told) is not None, True)
        else:
            check("the verdict", told, "?     " + where)
        return
    if verdict == "ok":
        check("the verdict", shown[:4], "ok  ")
    else:
        told = where if where.startswith(("never asked for", "turned aside")) else "dropped by " + where
        expected = f"FAIL  the answers to {kinds} from {scope or '10.66.1.0/24'} are {told}"
        check("the verdict", shown[:len(expected)], expected)
    warn = options.get("warn")
    check("the warning on new devices", [line[:len(warn)] if warn else line for line in lines if line.startswith("warn")],
          [warn] if warn else [])
    whom = "nobody (uid 65534" if user else "root (uid 0"
    for what, told in (("judged", "judged for"), ("searched", "searched with")):
        check(f"for whom it {what}", any(line.strip().startswith(f"{told} the requests of {whom}")
                                         for line in result.stdout.splitlines()), True)
    if "note" in options:
        check("why no fix is offered", any(line.strip() == options["note"] for line in result.stdout.splitlines()),
              True)
    if "keep" in options:
        check("how the fix is kept", [line for fix in fixes(result, "firewall") for line in fix.split("\n")][1:2],
              [options["keep"]])
    printed = fix_commands(result)
    if not same_commands(printed, commands):
        FAILURES.append(f"the fix:\n  expected {commands!r}\n  got      {printed!r}")
    check("doctor's status", result.returncode, 0 if verdict == "ok" else 1)
    found, answered = ground_truth("10.66.1.40", user)
    check("scan hears the devices as doctor says", any(a.startswith("10.66.1.") for a in found), "SCAN" not in kinds)
    # doctor's own search is the asker's too: it hears what the asker's scan hears.
    searched = doctor_lines(result).get("search cv1", "")
    heard = re.search(r"(\d+) devices?$", searched)  # none where the search could not go out
    check("doctor's search hears what scan hears", (searched[:4], int(heard[1]) if heard else 0),
          ("ok  " if found else "FAIL", len(found)))
    check("details answers as doctor says", answered, "GET" not in kinds)
    if not commands:
        return
    for command in printed:
        subprocess.run(["sh", "-c", command.replace("sudo ", "")], check=True, stdout=subprocess.DEVNULL)
    after = options.get("after", "10.66.1.60")
    found, answered = ground_truth(after, user)
    check("the fix lets scan hear the devices", after in found, True)
    check("the fix lets details answer", answered, True)
    check("the rules before stand in the rules after", contains_in_order(before, ruleset_lines()), True)
    if quarantined:
        check("the host kept out stays out", quarantined in found, False)
    check("doctor after the fix", (firewall_lines(cli("doctor", "--wait", "1", env=sudo)) or [""])[0][:4],
          "ok  ")


def doctor_secondary_addresses():
    """An interface with a second address in its subnet and one of another subnet is mirrored once, with
    all three: each subnet gets its verdict, and the tool's own words never stand on a line of their own."""
    for address in ("10.66.1.5/24", "10.66.8.1/24"):
        subprocess.run(["ip", "addr", "add", address, "dev", "cv1"], check=True)
    subprocess.run(["nft", "-f", os.path.join(FIREWALL_FIXTURES, "port-drop.nft")], check=True)
    result = cli("doctor", "--wait", "1")
    check("a verdict for each subnet", firewall_lines(result), [
        f"FAIL  the answers to SCAN and GET from {subnet} are dropped by nftables: rule inet filter input handle 2 "
        "(udp dport 6666 drop)" for subnet in ("10.66.1.0/24", "10.66.8.0/24")])
    check("the fixes", fix_commands(result), [
        f"sudo nft insert rule inet filter input position 2 ip saddr {subnet} udp dport 6666 accept"
        for subnet in ("10.66.1.0/24", "10.66.8.0/24")])
    check("no word of ip's own", [line for line in result.stdout.splitlines()
                                  if "File exists" in line or "Command failed" in line], [])
    for command in fix_commands(result):
        subprocess.run(["sh", "-c", command.replace("sudo ", "")], check=True)
    check("after the fixes", [line[:4] for line in firewall_lines(cli("doctor", "--wait", "1"))], ["ok  ", "ok  "])


def reach_lines(result):
    """doctor's lines about reaching the devices: each verdict line of "reach cv1" with the lines under it."""
    found, current = [], None
    for line in result.stdout.splitlines():
        if line.startswith("reach "):
            current = [re.sub(r"^reach \S+ +", "", line)]
            found.append(current)
        elif current is not None and line.startswith(" " * 20):
            current.append(line.strip())
        else:
            current = None
    return found


def run_fixes(lines):
    """Runs each command that a reach line gives as its fix, as root runs it."""
    commands = [entry[5:] if entry.startswith("fix: ") else entry for entry in lines
                if entry.startswith(("fix: sudo ", "sudo ", "fix: corvane-cli ", "corvane-cli "))]
    for command in commands:
        if command.startswith("corvane-cli "):
            check(f"{command} ran", cli(*command.split()[1:], "--wait", "10").returncode, 0)
        else:
            subprocess.run(["sh", "-c", command.replace("sudo ", "")], check=True, stdout=subprocess.DEVNULL)
    return commands


def details_answer(address):
    return cli("details", address, "--wait", "1").returncode == 0


def lab_ip(*arguments):
    subprocess.run(["ip", *arguments], check=True)


def routes_and_rules():
    return (subprocess.run(["ip", "route", "show", "table", "all"], stdout=subprocess.PIPE, text=True).stdout,
            subprocess.run(["ip", "rule", "show"], stdout=subprocess.PIPE, text=True).stdout)


def kept(before, after):
    """Every route and rule there was before is there after."""
    return all(line in after[k].splitlines() for k in range(2) for line in before[k].splitlines())


def routed_out_of(address):
    """The interface the kernel's routing table sends to address out of, as a browser's and a file
    manager's connections go; None where the kernel refuses (a blackhole, an unreachable route)."""
    route = subprocess.run(["ip", "-j", "route", "get", address], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True)
    return json.loads(route.stdout)[0]["dev"] if route.returncode == 0 else None


def reach_case(setup, address, expected, status, name=None):
    """One way a device cannot be reached: setup made in the lab, then doctor's verdict on address
    judged against what scan and details get; then its printed fix run: details answers, nothing removed.
    With name, the device is heard and details asks it on its link, by name and by address alike: doctor
    says its details answer there, and the routing table sends everything else elsewhere."""
    check("scan before", cli("scan", "--wait", "1").returncode, 0)  # remembered, as a user's earlier run
    setup()
    found, answered = ground_truth(address)
    before = routes_and_rules()
    result = cli("doctor", "--wait", "1")
    lines = [entry for entry in reach_lines(result) if address + ")" in entry[0]]
    check(f"doctor on {address}", [entry[0] for entry in lines], [expected])
    check("doctor's status", result.returncode, status)
    check("details by address as doctor says", answered, name is not None)
    if name is not None:
        check("details by name as doctor says", cli("details", name, "--wait", "1").returncode, 0)
        check("the routing table's way is another", routed_out_of(address) != "cv1", True)
        check("no routing line besides", [line for line in result.stdout.splitlines()
                                          if line.startswith("routing ") and address + " " in line], [])
    check("the closing line names it", address in result.stdout.splitlines()[-1], status == 1)
    commands = run_fixes(lines[0] if lines else [])
    check("a fix is printed", bool(commands), True)
    found, answered = ground_truth(address)
    check("with the fix, scan hears it", address in found, True)
    check("with the fix, details answers", answered, True)
    check("with the fix, the routing table sends it out of cv1", routed_out_of(address), "cv1")
    check("nothing removed", kept(before, routes_and_rules()), True)
    after = cli("doctor", "--wait", "1")
    check("doctor after the fix", [entry[0] for entry in reach_lines(after) if address + ")" in entry[0]], [])
    return result


def doctor_reach_other_network():
    """A device that kept an address of another network answers the broadcast; its GET goes to a gateway
    that loses it."""
    reach_case(lambda: lab_ip("route", "replace", "default", "via", "10.66.1.254", "dev", "cv1"), "10.66.5.20",
               "FAIL  Elsewhere (10.66.5.20): an address outside cv1's subnet 10.66.1.0/24: its details, management "
               "page and shares go to the gateway 10.66.1.254 (default via 10.66.1.254 dev cv1), which loses them: a "
               "GET of its details got no answer", 1)


def add_link(name):
    lab_ip("link", "add", name, "type", "veth", "peer", "name", name + "p")
    lab_ip("link", "set", name, "up")
    lab_ip("link", "set", name + "p", "up")


def doctor_reach_bridge():
    """A bridge's route over part of the LAN takes the GET of a device there."""
    def setup():
        add_link("br-lab")
        lab_ip("route", "add", "10.66.1.64/26", "dev", "br-lab")
    reach_case(setup, "10.66.1.80", "FAIL  Bridged (10.66.1.80): heard on cv1, and its details answer there, but "
               "its management page and shares go out of br-lab by 10.66.1.64/26 dev br-lab", 1, name="Bridged")


def doctor_reach_blackhole():
    """A blackhole over part of the LAN: the kernel sends the GET out of the link the device answered on
    all the same, but a browser and a file manager get no route to it."""
    reach_case(lambda: lab_ip("route", "add", "blackhole", "10.66.1.64/27"), "10.66.1.80",
               "FAIL  Bridged (10.66.1.80): heard on cv1, and its details answer there, but the kernel has no route "
               "to its management page and shares", 1, name="Bridged")


def doctor_reach_strict_rp_filter():
    """Strict reverse-path filtering with the device's address routed out of a second link: its answers
    are dropped before any firewall, so it is never heard."""
    def setup():
        add_link("second")
        lab_ip("route", "add", "10.66.1.192/26", "dev", "second")
        subprocess.run(["sysctl", "-qw", "net.ipv4.conf.cv1.rp_filter=1"], check=True)
    reach_case(setup, "10.66.1.200", "FAIL  Far (10.66.1.200): its answers on cv1 are dropped by reverse-path "
               "filtering before any firewall: rp_filter is 1 (strict) there, and the route back to it leaves by "
               "second by 10.66.1.192/26 dev second", 1)


def doctor_reach_vpn_policy():
    """A VPN's full tunnel: a rule sends everything unmarked into its table, the LAN's GETs too."""
    def setup():
        add_link("tun-lab")
        lab_ip("route", "add", "default", "dev", "tun-lab", "table", "51820")
        lab_ip("rule", "add", "not", "fwmark", "0xca6c", "lookup", "51820", "priority", "100")
    reach_case(setup, "10.66.1.20", "FAIL  Here (10.66.1.20), Bridged (10.66.1.80), Far (10.66.1.200), Elsewhere "
               "(10.66.5.20): heard on cv1, and its details answer there, but its management page and shares go out "
               "of tun-lab by rule 100 (not from all fwmark 0xca6c lookup 51820), then default dev tun-lab table 51820",
               1, name="Here")


def doctor_reach_silent_devices():
    """Two remembered devices silent now: one whose address answers no neighbour probe (asleep, its MAC
    known: wake it), one whose address answers ARP while a firewall of its own drops Corvane's request."""
    check("scan before", cli("scan", "--wait", "1").returncode, 0)
    check("details before: its MAC", details_answer("10.66.1.80"), True)
    devices = os.environ["LAB_DEVICES_NS"]
    subprocess.run(["ip", "-n", devices, "addr", "del", "10.66.1.80/24", "dev", "dv1"], check=True)
    subprocess.run(["ip", "netns", "exec", devices, "nft", "add table inet mute\nadd chain inet mute output "
                    "{ type filter hook output priority 0 ; }\nadd rule inet mute output ip saddr 10.66.1.200 "
                    "udp sport 6666 drop"], check=True)
    found, _ = ground_truth("10.66.1.20")
    check("scan hears neither", sorted(set(found) & {"10.66.1.80", "10.66.1.200"}), [])
    result = cli("doctor", "--wait", "1")
    lines = reach_lines(result)
    check("the asleep one", [entry[:2] for entry in lines if "10.66.1.80)" in entry[0]],
          [["warn  Bridged (10.66.1.80): remembered, silent now, and its address answers no neighbour probe (ARP) "
            "on cv1: it is off, asleep or gone", "fix: corvane-cli wake Bridged"]])
    check("the one whose service is silent", [entry[0] for entry in lines if "10.66.1.200)" in entry[0]],
          ["warn  Far (10.66.1.200): remembered, silent now, but its address answers a neighbour probe (ARP) on "
           "cv1: the device is on, and its own service or firewall does not answer Corvane's request (UDP 6666)"])
    check("doctor's status: the heard ones are reached", result.returncode, 0)
    # The device wakes, its address with it; the printed wake then finds it answering.
    subprocess.run(["ip", "-n", devices, "addr", "add", "10.66.1.80/24", "dev", "dv1"], check=True)
    run_fixes([entry for line in lines if "10.66.1.80)" in line[0] for entry in line])
    check("details of the woken one", details_answer("10.66.1.80"), True)


def doctor_after_details():
    """Right after details, connection tracking still holds the GET's flow, so the search hears that
    device through a firewall that drops every new answer: the copy, with no such flow, still says FAIL."""
    nft("flush ruleset\n")
    subprocess.run(["nft", "-f", os.path.join(FIREWALL_FIXTURES, "stateful-closed.nft")], check=True)
    check("details through the stateful ruleset", cli("details", "10.66.1.20", "--wait", "1").returncode, 0)
    result = cli("doctor", "--wait", "1")
    lines = doctor_lines(result)
    check("the verdict", lines.get("firewall cv1"), "FAIL  the answers to SCAN from 10.66.1.0/24 are dropped by "
          "nftables: the policy of chain inet filter input")
    check("what the search heard, told beside it", [line.strip() for line in result.stdout.splitlines()
                                                     if line.strip().startswith("its search heard")],
          ["its search heard devices whose answers the copy drops: 10.66.1.20 (SCAN); they answered within a "
           "connection that an earlier request made (a GET of details)"])
    check("the search", lines.get("search cv1", "").split("; ")[-1], "1 device")
    check("doctor's status", result.returncode, 1)


def children_of(pid):
    """The processes whose parent is pid, with the inode of each one's network namespace."""
    found = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                    found[int(entry)] = os.stat(f"/proc/{entry}/ns/net").st_ino
        except (OSError, ValueError, IndexError):
            continue
    return found


def processes_in(namespaces):
    """The processes of the system that are in any of the network namespaces given (by inode)."""
    holding = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.stat(f"/proc/{entry}/ns/net").st_ino in namespaces:
                holding.append(int(entry))
        except OSError:
            continue
    return holding


def doctor_leaves_nothing():
    """doctor interrupted by SIGINT, or killed, while it tries the rules in its private copy: no process,
    namespace or rule of its own is left."""
    import signal
    nft("add table inet filter\nadd chain inet filter input { type filter hook input priority 0 ; policy drop ; }\n")
    before = ruleset_lines()
    own = os.stat("/proc/self/ns/net").st_ino
    for sig in (signal.SIGINT, signal.SIGKILL):
        caught = {}
        # The copy lives for a fraction of a second: a doctor that ends before it is seen is run again.
        for _ in range(20):
            doctor = subprocess.Popen([CLI, "doctor", "--wait", "0.3"], stdout=subprocess.DEVNULL,
                                      preexec_fn=as_in_a_terminal)
            while doctor.poll() is None and not caught:
                caught = {pid: ns for pid, ns in children_of(doctor.pid).items() if ns != own}
            if caught:
                doctor.send_signal(sig)
            ended = doctor.wait(timeout=60)
            if caught:
                check(f"doctor ended by {sig.name}", ended, -sig)
                break
        check(f"the copy seen before {sig.name}", bool(caught), True)
        deadline = time.monotonic() + 30
        while processes_in(set(caught.values())) and time.monotonic() < deadline:
            time.sleep(0.01)  # the kernel ends the copy's processes as doctor dies
        check(f"no process of the copy after {sig.name}", processes_in(set(caught.values())), [])
        check(f"no namespace named after {sig.name}", os.listdir("/run/netns").count(os.environ["LAB_NS"]), 1)
        check(f"the rules as they were after {sig.name}", ruleset_lines(), before)


def doctor_as_a_user():
    """Without root the rules cannot be read: doctor says who can."""
    result = cli("doctor", "--wait", "0.5", user=65534)  # nobody
    check("the firewall", doctor_lines(result).get("firewall"),
          "?     cannot tell: root can read the rules: sudo corvane-cli doctor")


def doctor_long_interface_name():
    """An interface name as long as the kernel allows: its label still stands apart from its verdict."""
    name = "br-1a2b3c4d5e6f"
    for command in [f"link add {name} type veth peer name cvpeer0", f"addr add 10.66.7.1/24 dev {name}",
                    f"link set {name} up", "link set cvpeer0 up"]:
        subprocess.run(["ip", *command.split()], check=True)
    result = cli("doctor", "--wait", "0.5")
    report = [line for line in result.stdout.splitlines() if line and not line.startswith(" ")][:-1]
    check("every label apart from its verdict",
          [line for line in report if not re.match(r"\S(.*\S)? {2,}(ok|warn|FAIL|\?|skip) ", line)], [])
    check("the verdicts in one column", len({re.search(r" {2,}(ok|warn|FAIL|\?|skip) ", line).start(1)
                                              for line in report if "  " in line}), 1)
    check("the long interface's search", doctor_lines(result).get("search " + name, "")[:4], "FAIL")


def doctor_foreign_token():
    """Answers for another search, and another finder's own SCAN request: each told with who sent it."""
    scans = len(devsim_scans())
    doctor = subprocess.Popen([CLI, "doctor", "--wait", "3"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
    # Once doctor's search is out (devsim has logged it), another finder asks from 10.66.1.21.
    deadline = time.monotonic() + 30
    while len(devsim_scans()) == scans and time.monotonic() < deadline and doctor.poll() is None:
        time.sleep(0.01)
    request = "\x05OtherFinderToken1\x01SCAN\x02\x03\x04"
    subprocess.run(["ip", "netns", "exec", os.environ["LAB_DEVICES_NS"], sys.executable, "-c",
                    "import socket\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                    f"s.bind(('10.66.1.21', 40666))\ns.sendto({request.encode()!r}, ('10.66.1.1', 6666))\n"],
                   check=True)
    stdout, _ = doctor.communicate(timeout=60)
    result = subprocess.CompletedProcess(doctor.args, doctor.returncode, stdout)
    lines = doctor_lines(result)
    check("doctor's status", result.returncode, 1)
    refused = 2 * len(searches()[-1]) + 1
    check("the search", lines.get("search cv1"), f"FAIL  {refused} datagrams, 0 answers, {refused} refused; 0 devices")
    refusals = sorted(line.strip() for line in result.stdout.splitlines() if line.strip().startswith("refused from"))
    answers = [f"refused from 10.66.1.{n}:6666, echo " for n in (21, 22)]
    check("each answer refused, with its sender and reason",
          sorted(line.split('"')[0] + line.split('"')[2] for line in refusals if "echo" in line),
          sorted(f"{sender}: echo of an older search or of another finder's search" for sender in answers
                 for _ in range(len(searches()[-1]))))
    check("the other finder's request", [line for line in refusals if "echo" not in line],
          ["refused from 10.66.1.21:40666: a SCAN request of another finder, not an answer"])
    check("the cause", result.stdout.splitlines()[-1],
          "Most likely cause: Answers came for another search: another finder searches this network, or the "
          "devices answer late. Search again when it is done.")


def scan_lossy_network():
    """Twenty devices that each miss one SCAN in ten (devsim --lose-scans 10 with a fixed seed, so every
    run meets the same losses): the copies of the request find at least 99 % of them."""
    runs, devices, missed = 10, 20, 0
    for _ in range(runs):
        result = cli("scan", "--wait", WAIT, "--json")
        check("scan's status", result.returncode, 0)
        missed += devices - len(scanned_devices(result.stdout))
    check("every search with its two copies", [len(search) for search in searches()], [3] * runs)
    print(f"missed {missed} of {runs * devices}")
    check("at most 1 % missed", missed * 100 <= runs * devices, True)


def nft(commands):
    subprocess.run(["nft", "-f", "-"], input=commands, text=True, check=True)


def scan_failing_interface():
    """The firewall refuses what leaves cv1 for port 6666: the search goes on out of cv2 and cv3."""
    nft("add table inet cvout\n"
        "add chain inet cvout output { type filter hook output priority 0 ; }\n"
        "add rule inet cvout output oifname \"cv1\" udp dport 6666 drop\n")
    result = cli("scan", "--wait", WAIT)
    check("scan's status", result.returncode, 0)
    check("the devices behind cv2 and cv3", sorted(row[2] for row in rows(result.stdout)), ["Behind-2", "Behind-3"])
    check("the warning", result.stderr,
          "corvane-cli: warning: the search could not go out of cv1 (10.66.1.1): "
          "Socket Error # 1: Operation not permitted.\n")
    check("no SCAN from cv1", [sender for sender, _ in devsim_scans() if sender.startswith("10.66.1.1:")], [])
    lines = doctor_lines(cli("doctor", "--wait", "0.5"))
    check("doctor on cv1", lines.get("search cv1"), "FAIL  cannot search: Socket Error # 1: Operation not permitted.")
    nft("delete table inet cvout\n")


def scan_skips_point_to_point():
    """A tunnel carries no broadcast: no SCAN goes into it, and doctor says it was skipped."""
    import fcntl
    import select
    import struct
    tun = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    try:
        fcntl.ioctl(tun, 0x400454CA, struct.pack("16sH", b"cvtun0", 0x0001 | 0x1000))  # TUNSETIFF: tun, no info
        for command in ["addr add 10.66.8.1 peer 10.66.8.2 dev cvtun0", "link set cvtun0 up"]:
            subprocess.run(["ip", *command.split()], check=True)
        result = cli("scan", "--wait", WAIT)
        check("scan's status", result.returncode, 0)
        into_tunnel = []
        while select.select([tun], [], [], 0)[0]:
            packet = os.read(tun, 65536)
            # IPv4 with UDP (protocol 17) to port 6666
            if len(packet) >= 28 and packet[0] >> 4 == 4 and packet[9] == 17:
                header = (packet[0] & 0x0F) * 4
                if struct.unpack("!H", packet[header + 2:header + 4])[0] == 6666:
                    into_tunnel.append(packet)
        check("SCANs into the tunnel", len(into_tunnel), 0)
        lines = doctor_lines(cli("doctor", "--wait", "0.5"))
        check("doctor on the tunnel", [line for line in cli("doctor", "--wait", "0.5").stdout.splitlines()
                                       if "cvtun0" in line],
              ["interface       skip  cvtun0 10.66.8.1/32 skipped: a point-to-point link (a tunnel or VPN) "
               "carries no broadcast, so no search goes out of it"])
        check("no search on the tunnel", "search cvtun0" in lines, False)
        result = cli("scan", "--wait", "0.1", "--interface", "cvtun0")
        check("scan --interface cvtun0", (result.returncode, result.stderr.splitlines()[0]),
              (2, "corvane-cli: interface cvtun0 carries no broadcast (a point-to-point link): search behind it "
                  "with --to ADDRESS"))
    finally:
        os.close(tun)


class Devsim:
    """devsim in the devices' namespace, started and stopped by the test: the devices of a watch come and go."""

    def __init__(self, devices, log="/dev/null"):
        """devices: (name, address) pairs, or whole fixture entries."""
        self.fixture = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
        json.dump({"devices": [device if isinstance(device, dict) else
                               {"name": device[0], "address": device[1], "delay_ms": 0} for device in devices]},
                  self.fixture)
        self.fixture.close()
        self.process = subprocess.Popen(["ip", "netns", "exec", os.environ["LAB_DEVICES_NS"],
                                         os.environ["CORVANE_DEVSIM"], "--log", log, self.fixture.name],
                                        stdout=subprocess.PIPE, text=True)
        check("devsim ready", self.process.stdout.readline(), "ready\n")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        os.unlink(self.fixture.name)


def wait_for_a_search_with_no_device():
    """Listens in the devices' namespace, where no devsim runs now, until a search has begun and ended:
    its token and then the next one's. That whole search had no device to answer it."""
    sniffer = subprocess.Popen(
        ["ip", "netns", "exec", os.environ["LAB_DEVICES_NS"], sys.executable, "-u", "-c",
         "import socket\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
         "s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)\ns.bind(('0.0.0.0', 6666))\nprint('ready')\n"
         "while True:\n    data = s.recv(9000)\n    print(data[1:18].decode('latin-1'), flush=True)\n"],
        stdout=subprocess.PIPE, text=True)
    try:
        check("the listener ready", sniffer.stdout.readline(), "ready\n")
        tokens = [sniffer.stdout.readline().strip()]
        while len(set(tokens)) < 3 and tokens[-1]:
            tokens.append(sniffer.stdout.readline().strip())
        check("searches heard", bool(tokens[-1]), True)
    finally:
        sniffer.terminate()
        sniffer.wait(timeout=10)


def watch_events():
    """watch --json: devices appear, change their name or address, and leave after two searches missed;
    SIGINT and SIGTERM end it cleanly."""
    import signal
    for address in ["10.66.1.20", "10.66.1.40", "10.66.1.41"]:
        subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "addr", "add", address + "/24", "dev", "dv1"],
                       check=True)
    devsim = Devsim([("Storage-1", "10.66.1.20"), ("New-Box", "10.66.1.40")])
    # Two seconds a search: a devsim started as a search begins is ready for its copy at 1.5 s.
    # Kathmandu is 5:45 ahead of UTC all year.
    watch = subprocess.Popen([CLI, "watch", "--interval", "2", "--json"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, env={**os.environ, "TZ": "Asia/Kathmandu"})

    def events(count):
        lines = [json.loads(watch.stdout.readline()) for _ in range(count)]
        for line in lines:
            check("an event's keys", list(line), ["event", "time", "name", "address", "sender", "interface",
                                                  "local_address", "previous"])
            check("the local time with its offset",
                  bool(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+05:45", line["time"])), True)
        return sorted((line["event"], line["name"], line["address"], line["previous"]) for line in lines)

    try:
        check("devices appearing", events(2),
              [("added", "New-Box", "10.66.1.40", None), ("added", "Storage-1", "10.66.1.20", None)])
        devsim.stop()
        # A device that answers from a new address within the search that heard it at the old one is
        # another device of the same name; one search later it is the same device, moved.
        wait_for_a_search_with_no_device()
        devsim = Devsim([("Storage-One", "10.66.1.20"), ("New-Box", "10.66.1.41")])
        check("a new name and a new address", events(2),
              [("changed", "New-Box", "10.66.1.41", {"name": "New-Box", "address": "10.66.1.40"}),
               ("changed", "Storage-One", "10.66.1.20", {"name": "Storage-1", "address": "10.66.1.20"})])
        devsim.stop()
        devsim = Devsim([("Storage-One", "10.66.1.20")])
        check("a device leaving", events(1), [("removed", "New-Box", "10.66.1.41", None)])
        watch.send_signal(signal.SIGINT)
        check("SIGINT ends it cleanly", (watch.wait(timeout=10), watch.stdout.read(), watch.stderr.read()), (0, "", ""))

        # The text: a heading, then one line an event; SIGTERM ends it as cleanly.
        watch = subprocess.Popen([CLI, "watch", "--interval", "1", "--color", "never"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        heading, line = watch.stdout.readline(), watch.stdout.readline()
        check("the heading", heading.split(), ["TIME", "EVENT", "ADDRESS", "INTERFACE", "NAME"])
        check("an event", line.split()[2:], ["added", "10.66.1.20", "cv1", "Storage-One"])
        check("the columns line up under the heading",
              [line.index(word) for word in ["added", "10.66.1.20", "cv1", "Storage-One"]],
              [heading.index(word) for word in ["EVENT", "ADDRESS", "INTERFACE", "NAME"]])
        watch.send_signal(signal.SIGTERM)
        check("SIGTERM ends it cleanly", (watch.wait(timeout=10), watch.stderr.read()), (0, ""))
    finally:
        if watch.poll() is None:
            watch.kill()
            watch.wait()
        devsim.stop()
    result = cli("watch", "--interval", "0.5")
    check("an interval under a second", (result.returncode, result.stderr.splitlines()[0]),
          (2, 'corvane-cli: --interval takes a number of seconds from 1 to 3600, not "0.5"'))


def line_within(stream, seconds):
    """The next line of a child's output, or "" when none comes within seconds: a fault fails the case
    rather than hanging it."""
    import threading
    line = []
    reader = threading.Thread(target=lambda: line.append(stream.readline()), daemon=True)
    reader.start()
    reader.join(seconds)
    return line[0] if line else ""

def watch_across_renumbering():
    """watch --interface cv1 reads cv1's address each round: after DHCP (here ip) renumbers it, the search
    goes out from the new address, and a device that comes later is heard."""
    import signal
    subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "addr", "add", "10.66.1.20/24", "dev", "dv1"],
                   check=True)
    devsim = Devsim([("Before", "10.66.1.20")])
    watch = subprocess.Popen([CLI, "watch", "--interval", "1", "--json", "--interface", "cv1"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        first = json.loads(line_within(watch.stdout, 20) or "{}")
        check("the first device", (first.get("event"), first.get("name"), first.get("local_address")),
              ("added", "Before", "10.66.1.1"))
        # As a DHCP client renumbers: the old address goes (with the routes through it), the new one comes.
        for command in ["addr del 10.66.1.1/24 dev cv1", "addr add 10.66.1.5/24 dev cv1"]:
            subprocess.run(["ip", *command.split()], check=True)
        devsim.stop()
        subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "addr", "add", "10.66.1.30/24", "dev", "dv1"],
                       check=True)
        devsim = Devsim([("Before", "10.66.1.20"), ("After", "10.66.1.30")])
        # Before may miss a round meanwhile and come back: what counts is that After is heard, by the new address.
        later = {}
        while later.get("name", "After") != "After" or not later:
            later = json.loads(line_within(watch.stdout, 20) or '{"name": "After"}')
        check("a device heard after the renumbering",
              (later.get("event"), later.get("name"), later.get("local_address")),
              ("added", "After", "10.66.1.5"))
        watch.send_signal(signal.SIGTERM)
        # The copies of the round under way when the address went could not leave: told once, and no more.
        check("watch's end", (watch.wait(timeout=10), re.sub(
            r"corvane-cli: warning: the search could not go out of cv1 \(10\.66\.1\.1\): [^\n]*\n", "",
            watch.stderr.read(), count=1)), (0, ""))
    finally:
        if watch.poll() is None:
            watch.kill()
            watch.wait()
        devsim.stop()


# A name longer than a pipe's page: the line that carries it cannot go whole into a pipe of one page, so
# once some of it is there (more than a heading line), its writer is held in the middle of its write.
LONG_NAME = "Long-" + "x" * 5995
PIPE_PAGE = 4096
HEADING_AT_MOST = 100


def unread_pipe(kind):
    """A pipe of one page whose reader reads nothing, as `| consumer` ("pipe") or `> fifo` ("fifo") gives
    when the reader has stopped: its read and write ends."""
    if kind == "fifo":
        path = os.path.join(tempfile.mkdtemp(dir=os.environ["XDG_STATE_HOME"]), "fifo")
        os.mkfifo(path)
        reader = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        writer = os.open(path, os.O_WRONLY)
    else:
        reader, writer = os.pipe()
    fcntl.fcntl(reader, fcntl.F_SETPIPE_SZ, PIPE_PAGE)
    return reader, writer


def queued(reader):
    """How many bytes wait in the pipe."""
    return struct.unpack("i", fcntl.ioctl(reader, termios.FIONREAD, b"\0" * 4))[0]


def as_in_a_terminal():
    """SIGINT at its default, as a terminal's job has it: the lab's command, started in the background by a
    shell, inherits it ignored."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)


def blocked_in_write(pid):
    """Whether pid sleeps in a write to a full pipe, as a program that catches no signal writes."""
    with open(f"/proc/{pid}/wchan", encoding="ascii") as wchan:
        return wchan.read().endswith("pipe_write")


# Each command with its output in a pipe that nobody reads, stopped while its write is held up. watch
# catches the signal and ends at once, with status 4 as the line it was writing is lost; the others catch
# none, so the signal ends them as it ends any program. The line of a device with a long name fills the
# pipe half-way through; doctor's report has none, so its pipe is full before it starts.
STOPPED_WHILE_BLOCKED = [
    (["watch", "--interval", "1", "--json"], "fifo", signal.SIGTERM, 4),
    (["watch", "--interval", "1", "--json"], "pipe", signal.SIGINT, 4),
    (["watch", "--interval", "1", "--color", "never"], "pipe", signal.SIGTERM, 4),
    (["watch", "--interval", "1", "--color", "never"], "fifo", signal.SIGINT, 4),
    (["scan", "--wait", WAIT], "fifo", signal.SIGTERM, -signal.SIGTERM),
    (["scan", "--wait", WAIT, "--json"], "pipe", signal.SIGINT, -signal.SIGINT),
    (["known"], "fifo", signal.SIGTERM, -signal.SIGTERM),
    (["doctor", "--wait", "0.5"], "pipe", signal.SIGINT, -signal.SIGINT),
]
STOPPED_WHILE_BLOCKED_ERROR = ("corvane-cli: stopped while the output was blocked (its reader took no more): the "
                               "rest of the output is lost\n")


def stopped_while_output_blocked():
    """Standard output a pipe whose reader has stopped: SIGTERM and SIGINT end every command within a
    second all the same."""
    subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "addr", "add", "10.66.1.20/24", "dev", "dv1"],
                   check=True)
    devsim = Devsim([(LONG_NAME, "10.66.1.20")])
    try:
        for arguments, kind, sig, status in STOPPED_WHILE_BLOCKED:
            what = f"{arguments} into a {kind} nobody reads, then {sig.name}"
            remember(("", "10.66.1.20", LONG_NAME))
            reader, writer = unread_pipe(kind)
            full_already = arguments[0] == "doctor"
            if full_already:
                os.write(writer, b"-" * PIPE_PAGE)
            command = subprocess.Popen([CLI, *arguments], stdout=writer, stderr=subprocess.PIPE, text=True,
                                       preexec_fn=as_in_a_terminal)
            os.close(writer)
            held = ((lambda: blocked_in_write(command.pid)) if full_already else
                    lambda: queued(reader) > HEADING_AT_MOST)
            deadline = time.monotonic() + 30
            while command.poll() is None and not held() and time.monotonic() < deadline:
                time.sleep(0.005)  # until the pipe is full and the write is held
            check(f"{what}: held up before the signal", (command.poll(), held()), (None, True))
            command.send_signal(sig)
            try:
                ended = command.wait(timeout=1)
            except subprocess.TimeoutExpired:
                ended = "still running after a second"
                command.kill()
                command.wait()
            check(f"{what}: the status and error", (ended, command.stderr.read()),
                  (status, STOPPED_WHILE_BLOCKED_ERROR if status == 4 else ""))
            os.close(reader)
    finally:
        devsim.stop()


def state_file():
    return os.path.join(os.environ["XDG_STATE_HOME"], "corvane", "known-devices")


def remember(*devices):
    """The memory as an earlier run would have left it: (mac, address, name) each, heard on cv1."""
    os.makedirs(os.path.dirname(state_file()), mode=0o700, exist_ok=True)
    with open(state_file(), "w", encoding="utf-8") as out:
        out.write("corvane-cli known devices 1\n")
        for mac, address, name in devices:
            out.write(f"{mac}\t{address}\tcv1\t\t1700000000\t1700000000\t{name}\n")


def memory_of_devices():
    """What scan, details and forget remember and forget, the new devices marked, the file private."""
    marks = {}
    result = cli("scan", "--wait", WAIT, "--json")
    check("the first scan's status", (result.returncode, result.stderr), (0, ""))
    scanned_devices(result.stdout, marks)
    check("every device is new at first", sorted(marks.items()),
          sorted((address, (True, None)) for _, address, _ in DEVICES))
    marks = {}
    result = cli("scan", "--wait", WAIT)
    check("the second scan's status", (result.returncode, result.stderr), (0, ""))
    rows(result.stdout, marks)
    check("none is new the second time", sorted(marks.items()), sorted((address, "-") for _, address, _ in DEVICES))
    check("the folder's and the file's modes", (os.stat(os.path.dirname(state_file())).st_mode & 0o777,
                                                os.stat(state_file()).st_mode & 0o777), (0o700, 0o600))
    remembered = known()
    check("what is remembered", sorted((d["name"], d["address"], d["interface"], d["target"], d["mac"]) for d in remembered),
          sorted((name, address, "cv1", None, None) for name, address, _ in DEVICES))
    check("each entry's keys", {tuple(d) for d in remembered},
          {("name", "address", "sender", "interface", "target", "mac", "first_seen", "last_seen")})
    check("each one's sender", sorted((d["address"], d["sender"]) for d in remembered),
          sorted((address, address) for _, address, _ in DEVICES))
    # A detail answer tells the MAC, of the device remembered already.
    check("details' status", cli("details", "10.66.1.20", "--wait", WAIT).returncode, 0)
    detailed = [(d["name"], d["mac"]) for d in known() if d["address"] == "10.66.1.20"]
    check("the MAC from the details", detailed, [("Storage-1", "00:11:22:33:44:55")])
    check("still one entry a device", len(known()), len(DEVICES))
    result = cli("known", "--color", "never")
    lines = result.stdout.splitlines()
    check("known's text", (result.returncode, lines[0].split(),
                           [line.split()[2:] for line in lines[1:] if line.split()[2:3] == ["10.66.1.20"]]),
          (0, ["LAST", "SEEN", "ADDRESS", "INTERFACE", "MAC", "NAME"],
           [["10.66.1.20", "cv1", "00:11:22:33:44:55", "Storage-1"]]))

    # --color before the command is the command's, unless the command is given one of its own.
    check("--color=always before the command", cli("--color=always", "known").stdout.startswith("\x1b[1mLAST SEEN"),
          True)
    check("the command's own --color has the last word",
          "\x1b" in cli("--color", "always", "known", "--color=never").stdout, False)

    result = cli("forget", "Twin")
    check("a name two devices carry", (result.returncode, result.stderr.splitlines()[:1],
                                       sorted(result.stderr.splitlines()[1:3])),
          (2, ['corvane-cli: 2 remembered devices are named "Twin"; name one by its address or MAC:'],
           ["  10.66.1.60  -", "  10.66.3.50  -"]))
    result = cli("forget", "00-11-22-33-44-55")
    check("forget by MAC", (result.returncode, result.stdout, result.stderr), (0, "Forgot 1 device.\n", ""))
    result = cli("forget", "Nobody")
    check("forget what is not remembered", (result.returncode, result.stderr),
          (1, 'corvane-cli: no remembered device is "Nobody".\n'))
    check("forgotten", sorted(d["address"] for d in known()), sorted(a for _, a, _ in DEVICES if a != "10.66.1.20"))
    result = cli("forget", "--all")
    check("forget --all", (result.returncode, result.stdout, known()), (0, "Forgot 6 devices.\n", []))


def memory_damaged_or_unwritable():
    """A damaged file is set aside with one warning; a folder that cannot be written gives one warning;
    the scan does its work and keeps its status either way."""
    os.makedirs(os.path.dirname(state_file()), mode=0o700)
    with open(state_file(), "w") as out:
        out.write("not what corvane-cli writes\n")
    result = cli("scan", "--wait", WAIT)
    warnings = result.stderr.splitlines()
    check("a damaged file: the status and one warning", (result.returncode, len(warnings)), (0, 1))
    aside = [name for name in os.listdir(os.path.dirname(state_file())) if name.startswith("known-devices.damaged-")]
    check("set aside", len(aside), 1)
    check("the warning names where", bool(warnings) and aside != [] and
          warnings[0].startswith("corvane-cli: warning: " + state_file() + " was damaged") and aside[0] in warnings[0],
          True)
    with open(os.path.join(os.path.dirname(state_file()), aside[0]) if aside else os.devnull) as kept:
        check("kept as it was", kept.read(), "not what corvane-cli writes\n" if aside else "")
    check("the devices listed anyway", len(rows(result.stdout)), len(DEVICES))
    check("a new file", len(known()), len(DEVICES))

    blocker = os.path.join(os.environ["XDG_STATE_HOME"], "a-file")
    open(blocker, "w").close()
    for arguments in (["scan", "--wait", WAIT], ["details", "10.66.1.20", "--wait", WAIT]):
        result = cli(*arguments, env={"XDG_STATE_HOME": blocker})
        warnings = result.stderr.splitlines()
        check(f"{arguments[0]} with a state folder that cannot be made", (result.returncode, len(warnings)), (0, 1))
        check(f"{arguments[0]}'s warning", warnings[:1],
              [f"corvane-cli: warning: cannot make the folder {blocker}/corvane: Not a directory; devices heard "
               "now are not remembered"])
    check("scan's output all the same", len(rows(cli("scan", "--wait", WAIT, env={"XDG_STATE_HOME": blocker}).stdout)),
          len(DEVICES))


def memory_unreadable():
    """A memory file its user cannot read (left owned by root by an earlier run): scan still lists what it
    hears and keeps the file as it is; known, forget and wake by name fail (status 4) after the warning,
    never telling that nothing is remembered, and wake by MAC still works."""
    nobody = 65534
    state = state_folder_of(nobody)
    check("the user's first scan", cli("scan", "--wait", WAIT, user=nobody, env={"XDG_STATE_HOME": state}).returncode, 0)
    path = os.path.join(state, "corvane", "known-devices")
    os.chown(path, 0, 0)
    with open(path, "rb") as kept:
        before = kept.read()
    warning = (f"corvane-cli: warning: cannot read {path}: Permission denied; it is left as it is, and nothing is "
               "written to it")
    sent = len(devsim_wakes())
    for arguments, stdout, more in [
        (["scan", "--wait", WAIT, "--json"], None, []),
        (["known"], "", []),
        (["known", "--json"], "", []),
        (["forget", "Twin"], "", []),
        (["forget", "--all"], "", []),
        (["wake", "Storage-1", "--wait", "1"], "",
         ['corvane-cli: "Storage-1" cannot be looked up in the memory, which could not be read; wake it by its MAC']),
    ]:
        result = cli(*arguments, user=nobody, env={"XDG_STATE_HOME": state})
        lines = result.stderr.splitlines()
        check(f"{' '.join(arguments)}: status and what it tells",
              (result.returncode, lines, result.stdout if stdout is not None else stdout),
              (0 if arguments[0] == "scan" else 4, [warning, *more], stdout))
        if arguments[0] == "scan":
            check("scan lists every device all the same", len(scanned_devices(result.stdout)), len(DEVICES))
    check("nothing woken", len(devsim_wakes()), sent)
    result = cli("wake", "00:11:22:33:44:c1", "--no-wait", user=nobody, env={"XDG_STATE_HOME": state})
    check("wake by MAC", (result.returncode, result.stderr.splitlines()), (0, [warning]))
    with open(path, "rb") as kept:
        check("the file as it was", kept.read(), before)
    check("its owner as it was", os.stat(path).st_uid, 0)


def owners(folder):
    """The owner of the folder and of each file in it."""
    return {name: os.lstat(os.path.join(folder, name)).st_uid for name in [".", *os.listdir(folder)]}


def memory_under_sudo():
    """Run as root for a user (sudo -E keeps the user's XDG_STATE_HOME), the memory is written as that user,
    and what an earlier run as root left owned by root is the user's again; the user's own runs read it."""
    nobody = 65534
    state = state_folder_of(nobody)
    result = cli("scan", "--wait", WAIT, env={"XDG_STATE_HOME": state, "SUDO_UID": str(nobody)})
    check("scan as root for the user", (result.returncode, result.stderr), (0, ""))
    check("every file the user's", owners(os.path.join(state, "corvane")),
          {".": nobody, "known-devices": nobody, "known-devices.lock": nobody})
    check("the user reads it",
          len(json.loads(cli("known", "--json", user=nobody, env={"XDG_STATE_HOME": state}).stdout)), len(DEVICES))
    # An earlier run as root took the file and the folder over.
    folder = os.path.join(state, "corvane")
    os.chown(folder, 0, 0)
    os.chown(os.path.join(folder, "known-devices"), 0, 0)
    result = cli("details", "10.66.1.20", "--wait", WAIT, env={"XDG_STATE_HOME": state})
    check("details as root in the user's folder", (result.returncode, result.stderr), (0, ""))
    check("given back to the user", owners(folder), {".": nobody, "known-devices": nobody, "known-devices.lock": nobody})
    result = cli("known", "--json", user=nobody, env={"XDG_STATE_HOME": state})
    check("the user's own run reads all of it", (result.returncode, result.stderr, len(json.loads(result.stdout))),
          (0, "", len(DEVICES)))


def devsim_wakes():
    """The wake-ups devsim has logged: (sender, destination, MAC)."""
    return [(words[1], words[3], words[5]) for words in devsim_log() if len(words) > 5 and words[4] == "WAKE"]


SLEEPER = {"name": "Sleeper", "address": "10.66.1.90", "lan": {"ip": "10.66.1.90", "mac": "00:11:22:33:44:c0"},
           "delay_ms": 100}
SENT_ON_CV1 = "Sent the wake-up for 00:11:22:33:44:c0 to 10.66.1.255 and 255.255.255.255 out of cv1.\n"


def wake_sleeping_device():
    """A device remembered by an earlier run is woken by its name, one never seen by its MAC; each answers
    once awake, and only the magic packet for its MAC wakes it."""
    subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "addr", "add", "10.66.1.90/24", "dev", "dv1"], check=True)
    log = os.path.join(os.environ["XDG_STATE_HOME"], "devsim.log")
    os.environ["LAB_DEVSIM_LOG"] = log
    devsim = Devsim([SLEEPER], log)
    try:
        # Its name from a search, its MAC from its details.
        check("found while it is awake", cli("scan", "--wait", WAIT).returncode, 0)
        check("details while it is awake", cli("details", "10.66.1.90", "--wait", WAIT).returncode, 0)
        devsim.stop()
        devsim = Devsim([dict(SLEEPER, asleep=True, wake_ms=1500)], log)
        result = cli("scan", "--wait", WAIT)
        check("asleep, it answers no search", (result.returncode, result.stdout), (1, ""))
        result = cli("wake", "Sleeper", "--wait", "30")
        check("wake by name", (result.returncode, result.stderr), (0, ""))
        check("what wake tells", result.stdout.splitlines(keepends=True)[:1], [SENT_ON_CV1])
        check("the answer", bool(re.fullmatch(r"Sleeper answered from 10\.66\.1\.90 after \d+\.\d s\.\n",
                                              "".join(result.stdout.splitlines(keepends=True)[1:]))), True)
        # Sent again until it answers: at least once more before it wakes at 1.5 s.
        wakes = devsim_wakes()
        check("the magic packets", (sorted(set(wakes)), len(wakes) >= 4),
              ([("10.66.1.1:6666", "10.66.1.255", "00:11:22:33:44:c0"),
                ("10.66.1.1:6666", "255.255.255.255", "00:11:22:33:44:c0")], True))
        devsim.stop()
        check("forget --all", cli("forget", "--all").returncode, 0)
        devsim = Devsim([dict(SLEEPER, asleep=True, wake_ms=1500)], log)
        result = cli("wake", "00-11-22-33-44-C0", "--wait", "30")
        check("wake by MAC", (result.returncode, result.stdout.splitlines(keepends=True)[:1], result.stderr),
              (0, [SENT_ON_CV1], ""))
        check("remembered with its MAC", [(d["name"], d["address"], d["mac"]) for d in known()],
              [("Sleeper", "10.66.1.90", "00:11:22:33:44:c0")])
    finally:
        devsim.stop()


def wake_refusals():
    """A device that never wakes ends the wait with status 1; a DEVICE that is neither remembered nor a
    MAC, a name two devices carry and a device remembered without its MAC are refused, sending nothing."""
    result = cli("wake", "00:11:22:33:44:c1", "--wait", "3")
    check("a device that never wakes", (result.returncode, result.stderr),
          (1, "corvane-cli: 00:11:22:33:44:c1 did not answer within 3 s.\n"))
    # Sent again on the search's schedule, as a lost broadcast would be: at 0.5 s and 1.5 s.
    check("its magic packets", [wake[1:] for wake in devsim_wakes()],
          [("10.66.1.255", "00:11:22:33:44:c1"), ("255.255.255.255", "00:11:22:33:44:c1")] * 3)
    # On a terminal, a line shows the time waited as it goes.
    shown = subprocess.run(["script", "-qec", f"{CLI} wake 00:11:22:33:44:c1 --wait 2", "/dev/null"],
                           stdout=subprocess.PIPE, timeout=60)
    check("on a terminal", (shown.returncode, b"\rWaiting for it to answer: 1 s" in shown.stdout), (1, True))
    remember(("00:11:22:33:44:88", "10.66.3.50", "Twin"), ("00:11:22:33:44:99", "10.66.1.60", "Twin"),
             ("", "10.66.1.20", "Storage-1"))
    sent = (len(devsim_wakes()), len(devsim_scans()))
    for device, error in [
        ("Nobody", 'corvane-cli: "Nobody" is neither a remembered device nor a MAC address (corvane-cli known lists '
                   'the remembered ones)'),
        ("Twin", 'corvane-cli: 2 remembered devices are named "Twin"; name one by its address or MAC:'),
        ("storage-1", 'corvane-cli: "storage-1" is remembered without its MAC address, which its details tell: while '
                      'it is awake, ask for them with corvane-cli details storage-1, then wake it; or wake it by its '
                      'MAC'),
    ]:
        result = cli("wake", device, "--wait", "3")
        check(f"wake {device}", (result.returncode, result.stdout, result.stderr.splitlines()[:1]), (2, "", [error]))
    check("the list of the two", cli("wake", "Twin").stderr.splitlines()[1:3],
          ["  10.66.3.50  00:11:22:33:44:88", "  10.66.1.60  00:11:22:33:44:99"])
    check("nothing sent for them", (len(devsim_wakes()), len(devsim_scans())), sent)


def add_device_address(address):
    subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "addr", "add", address + "/24", "dev", "dv1"], check=True)


def wake_other_device_at_address():
    """Another device answers at a sleeping device's remembered address, under another name or the same
    one: wake ends with status 1, the sleeper keeps its MAC, and the other is remembered with its own."""
    add_device_address("10.66.1.90")
    for name in ["Sleeper", "Other"]:
        remember(("00:11:22:33:44:c0", "10.66.1.90", "Sleeper"))
        devsim = Devsim([{"name": name, "address": "10.66.1.90",
                          "lan": {"ip": "10.66.1.90", "mac": "00:11:22:33:44:d0"}, "delay_ms": 0}])
        try:
            result = cli("wake", "Sleeper", "--wait", "3")
        finally:
            devsim.stop()
        check(f"{name} at the address: wake's status and error", (result.returncode, result.stderr),
              (1, "corvane-cli: Sleeper did not answer within 3 s.\n"))
        check(f"{name} at the address: nothing answered", result.stdout.count("answered"), 0)
        check(f"{name} at the address: both remembered, each with its MAC",
              sorted((d["name"], d["address"], d["mac"]) for d in known()),
              sorted([("Sleeper", "10.66.1.90", "00:11:22:33:44:c0"), (name, "10.66.1.90", "00:11:22:33:44:d0")]))
        if name == "Sleeper":
            check("two of one name are told apart by their MACs", sorted(cli("wake", "Sleeper").stderr.splitlines()[1:3]),
                  ["  10.66.1.90  00:11:22:33:44:c0", "  10.66.1.90  00:11:22:33:44:d0"])
    result = cli("wake", "Other", "--no-wait")
    check("the other is woken by its own MAC", (result.returncode, result.stdout.split()[4:5]),
          (0, ["00:11:22:33:44:d0"]))


def link_mac_of_device_side():
    links = json.loads(subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "-j", "link", "show", "dv1"],
                                      stdout=subprocess.PIPE, text=True, check=True).stdout)
    return links[0]["address"]


def wake_behind_a_bridge():
    """A device whose link MAC (the neighbour table's) is not the LAN MAC its details report, as behind a
    bridge: remembered once, under the MAC it reports, and woken by that MAC."""
    add_device_address("10.66.1.90")
    link = link_mac_of_device_side()
    # Its side's MAC is the device's own: no other address shows it.
    subprocess.run(["ip", "neigh", "replace", "10.66.1.2", "lladdr", "02:00:00:00:00:02", "dev", "cv1", "nud",
                    "permanent"], check=True)
    subprocess.run(["ip", "neigh", "replace", "10.66.1.90", "lladdr", link, "dev", "cv1", "nud", "permanent"],
                   check=True)
    log = os.path.join(os.environ["XDG_STATE_HOME"], "devsim.log")
    os.environ["LAB_DEVSIM_LOG"] = log
    devsim = Devsim([SLEEPER], log)
    try:
        check("scan", cli("scan", "--wait", WAIT).returncode, 0)
        check("heard under its link MAC", [(d["name"], d["mac"]) for d in known()], [("Sleeper", link)])
        check("details", cli("details", "Sleeper", "--wait", WAIT).returncode, 0)
        check("one entry, under the MAC it reports", [(d["name"], d["mac"]) for d in known()],
              [("Sleeper", "00:11:22:33:44:c0")])
        check("scan again", cli("scan", "--wait", WAIT).returncode, 0)
        check("still one entry, the MAC it reports kept", [(d["name"], d["mac"]) for d in known()],
              [("Sleeper", "00:11:22:33:44:c0")])
        devsim.stop()
        devsim = Devsim([dict(SLEEPER, asleep=True, wake_ms=500)], log)
        result = cli("wake", "Sleeper", "--wait", "30")
        check("woken by the MAC it reports", (result.returncode, result.stdout.splitlines(keepends=True)[:1],
                                              result.stderr), (0, [SENT_ON_CV1], ""))
        check("and remembered once", [(d["name"], d["mac"]) for d in known()], [("Sleeper", "00:11:22:33:44:c0")])
    finally:
        devsim.stop()


def flood_of_invented_devices():
    """A host that echoes the scan token with thousands of invented devices: every remembered device, offline
    now, is kept; a run adds at most 1024 new ones, and never past the bound, each told in a warning. Once the
    memory is full, a real device whose details answer takes the place of an invented one."""
    offline = [("00:11:22:%02x:%02x:01" % (n // 256, n % 256) if n % 2 else "", "10.77.%d.%d" % (n // 250, n % 250 + 1),
                "Offline-%d" % n) for n in range(2500)]
    remember(*offline)
    sniffer = subprocess.Popen(
        ["ip", "netns", "exec", os.environ["LAB_DEVICES_NS"], sys.executable, "-u", "-c",
         "import socket, subprocess, sys\ns = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
         "s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)\ns.bind(('0.0.0.0', 6666))\nprint('ready')\n"
         "while True:\n    token = s.recv(9000)[1:18].decode('latin-1')\n"
         "    subprocess.run([sys.argv[1], '--to', '10.66.1.1', '--count', '6000', '--invent-devices', '--token',"
         " token], stdout=subprocess.DEVNULL, check=True)\n    print('flooded', flush=True)\n", os.environ["FLOOD_BIN"]],
        stdout=subprocess.PIPE, text=True)
    try:
        check("the flooder ready", sniffer.stdout.readline(), "ready\n")
        # Only the first SCAN of each search is answered so: the sniffer floods once and reads on.
        for run, warning in [(1, "corvane-cli: warning: %d new devices heard are not remembered: one run adds at most "
                                 "1024 an hour (a host may be answering as invented devices)"),
                             (2, "corvane-cli: warning: %d new devices heard are not remembered: the memory holds "
                                 "its most, 4096 devices, and keeps the ones it knows (corvane-cli forget makes room)")]:
            result = cli("scan", "--wait", "3", "--json")
            remembered = known()
            names = {d["name"] for d in remembered}
            check(f"run {run}: every offline device kept", sum(name in names for _, _, name in offline), len(offline))
            invented = sum(name.startswith("Invented-") for name in names)
            check(f"run {run}: invented devices remembered", invented, min(1024 * run, 4096 - len(offline)))
            lines = result.stderr.splitlines()
            check(f"run {run}: the one warning", [re.sub(r"^corvane-cli: warning: \d+", "corvane-cli: warning: %d",
                                                         line) for line in lines], [warning])
    finally:
        sniffer.terminate()
        sniffer.wait(timeout=10)
    add_device_address("10.66.1.90")
    devsim = Devsim([SLEEPER])
    try:
        result = cli("details", "Sleeper", "--wait", WAIT)
        check("details of a real device", result.returncode, 0)
        check("it made room", [line for line in result.stderr.splitlines() if "made room" in line],
              ["corvane-cli: warning: the memory is full: 1 remembered device without a MAC and heard in one run only "
               "made room for devices whose details answered"])
        remembered = known()
        names = {d["name"] for d in remembered}
        check("the real device remembered with its MAC",
              [d["mac"] for d in remembered if d["name"] == "Sleeper"], ["00:11:22:33:44:c0"])
        check("still every offline device kept", sum(name in names for _, _, name in offline), len(offline))
        check("an invented one gave way", (len(remembered), sum(name.startswith("Invented-") for name in names)),
              (4096, 4096 - len(offline) - 1))
    finally:
        devsim.stop()


def remembered_beyond_router():
    """A device beyond a router found once with --to is found again by a plain scan and watch, at its
    last address; --no-remembered leaves it out."""
    result = cli("scan", "--wait", WAIT, "--to", "10.66.9.20", "--json")
    check("scan --to", [d["name"] for d in scanned_devices(result.stdout)], ["Remote-Box"])
    check("remembered beyond the router", [(d["address"], d["interface"], d["target"]) for d in known()],
          [("10.66.9.20", "cv1", "10.66.9.20")])
    before = len(devsim_scans())
    marks = {}
    result = cli("scan", "--wait", WAIT, "--json")
    check("a plain scan finds it", (result.returncode, [d["name"] for d in scanned_devices(result.stdout, marks)]),
          (0, ["Remote-Box"]))
    check("not new any more", marks, {"10.66.9.20": (False, None)})
    # It answered the first request, so no copy follows.
    check("sent to its address", devsim_scans()[before:], [("10.66.1.1:6666", "10.66.9.20")])
    result = cli("scan", "--wait", WAIT, "--no-remembered")
    check("--no-remembered", (result.returncode, result.stderr), (1, "corvane-cli: no device answered.\n"))
    watch = subprocess.Popen([CLI, "watch", "--interval", "1", "--json"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        event = json.loads(watch.stdout.readline())
        check("watch finds it", (event["event"], event["name"]), ("added", "Remote-Box"))
    finally:
        watch.terminate()
        watch.wait(timeout=10)


def details_beyond_router():
    """details and open find a device beyond a router by the name scan lists it under: with --to, and,
    once it is remembered, by its name alone."""
    result = cli("details", "Remote-Box", "--wait", WAIT, "--json")
    check("not yet remembered, the broadcast does not reach it", result.returncode, 1)
    result = cli("details", "Remote-Box", "--wait", WAIT, "--json", "--to", "10.66.9.0/24")
    check("with --to", (result.returncode, json.loads(result.stdout or "{}").get("address")), (0, "10.66.9.20"))
    result = cli("details", "Remote-Box", "--wait", WAIT, "--json")
    check("remembered, by its name alone", (result.returncode, json.loads(result.stdout or "{}").get("address")),
          (0, "10.66.9.20"))
    result = cli("open", "Remote-Box", "--print", "--to", "10.66.9.20")
    check("open with --to", (result.returncode, result.stderr), (0, ""))
    result = cli("details", "10.66.9.20", "--to", "10.66.9.0/24")
    check("--to beside an address", (result.returncode, result.stderr),
          (2, "corvane-cli: --to goes with a device name: a device named by its address is asked there\n"
              "Try 'corvane-cli help details'.\n"))

def remembered_4096_beyond_router():
    """With 4,096 remembered devices beyond a router, scan --wait 1 asks every one of them: the sweep
    needs two seconds, so the listening goes on after the second, and says so. The one that answers is
    the last of the memory."""
    folder = os.path.join(os.environ["XDG_STATE_HOME"], "corvane")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    now = int(time.time())
    lines = ["corvane-cli known devices 1"]
    for n in range(4095):
        lines.append(f"\t10.66.{16 + n // 256}.{n % 256}\tcv1\t10.66.{16 + n // 256}.{n % 256}\t{now}\t{now}\tGone-{n}")
    lines.append(f"\t10.66.9.20\tcv1\t10.66.9.20\t{now - 86400}\t{now - 86400}\tRemote-Box")
    with open(os.path.join(folder, "known-devices"), "w", encoding="utf-8") as memory:
        memory.write("\n".join(lines) + "\n")
    nft("add table inet sweepcount\n"
        "add chain inet sweepcount output { type filter hook output priority 0 ; }\n"
        "add rule inet sweepcount output ip daddr 10.66.16.0/20 udp dport 6666 counter\n")
    try:
        result = cli("scan", "--wait", "1", "--json")
        listing = subprocess.run(["nft", "list", "table", "inet", "sweepcount"], capture_output=True, text=True,
                                 check=True).stdout
    finally:
        nft("delete table inet sweepcount\n")
    check("scan's status", result.returncode, 0)
    check("the last remembered device", [d["name"] for d in scanned_devices(result.stdout)], ["Remote-Box"])
    check("SCANs to the silent ones, each asked at least once",
          int(re.search(r"counter packets (\d+)", listing).group(1)) >= 4095, True)
    check("told that the search listened longer", re.fullmatch(
        r"corvane-cli: warning: \d+ of the search's addresses were still to be asked after 1 s; it listens on "
        r"until every one has been asked, and asked again\n", result.stderr) is not None, True)


def watch_notify():
    """watch --notify sums up the devices of its first moments in one desktop notification with the
    program's icon; without a notification service, one warning, and the events go on in the terminal."""
    record = os.path.join(os.environ["XDG_STATE_HOME"], "notifications")
    with session_bus() as bus:
        server = subprocess.Popen([sys.executable, os.path.join(SUPPORT, "fake_notifications.py"), record],
                                  stdout=subprocess.PIPE, text=True, env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus})
        check("the notification service ready", server.stdout.readline(), "ready\n")
        watch = subprocess.Popen([CLI, "watch", "--interval", "1", "--json", "--notify"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus})
        try:
            check("the event in the terminal", json.loads(watch.stdout.readline())["name"], "Storage-1")
            notification = json.loads(server.stdout.readline())
            check("the summary, the one notification of the first search", notification,
                  {"app_name": "corvane-cli", "app_icon": "org.corvane.corvane", "summary": "Watching: 1 device found",
                   "body": "Storage-1", "desktop_entry": "org.corvane.corvane"})
        finally:
            watch.terminate()
            check("no warning", (watch.wait(timeout=10), watch.stderr.read()), (0, ""))
            server.terminate()
            server.wait(timeout=10)
    with session_bus() as bus:
        watch = subprocess.Popen([CLI, "watch", "--interval", "1", "--json", "--notify"], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus})
        try:
            check("no service: the event all the same", json.loads(watch.stdout.readline())["name"], "Storage-1")
            check("one warning", watch.stderr.readline().startswith("corvane-cli: warning: no desktop notifications ("),
                  True)
        finally:
            watch.send_signal(2)
            check("and no other", (watch.wait(timeout=10), watch.stderr.read()), (0, ""))


@contextlib.contextmanager
def namespace_of_its_own():
    """A network namespace held by a process of the test's (a bounded sleep), so it goes when the test does;
    yields the holder's pid, for ip's netns and nsenter, once the namespace is made."""
    holder = subprocess.Popen(["unshare", "--net", "--", "sleep", "300"])
    try:
        # The namespace is made once unshare has become the sleep.
        while os.readlink(f"/proc/{holder.pid}/ns/net") == os.readlink("/proc/self/ns/net"):
            time.sleep(0.01)
        yield holder.pid
    finally:
        holder.kill()
        holder.wait(timeout=10)


def inside_namespace(pid, *command):
    subprocess.run(["nsenter", "-t", str(pid), "-n", "--", *command], check=True)


@contextlib.contextmanager
def devices_in(pid, devices, command=None):
    """A devsim of the test's in the namespace of pid serving devices (fixture entries), or command (ready
    when it prints "ready"), until the block ends."""
    fixture = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
    devsim = None
    try:
        json.dump({"devices": devices}, fixture)
        fixture.close()
        devsim = subprocess.Popen(["nsenter", "-t", str(pid), "-n", "--"] +
                                  (command or [os.environ["CORVANE_DEVSIM"], "--log", "/dev/null", fixture.name]),
                                  stdout=subprocess.PIPE, text=True)
        check("the devsim of its own ready", devsim.stdout.readline(), "ready\n")
        yield
    finally:
        if devsim is not None:
            devsim.terminate()
            devsim.wait(timeout=10)
        os.unlink(fixture.name)


@contextlib.contextmanager
def link_of_its_own(devices, local="10.66.1.77/24", name="cvw", command=None):
    """A second link that holds cv1's subnet, as wired and Wi-Fi on two networks do: a veth cvw with local
    into a network namespace of its own, where a devsim of the test's serves devices (fixture entries), or
    command does (started there, ready when it prints "ready"); each device's address is put on the link.
    The kernel's routing table sends to that subnet out of cv1, whichever link a device is on."""
    try:
        with namespace_of_its_own() as pid:
            subprocess.run(["ip", "link", "add", name, "type", "veth", "peer", "name", "dvw", "netns", str(pid)],
                           check=True)
            subprocess.run(["ip", "addr", "add", local, "dev", name], check=True)
            subprocess.run(["ip", "link", "set", name, "up"], check=True)
            for address in dict.fromkeys(device["address"] for device in devices):
                inside_namespace(pid, "ip", "addr", "add", address + "/24", "dev", "dvw")
            inside_namespace(pid, "ip", "link", "set", "dvw", "up")
            inside_namespace(pid, "ip", "link", "set", "lo", "up")
            with devices_in(pid, devices, command):
                yield
    finally:
        subprocess.run(["ip", "link", "del", name], stderr=subprocess.DEVNULL)


def two_links_one_subnet():
    """A device on a second link that holds cv1's subnet is told on the link it answered on, and asked
    there, by name and by address: its details answer, though the routing table sends to its address out
    of cv1, as a browser and a file manager go; doctor says so once, with the fix."""
    wireless = [
        {"name": "Wireless-Box", "address": "10.66.1.90", "access": "http://10.66.1.90/",
         "lan": {"ip": "10.66.1.90", "mac": "00:11:22:33:44:90"}, "wan": {"ip": "10.0.0.9", "mac": "00:11:22:33:44:91"},
         "folders": [{"name": "Photos", "space": "100 GB", "free": "50 GB"}], "delay_ms": 50},
        {"name": "Wireless-Quiet", "address": "10.66.1.91", "silent_on_get": True, "delay_ms": 50},
    ]
    with link_of_its_own(wireless):
        # The kernel's own verdict: a datagram to either device would leave by cv1.
        route = subprocess.run(["ip", "-j", "route", "get", "10.66.1.90"], stdout=subprocess.PIPE, text=True,
                               check=True).stdout
        check("the routing table's way", [(r["dev"], r["prefsrc"]) for r in json.loads(route)], [("cv1", "10.66.1.1")])
        result = cli("scan", "--wait", WAIT, "--json")
        check("scan's status", result.returncode, 0)
        told = {d["address"]: (d["name"], d["sender"], d["interface"], d["local_address"])
                for d in scanned_devices(result.stdout)}
        check("the device on the second link", told.get("10.66.1.90"),
              ("Wireless-Box", "10.66.1.90", "cvw", "10.66.1.77"))
        check("a device of cv1's link", told.get("10.66.1.20"), ("Storage-1", "10.66.1.20", "cv1", "10.66.1.1"))
        result = cli("details", "Wireless-Box", "--wait", WAIT, "--json")
        check("details out of the link it answered on", (result.returncode, result.stderr), (0, ""))
        check("its LAN MAC", json.loads(result.stdout or "{}").get("lan"), {"ip": "10.66.1.90", "mac": "00:11:22:33:44:90"})
        result = cli("details", "10.66.1.90", "--wait", WAIT, "--json")
        check("details by address, out of the link it answered on", (result.returncode, result.stderr), (0, ""))
        check("by address, its LAN MAC", json.loads(result.stdout or "{}").get("lan"),
              {"ip": "10.66.1.90", "mac": "00:11:22:33:44:90"})
        for device in ("Wireless-Quiet", "10.66.1.91"):
            result = cli("details", device, "--wait", "1")
            check(f"a silent device's failure, named {device}", (result.returncode, result.stderr),
                  (1, "corvane-cli: 10.66.1.91 did not answer within 1 s.\n"
                      "corvane-cli: the GET went out of cvw; the routing table sends to 10.66.1.91 out of cv1 "
                      "(10.66.1.1), not out of cvw (10.66.1.77), where its answer came in.\n"))
        before = routes_and_rules()
        result = cli("doctor", "--wait", "1")
        # One line for the two devices says it all: details asks them on cvw, and what they got there; a
        # browser and the shares go out of cv1, which the fix mends. No routing line repeats it.
        check("no routing line besides", [line for line in result.stdout.splitlines() if line.startswith("routing ")],
              [])
        lines = reach_lines(result)
        cvw = [line for line in result.stdout.splitlines() if line.startswith("reach cvw")]
        check("reach on the second link", [entry for entry in lines if "10.66.1.9" in entry[0]], [[
            "FAIL  Wireless-Box (10.66.1.90), Wireless-Quiet (10.66.1.91): heard on cvw, where details asks it, but "
            "its management page and shares go out of cv1 by 10.66.1.0/24 dev cv1; a GET of its details there is "
            "answered by Wireless-Box (10.66.1.90), not by Wireless-Quiet (10.66.1.91)",
            "fix: sudo ip route add 10.66.1.90 dev cvw", "sudo ip route add 10.66.1.91 dev cvw",
            "to keep it after a reboot: nmcli connection modify CONNECTION +ipv4.routes \"10.66.1.90/32\" "
            "(NetworkManager), or \"up ip route add 10.66.1.90 dev cvw\" under cvw in /etc/network/interfaces"]])
        check("the rest of the subnet on the second link", [entry[0] for entry in lines if "the addresses of" in entry[0]],
              ["warn  the addresses of 10.66.1.0/24 that 10.66.1.0/24 dev cv1 takes: a device there would be heard on "
               "cvw, where details asks it, but its management page and shares go out of cv1 by 10.66.1.0/24 dev "
               "cv1"])
        check("one reach line on cvw for each", len(cvw), 2)
        # The devices of cv1's link reached through its gateway are told under cv1's line, not under cvw's.
        told_under, label = [], None
        for line in result.stdout.splitlines():
            label = line.split("  ")[0] if line and not line.startswith(" ") else label
            if "and yet its details answer" in line:
                told_under.append((label, line.strip()))
        check("the devices reached through the gateway, under their link", told_under,
              [("reach cv1", "书房存储 (10.66.2.30), Twin (10.66.3.50): default via 10.66.1.2 dev cv1, and yet its "
                             "details answer, so it is reached")])
        check("doctor's status on the two links", result.returncode, 1)
        check("the closing line", result.stdout.splitlines()[-1].startswith(
            "Most likely cause: Wireless-Box (10.66.1.90), Wireless-Quiet (10.66.1.91): heard on cvw"), True)
        # The fix: the kernel then sends to both out of cvw, details still answers, and doctor is content.
        run_fixes(lines[[k for k, entry in enumerate(lines) if "10.66.1.90" in entry[0]][0]])
        check("the routing table's way with the fix", routed_out_of("10.66.1.90"), "cvw")
        check("details with the fix", cli("details", "10.66.1.90", "--wait", WAIT).returncode, 0)
        check("nothing removed", kept(before, routes_and_rules()), True)
        after = cli("doctor", "--wait", "1")
        check("doctor after the fix", [entry[0] for entry in reach_lines(after) if "10.66.1.9" in entry[0]], [])
        check("no routing line after the fix", [line for line in after.stdout.splitlines()
                                                if line.startswith("routing ")], [])


def macvlan_shim():
    """A device in a container on a macvlan of cv1, and the host's macvlan shim cvm on the same parent,
    holding an address of cv1's subnet and no route of its own to the device. The routing table sends to
    the device out of cv1, which never reaches its own macvlans: arping through cv1 gets no answer, through
    cvm one. The device is told on cvm, where its answer came in, and its details answer there, by name
    and by address: tcpdump sees the GET leave by cvm."""
    lab_ip("link", "add", "cvm", "link", "cv1", "type", "macvlan", "mode", "bridge")
    lab_ip("addr", "add", "10.66.1.78/24", "dev", "cvm")
    lab_ip("link", "set", "cvm", "up")
    box = {"name": "Macvlan-Box", "address": "10.66.1.95", "access": "http://10.66.1.95/",
           "lan": {"ip": "10.66.1.95", "mac": "00:11:22:33:44:95"}, "wan": {"ip": "10.0.0.95", "mac": "00:11:22:33:44:96"},
           "folders": [], "delay_ms": 20}
    with namespace_of_its_own() as pid:
        lab_ip("link", "add", "cvc", "link", "cv1", "type", "macvlan", "mode", "bridge")
        lab_ip("link", "set", "cvc", "netns", str(pid))
        inside_namespace(pid, "ip", "addr", "add", "10.66.1.95/24", "dev", "cvc")
        inside_namespace(pid, "ip", "link", "set", "cvc", "up")
        inside_namespace(pid, "ip", "link", "set", "lo", "up")
        with devices_in(pid, [box]):
            route = subprocess.run(["ip", "-j", "route", "get", "10.66.1.95"], stdout=subprocess.PIPE, text=True,
                                   check=True).stdout
            check("the routing table's way", [(r["dev"], r["prefsrc"]) for r in json.loads(route)],
                  [("cv1", "10.66.1.1")])
            arping = {link: subprocess.run(["arping", "-c", "1", "-w", "2", "-I", link, "10.66.1.95"],
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
                      for link in ("cv1", "cvm")}
            check("arping's answers through cv1 and through cvm", arping, {"cv1": 1, "cvm": 0})
            result = cli("scan", "--wait", WAIT, "--json")
            check("scan's status", result.returncode, 0)
            check("the device told on the shim", [(d["name"], d["sender"], d["interface"], d["local_address"])
                                                  for d in scanned_devices(result.stdout)],
                  [("Macvlan-Box", "10.66.1.95", "cvm", "10.66.1.78")])
            with capture("cvm", "udp dst port 6666 and dst host 10.66.1.95", 1) as seen:
                result = cli("details", "Macvlan-Box", "--wait", WAIT, "--json")
            check("its details", (result.returncode, result.stderr, json.loads(result.stdout or "{}").get("lan")),
                  (0, "", box["lan"]))
            check("the GET out of cvm", [re.sub(r"^\S+ ", "", line).split(":")[0] for line in seen],
                  ["IP 10.66.1.78.6666 > 10.66.1.95.6666"])
            result = cli("details", "10.66.1.95", "--wait", WAIT, "--json")
            check("its details by address", (result.returncode, result.stderr,
                                             json.loads(result.stdout or "{}").get("name")), (0, "", "Macvlan-Box"))


def vpn_full_tunnel():
    """A VPN's full tunnel: a tun device, held open by tun_holder.py as a VPN client holds it, carries the
    default route; the LAN stays on cv1. Each SCAN broadcast leaves by cv1 (tcpdump sees it there) and none
    goes into the tunnel (the holder reads none); the LAN's device is told on cv1, arping reaches it there,
    and its details answer, by name and by address."""
    lab_ip("tuntap", "add", "dev", "cvtun", "mode", "tun")
    holder = subprocess.Popen([sys.executable, "-u", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "tun_holder.py"), "cvtun"],
                              stdout=subprocess.PIPE, text=True)
    try:
        check("the tunnel held open", holder.stdout.readline(), "ready\n")
        lab_ip("addr", "add", "10.66.8.1", "peer", "10.66.8.2", "dev", "cvtun")
        lab_ip("link", "set", "cvtun", "up")
        lab_ip("route", "replace", "default", "dev", "cvtun")
        ways = {address: json.loads(subprocess.run(["ip", "-j", "route", "get", address], stdout=subprocess.PIPE,
                                                   text=True, check=True).stdout)[0]["dev"]
                for address in ("10.66.1.20", "192.0.2.1", "255.255.255.255")}
        check("the kernel's ways: the LAN on cv1, the rest into the tunnel", ways,
              {"10.66.1.20": "cv1", "192.0.2.1": "cvtun", "255.255.255.255": "cvtun"})
        with capture("cv1", "udp dst port 6666 and dst host 255.255.255.255", 3) as seen:
            result = cli("scan", "--wait", WAIT, "--json")
        check("scan's status", result.returncode, 0)
        told = {d["address"]: (d["interface"], d["local_address"]) for d in scanned_devices(result.stdout)}
        check("the LAN's device told on cv1", told.get("10.66.1.20"), ("cv1", "10.66.1.1"))
        check("the request and its two copies out of cv1", [re.sub(r"^\S+ ", "", line) for line in seen],
              ["IP 10.66.1.1.6666 > 255.255.255.255.6666: UDP, length 26"] * 3)
        arping = subprocess.run(["arping", "-c", "1", "-w", "2", "-I", "cv1", "10.66.1.20"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        check("arping reaches it on cv1", arping.returncode, 0)
        for device in ("Storage-1", "10.66.1.20"):
            result = cli("details", device, "--wait", WAIT, "--json")
            check(f"details {device}", (result.returncode, result.stderr, json.loads(result.stdout or "{}").get("name")),
                  (0, "", "Storage-1"))
        # A datagram of the test's own into the tunnel: once the holder has read it, it has read everything
        # that went in before it.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as marker:
            marker.sendto(b"end", ("192.0.2.1", 9))
        tunnelled = []
        for line in holder.stdout:
            if line.endswith("> 192.0.2.1:9\n"):
                break
            tunnelled.append(line.strip())
        check("nothing for port 6666 went into the tunnel", [line for line in tunnelled if ":6666" in line], [])
    finally:
        holder.terminate()
        holder.wait(timeout=10)
        subprocess.run(["ip", "link", "del", "cvtun"], stderr=subprocess.DEVNULL)


def impostors_and_conflicts():
    """A box at .95 answering as NAS-Evil in the name of .90, and two boxes answering from .90: the list
    keeps the first answer for each address, and doctor names every claim that the list cannot show."""
    claimants = os.path.join(os.path.dirname(os.path.abspath(__file__)), "claimants.py")
    boxes = [{"address": "10.66.1.90"}, {"address": "10.66.1.95"}]
    with link_of_its_own(boxes, command=[sys.executable, "-u", claimants, "10.66.1.90=Real-Box@10.66.1.90",
                                         "10.66.1.95=NAS-Evil@10.66.1.90", "10.66.1.90=Other-Box@10.66.1.90"]):
        result = cli("scan", "--wait", WAIT, "--json")
        listed = [(d["name"], d["sender"]) for d in scanned_devices(result.stdout) if d["address"] == "10.66.1.90"]
        check("one entry for the address, the first to answer", listed, [("Real-Box", "10.66.1.90")])
        result = cli("doctor", "--wait", "1")
        told = [line[len("who answered"):].strip() for line in result.stdout.splitlines()
                if line.startswith("who answered")]
        check("doctor's findings", [line.removeprefix("warn  ") for line in told], [
            "NAS-Evil answered from 10.66.1.95 but names 10.66.1.90 as its address",
            "10.66.1.90 is claimed by 2 senders: 10.66.1.90 (Real-Box) and 10.66.1.95 (NAS-Evil)",
            "address conflict: 10.66.1.90 answers as Real-Box and Other-Box, two devices or more on one address",
        ])


def impostor_in_memory():
    """A box at .95 answering first, as NAS-Evil in the name of .90, where Real-Box (remembered by an earlier
    version, under the MAC that the neighbour table shows for .90) answers too: the list keeps the first
    answer, and the memory keeps the impostor's sender and leaves Real-Box's entry, and its MAC, alone."""
    claimants = os.path.join(os.path.dirname(os.path.abspath(__file__)), "claimants.py")
    boxes = [{"address": "10.66.1.90"}, {"address": "10.66.1.95"}]
    with link_of_its_own(boxes, command=[sys.executable, "-u", claimants, "10.66.1.95=NAS-Evil@10.66.1.90",
                                         "10.66.1.90=Real-Box@10.66.1.90"]):
        # The neighbour table tells the two boxes apart, as two hosts on one link.
        for address, mac in (("10.66.1.90", "02:00:00:00:00:90"), ("10.66.1.95", "02:00:00:00:00:95")):
            subprocess.run(["ip", "neigh", "replace", address, "lladdr", mac, "dev", "cvw", "nud", "permanent"],
                           check=True)
        remember(("02:00:00:00:00:90", "10.66.1.90", "Real-Box"))
        result = cli("scan", "--wait", WAIT, "--json")
        check("scan's status", result.returncode, 0)
        check("the first answer listed", [(d["name"], d["sender"]) for d in scanned_devices(result.stdout)
                                          if d["address"] == "10.66.1.90"], [("NAS-Evil", "10.66.1.95")])
        check("what is remembered at .90", sorted((d["name"], d["sender"], d["mac"]) for d in known()
                                                  if d["address"] == "10.66.1.90"),
              [("NAS-Evil", "10.66.1.95", None), ("Real-Box", None, "02:00:00:00:00:90")])
        result = cli("known", "--color", "never")
        check("known's text", (result.returncode, sorted(line.split()[2:] for line in result.stdout.splitlines()[1:]
                                                         if line.split()[2:3] == ["10.66.1.90"])),
              (0, [["10.66.1.90", "(answered", "from", "10.66.1.95)", "cvw", "-", "NAS-Evil"],
                   ["10.66.1.90", "cv1", "02:00:00:00:00:90", "Real-Box"]]))
        with open(state_file()) as memory:
            check("written in the current version", memory.readline(), "corvane-cli known devices 3\n")


def details_among_forty():
    """details ADDRESS 30 runs in a row on a host of 40 device addresses, every one of which answers the
    search sent to the address: the answers handed over while the listener reopens for the GET grow the
    table, and the query holds its own copy of the address. No run fails, and the sanitizers say nothing."""
    for run in range(30):
        result = cli("details", "10.66.5.1", "--wait", "2", "--json")
        check(f"run {run + 1}", (result.returncode, result.stderr, json.loads(result.stdout or "{}").get("name")),
              (0, "", "Box-0001"))
        if FAILURES:
            break

def details_oversized_answer():
    """A device whose every answer is one byte longer than a reply may be: details says why none came."""
    result = cli("details", "10.66.1.21", "--wait", "1")
    check("details' failure", (result.returncode, result.stdout, result.stderr),
          (1, "", "corvane-cli: 10.66.1.21 did not answer within 2 s (a search of 1 s, then a GET of 1 s).\n"
                  "corvane-cli: an answer of 8193 bytes came from 10.66.1.21 and was dropped: a reply may be 8192 "
                  "bytes at most.\n"))

def in_devices_side(*command, stdin=None):
    """A command run in the devices' namespace, the lab's router."""
    subprocess.run(["ip", "netns", "exec", os.environ["LAB_DEVICES_NS"], *command], input=stdin, text=True,
                   check=True)


def make_devices_side_a_router():
    """The devices' namespace forwards, and sends its ICMP errors without a rate limit of its own (its
    unreachable routes keep the kernel's: five at once, then one a second)."""
    in_devices_side("sysctl", "-qw", "net.ipv4.ip_forward=1", "net.ipv4.icmp_ratelimit=0",
                    "net.ipv4.icmp_ratemask=0")


def ping_says(address, source="10.66.1.9"):
    """What ping's one echo request to address brings back, from a source address of cv1 of its own, so
    that the router's rate limit for Corvane's address is not spent on it."""
    result = subprocess.run(["ping", "-n", "-c", "1", "-W", "2", "-I", source, address], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    found = re.search(r"^From (\S+) icmp_seq=1 (.+)$", result.stdout, re.MULTILINE)
    return (found.group(1), found.group(2)) if found else result.stdout


@contextlib.contextmanager
def capture(interface, expression, count):
    """tcpdump on interface, ready before the block runs; yields the list that gets its lines, at most
    count of them, once the block is over."""
    dump = subprocess.Popen(["tcpdump", "-l", "-n", "-i", interface, "-c", str(count), expression],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = []
    try:
        for line in dump.stderr:
            if line.startswith("listening on"):
                break
        yield lines
    finally:
        try:
            lines.extend(dump.communicate(timeout=5)[0].splitlines())
        except subprocess.TimeoutExpired:
            dump.terminate()
            lines.extend(dump.communicate(timeout=5)[0].splitlines())


def details_undelivered():
    """details of a device that cannot be reached says who answered its GET with which ICMP error, as
    ping and tcpdump see them: a router's unreachable and prohibit routes, a router without a route, no
    neighbour on the own link (arping gets no answer either), and a device whose service is not running."""
    make_devices_side_a_router()
    in_devices_side("ip", "route", "add", "unreachable", "10.66.77.0/24")
    in_devices_side("ip", "route", "add", "prohibit", "10.66.78.0/24")
    lab_ip("addr", "add", "10.66.1.9/24", "dev", "cv1")
    # ARP gives up after one probe of 300 ms rather than three of a second.
    subprocess.run(["sysctl", "-qw", "net.ipv4.neigh.cv1.mcast_solicit=1", "net.ipv4.neigh.cv1.retrans_time_ms=300"],
                   check=True)
    for address, pinged, why in [
        ("10.66.77.5", ("10.66.1.2", "Destination Host Unreachable"),
         "10.66.1.2, on the way to 10.66.77.5, answered the GET with ICMP \"host unreachable\""),
        ("10.66.78.5", ("10.66.1.2", "Packet filtered"),
         "10.66.1.2, on the way to 10.66.78.5, answered the GET with ICMP \"communication administratively "
         "prohibited\""),
        ("10.66.79.5", ("10.66.1.2", "Destination Net Unreachable"),
         "10.66.1.2, on the way to 10.66.79.5, answered the GET with ICMP \"network unreachable\""),
        ("10.66.1.99", ("10.66.1.1", "Destination Host Unreachable"),
         "this host (10.66.1.1) gave up the GET: nothing on cv1 answered its ARP for 10.66.1.99 (ICMP \"host "
         "unreachable\")"),
    ]:
        check(f"ping {address}", ping_says(address), pinged)
        result = cli("details", address, "--wait", "1")
        check(f"details {address}", (result.returncode, result.stdout, result.stderr),
              (1, "", f"corvane-cli: {address} did not answer within 2 s (a search of 1 s, then a GET of 1 s).\ncorvane-cli: {why}.\n"))
    arping = subprocess.run(["arping", "-c", "1", "-w", "1", "-I", "cv1", "10.66.1.99"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    check("arping gets no answer from 10.66.1.99 either", arping.returncode, 1)
    # A box of its own link that holds the address, with nothing listening on port 6666.
    with link_of_its_own([{"address": "10.66.60.5"}], local="10.66.60.1/24", name="cvp",
                         command=["sh", "-c", "echo ready; exec sleep 300"]):
        with capture("cvp", "icmp", 2) as seen:
            result = cli("details", "10.66.60.5", "--wait", "1")
        check("details of a device whose service is not running", (result.returncode, result.stderr),
              (1, "corvane-cli: 10.66.60.5 did not answer within 2 s (a search of 1 s, then a GET of 1 s).\n"
                  "corvane-cli: 10.66.60.5 answered the GET "
                  "with ICMP \"port unreachable\": nothing listens on its port 6666.\n"))
        check("tcpdump sees its ICMP errors for the SCAN and the GET",
              [re.sub(r"^\S+ ", "", line).split(", length")[0] for line in seen],
              ["IP 10.66.60.5 > 10.66.60.1: ICMP 10.66.60.5 udp port 6666 unreachable"] * 2)


def strace_calls(summary, names):
    """The calls strace -c counted of the named system calls."""
    calls = 0
    for line in summary.splitlines():
        fields = line.split()
        if fields and fields[-1] in names:
            calls += int(fields[3])
    return calls


def scan_range_among_icmp_errors():
    """A sweep of a /22 beyond a router that rejects every address where no device is: an ICMP "host
    unreachable" for each of a thousand SCANs and for each copy. Every device is listed, no SCAN fails for
    an error another one brought, and the errors are read off as they come, never spun on: the endpoint's
    reads stay within a few per datagram and error that arrived (strace counts them)."""
    make_devices_side_a_router()
    # Where the router would forward the range to: a link of its own (this kernel has no dummy links).
    in_devices_side("ip", "link", "add", "far", "type", "veth", "peer", "name", "farp")
    in_devices_side("ip", "link", "set", "far", "up")
    in_devices_side("ip", "link", "set", "farp", "up")
    in_devices_side("ip", "route", "add", "10.66.8.0/22", "dev", "far")
    in_devices_side("nft", "-f", "-", stdin="add table ip refusals\n"
                    "add chain ip refusals forward { type filter hook forward priority 0 ; }\n"
                    "add rule ip refusals forward ip daddr 10.66.8.0/22 reject with icmp type host-unreachable\n")
    nft("add table inet icmpcount\n"
        "add chain inet icmpcount input { type filter hook input priority 0 ; }\n"
        "add rule inet icmpcount input icmp type destination-unreachable counter\n"
        "add rule inet icmpcount input udp sport 6666 counter\n")
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as summary:
        result = subprocess.run(["strace", "-f", "-c", "-o", summary.name, "-e", "trace=recvmsg,recvmmsg", CLI, "scan",
                                 "--wait", WAIT, "--to", "10.66.8.0/22", "--json"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=60,
                                # LeakSanitizer cannot run under ptrace.
                                env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
        reads = strace_calls(summary.read(), {"recvmsg", "recvmmsg"})
    listing = subprocess.run(["nft", "list", "table", "inet", "icmpcount"], capture_output=True, text=True,
                             check=True).stdout
    nft("delete table inet icmpcount\n")
    errors, answers = (int(count) for count in re.findall(r"counter packets (\d+)", listing))
    check("scan's status, nothing on standard error", (result.returncode, result.stderr), (0, ""))
    check("every device", sorted((d["name"], d["address"]) for d in scanned_devices(result.stdout)), BEYOND_ROUTER)
    check(f"an ICMP error for each empty address and copy ({errors})", errors >= 1019, True)
    print(f"{reads} reads for {errors} ICMP errors and {answers} answers")
    check(f"reads bounded by what arrived ({reads} for {errors + answers})", reads <= 3 * (errors + answers) + 200,
          True)


def thousand_devices():
    """A thousand devices answering one scan within a second: every one listed, none twice."""
    result = cli("scan", "--wait", "3", "--json")
    check("scan's status", result.returncode, 0)
    devices = scanned_devices(result.stdout)
    check("devices listed", len(devices), 1000)
    check("devices listed twice", len(devices) - len({device["address"] for device in devices}), 0)
    check("their names", sorted(device["name"] for device in devices), ["Device-%04d" % n for n in range(1, 1001)])
    result = cli("scan", "--wait", "3")
    check("rows in the text", len(rows(result.stdout)), 1000)


def scan_shared_address():
    """cv2 and cv3 hold one address, 10.66.2.1/24: the search names each interface as it sends, so both
    links are searched, each once, and the device behind cv3 answers too."""
    subprocess.run(["ip", "addr", "flush", "dev", "cv3"], check=True)
    subprocess.run(["ip", "addr", "add", "10.66.2.1/24", "dev", "cv3"], check=True)
    result = cli("scan", "--wait", WAIT, "--json")
    check("scan's status", result.returncode, 0)
    check("the devices behind cv2 and cv3", sorted(d["address"] for d in scanned_devices(result.stdout)
                                                   if d["address"].startswith(("10.66.2.", "10.66.3."))),
          ["10.66.2.30", "10.66.3.50"])
    first = searches()[0]
    check("one request and two copies per link, cv2's and cv3's each from the one address",
          sorted(sender for sender, _ in first if sender.startswith("10.66.2.1:")), ["10.66.2.1:6666"] * 6)

def sweep_own_subnet(prefix, names, runs=3):
    """Devices deaf to broadcasts on the host's own subnet, each missing a share of its SCANs (devsim
    --routed --lose-scans), the rest of the range empty: the kernel's ARP waits for each empty address.
    Every device is found with the default wait, the run ends within that wait and a few tenths (or, when
    the send buffer or the neighbour table makes the sweep go in waves, says so and listens on), and a
    copy of the SCAN goes only to the addresses a device answered ARP for."""
    for run in range(runs):
        start = time.monotonic()
        result = cli("scan", "--json", "--to", prefix)
        elapsed = time.monotonic() - start
        check(f"sweep {run + 1}: scan's status", result.returncode, 0)
        check(f"sweep {run + 1}: every device", sorted(d["name"] for d in scanned_devices(result.stdout)),
              sorted(names))
        in_waves = "still to be asked" in result.stderr
        if not in_waves:
            check(f"sweep {run + 1}: nothing on standard error", result.stderr, "")
        print(f"sweep {run + 1}: {elapsed:.2f} s{' in waves' if in_waves else ''}")
        check(f"sweep {run + 1}: within the wait and a few tenths", elapsed < (12 if in_waves else 3.6), True)
    copied = 0
    for search in searches():
        for destination in {destination for _, destination in search}:
            copied += 1 if [d for _, d in search].count(destination) > 1 else 0
        check("SCANs only to the devices' addresses after the first", len(search) <= len(names) * 3, True)
    check("some device lost its first SCAN and a copy found it", copied > 0, True)


def scan_own_subnet_24():
    """A local /24 with seven devices."""
    sweep_own_subnet("10.66.1.0/24", [f"Near-{host}" for host in (23, 61, 99, 140, 177, 201, 250)])


def scan_own_subnet_22():
    """A local /22 with seven devices: cv1 holds 10.66.4.1/22 beside its /24, and the devices' side
    routes the /22 back to it."""
    subprocess.run(["ip", "addr", "add", "10.66.4.1/22", "dev", "cv1"], check=True)
    subprocess.run(["ip", "-n", os.environ["LAB_DEVICES_NS"], "route", "add", "10.66.4.0/22", "dev", "dv1"],
                   check=True)
    sweep_own_subnet("10.66.4.0/22", ["Wide-4-30", "Wide-5-3", "Wide-5-77", "Wide-6-9", "Wide-6-140",
                                      "Wide-7-100", "Wide-7-254"])


if __name__ == "__main__":
    if not inside_the_lab():
        print("skipped: corvane-cli broadcasts, so it runs only inside the lab (tests/lab/lab.sh)")
        sys.exit(77)
    # What corvane-cli remembers stays with the case, and goes with it.
    with tempfile.TemporaryDirectory(prefix="corvane-state-") as state:
        os.environ["XDG_STATE_HOME"] = state
        make_peers_routers()
        if sys.argv[2].startswith("doctor_rules_"):
            doctor_rules(sys.argv[2][len("doctor_rules_"):])
        else:
            globals()[sys.argv[2]]()
    for failure in FAILURES:
        print(failure, file=sys.stderr)
    sys.exit(1 if FAILURES else 0)
