"""Speaking to the browser and hearing it read aloud, on this computer: the test says the words into the sound
server's "feed" with espeak-ng, and reads what the browser says from "speaker" with the small speech model."""

import os
import shutil

import pytest

from harness import wait_until

COMMAND = "Type a command if the mic is unavailable"
NO_SPEECH = "No speech was heard. Try again or type your search."
NO_INPUT = "No usable microphone is available. Check your audio connection or type your search."
INTERRUPTED = "Voice input was interrupted. Try again when your microphone is available."
BUSY = "Voice input is already in use. Stop the current session before trying again."
UNAVAILABLE = ("On-device speech is unavailable for this language. Type your search instead. Audio has not been sent "
               "to a server.")


def hearing(browser, sound, build_dir, model="whisper-tiny.bin"):
    """Lets the browser hear and speak through the test's sound server, with the small speech model in its Models
    folder, which comes before the one installed with it."""
    browser.environment.update(sound.environment)
    model_file = build_dir / "share/harnwick" / model
    if not model_file.exists():
        pytest.skip("needs the test speech model: scripts/setup-models speech-test")
    folder = browser.data_dir / "Models"
    folder.mkdir(parents=True, exist_ok=True)
    os.symlink(model_file.resolve(), folder / model)


def open_voice(browser):
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press("Voice")
    browser.find("Run command")


def status(browser, text):
    wait_until(lambda: text in browser.texts(), f"“{text}”")


# What 21.106's typed commands do, in one window: the status line, and how many tabs each adds.
TYPED = [
    ("", "No command yet.", 0),
    ("hello", "No matching command.", 0),
    ("open new tab", "New tab", 1),
    ("private window", "Private tab", 1),
    ("search", "Type a search in the address bar", 0),
    ("ask the assistant", "Assistant", 0),
    ("Summarize this page", "Summarize", 0),
]


def tab_count(browser):
    """The tabs that a command opened, in the sidebar."""
    return len(browser.find_all("New Tab", "button"))


def test_each_typed_command_does_what_it_says_without_a_microphone(browser, web):
    page = web.page("https://harbour.example/", "<h1>Ferries</h1><p>" + "The ferry leaves at noon. " * 20 + "</p>",
                    title="Ferries")
    browser.start(page)
    web.wait_loaded(page)
    open_voice(browser)
    for typed, shown, opened in TYPED:
        tabs = tab_count(browser)
        browser.fill(COMMAND, typed)
        browser.press("Run command")
        status(browser, shown)
        wait_until(lambda: tab_count(browser) == tabs + opened, f"{opened} more tabs after “{typed}”")
    # The tab that "private window" opened is still the selected one, and private; the assistant came up for the last
    # two.
    browser.press("Done")
    browser.find("Veltrose, Private Mode")
    browser.find("Ask about this page")

    open_voice(browser)
    browser.fill(COMMAND, "compare")
    browser.press("Run command")
    status(browser, "Select tabs to compare")
    wait_until(lambda: any(window.has("Search tabs") for window in browser.windows()), "the tab overview")
