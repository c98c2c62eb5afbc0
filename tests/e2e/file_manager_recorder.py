#!/usr/bin/env python3
"""Plays the desktop's file manager service on the session bus, writing down what it is asked to show.

    python3 file_manager_recorder.py LOG READY

Owns org.freedesktop.FileManager1 and answers ShowFolders, ShowItems and ShowItemProperties as a file
manager would; each call appends one line to LOG: the method, a tab, and its URIs joined by tabs.
READY is created once the name is owned. SIGTERM ends it.
"""

import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
    <method name="ShowItemProperties">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>
"""


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} LOG READY")
    log_path, ready_path = sys.argv[1:]
    loop = GLib.MainLoop()
    interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]

    def called(_connection, _sender, _path, _interface, method, parameters, invocation):
        uris, _startup_id = parameters.unpack()
        with open(log_path, "a", encoding="utf-8") as log:
            log.write("\t".join([method, *uris]) + "\n")
        invocation.return_value(None)

    def bus_acquired(connection, _name):
        connection.register_object("/org/freedesktop/FileManager1", interface, called, None, None)

    def name_acquired(_connection, _name):
        open(ready_path, "w").close()

    def name_lost(_connection, _name):
        sys.stderr.write("file_manager_recorder: could not own org.freedesktop.FileManager1\n")
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                     bus_acquired, name_acquired, name_lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


main()
