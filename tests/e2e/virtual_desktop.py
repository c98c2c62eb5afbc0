"""A virtual desktop for Corvane: an X server, a window manager and the program.

Corvane broadcasts as soon as its window is activated: callers start it only in the Corvane namespace
of a lab that tests/lab/lab.sh built (scenario.py checks), or through the demo, which builds its own.
Without a window manager X never activates the window, and the first search never starts: openbox
plays that part, as it would on a user's desktop.
"""

import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77
# The desktop's launchers that Corvane may start, each played by a recorder on its PATH.
LAUNCHERS = ("xdg-open", "gio")
STARTUP_TIMEOUT = 20.0


def skip(reason):
    print(f"skipped: {reason}", file=sys.stderr)
    sys.exit(SKIP)


def inside_the_lab():
    name = os.environ.get("LAB_NS", "")
    if not name.startswith("cvlab-c-"):
        return False
    try:
        own, lab = os.stat("/proc/self/ns/net"), os.stat(f"/run/netns/{name}")
    except OSError:
        return False
    return (own.st_dev, own.st_ino) == (lab.st_dev, lab.st_ino)


def require_tools():
    for tool in ("Xvfb", "openbox", "xdotool"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed (scripts/setup.sh installs it)")


def stop(process, timeout=10.0):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class VirtualDesktop:
    """Xvfb, openbox and the program (Corvane, or a command that starts it), started in that order and
    stopped in reverse.

    `opened()` lists the addresses Corvane handed to the desktop's URL opener: a recorder named xdg-open
    stands first on the program's PATH, so no browser starts and nothing leaves the lab. One named gio
    stands beside it (`launched("gio")`); `fail_launcher(name)` makes one exit with status 1 from then on.
    """

    def __init__(self, command, stderr=None, companion=None, program_env=None, openbox_config=None):
        self.command = command
        self.stderr = stderr  # where the program's error output goes; the test's own by default
        # companion(desktop), when given, starts something that must be there before the program (a
        # screen reader) and returns a context manager that stops it after the program.
        self.companion = companion
        self.program_env = program_env or {}  # more environment for the program alone
        self.openbox_config = openbox_config  # an rc.xml of openbox's in place of its defaults
        self.work = tempfile.mkdtemp(prefix="corvane-e2e-")
        self.opener_log = self.launcher_log("xdg-open")
        self.xvfb = self.wm = self.program = self.started_companion = None
        self.display = None

    def __enter__(self):
        try:
            self._start_x()
            self._start_window_manager()
            if self.companion is not None:
                self.started_companion = self.companion(self)
                self.started_companion.__enter__()
            self._start_program()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        stop(self.program)
        if self.started_companion is not None:
            self.started_companion.__exit__(None, None, None)
        for process in (self.wm, self.xvfb):
            stop(process)
        shutil.rmtree(self.work, ignore_errors=True)
        return False

    def _start_x(self):
        # A display number of our own, claimed through Xvfb's lock file, far from the low numbers that
        # other X servers on this machine pick first.
        for number in random.sample(range(100, 1000), 20):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if accepts_connections(xvfb, f"/tmp/.X11-unix/X{number}"):
                self.xvfb, self.display = xvfb, f":{number}"
                return
            stop(xvfb)
        raise RuntimeError("found no free X display")

    def _start_window_manager(self):
        marker = os.path.join(self.work, "wm-ready")
        config = ["--config-file", self.openbox_config] if self.openbox_config else []
        self.wm = subprocess.Popen(["openbox", *config, "--startup", f"touch {marker}"], env=self.env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_path(marker, "openbox to start")

    def _start_program(self):
        bin_dir = os.path.join(self.work, "bin")
        os.mkdir(bin_dir)
        for name in LAUNCHERS:
            recorder = os.path.join(bin_dir, name)
            failing = self.launcher_log(name) + ".fails"
            with open(recorder, "w") as script:
                script.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >>'{self.launcher_log(name)}'\n"
                             f"[ ! -e '{failing}' ]\n")
            os.chmod(recorder, 0o755)
        env = self.env()
        env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update(self.program_env)
        self.program = subprocess.Popen(self.command, env=env, stderr=self.stderr)

    def env(self):
        return dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")

    def launcher_log(self, name):
        return os.path.join(self.work, f"{name}.log")

    def launched(self, name):
        """The argument lines the launcher called name was started with, in order."""
        try:
            with open(self.launcher_log(name), encoding="utf-8") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def opened(self):
        return self.launched("xdg-open")

    def fail_launcher(self, name, failing=True):
        marker = self.launcher_log(name) + ".fails"
        if failing:
            open(marker, "w").close()
        elif os.path.exists(marker):
            os.remove(marker)

    def key(self, *keys):
        """Presses keys one after another on the focused window, as a keyboard user would."""
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self.env(), check=True)

    def click_at(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env=self.env(), check=True)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env(), check=False)


def wait_for_path(path, what, timeout=STARTUP_TIMEOUT):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(0.05)


def accepts_connections(server, socket_path, timeout=STARTUP_TIMEOUT):
    """Waits until the server listens on socket_path; False once it has exited (the display was taken)."""
    deadline = time.monotonic() + timeout
    while server.poll() is None and time.monotonic() < deadline:
        with socket.socket(socket.AF_UNIX) as probe:
            try:
                probe.connect(socket_path)
                return True
            except OSError:
                time.sleep(0.05)
    return False
