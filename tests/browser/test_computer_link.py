"""Two computers of one user: one shares its models, the other pairs with it and has it answer."""

import base64
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading

import pytest

from harness import wait_until
from harness.computer import OtherComputer
from test_assistant import install_test_model, open_settings_screen

PAGE = "https://zoo.example/stripes"
MARKER = "zebra-4711"
BODY = f"<h1>Stripes</h1><p>The {MARKER} is the only zebra of the park. It eats hay at noon and sleeps standing.</p>"
QUESTION_MARKER = "okapi-2231"
NAME = socket.gethostname()
SHARING = "Sharing on port 4851 with 1 model."
SWITCH = "Use my computer’s model when reachable"


@pytest.fixture
def other(build_dir, browser, request):
    """Computer B. The test fails when it crashes, hangs on quitting or makes a library complain."""
    with tempfile.TemporaryDirectory(dir=os.environ["HARNWICK_SANDBOX"], ignore_cleanup_errors=True) as folder:
        results = build_dir / "test-results" / request.path.stem / re.sub(r"[^\w-]+", "_", request.node.name)[:110]
        computer = OtherComputer(build_dir / "bin/Harnwick", folder, results / "other")
        try:
            yield computer
        finally:
            computer.close()
        if complaints := computer.complaints():
            pytest.fail("\n".join(["Computer B:", *complaints[:20]]), pytrace=False)


def share(a):
    """Turns sharing on in A's settings and copies the pairing code."""
    open_settings_screen(a, "Computer Link")
    if not a.has(SHARING):
        a.press("Share this computer’s models", "switch")
    a.wait_for_text(SHARING)
    a.press("Copy pairing code")
    return wait_until(lambda: a.clipboard if a.clipboard.startswith("veltrose://link#") else None)


def pair(b, code):
    open_settings_screen(b, "Computer Link")
    b.fill("Pairing code", code)
    b.press("Pair")


def decoded(code):
    text = code.removeprefix("veltrose://link#")
    return json.loads(base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)))


def encoded(pairing):
    return "veltrose://link#" + base64.urlsafe_b64encode(json.dumps(pairing).encode()).decode().rstrip("=")


def ask_about_the_page(b, question):
    b.fill("Ask about this page", question)
    b.press("Send")
    return b.find(re.compile("^Assistant: "), timeout=300)


def link_entries(b):
    open_settings_screen(b, "Privacy")
    b.press("Network log")
    b.find(re.compile("Computer Link request to your computer"))
    entries = b.find_all(re.compile(rf"^{re.escape(NAME)} \((127\.0\.0\.1|198\.51\.100\.1)\)"), "label")
    b.key("Escape")
    return entries


def keyring_accounts(computer):
    return {value for item in computer.keyring.items() for value in item.values()}


def test_two_computers_pair_and_one_answers_for_the_other_until_unlinked(browser, other, web, build_dir, keyring):
    a, b = browser, other.browser
    install_test_model(a, build_dir)
    web.page(PAGE, BODY, title="Stripes")
    b.seed({"hwkx.maxTokens": 64, "hwkx.appearance": "light"})
    a.seed({"hwkx.appearance": "light"})
    a.start()
    code = share(a)
    assert MARKER not in a.log and code not in a.log
    a.picture("host-light")

    b.start(PAGE)
    web.wait_loaded(PAGE)
    pair(b, code)
    b.wait_for_text(f"Connected to {NAME}")
    b.find("SmolLM2 360M Instruct")
    b.picture("pairing-light")
    b.key("Escape")

    b.choose("Main menu", "Ask AI")
    b.press("AI mode DEMO")
    b.press(SWITCH, "switch")
    b.find("AI mode YOUR COMPUTER")
    b.wait_for_text("Computer Link: SmolLM2 360M Instruct. Prompts travel encrypted to your own computer.")
    b.picture("popover-light")
    answer = ask_about_the_page(b, f"What does the {MARKER} eat? ({QUESTION_MARKER})")
    assert "Demo" not in answer.name
    b.find("AI mode YOUR COMPUTER")
    assert not any("smollm2" in line for line in open(f"/proc/{b.process.pid}/maps")), "B loads no model"
    # One entry for each request to A; a question to the assistant may take a draft and its review.
    requests = len(link_entries(b))
    assert requests in (1, 2)

    # Both start again as they were, now dark.
    a.stop()
    b.stop()
    a.seed({"hwkx.appearance": "dark"})
    b.seed({"hwkx.appearance": "dark"})
    a.start()
    open_settings_screen(a, "Computer Link")
    a.wait_for_text(SHARING)
    a.picture("host-dark")
    b.start(PAGE)
    open_settings_screen(b, "Computer Link")
    b.wait_for_text(f"Connected to {NAME}")
    b.picture("pairing-dark")
    b.key("Escape")
    b.choose("Main menu", "Ask AI")
    b.find("AI mode YOUR COMPUTER")
    b.press("AI mode YOUR COMPUTER")
    b.find(SWITCH, "switch")
    b.picture("popover-dark")

    assert "computer-link-pairing-token" in keyring_accounts(other)
    open_settings_screen(b, "Computer Link")
    b.press("Unlink")
    b.wait_gone(f"Connected to {NAME}")
    assert "computer-link-pairing-token" not in keyring_accounts(other)
    assert "computer-link-host-token" in {value for item in keyring.items() for value in item.values()}
    b.key("Escape")
    b.wait_gone(SWITCH)
    b.find("AI mode DEMO")
