"""Plain D-Bus calls on the test desktop's buses."""

import functools
import os

from gi.repository import Gio, GLib

from .waiting import TIMEOUT, Transient


class BusError(Transient):
    pass


class Bus:
    def __init__(self, address):
        self.address = address
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self._connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    def call(self, name, path, method, signature=None, *arguments):
        """Calls `interface.Method` and returns its first result."""
        interface, _, member = method.rpartition(".")
        parameters = GLib.Variant(f"({signature})", arguments) if signature else None
        try:
            reply = self._connection.call_sync(name, path, interface, member, parameters, None,
                                               Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None)
        except GLib.Error as error:
            raise BusError(error.message) from None
        return reply.get_child_value(0).unpack() if reply.n_children() else None

    def get(self, name, path, interface, member):
        return self.call(name, path, "org.freedesktop.DBus.Properties.Get", "ss", interface, member)

    def set(self, name, path, interface, member, signature, value):
        self.call(name, path, "org.freedesktop.DBus.Properties.Set", "ssv",
                  interface, member, GLib.Variant(signature, value))

    def owner(self, name):
        """The process that has a name, or None."""
        try:
            return self.call("org.freedesktop.DBus", "/", "org.freedesktop.DBus.GetConnectionUnixProcessID", "s", name)
        except BusError:
            return None


@functools.cache
def session_bus():
    return Bus(os.environ["DBUS_SESSION_BUS_ADDRESS"])


@functools.cache
def accessibility_bus():
    return Bus(os.environ["AT_SPI_BUS_ADDRESS"])
