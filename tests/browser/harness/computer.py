"""A second computer of the user's on the same test desktop: another copy of the program with its own home, session
bus and keyring, on the same display, network and accessibility bus."""

import subprocess
from pathlib import Path

from .browser import Browser
from .bus import Bus
from .keyring import Keyring

BUS_CONFIG = """<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
"""


class OtherComputer:
    def __init__(self, program, folder, results):
        folder = Path(folder)
        self.home = folder / "home"
        runtime = folder / "run"
        self.home.mkdir()
        runtime.mkdir(mode=0o700)
        config = folder / "bus.conf"
        config.write_text(BUS_CONFIG.format(socket=runtime / "bus"))
        self._daemon = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                                        stdout=subprocess.PIPE, text=True)
        self.bus = Bus(self._daemon.stdout.readline().strip())
        # The program and its keyring keep their sockets apart from the first computer's.
        environment = {"DBUS_SESSION_BUS_ADDRESS": self.bus.address, "XDG_RUNTIME_DIR": str(runtime)}
        self.keyring = Keyring(self.home, self.bus, environment)
        self.keyring.start()
        self.browser = Browser(program, self.home, results, self.bus, environment)

    def close(self):
        try:
            if self.browser.process:
                self.browser.stop()
        finally:
            self.keyring.stop()
            self._daemon.terminate()
            self._daemon.wait()

    def complaints(self):
        return self.browser.complaints()

