#!/usr/bin/python3
"""A desktop notification service that writes down what it is asked to show: fake_notifications.py.

Owns org.freedesktop.Notifications on the session bus (DBUS_SESSION_BUS_ADDRESS) and answers Notify,
GetCapabilities and GetServerInformation as a notification server does. Prints "ready" on standard
output once it owns the name, then one JSON line for each notification, {"app_name", "app_icon", "summary",
"body", "desktop_entry"} (the hint of that name, null without it),
before the call is answered. Ends on SIGTERM or when the bus goes.
"""
import json
import sys

from gi.repository import GLib

from session_service import serve

NAME = "org.freedesktop.Notifications"
INTERFACE = """<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
</interface></node>"""


def main():
    shown = [0]

    def called(connection, sender, path, interface, method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "corvane tests", "1", "1.2")))
        else:
            app_name, _, app_icon, summary, body, _, hints, _ = parameters.unpack()
            print(json.dumps({"app_name": app_name, "app_icon": app_icon, "summary": summary, "body": body,
                              "desktop_entry": hints.get("desktop-entry")}, ensure_ascii=False), flush=True)
            shown[0] += 1
            invocation.return_value(GLib.Variant("(u)", (shown[0],)))

    return serve(NAME, "/org/freedesktop/Notifications", INTERFACE, called)


if __name__ == "__main__":
    sys.exit(main())
