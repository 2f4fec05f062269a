"""A stand-in for the session manager and the screen saver of a GNOME session, on the test desktop's session bus.
GTK follows the screen saver only where a session manager is present, and a program that registers with it waits for
its answer as it starts. Start this before the browser, and close it after the browser has quit."""

import os
import threading

from gi.repository import Gio, GLib

INTERFACES = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="UnregisterClient"><arg type="o" direction="in"/></method>
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="u" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="Uninhibit"><arg type="u" direction="in"/></method>
  </interface>
  <interface name="org.gnome.SessionManager.ClientPrivate">
    <method name="EndSessionResponse"><arg type="b" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
  <interface name="org.gnome.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>
"""
CLIENT = "/org/gnome/SessionManager/Client1"
OBJECTS = {"/org/gnome/SessionManager": "org.gnome.SessionManager",
           CLIENT: "org.gnome.SessionManager.ClientPrivate",
           "/org/gnome/ScreenSaver": "org.gnome.ScreenSaver"}
NAMES = ("org.gnome.SessionManager", "org.gnome.ScreenSaver")


class DesktopSession:
    def __init__(self):
        self._active = False
        self._context = GLib.MainContext()
        self._loop = GLib.MainLoop(self._context)
        started = threading.Event()
        self._thread = threading.Thread(target=self._serve, args=(started,), daemon=True)
        self._thread.start()
        started.wait()

    def lock_screen(self, active):
        """Starts or ends the screen saver, which locks the screen."""
        self._active = active
        self._connection.emit_signal(None, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged",
                                     GLib.Variant("(b)", (active,)))
        self._connection.flush_sync()

    def close(self):
        self._connection.close_sync()
        self._loop.quit()
        self._thread.join()

    def _serve(self, started):
        # Calls are answered on this thread, with a main loop of its own.
        self._context.push_thread_default()
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self._connection = Gio.DBusConnection.new_for_address_sync(os.environ["DBUS_SESSION_BUS_ADDRESS"], flags)
        node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
        for path, interface in OBJECTS.items():
            self._connection.register_object(path, node.lookup_interface(interface), self._call, None, None)
        for name in NAMES:
            self._connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "RequestName", GLib.Variant("(su)", (name, 0)), None, Gio.DBusCallFlags.NONE,
                                       5000)
        started.set()
        self._loop.run()
        self._context.pop_thread_default()

    def _call(self, connection, sender, path, interface, method, parameters, invocation):
        answers = {"RegisterClient": GLib.Variant("(o)", (CLIENT,)), "Inhibit": GLib.Variant("(u)", (1,)),
                   "GetActive": GLib.Variant("(b)", (self._active,))}
        invocation.return_value(answers.get(method))
