"""Orca, the screen reader, listening to the virtual desktop: what it would say is read from its debug
output, where every utterance stands as "SPEECH OUTPUT: '...'".

Orca runs with no speech server and no braille, with a HOME of its own and GSettings kept in memory
(the session's at-spi-bus-launcher needs GSETTINGS_BACKEND=memory in the test's environment too), so
nothing is written to the machine's settings. It runs in a PID namespace of its own, where it cannot
see, and so does not refuse to start beside, an Orca of another test. Its debug output goes to a
pseudo-terminal: Python writes a terminal line by line, a file only in blocks.
"""

import os
import pty
import re
import shutil
import subprocess
import tempfile
import threading
import time

STARTUP_TIMEOUT = 90.0  # Orca loads for some seconds, longer on a busy machine
HEARING_TIMEOUT = 30.0  # Orca works through its event queue behind the program
READY = "ORCA: Startup complete"
# The text stands between quotes, followed by the voice it would be spoken in.
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:voice=\S+\s*)?(?:\{.*)?$")


def available():
    return shutil.which("orca") is not None and shutil.which("unshare") is not None


class ScreenReader:
    """A context manager: Orca on desktop's X server and session bus, from start-up until it is left."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.home = tempfile.mkdtemp(prefix="corvane-orca-")
        self.lines = []  # every utterance so far, in order
        self.ready = False
        self.changed = threading.Condition()
        self.process = None
        self.reader = None
        self.transcript = os.path.join(self.home, "speech.log")
        self.debug_log = os.path.join(self.home, "debug.log")

    def __enter__(self):
        env = dict(self.desktop.env(), HOME=self.home, GSETTINGS_BACKEND="memory",
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        controller, terminal = pty.openpty()
        # Orca must not be PID 1 of its namespace (it would wait for nothing that reaps its helpers):
        # a shell stands there, and goes with everything in the namespace when unshare is killed.
        self.process = subprocess.Popen(
            ["unshare", "--pid", "--kill-child", "--mount-proc", "/bin/sh", "-c",
             'orca --disable speech --disable braille --debug-file /dev/stdout; exit 0'],
            env=env, stdin=subprocess.DEVNULL, stdout=terminal, stderr=subprocess.DEVNULL)
        os.close(terminal)
        self.reader = threading.Thread(target=self._read, args=(controller,), daemon=True)
        self.reader.start()
        try:
            self._wait(lambda: self.ready, "Orca to start", STARTUP_TIMEOUT)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()  # unshare takes its namespace, Orca included, with it
            self.process.wait()
        if self.reader is not None:
            self.reader.join(10)
        self._keep_transcript()
        shutil.rmtree(self.home, ignore_errors=True)
        return False

    def _read(self, controller):
        pending = b""
        with open(self.transcript, "w", encoding="utf-8") as transcript, \
                open(self.debug_log, "wb") as debug_log:
            while True:
                try:
                    chunk = os.read(controller, 65536)
                except OSError:  # the terminal's other end is closed: Orca has ended
                    break
                if not chunk:
                    break
                debug_log.write(chunk)
                pending += chunk
                *complete, pending = pending.split(b"\n")
                heard = []
                for raw in complete:
                    line = raw.decode("utf-8", "replace").rstrip("\r")
                    match = UTTERANCE.search(line)
                    if match:
                        heard.append(match.group(1))
                        transcript.write(match.group(1) + "\n")
                    elif READY in line:
                        self.ready = True
                if heard or self.ready:
                    transcript.flush()
                    with self.changed:
                        self.lines.extend(heard)
                        self.changed.notify_all()
        os.close(controller)

    def _wait(self, condition, what, timeout):
        deadline = time.monotonic() + timeout
        with self.changed:
            while not condition():
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not condition()):
                    said = "; ".join(self.lines[-15:])
                    raise AssertionError(f"timed out waiting for {what}; last heard: {said}")
                self.changed.wait(min(left, 0.5))

    def mark(self):
        """Where the utterances from now on begin."""
        with self.changed:
            return len(self.lines)

    def heard_since(self, mark):
        with self.changed:
            return list(self.lines[mark:])

    def wait_to_hear(self, *texts, since=0, timeout=HEARING_TIMEOUT):
        """Waits until every one of texts stands in an utterance made after since."""
        def all_heard():
            spoken = self.lines[since:]
            return all(any(text in line for line in spoken) for text in texts)
        self._wait(all_heard, f"Orca to say {texts}", timeout)

    def _keep_transcript(self):
        folder = os.environ.get("E2E_ARTIFACTS")
        if folder:
            for kept, name in ((self.transcript, "speech"), (self.debug_log, "debug")):
                if os.path.exists(kept):
                    shutil.copy(kept, os.path.join(folder, f"screen-reader-{name}.log"))
