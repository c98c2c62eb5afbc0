"""Owning a name on the session bus (DBUS_SESSION_BUS_ADDRESS) for the tests' fake desktop services.

serve(name, path, interface_xml, called) registers called (Gio's method-call handler) at path, prints
"ready" on standard output once the name is owned, and runs until SIGTERM or the bus goes; it returns the
exit status: 0, or 1 when the name was lost or could not be owned.
"""
import signal
import sys

from gi.repository import Gio, GLib


def serve(name, path, interface_xml, called):
    loop = GLib.MainLoop()
    status = [0]

    def acquired(connection, owned):
        print("ready", flush=True)

    def bus_acquired(connection, owned):
        info = Gio.DBusNodeInfo.new_for_xml(interface_xml).interfaces[0]
        connection.register_object(path, info, called, None, None)

    def lost(connection, owned):
        print(f"{sys.argv[0]}: lost or could not own {name}", file=sys.stderr)
        status[0] = 1
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, bus_acquired, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()
    return status[0]
