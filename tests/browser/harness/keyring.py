import os
import signal
import subprocess

from .bus import session_bus
from .waiting import wait_until

SERVICE = "org.freedesktop.secrets"


class Keyring:
    """An unlocked keyring that keeps its files in one test's home."""

    def __init__(self, home, bus=None, environment=None):
        """On the test desktop's session bus, or on `bus` with `environment`."""
        self._home = home
        self._daemon = None
        self._bus = bus
        self._environment = environment or {}

    def start(self):
        self.stop()
        self._daemon = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env={**os.environ, "HOME": str(self._home), **self._environment},
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._daemon.stdin.write(b"test")
        self._daemon.stdin.close()
        wait_until(lambda: self.bus().owner(SERVICE), "the keyring to start")

    def stop(self):
        """Leaves the desktop without a keyring. `start` brings it back with what it held."""
        if owner := self.bus().owner(SERVICE):
            os.kill(owner, signal.SIGKILL)
            wait_until(lambda: not self.bus().owner(SERVICE), "the keyring to stop")
        if self._daemon:
            self._daemon.wait()

    def bus(self):
        return self._bus or session_bus()

    def items(self):
        """The attributes of every secret."""
        paths = self.bus().call(SERVICE, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.SearchItems",
                                   "a{ss}", {})
        return [self.bus().get(SERVICE, path, "org.freedesktop.Secret.Item", "Attributes") for path in paths]
