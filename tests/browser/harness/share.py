import subprocess
from pathlib import Path

from . import screen
from .browser import in_both_styles
from .controls import Scope, windows_of
from .waiting import TIMEOUT, wait_until


class ShareProgram(Scope):
    """The share program, started as another program hands it a page, with the browser's home and folders."""

    def __init__(self, program, environment, results):
        self.program = Path(program)
        self.environment = environment
        self.process = None
        self._results = Path(results)
        self._results.mkdir(parents=True, exist_ok=True)
        self._log = self._results / "share.log"

    def start(self, *arguments):
        """Starts the program and waits until its window has the keyboard."""
        __tracebackhide__ = True
        with self._log.open("a") as log:
            self.process = subprocess.Popen([self.program, *arguments], env=self.environment, stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=log, start_new_session=True)
        wait_until(lambda: any(window.has_state("active") for window in self.children()), "the share window")
        return self

    def wait(self):
        """The exit status, once the program has ended."""
        return self.process.wait(TIMEOUT)

    @property
    def log(self):
        return self._log.read_text(errors="replace") if self._log.exists() else ""

    def children(self):
        __tracebackhide__ = True
        assert self.process.poll() is None, f"The share program ended with status {self.process.returncode}"
        return windows_of(self.process.pid)

    def picture(self, name):
        """Saves the window once it has stopped changing."""
        return screen.steady_picture((self._results / name).with_suffix(".png"))

    def pictures(self, name):
        """As `Browser.pictures`."""
        return in_both_styles(self, name)
