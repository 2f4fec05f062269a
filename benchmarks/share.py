#!/usr/bin/python3
"""Time from start to a shown window, and memory once it is shown, of the share program against a bare libadwaita
window with the same heading and three buttons. Target: at most 1.2 times its time and its memory.

Build first: cmake --build build --target all BareShareWindow
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.append(str(ROOT / "tests/browser"))

from harness import wait_until  # noqa: E402
from harness.controls import windows_of  # noqa: E402


def megabytes(process):
    text = Path(f"/proc/{process.pid}/smaps_rollup").read_text()
    return int(re.search(r"^Pss: +(\d+)", text, re.M)[1]) * 1024 / 1e6


def measure(program, home):
    environment = {**os.environ, "HOME": home, "XDG_DATA_HOME": f"{home}/data", "XDG_CONFIG_HOME": f"{home}/config"}
    began = time.monotonic()
    process = subprocess.Popen([program, "https://example.org/"], env=environment, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until(lambda: any(window.has_state("active") for window in windows_of(process.pid)), "a window")
        shown = (time.monotonic() - began) * 1000
        return shown, megabytes(process)
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--quick", action="store_true",
                        help="one start of each program: that the script works, no figures")
    options = parser.parse_args()
    if "HARNWICK_SANDBOX" not in os.environ:
        os.execv(ROOT / "scripts/sandbox", ["sandbox", sys.executable, *sys.argv])

    build = options.build_dir.resolve()
    programs = {"BareShareWindow": build / "benchmarks/BareShareWindow", "HarnwickShare": build / "bin/HarnwickShare"}
    home = tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"])
    # In turns, so that whatever else the machine does weighs on both alike; the first round warms the caches.
    rounds = [{name: measure(program, home) for name, program in programs.items()}
              for _ in range(1 if options.quick else 1 + options.runs)]
    runs = rounds if options.quick else rounds[1:]
    print(f"{'':<20}{'To a shown window':>20}{'PSS':>12}")
    medians = {}
    for name in programs:
        times, memory = zip(*(run[name] for run in runs))
        medians[name] = statistics.median(times), statistics.median(memory)
        print(f"{name:<20}{medians[name][0]:>14.0f} ms{medians[name][1]:>9.1f} MB")
    for label, column in ("start", 0), ("memory", 1):
        ratio = medians["HarnwickShare"][column] / medians["BareShareWindow"][column]
        print(f"{label} ratio, the share program to the bare window: {ratio:.2f}")


if __name__ == "__main__":
    main()
