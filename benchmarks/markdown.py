#!/usr/bin/python3
"""Time and memory to lay out a stored chat of Markdown that nests deep or repeats a mark many times, and a line of
5 MB pasted into the assistant's field and asked.

Each text is a chat of its own, with the same text as its question and its answer. For each, the program starts anew,
and the chat is opened from the Chat Library: the time is from the press on its row until both bubbles are there for a
screen reader, which the program answers only between layouts; the memory is the most that the program's own process
held. The pasted line is timed from Ctrl+V until Send can be pressed, and from Send until the refusal of a question too
long for the model is there; beside each, the longest that the program's main loop left a screen reader's call waiting
meanwhile.

Build first: cmake --build build --target all
"""

import argparse
import os
import re
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.append(str(ROOT / "tests/browser"))

from harness import Browser, Web, wait_until  # noqa: E402
from harness.main_loop import MainLoopProbe  # noqa: E402
from test_assistant import HOSTILE, peak_megabytes, seed_chats, serve_model, with_model_server  # noqa: E402
from test_assistant_library import open_screen  # noqa: E402


def measure(browser, title):
    browser.start()
    try:
        window = open_screen(browser, "Chat Library")
        row = window.find(title, "list item")
        began = time.monotonic()
        row.click()
        browser.find(re.compile("^You: "))
        browser.find(re.compile("^Assistant: "))
        return (time.monotonic() - began) * 1000, peak_megabytes(browser)
    finally:
        browser.stop()


def measure_paste(browser, text):
    with_model_server(browser)
    browser.start()
    try:
        browser.key("ctrl+shift+a")
        field = browser.find("Ask about this page", "text box")
        send = browser.find("Send", "button")
        browser.clipboard = text
        field.click()
        with MainLoopProbe(browser.process.pid) as pasting:
            began = time.monotonic()
            browser.key("ctrl+v")
            wait_until(lambda: send.enabled, "the pasted text")
            pasted = (time.monotonic() - began) * 1000
        with MainLoopProbe(browser.process.pid) as asking:
            began = time.monotonic()
            send.click()
            browser.find("The question is too long for the model. Shorten it and ask again.")
            asked = (time.monotonic() - began) * 1000
        return pasted, pasting.longest, asked, asking.longest, peak_megabytes(browser)
    finally:
        browser.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", type=Path, default=ROOT / "build")
    parser.add_argument("--quick", action="store_true", help="the first text alone: that the script works")
    parser.add_argument("--pasted", action="store_true", help="only the pasted lines")
    options = parser.parse_args()
    if "HARNWICK_SANDBOX" not in os.environ:
        os.execv(ROOT / "scripts/sandbox", ["sandbox", sys.executable, *sys.argv])

    web = Web()
    home = tempfile.mkdtemp(dir=os.environ["HARNWICK_SANDBOX"])
    browser = Browser(options.build_dir.resolve() / "bin/Harnwick", home, results=home)
    browser.seed({"hwkx.chats": True})
    # A chat of one short question and answer, for what opening any chat takes.
    texts = {"Short chat": "When is high water?", **HOSTILE}
    if options.quick:
        texts = dict(list(texts.items())[:2])
    seed_chats(browser, texts)
    print(f"{'':<36}{'To both bubbles':>11}{'Peak memory':>14}")
    for title, text in ({} if options.pasted else texts).items():
        milliseconds, megabytes = measure(browser, title)
        print(f"{title + f' ({len(text) / 1000:,.0f} kB)':<36}{milliseconds:>8.0f} ms{megabytes:>11.0f} MB")
    serve_model(web)
    print(f"\n{'5 MB on one line':<36}{'Time':>11}{'Longest wait of the main loop':>32}")
    for title, text in {"One word": HOSTILE["One long line"], "One letter": "t" * 5_000_000}.items():
        pasted, stalled, asked, stalledAsking, megabytes = measure_paste(browser, text)
        print(f"{title + ', pasted':<36}{pasted:>8.0f} ms{stalled:>29.0f} ms   (peak {megabytes:.0f} MB)")
        print(f"{'  and asked, to the refusal':<36}{asked:>8.0f} ms{stalledAsking:>29.0f} ms")


if __name__ == "__main__":
    main()
