"""The recording file manager service of tests/support (org.freedesktop.FileManager1) on the test's
session bus, as the desktop's own file manager would be there."""

import json
import os
import subprocess
import sys

from virtual_desktop import stop

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "fake_file_manager.py")


class FileManager:
    """The service while it runs; shown() lists what it was asked to show."""

    def __init__(self, desktop):
        self.log = os.path.join(desktop.work, "file-manager.jsonl")
        self.process = subprocess.Popen([sys.executable, SERVICE, self.log], stdout=subprocess.PIPE, text=True)
        # It tells once it owns its name; it ends at once where it cannot.
        if self.process.stdout.readline().strip() != "ready":
            raise AssertionError("the file manager service did not start on the session bus")

    def shown(self):
        """Each call it received, as "METHOD<tab>URI...", in order."""
        try:
            with open(self.log, encoding="utf-8") as log:
                # A line still being written has no line break yet.
                calls = [json.loads(line) for line in log.read().split("\n")[:-1]]
        except FileNotFoundError:
            return []
        return ["\t".join([call["method"], *call["uris"]]) for call in calls]

    def stop(self):
        stop(self.process)
        self.process.stdout.close()
