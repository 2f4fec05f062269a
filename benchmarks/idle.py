#!/usr/bin/python3
"""What a window at rest costs: processor time over a quiet stretch, with a few tabs open and the sidebar shown.

Build first: cmake --build build --target Harnwick
"""

import argparse
import os
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.append(str(ROOT / "tests/browser"))
sys.path.append(str(ROOT / "benchmarks"))

from harness import Browser, Web, wait_until  # noqa: E402
from start import ARTICLE, is_at_rest, processor_seconds  # noqa: E402


def by_program(browser):
    """Processor seconds by the name of the program file, for the browser and each process that it started."""
    totals = {}
    for process in browser.processes():
        try:
            text = Path(f"/proc/{process}/stat").read_text()
        except (FileNotFoundError, ProcessLookupError):
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        ticks = sum(int(field) for field in text.rpartition(")")[2].split()[11:15])
        totals[name] = totals.get(name, 0) + ticks / os.sysconf("SC_CLK_TCK")
    return totals


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--seconds", type=int, default=20)
    parser.add_argument("--quick", action="store_true", help="a short stretch: that the script works, no figures")
    options = parser.parse_args()
    if options.quick:
        options.seconds = 2
    if "HARNWICK_SANDBOX" not in os.environ:
        os.execv(ROOT / "scripts/sandbox", ["sandbox", sys.executable, *sys.argv])

    web = Web()
    home = tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"])
    browser = Browser(options.build_dir.resolve() / "bin/Harnwick", home, results=home)
    pages = [web.page(f"https://site{number}.example/", ARTICLE, title=f"Site {number}") for number in range(4)]
    browser.start(pages[0])
    try:
        for page in pages[1:]:
            browser.key("ctrl+t")
            browser.fill("Address or search", page)
            browser.key("Return")
            web.wait_loaded(page)
        wait_until(lambda: is_at_rest(browser), "the program to come to rest", timeout=120)
        before, each_before = processor_seconds(browser), by_program(browser)
        time.sleep(options.seconds)
        used, each_after = processor_seconds(browser) - before, by_program(browser)
        print(f"At rest with {len(pages)} tabs: {used * 1000:.0f} ms of processor time in {options.seconds} s "
              f"({used / options.seconds * 100:.2f}% of one core)")
        for name, seconds in sorted(each_after.items()):
            print(f"  {name:<24}{(seconds - each_before.get(name, 0)) * 1000:>6.0f} ms")
    finally:
        browser.kill()


if __name__ == "__main__":
    main()
