"""Plain D-Bus calls on the test desktop's buses."""

import functools
import os
import struct
import threading

from gi.repository import Gio, GLib

from . import wire
from .waiting import TIMEOUT, Transient


# Fewer than the bus lets one connection wait for.
MOST_PENDING = 64


class BusError(Transient):
    pass


def _parameters(signature, arguments):
    if not signature:
        return None
    if all(type(each) in (str, int) for each in arguments):
        return _plain_parameters(signature, arguments)
    return GLib.Variant(f"({signature})", arguments)


# Most calls pass the same few texts and numbers, and a variant never changes: building one costs more than the call.
@functools.lru_cache(maxsize=4096)
def _plain_parameters(signature, arguments):
    return GLib.Variant(f"({signature})", arguments)


def _first(reply):
    """The first result of a reply, as `unpack` gives it. PyGObject unpacks a value with Python calls for each of its
    parts, which costs more than the call itself for a list of children, so the kinds that a look through the controls
    gets most are read the short way."""
    if not reply.n_children():
        return None
    value = reply.get_child_value(0)
    kind = value.get_type_string()
    if kind == "v":
        value = value.get_variant()
        kind = value.get_type_string()
    if kind in ("s", "o"):
        return value.get_string()
    if kind == "as":
        return value.get_strv()
    if kind == "a(so)":
        return _references(value.get_data_as_bytes().get_data())
    # Numbers of a fixed size lie side by side, in the computer's own order.
    if kind == "au":
        return list(memoryview(value.get_data_as_bytes().get_data() or b"").cast("I"))
    if kind == "(iiii)":
        return struct.unpack("=iiii", value.get_data_as_bytes().get_data())
    return value.unpack()


def _offset_size(size):
    """The width of the offsets that frame a serialized container of `size` bytes."""
    return 0 if size == 0 else 1 if size <= 0xFF else 2 if size <= 0xFFFF else 4 if size <= 0xFFFFFFFF else 8


def _references(data):
    """A serialized array of (so): each element is followed by where its name ends, and the elements by where each
    ends. The offsets are little-endian on every computer."""
    if not data:
        return []
    width = _offset_size(len(data))
    table = int.from_bytes(data[-width:], "little")
    references, start = [], 0
    for at in range(table, len(data), width):
        end = int.from_bytes(data[at:at + width], "little")
        element = data[start:end]
        inner = _offset_size(len(element))
        name_end = int.from_bytes(element[-inner:], "little")
        references.append((element[:name_end - 1].decode(), element[name_end:-inner - 1].decode()))
        start = end
    return references


class Bus:
    def __init__(self, address):
        self.address = address
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self._connection = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self._contexts = threading.local()

    def call(self, name, path, method, signature=None, *arguments):
        """Calls `interface.Method` and returns its first result."""
        interface, _, member = method.rpartition(".")
        parameters = _parameters(signature, arguments)
        try:
            reply = self._connection.call_sync(name, path, interface, member, parameters, None,
                                               Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None)
        except GLib.Error as error:
            raise BusError(error.message) from None
        return _first(reply)

    def call_each(self, calls):
        """Makes many calls at once, each `(name, path, method, signature, *arguments)` as for `call`, and returns their
        first results in order. Their answers are awaited together, a few dozen at a time: the bus holds only so many
        unanswered calls of one connection."""
        if not calls:
            return []
        if all(wire.Connection.can_carry(self.address, arguments[0] if arguments else "")
               for _, _, _, *arguments in calls):
            return self._call_each_on_the_wire(calls)
        # The answers come to a context of this thread's own, which is kept for the next calls.
        context = getattr(self._contexts, "context", None) or GLib.MainContext.new()
        self._contexts.context = context
        context.push_thread_default()
        results, pending = [None] * len(calls), [0]

        def finish(connection, result, index):
            try:
                reply = connection.call_finish(result)
                results[index] = _first(reply)
            except GLib.Error as error:
                results[index] = BusError(error.message)
            pending[0] -= 1

        try:
            for index, (name, path, method, *arguments) in enumerate(calls):
                while pending[0] >= MOST_PENDING:
                    context.iteration(True)
                interface, _, member = method.rpartition(".")
                parameters = _parameters(arguments[0], tuple(arguments[1:])) if arguments else None
                pending[0] += 1
                self._connection.call(name, path, interface, member, parameters, None, Gio.DBusCallFlags.NONE,
                                      int(TIMEOUT * 1000), None, finish, index)
            while pending[0]:
                context.iteration(True)
        finally:
            context.pop_thread_default()
        if failure := next((each for each in results if isinstance(each, BusError)), None):
            raise failure
        return results

    def _call_each_on_the_wire(self, calls):
        connection = getattr(self._contexts, "wire", None)
        if connection is None:
            try:
                connection = self._contexts.wire = wire.Connection(self.address, TIMEOUT)
            except (OSError, wire.WireError) as error:
                raise BusError(str(error)) from None
        requests = []
        for name, path, method, *arguments in calls:
            interface, _, member = method.rpartition(".")
            requests.append((name, path, interface, member, arguments[0] if arguments else "", tuple(arguments[1:])))
        try:
            answers = connection.call_each(requests, MOST_PENDING)
        except (OSError, wire.WireError) as error:
            # A connection that broke off in the middle of its answers can't be used again.
            connection.close()
            self._contexts.wire = None
            raise BusError(str(error)) from None
        if failure := next((each for each in answers if isinstance(each, wire.WireError)), None):
            raise BusError(str(failure))
        return [values[0] if values else None for values in answers]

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
