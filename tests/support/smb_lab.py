#!/usr/bin/env python3
"""A real SMB server in the lab's devices' namespace, and GIO's SMB support listing what it serves.

For tests that run inside tests/lab/lab.sh (LAB_DEVICES_NS names the devices' namespace):

    sys.path.insert(0, "tests/support")
    from smb_lab import SambaServer, gio_list
    with SambaServer({"Public": {"read-me.txt": "hello\\n"}, "共享 文件": {"照片.jpg": "..."}}):
        names = gio_list("smb://10.66.1.20/%E5%85%B1%E4%BA%AB%20%E6%96%87%E4%BB%B6")  # ["照片.jpg"]

SambaServer runs Debian's smbd in the devices' namespace, where every device address of the lab answers
on port 445, each share a guest may read. Its configuration, state and shared folders live in a temp
folder (never /etc/samba nor /var/lib/samba), removed again with the server.

gio_list(address) is what a user's file manager does with a share address: `gio mount -a` (as a guest),
then `gio list`, on a D-Bus session of its own (which starts gvfsd and its SMB backend) with a home and
runtime folder of its own and no display. It returns the names listed, or raises SmbLabError with what
gio said.

As a program, for a test in another language:
    smb_lab.py list ADDRESS     prints the names gio lists at ADDRESS, one a line; exits 1 with gio's
                                words when it cannot list them
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from virtual_desktop import stop  # noqa: E402
# A session bus on a file-system socket, with the standard service folders so that gvfsd starts.
SESSION_BUS_CONF = os.path.join(HERE, "..", "e2e", "session-bus.conf")
# How long smbd may take to listen, and gio to mount and list: far more than either needs.
READY_TIMEOUT = 30
GIO_TIMEOUT = 60


class SmbLabError(Exception):
    pass


class SambaServer:
    """smbd in the devices' namespace serving shares: {share name: {file name: text}}, each a folder of
    the temp folder that the guest account can read. ready_address is an address of the devices' side
    that the test's namespace reaches; the server counts as started once it accepts there."""

    def __init__(self, shares, ready_address="10.66.1.2"):
        self.shares = shares
        self.ready_address = ready_address
        self.root = None
        self.process = None

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="cv-samba-")
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *_):
        stop(self.process)
        if self.root is not None:
            shutil.rmtree(self.root, ignore_errors=True)

    def log(self):
        """smbd's own log and its output, for a failure's message."""
        text = []
        for name in sorted(os.listdir(self.root)):
            if name.startswith("log"):
                with open(os.path.join(self.root, name), encoding="utf-8", errors="replace") as log:
                    text.append(f"--- {name}\n{log.read()}")
        return "\n".join(text)

    def _start(self):
        namespace = os.environ.get("LAB_DEVICES_NS")
        if not namespace:
            raise SmbLabError("no LAB_DEVICES_NS: the SMB server runs only inside tests/lab/lab.sh")
        # The guest account (nobody) reads the shares: every folder on the way is open to all.
        os.chmod(self.root, 0o755)
        sections = []
        for index, (share, files) in enumerate(self.shares.items()):
            folder = os.path.join(self.root, "shares", str(index))
            os.makedirs(folder)
            for name, text in files.items():
                with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
                    file.write(text)
                os.chmod(os.path.join(folder, name), 0o644)
            os.chmod(folder, 0o755)
            sections.append(f"[{share}]\n  path = {folder}\n  guest ok = yes\n  read only = yes\n")
        os.chmod(os.path.join(self.root, "shares"), 0o755)
        state = {key: os.path.join(self.root, key) for key in
                 ("lock", "state", "cache", "private", "run", "ncalrpc", "binddns", "usershares")}
        for folder in state.values():
            os.makedirs(folder)
        os.chmod(state["private"], 0o700)
        config = os.path.join(self.root, "smb.conf")
        with open(config, "w", encoding="utf-8") as conf:
            conf.write(f"""[global]
  server role = standalone server
  workgroup = CVLAB
  netbios name = CVLAB-SMB
  disable netbios = yes
  smb ports = 445
  map to guest = Bad User
  guest account = nobody
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  lock directory = {state["lock"]}
  state directory = {state["state"]}
  cache directory = {state["cache"]}
  private dir = {state["private"]}
  pid directory = {state["run"]}
  ncalrpc dir = {state["ncalrpc"]}
  binddns dir = {state["binddns"]}
  usershare path = {state["usershares"]}
  passdb backend = tdbsam:{state["private"]}/passdb.tdb
  log file = {self.root}/log.%m
  log level = 1
""" + "".join(sections))
        # smbd makes a session of its own (it ends by signalling its whole process group), so it must
        # not be given --no-process-group, nor start as a group leader.
        with open(os.path.join(self.root, "log.output"), "wb") as output:
            self.process = subprocess.Popen(
                ["ip", "netns", "exec", namespace, "smbd", "--foreground", "--configfile", config],
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + READY_TIMEOUT
        while True:
            if self.process.poll() is not None:
                raise SmbLabError(f"smbd ended with status {self.process.returncode}\n{self.log()}")
            try:
                socket.create_connection((self.ready_address, 445), timeout=1).close()
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise SmbLabError(f"smbd not listening on {self.ready_address}:445 after "
                                      f"{READY_TIMEOUT} s\n{self.log()}") from None
                time.sleep(0.05)


def gio_list(address):
    """The names `gio list` gives at address once `gio mount -a` has mounted it, on a session of its own."""
    # The services the bus starts write to its output (libsmbclient tells of the Kerberos it skips):
    # the listing comes back in a file of its own.
    with tempfile.NamedTemporaryFile(prefix="cv-gio-list-") as listing:
        result = subprocess.run(
            ["dbus-run-session", "--config-file=" + SESSION_BUS_CONF, "--",
             sys.executable, os.path.abspath(__file__), "inside-session", address, listing.name],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=GIO_TIMEOUT * 3)
        if result.returncode != 0:
            raise SmbLabError(f"gio could not list {address}:\n"
                              + result.stdout.decode("utf-8", errors="replace"))
        return listing.read().decode("utf-8").splitlines()


def _inside_session(address, listing):
    """Mounts and lists address on the session bus just started, the names into the file listing; a home
    of its own, no display."""
    home = tempfile.mkdtemp(prefix="cv-gio-")
    try:
        os.chmod(home, 0o700)
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=home + "/config",
                   XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
                   # No settings written anywhere, no FUSE mount, no volume monitors of the machine's disks.
                   GSETTINGS_BACKEND="memory", GVFS_DISABLE_FUSE="1", GIO_USE_VOLUME_MONITOR="unix",
                   LC_ALL="C.UTF-8")
        for step in (["gio", "mount", "-a", address], ["gio", "list", address]):
            try:
                result = subprocess.run(step, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=GIO_TIMEOUT)
            except subprocess.TimeoutExpired:
                print(f"{' '.join(step[:2])} did not end within {GIO_TIMEOUT} s", file=sys.stderr)
                return 1
            if result.returncode != 0:
                sys.stderr.buffer.write(f"{' '.join(step[:2])}: status {result.returncode}: ".encode()
                                        + result.stderr)
                return 1
        with open(listing, "wb") as names:
            names.write(result.stdout)
        return 0
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "inside-session":
        sys.exit(_inside_session(sys.argv[2], sys.argv[3]))
    if len(sys.argv) == 3 and sys.argv[1] == "list":
        try:
            print("\n".join(gio_list(sys.argv[2])))
        except SmbLabError as error:
            print(error, file=sys.stderr)
            sys.exit(1)
        sys.exit(0)
    print(__doc__.split("As a program")[1], file=sys.stderr)
    sys.exit(2)
