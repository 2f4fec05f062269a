#!/usr/bin/python3
"""Time from start to a loaded page, and memory once at rest, against a bare web view in an empty window.

With HARNWICK_TEST_DATA, Harnwick first downloads and compiles the real filter lists served from there, so that every
measured start loads them as a user's would.

Build first: cmake --build build --target all BareWebView
"""

import argparse
import contextlib
import json
import os
import queue
import re
import shutil
import statistics
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.append(str(ROOT / "tests/browser"))

from harness import Browser, Web, wait_until  # noqa: E402
from harness.waiting import TIMEOUT  # noqa: E402

ARTICLE = "<h1>An article</h1>" + "<p>A paragraph of ordinary length, with <a href=/more>a link</a> in it.</p>" * 200


def read_each(browser, file):
    """The contents of /proc/<id>/<file> for the program and all that it started."""
    for process in browser.processes():
        with contextlib.suppress(FileNotFoundError, ProcessLookupError):
            yield Path(f"/proc/{process}/{file}").read_text()


def megabytes(browser):
    return sum(int(size) for text in read_each(browser, "smaps_rollup")
               for size in re.findall(r"^Pss: +(\d+)", text, re.M)) * 1024 / 1e6


def processor_seconds(browser):
    ticks = sum(int(field) for text in read_each(browser, "stat") for field in text.rpartition(")")[2].split()[11:15])
    return ticks / os.sysconf("SC_CLK_TCK")


def is_at_rest(browser, seconds=3):
    """Whether the program and its processes used next to no processor time in each of `seconds` seconds.

    A second is not enough: a second or two after a page has loaded, the engine may draw for a few seconds more, a bare
    web view as well.
    """
    for _ in range(seconds):
        before = processor_seconds(browser)
        time.sleep(1)
        if processor_seconds(browser) - before >= 0.03:
            return False
    return True


def measure(browser, web, profile=None):
    if profile:
        profile.restore()
    loads = queue.Queue()
    web.route("https://news.example/loaded", lambda _: loads.put(time.monotonic()) or "")
    url = web.page("https://news.example/", ARTICLE, script="onload = () => fetch('/loaded')")
    began = time.monotonic()
    browser.launch(url)
    try:
        loaded = loads.get(timeout=TIMEOUT)
        wait_until(lambda: is_at_rest(browser), "the program to come to rest", timeout=120)
        return (loaded - began) * 1000, megabytes(browser)
    finally:
        browser.kill()


LISTS = "https://ublockorigin.github.io/uAssets/"
HOSTS = "https://pgl.yoyo.org/adservers/serverlist.php"
# The families of lists that a new profile downloads, and how many files each compiles.
FAMILIES = {"ublock": 8, "ublock-cookies": 2}


def serve_lists(web, data):
    lists = Path(data) / "lists"
    for path in (lists / "uAssets").rglob("*.txt"):
        web.file(LISTS + str(path.relative_to(lists / "uAssets")), path, type="text/plain")
    web.file(HOSTS, lists / "hosts.txt", type="text/plain")


def compiled_files(browser, family):
    path = browser.data_dir / "PrivacyFilters" / family / "metadata.json"
    return len(json.loads(path.read_text()).get("compiledFiles", [])) if path.exists() else 0


def install_lists(browser):
    """Starts the browser once, until every list is downloaded, compiled and stored."""
    browser.launch("about:blank")
    try:
        wait_until(lambda: all(compiled_files(browser, family) >= files for family, files in FAMILIES.items())
                   and (browser.data_dir / "PrivacyFilters" / "maintained.json").exists(),
                   "the filter lists to be installed", timeout=600)
        wait_until(lambda: is_at_rest(browser), "the program to come to rest", timeout=120)
    finally:
        browser.stop()


class Profile:
    """The browser's own files as they are now, put back before each start: otherwise every start would restore the
    tabs of all the earlier ones, and end the last one's data by a kill."""

    def __init__(self, browser):
        self.browser = browser
        self.saved = Path(tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"]))
        for folder in self.folders():
            if folder.exists():
                shutil.copytree(folder, self.saved / folder.relative_to(browser.home), symlinks=True)

    def folders(self):
        # The filter lists are only read at start, and they are most of it.
        data = [path for path in self.browser.data_dir.glob("*") if path.name != "PrivacyFilters"]
        return [self.browser.config_dir, self.browser.cache_dir, *data]

    def restore(self):
        for folder in self.folders():
            shutil.rmtree(folder, ignore_errors=True)
            copy = self.saved / folder.relative_to(self.browser.home)
            if copy.exists():
                shutil.copytree(copy, folder, symlinks=True)


def print_row(label, runs):
    times, memory = zip(*runs)
    print(f"{label:<28}{statistics.median(times):>7.0f} ms ({min(times):>4.0f} to {max(times):>4.0f})"
          f"{statistics.median(memory):>9.1f} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--quick", action="store_true",
                        help="one start of each program, without the real lists: that the script works, no figures")
    options = parser.parse_args()
    if options.quick:
        options.runs = 1
    if "HARNWICK_SANDBOX" not in os.environ:
        os.execv(ROOT / "scripts/sandbox", ["sandbox", sys.executable, *sys.argv])

    web = Web()
    browsers = {}
    for program in "benchmarks/BareWebView", "bin/Harnwick":
        home = tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"])
        browsers[Path(program).name] = Browser(options.build_dir.resolve() / program, home, results=home)
    data = None if options.quick else os.environ.get("HARNWICK_TEST_DATA")
    if data:
        serve_lists(web, data)
        install_lists(browsers["Harnwick"])
    profiles = {name: Profile(browser) for name, browser in browsers.items()}

    # In turns, so that whatever else the machine does weighs on both alike.
    first, *later = [{name: measure(browser, web, profiles[name]) for name, browser in browsers.items()}
                     for _ in range(1 if options.quick else 1 + options.runs)]
    if options.quick:
        later = [first]
    print(f"{'':<28}{'To a loaded page':>25}{'PSS':>12}")
    for name in browsers:
        print_row(f"{name}, {'lists installed' if data and name == 'Harnwick' else 'new profile'}", [first[name]])
    for name in browsers:
        print_row(f"{name}, median of {options.runs}", [run[name] for run in later])
    bare, harnwick = ([run[name] for run in later] for name in browsers)
    for label, column in ("start", 0), ("memory", 1):
        ratio = statistics.median(run[column] for run in harnwick) / statistics.median(run[column] for run in bare)
        print(f"{label} ratio, Harnwick to the bare web view: {ratio:.2f}")


if __name__ == "__main__":
    main()
