import contextlib
import functools
import json
import os
import re
import signal
import subprocess
from pathlib import Path

from . import screen
from .bus import session_bus
from .controls import Scope, windows_of
from .waiting import TIMEOUT, wait_until

APPLICATION_ID = "app.harnwick.Harnwick"
# The program's own warnings report what a test has provoked; those of the libraries report faults in the program.
COMPLAINT = re.compile(r"^(?!.*(?i:harnwick)[\w.]*-WARNING).*(WARNING|CRITICAL|ERROR) \*\*|Sanitizer|runtime error:")


@functools.cache
def version(program):
    """The program's own version, as "0.1.0"."""
    return subprocess.run([program, "--version"], stdout=subprocess.PIPE, text=True, check=True).stdout.split()[-1]


def in_both_styles(program, name):
    """What `Browser.pictures` does, for any program that runs with the browser's settings of the desktop."""
    light = program.picture(f"{name}-light")
    prefer_dark(program.environment, True)
    dark = program.picture(f"{name}-dark")
    prefer_dark(program.environment, False)
    return light, dark


def set_desktop(environment, key, value):
    """Sets one of the desktop's interface settings, as the programs started with `environment` see it, and keeps the
    others, also those that a program wrote there itself."""
    settings = Path(environment["XDG_CONFIG_HOME"]) / "glib-2.0/settings/keyfile"
    settings.parent.mkdir(parents=True, exist_ok=True)
    interface = "[org/gnome/desktop/interface]"
    groups, group = {interface: []}, None
    for line in settings.read_text().splitlines() if settings.exists() else []:
        if line.startswith("["):
            group = groups.setdefault(line, [])
        elif line and group is not None:
            group.append(line)
    groups[interface] = [line for line in groups[interface] if not line.startswith(f"{key}=")] + [f"{key}='{value}'"]
    settings.write_text("".join(f"{name}\n" + "".join(f"{line}\n" for line in lines) + "\n"
                                for name, lines in groups.items()))


def prefer_dark(environment, dark):
    """Switches the desktop's style, as the programs started with `environment` see it, and waits until they follow."""
    # The header bar of the largest window, which each style paints in its own shade.
    window = max(screen.surfaces(), key=lambda each: each.width * each.height)
    header = screen.Rectangle(window.x, window.y + 4, window.width, 24)
    before = screen.brightness(header)
    set_desktop(environment, "color-scheme", "prefer-dark" if dark else "default")
    change = -0.1 if dark else 0.1
    wait_until(lambda: (screen.brightness(header) - before) / change > 1, "the windows to follow the desktop's style")


class Browser(Scope):
    """The program, with a home of its own that lasts across restarts."""

    def __init__(self, program, home, results, bus=None, environment=None):
        """On the test desktop's session bus, or on `bus` with `environment`."""
        self.program = Path(program)
        self._bus = bus
        self.home = Path(home)
        self.config_dir = self.home / ".config/Harnwick"
        self.data_dir = self.home / ".local/share/Harnwick"
        self.cache_dir = self.home / ".cache/Harnwick"
        self.environment = {**os.environ, "HOME": str(home), "XDG_CONFIG_HOME": str(self.config_dir.parent),
                            "XDG_DATA_HOME": str(self.data_dir.parent), "XDG_CACHE_HOME": str(self.cache_dir.parent),
                            # The desktop's own settings, among them its light or dark style, in a file that the
                            # program watches; see `pictures`.
                            "GSETTINGS_BACKEND": "keyfile", **(environment or {})}
        self.process = None
        self._results = Path(results)
        self._log = self._results / "browser.log"
        # What a web process that is still starting says as it ends: when the browser quits, or when the test's
        # desktop, with its accessibility bus, goes away first.
        self._allowed = ["Error writing credentials to socket",
                         r"^\(process:\d+\).*(AddMatch|GetNameOwner)\(\) message: The connection is closed",
                         r"^(\*\* )?\(process:\d+\).*Failed to (connect to atspi registry|get atspi registered event "
                         r"listeners): .*The connection is closed"]
        self._results.mkdir(parents=True, exist_ok=True)
        self._log.write_text("")
        # As after the first-run guide and the release notes of this version.
        self.seed({"hwkx.onboarding": True, "hwkx.lastSeenWhatsNew": version(self.program)})

    # Settings

    def defaults(self):
        """The user defaults as they are on disk."""
        path = self.config_dir / "defaults.json"
        return json.loads(path.read_text()) if path.exists() else {}

    def wait_stored(self, values):
        """Waits until the user defaults on disk hold these values, since a click is taken in the program's own
        time."""
        __tracebackhide__ = True

        def stored():
            on_disk = self.defaults()
            return all(key in on_disk and on_disk[key] == value for key, value in values.items())

        wait_until(stored, lambda: f"{values} to be stored, not {({key: self.defaults().get(key) for key in values})}")

    def seed(self, values):
        """Sets user defaults for the next start. None removes a key."""
        assert not self.running, "a running browser would overwrite them"
        if "hwkx.onboarding" in values and values["hwkx.onboarding"] is None:
            # A first launch, which has not seen any release notes either.
            values = {"hwkx.lastSeenWhatsNew": None, **values}
        merged = {key: value for key, value in {**self.defaults(), **values}.items() if value is not None}
        self.config_dir.mkdir(parents=True, exist_ok=True)
        (self.config_dir / "defaults.json").write_text(json.dumps(merged))

    def use_large_text(self):
        """Starts the program with the desktop's large text, as a display of 120 dots an inch gives it."""
        assert not self.running, "the text size is read as the program starts"
        resources = self.home / "Xresources"
        resources.write_text("Xft.dpi: 120\n")
        self.environment["XENVIRONMENT"] = str(resources)

    # The process

    @property
    def running(self):
        return self.process is not None and self.process.poll() is None

    def launch(self, *arguments):
        """Starts the program without waiting for anything."""
        assert not self.running, "already started"
        self.process = self._spawn(arguments)

    def start(self, *arguments):
        """Starts the program and waits until its window has the keyboard."""
        __tracebackhide__ = True
        self.launch(*arguments)
        wait_until(lambda: any(window.has_state("active") for window in self.children()), "a window")
        return self

    def open(self, *arguments, cwd=None):
        """Starts the program a second time, as the desktop does for a link, and waits for that process to end. It
        starts in `cwd`, by default the home folder."""
        assert self._spawn(arguments, cwd).wait(TIMEOUT) == 0

    def stop(self):
        """Asks the program to quit, and checks that the program ends well."""
        try:
            self.process.terminate()
            status = self.process.wait(TIMEOUT)
            assert status == 0, f"The browser ended with status {status}"
        finally:
            self.kill()

    def kill(self):
        """Ends the program and its helpers with no chance to save anything."""
        # A page process asks the session bus for a name of its own as it starts; one that is ended before the answer
        # comes has GLib take up the connection that it has just lost (g_object_ref of none), and says so.
        self.allow(r"\(process:\d+\): GLib-GObject-CRITICAL .*g_object_ref: assertion")
        if self.process:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
            self.process = None
            wait_until(lambda: not (self._bus or session_bus()).owner(APPLICATION_ID), "the browser to leave the bus")

    def restart(self, *arguments):
        self.stop()
        return self.start(*arguments)

    def processes(self, name=""):
        """The ids of the program and all that it started, or of those whose file is called e.g. "WebKitWebProcess"."""
        table = [line.split()[:3] for line in screen.output("ps", "-e", "-ww", "-o", "pid=,ppid=,args=").splitlines()]

        def family(process):
            return [process, *(each for child, parent, _ in table if parent == process for each in family(child))]

        members = family(str(self.process.pid))
        return [int(process) for process, _, file in table if process in members and file.endswith(name)]

    @property
    def log(self):
        """What the program has printed, in all its runs."""
        return self._log.read_text(errors="replace")

    def allow(self, pattern):
        """Lets this test pass although the log has warnings that match."""
        self._allowed.append(pattern)

    def complaints(self):
        return [line for line in self.log.splitlines()
                if COMPLAINT.search(line) and not any(re.search(pattern, line) for pattern in self._allowed)]

    # The window

    def children(self):
        __tracebackhide__ = True
        assert self.running, f"The browser is not running (status {self.process and self.process.returncode})"
        return windows_of(self.process.pid)

    def windows(self):
        """Each is named by its title, and finds and presses only its own controls."""
        return self.children()

    def activate(self):
        """Raises the window and gives it the keyboard, as a click on it in the task bar would."""
        window = wait_until(lambda: screen.output("xdotool", "search", "--onlyvisible", "--pid", self.process.pid)
                            .split(), "a window on the screen")[0]
        screen.xdotool("windowactivate", window)
        wait_until(lambda: any(each.has_state("active") for each in self.children()), "the window to be active")
        return self

    def page(self):
        """The web view that is shown, for `click(at=...)` and `hover()`."""
        return wait_until(lambda: next((each for each in self.descendants() if each.is_web_view and each.shown), None),
                          "a web view")

    def type(self, text):
        screen.press("type", "--delay", 4 if text.isascii() else 60, "--", text)

    def key(self, *keys):
        """Presses keys by their X names: `key("ctrl+l")`, `key("Down", "Return")`."""
        screen.press("key", *keys)

    def key_down(self, *keys):
        """Presses keys without letting them go; a key pressed again before `key_up` comes as the keyboard repeats a key
        that is held."""
        screen.xdotool("keydown", *keys)

    def key_up(self, *keys):
        screen.xdotool("keyup", *keys)

    def resize(self, width, height):
        """Resizes the active window and waits until it is laid out anew."""
        window = wait_until(lambda: next((each for each in self.windows() if each.has_state("active")), None))
        before = window.bounds
        if f"Geometry: {width}x{height}\n" not in screen.output("xdotool", "getactivewindow", "getwindowgeometry"):
            screen.xdotool("getactivewindow", "windowmove", 0, 0, "windowsize", width, height)
            wait_until(lambda: window.bounds != before, "the window to change size")

    @property
    def clipboard(self):
        return screen.clipboard()

    @clipboard.setter
    def clipboard(self, text):
        screen.set_clipboard(text)

    def picture(self, name):
        """Saves the windows once they have stopped changing, as `name`.png among the test's results."""
        return screen.steady_picture((self._results / name).with_suffix(".png"))

    def pictures(self, name):
        """Saves the windows as `name`-light.png, then switches the desktop to its dark style, which the program follows
        unless its own appearance setting says otherwise, saves them as `name`-dark.png, and switches back."""
        return in_both_styles(self, name)

    def _spawn(self, arguments, cwd=None):
        with self._log.open("a") as log:
            return subprocess.Popen([self.program, *arguments], env=self.environment, cwd=cwd or self.home,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
