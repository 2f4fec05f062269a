import os
import signal
import subprocess

from .bus import session_bus
from .waiting import wait_until

SERVICE = "org.freedesktop.secrets"


class Keyring:
    """An unlocked keyring that keeps its files in one test's home."""

    def __init__(self, home):
        self._home = home
        self._daemon = None

    def start(self):
        self.stop()
        self._daemon = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env={**os.environ, "HOME": str(self._home)},
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._daemon.stdin.write(b"test")
        self._daemon.stdin.close()
        wait_until(lambda: session_bus().owner(SERVICE), "the keyring to start")

    def stop(self):
        """Leaves the desktop without a keyring. `start` brings it back with what it held."""
        if owner := session_bus().owner(SERVICE):
            os.kill(owner, signal.SIGKILL)
            wait_until(lambda: not session_bus().owner(SERVICE), "the keyring to stop")
        if self._daemon:
            self._daemon.wait()

    def items(self):
        """The attributes of every secret."""
        paths = session_bus().call(SERVICE, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.SearchItems",
                                   "a{ss}", {})
        return [session_bus().get(SERVICE, path, "org.freedesktop.Secret.Item", "Attributes") for path in paths]
