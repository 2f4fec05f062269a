#!/usr/bin/python3
"""Memory with many tabs against a few, what opening and closing many tabs leaves behind, and what switching
between live tabs costs the main thread.

Build first: cmake --build build --target Harnwick
"""

import argparse
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.append(str(ROOT / "tests/browser"))
sys.path.append(str(ROOT / "benchmarks"))

from harness import Browser, Web, screen, wait_until  # noqa: E402
from start import ARTICLE, is_at_rest, megabytes  # noqa: E402


def web_processes(browser):
    return len(browser.processes("WebKitWebProcess"))


def window_title(browser):
    return browser.windows()[0].name


def open_tabs(browser, web, count, first=0):
    for number in range(first, first + count):
        url = web.page(f"https://site{number}.example/", ARTICLE, title=f"Page {number}")
        browser.open(url)
        web.wait_loaded(url)


def settle(browser):
    wait_until(lambda: is_at_rest(browser), "the program to come to rest", timeout=120)
    return megabytes(browser)


def with_tabs(program, web, count):
    browser = Browser(program, tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"]), results=tempfile.mkdtemp())
    browser.start()
    try:
        open_tabs(browser, web, count)
        return settle(browser), web_processes(browser)
    finally:
        browser.kill()


def cycle(browser, web, count, first):
    open_tabs(browser, web, count, first)
    for _ in range(count):
        title = window_title(browser)
        browser.key("ctrl+w")
        wait_until(lambda: window_title(browser) != title, "the tab to close")
    assert window_title(browser) == "Harnwick"


def open_and_close(program, web, count):
    browser = Browser(program, tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"]), results=tempfile.mkdtemp())
    browser.start()
    try:
        # The engine's processes and caches start with the first page: those are no growth.
        cycle(browser, web, 6, first=0)
        before = settle(browser)
        processes_before = web_processes(browser)
        began = time.monotonic()
        cycle(browser, web, count, first=6)
        seconds = time.monotonic() - began
        after = settle(browser)
        # Caches fill up to their size in the first round; a leak would grow again in the second.
        cycle(browser, web, count, first=6 + count)
        again = settle(browser)
        return before, after, again, processes_before, web_processes(browser), seconds
    finally:
        browser.kill()


def main_thread_seconds(browser):
    """Time on a processor of the program's first thread, which runs its main loop, to the nanosecond."""
    pid = browser.process.pid
    return int(Path(f"/proc/{pid}/task/{pid}/schedstat").read_text().split()[0]) / 1e9


def until_quiet(browser):
    """Waits until the main thread has done nothing for 100 ms, and returns its time until then."""
    last, quiet = main_thread_seconds(browser), 0
    while quiet < 5:
        time.sleep(0.02)
        now = main_thread_seconds(browser)
        quiet = quiet + 1 if now - last < 20e-6 else 0
        last = now
    return last


def switching(program, web, tabs, switches, animations, pointer):
    """The main thread's time for each Ctrl+Tab between live tabs, from the key to the last frame that it causes.

    The test desktop has no graphics processor, so GTK draws every frame on the main thread with cairo, and the
    drawing is counted too: with and without animations, to tell transitions from the switch itself. With the pointer
    over the page, the engine flashes the scrollbars of each page that it shows again, and animates that for over half
    a second whatever the desktop's setting. The bare web view takes its pages on the command line and shows the next
    with Ctrl+Tab."""
    browser = Browser(program, tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"]), results=tempfile.mkdtemp())
    gtk = browser.config_dir.parent / "gtk-4.0"
    gtk.mkdir(parents=True, exist_ok=True)
    (gtk / "settings.ini").write_text(f"[Settings]\ngtk-enable-animations={int(animations)}\n")
    bare = program.name == "BareWebView"
    urls = [web.page(f"https://site{number}.example/", ARTICLE, title=f"Page {number}") for number in range(tabs)]
    browser.start(*urls) if bare else browser.start()
    try:
        if bare:
            for url in urls:
                web.wait_loaded(url)
        else:
            open_tabs(browser, web, tabs)
        if pointer == "away":
            # In the screen's corner, outside the window.
            screen.xdotool("mousemove", *(int(size) - 1 for size in screen.output("xdotool", "getdisplaygeometry").split()))
        else:
            screen.xdotool("getactivewindow", "mousemove", "--window", "%1", 600, 400)
        settle(browser)
        first = wait_until(lambda: window_title(browser) if window_title(browser).startswith("Page ") else None,
                           "the last page's title")
        costs = []
        for _ in range(switches):
            before = until_quiet(browser)
            browser.key("ctrl+Tab")
            costs.append((until_quiet(browser) - before) * 1000)
        # Each key showed the next tab, and a whole number of rounds ends where it began.
        assert (window_title(browser) == first) == (switches % tabs == 0), window_title(browser)
        return costs
    finally:
        browser.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--many", type=int, default=100)
    parser.add_argument("--cycle", type=int, default=200)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--switches", type=int, default=60, help="a multiple of 5")
    parser.add_argument("--switches-only", action="store_true", help="measure only switching between tabs")
    parser.add_argument("--quick", action="store_true",
                        help="each measurement once, with few tabs and switches: that the script works, no figures")
    options = parser.parse_args()
    if options.quick:
        options.many, options.cycle, options.runs, options.switches = 8, 4, 1, 5
    if "HARNWICK_SANDBOX" not in os.environ:
        os.execv(ROOT / "scripts/sandbox", ["sandbox", sys.executable, *sys.argv])

    program = options.build_dir.resolve() / "bin/Harnwick"
    web = Web()
    # Five pages stay within the number of live web views.
    bare = options.build_dir.resolve() / "benchmarks/BareWebView"
    kinds = ((program, False, "away"), (bare, False, "away"), (program, True, "away"),
             (program, False, "over the page"), (bare, False, "over the page"))
    for name, animations, pointer in kinds[:2] if options.quick else kinds:
        costs = sorted(switching(name, web, 5, options.switches, animations, pointer))
        print(f"{name.name:<12} pointer {pointer:<14} animations {'on ' if animations else 'off'}  main thread per "
              f"switch, over {len(costs)}: median {statistics.median(costs):6.1f} ms, 90th percentile "
              f"{costs[len(costs) * 9 // 10]:6.1f} ms, worst {costs[-1]:6.1f} ms")
    print()
    if options.switches_only:
        return

    # In turns, so that whatever else the machine does weighs on both alike.
    runs = [(with_tabs(program, web, 6), with_tabs(program, web, options.many)) for _ in range(options.runs)]
    few = statistics.median(run[0][0] for run in runs)
    many = statistics.median(run[1][0] for run in runs)
    print(f"{'Tabs':<10}{'PSS, median of ' + str(options.runs):>22}{'Web processes':>16}")
    print(f"{6:<10}{few:>19.1f} MB{max(run[0][1] for run in runs):>16}")
    print(f"{options.many:<10}{many:>19.1f} MB{max(run[1][1] for run in runs):>16}   {many / few:.2f} times the memory of 6")

    before, after, again, processes_before, processes_after, seconds = open_and_close(program, web, options.cycle)
    print(f"\nOpening and closing {options.cycle} tabs, after 6 for a start, took {seconds:.0f} s.")
    print(f"Before: {before:.1f} MB, {processes_before} web processes. After: {after:.1f} MB ({after - before:+.1f} MB). "
          f"After {options.cycle} more: {again:.1f} MB ({again - after:+.1f} MB), {processes_after} web processes.")


if __name__ == "__main__":
    main()
