#!/usr/bin/python3
"""A file manager service that writes down what it is asked to show: fake_file_manager.py RECORD.

Owns org.freedesktop.FileManager1 on the session bus (DBUS_SESSION_BUS_ADDRESS) and answers ShowFolders,
ShowItems and ShowItemProperties as the common file managers do, appending one JSON line to RECORD per
call: {"method": "ShowFolders", "uris": [...], "startup_id": "..."}, written whole before the call is
answered. Prints "ready" on standard output once it owns the name; ends on SIGTERM or when the bus
goes. With --refuse it answers every call with an error instead (still writing it down).
"""
import json
import sys

from session_service import serve

NAME = "org.freedesktop.FileManager1"
INTERFACE = """<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""


def main():
    arguments = [argument for argument in sys.argv[1:] if argument != "--refuse"]
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    record, refuse = arguments[0], "--refuse" in sys.argv[1:]

    def called(connection, sender, path, interface, method, parameters, invocation):
        uris, startup_id = parameters.unpack()
        with open(record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"method": method, "uris": uris, "startup_id": startup_id},
                                 ensure_ascii=False) + "\n")
        if refuse:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", "refused on purpose")
        else:
            invocation.return_value(None)

    return serve(NAME, "/org/freedesktop/FileManager1", INTERFACE, called)


if __name__ == "__main__":
    sys.exit(main())
