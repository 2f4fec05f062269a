"""Stand-ins for services of the system bus, on the test desktop's own: they own a name and send its signals."""

import os

from gi.repository import Gio, GLib


class SystemService:
    def __init__(self, name):
        self.name = name
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self._connection = Gio.DBusConnection.new_for_address_sync(os.environ["DBUS_SYSTEM_BUS_ADDRESS"], flags)
        self._connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "RequestName", GLib.Variant("(su)", (name, 0)), None, Gio.DBusCallFlags.NONE, 5000)

    def emit(self, path, interface, signal, signature, *values):
        self._connection.emit_signal(None, path, interface, signal, GLib.Variant(f"({signature})", values))
        self._connection.flush_sync()

    def close(self):
        self._connection.close_sync()


class LowMemoryMonitor(SystemService):
    def __init__(self):
        super().__init__("org.freedesktop.LowMemoryMonitor")

    def warn(self, level=50):
        self.emit("/org/freedesktop/LowMemoryMonitor", self.name, "LowMemoryWarning", "y", level)


class Login(SystemService):
    """The part of logind that tells of a suspend."""

    def __init__(self):
        super().__init__("org.freedesktop.login1")

    def suspend(self, starting):
        self.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", starting)
