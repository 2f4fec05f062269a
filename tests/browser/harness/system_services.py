"""Stand-ins for services of the system bus, on the test desktop's own: they own a name and send its signals."""

import os
import threading

from gi.repository import Gio, GLib

from .waiting import wait_until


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


class UPower:
    """UPower's display device, which stands for all the computer's batteries: a service of its own thread, which
    answers the program's questions about its properties and tells it of their changes."""

    PATH = "/org/freedesktop/UPower/devices/DisplayDevice"
    INTERFACE = "org.freedesktop.UPower.Device"
    XML = f"""<node><interface name="{INTERFACE}">
      <property name="Type" type="u" access="read"/><property name="IsPresent" type="b" access="read"/>
      <property name="Percentage" type="d" access="read"/><property name="State" type="u" access="read"/>
    </interface></node>"""
    # UPower's own numbers: a device of type 2 is a battery, which is in state 1 charging and 2 discharging.
    BATTERY, CHARGING, DISCHARGING = 2, 1, 2

    def __init__(self, percentage, discharging):
        self._values = self._properties(percentage, discharging)
        self._context = GLib.MainContext.new()
        self._loop = GLib.MainLoop.new(self._context, False)
        self._ready = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()
        wait_until(self._ready.is_set, "UPower's stand-in to own its name")

    def set(self, percentage, discharging):
        changed = self._properties(percentage, discharging)
        self._values.update(changed)
        self._connection.emit_signal(None, self.PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                     GLib.Variant("(sa{sv}as)", (self.INTERFACE, changed, [])))
        self._connection.flush_sync()

    def close(self):
        self._loop.quit()
        self._thread.join()
        self._connection.close_sync()

    def _properties(self, percentage, discharging):
        return {"Type": GLib.Variant("u", self.BATTERY), "IsPresent": GLib.Variant("b", True),
                "Percentage": GLib.Variant("d", float(percentage)),
                "State": GLib.Variant("u", self.DISCHARGING if discharging else self.CHARGING)}

    def _serve(self):
        self._context.push_thread_default()
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self._connection = Gio.DBusConnection.new_for_address_sync(os.environ["DBUS_SYSTEM_BUS_ADDRESS"], flags)
        interface = Gio.DBusNodeInfo.new_for_xml(self.XML).interfaces[0]
        self._connection.register_object(self.PATH, interface, None,
                                         lambda *arguments: self._values[arguments[4]], None)
        # Only now, so that the program's first question finds the device.
        self._connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "RequestName", GLib.Variant("(su)", ("org.freedesktop.UPower", 0)), None,
                                   Gio.DBusCallFlags.NONE, 5000)
        self._ready.set()
        self._loop.run()
        self._context.pop_thread_default()
