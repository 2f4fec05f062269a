"""How long the program's main loop goes without answering, timed from outside.

The program answers the screen reader's calls on its main thread, between its turns of work: a call that waits long for
its answer waited for the main loop.
"""

import threading
import time

from .bus import BusError, accessibility_bus
from .controls import ATSPI, Control


def application_of(process):
    """The root of the program's tree on the accessibility bus."""
    registry = Control((ATSPI + "Registry", "/org/a11y/atspi/accessible/root"))
    for name, path in registry.call("Accessible.GetChildren"):
        if accessibility_bus().owner(name) == process:
            return name, path
    raise AssertionError("The program is not on the accessibility bus")


class MainLoopProbe:
    """Asks the program for its name over and over from a thread of its own, while it is open, and keeps the longest
    wait for an answer: `with MainLoopProbe(browser.process.pid) as probe: ...`, then `probe.longest` in milliseconds."""

    def __init__(self, process):
        self._address = application_of(process)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._ask, daemon=True)
        self.longest = 0.0
        self.answers = 0

    def _ask(self):
        bus = accessibility_bus()
        name, path = self._address
        while not self._stop.is_set():
            began = time.monotonic()
            try:
                bus.get(name, path, ATSPI + "Accessible", "Name")
            except BusError:
                break
            self.longest = max(self.longest, (time.monotonic() - began) * 1000)
            self.answers += 1
            # A little room, so that the probe is not the program's main work.
            self._stop.wait(0.005)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *failure):
        self._stop.set()
        self._thread.join()
        assert self.answers, "The program never answered the probe"
