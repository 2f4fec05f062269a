"""Speaking to the browser and hearing it read aloud, on this computer: the test says the words into the sound
server's "feed" with espeak-ng, and reads what the browser says from "speaker" with the small speech model."""

import os
import re

import pytest

from harness import wait_until

# One after another on one worker: two browsers decoding speech at once on a busy machine hear words late enough for
# the silence that ends a capture to come between them.
pytestmark = pytest.mark.xdist_group("voice")

COMMAND = "Type a command if the mic is unavailable"
NO_SPEECH = "No speech was heard. Try again or type your search."
NO_INPUT = "No usable microphone is available. Check your audio connection or type your search."
INTERRUPTED = "Voice input was interrupted. Try again when your microphone is available."
BUSY = "Voice input is already in use. Stop the current session before trying again."
UNAVAILABLE = ("On-device speech is unavailable for this language. Type your search instead. Audio has not been sent "
               "to a server.")


def hearing(browser, sound, build_dir):
    """Lets the browser hear and speak through the test's sound server, with the small speech model in its Models
    folder, which comes before the one installed with it."""
    browser.environment.update(sound.environment, G_MESSAGES_DEBUG="all")
    model_file = build_dir / "share/harnwick/test-speech-model.bin"
    if not model_file.exists():
        pytest.skip("needs the test speech model: scripts/setup-models speech-test")
    folder = browser.data_dir / "Models"
    folder.mkdir(parents=True, exist_ok=True)
    os.symlink(model_file.resolve(), folder / "whisper-tiny.bin")


def own(request):
    """A request that the browser makes of itself, for its filter lists, or the search that the test asked for."""
    return any(host in request.url for host in ("ublockorigin.github.io", "pgl.yoyo.org", "duckduckgo.com"))


def open_voice(browser):
    """Opens the Voice screen of the settings, and returns its window."""
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press("Voice")
    browser.find("Run command")
    return wait_until(lambda: next((window for window in browser.windows() if window.name == "Voice"), None),
                      "the Voice window")


def status(scope, text):
    wait_until(lambda: text in scope.texts(), f"“{text}”")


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


def tab_count(window):
    """The tabs that a command opened, in the sidebar."""
    return len(window.find_all("New Tab", "button"))


def test_each_typed_command_does_what_it_says_without_a_microphone(browser, web):
    page = web.page("https://harbour.example/", "<h1>Ferries</h1><p>" + "The ferry leaves at noon. " * 20 + "</p>",
                    title="Ferries")
    browser.start(page)
    web.wait_loaded(page)
    # Each looks only in its own window, which halves what a test reads of the screen.
    window = browser.windows()[0]
    voice = open_voice(browser)
    tabs = tab_count(window)
    for typed, shown, opened in TYPED:
        voice.fill(COMMAND, typed)
        voice.press("Run command")
        status(voice, shown)
        tabs += opened
        wait_until(lambda: tab_count(window) == tabs, f"{opened} more tabs after “{typed}”")
    # The tab that "private window" opened is still the selected one, and private; the assistant came up for the last
    # two.
    window.find("Veltrose, Private Mode")
    window.find("Ask about this page")

    voice.fill(COMMAND, "compare")
    voice.press("Run command")
    status(voice, "Select tabs to compare")
    wait_until(lambda: any(each.has("Search tabs") for each in browser.windows()), "the tab overview")


def test_a_spoken_command_opens_a_private_tab_and_nothing_is_sent(browser, web, sound, build_dir):
    hearing(browser, sound, build_dir)
    browser.start()
    open_voice(browser)
    browser.pictures("voice-idle")
    before = len(web.requests)
    browser.press("Listen")
    browser.find("Stop listening")
    status(browser, "Listening…")
    browser.picture("voice-listening")
    sound.say("open a new private tab")
    status(browser, "Private tab")
    browser.find("Listen")
    # The small model now and then hears "tab" as "test"; the rest it hears right.
    assert browser.find(COMMAND).text.lower().startswith("open a new private t")
    browser.pictures("voice-heard")
    browser.press("Done")
    browser.find("Veltrose, Private Mode")
    assert not [request for request in web.requests[before:] if not own(request)]


RESULTS = "https://duckduckgo.com/*"


def test_a_spoken_search_shows_its_words_as_they_are_heard_and_a_question_goes_to_the_assistant(
        browser, web, sound, build_dir):
    hearing(browser, sound, build_dir)
    browser.start()
    address = browser.find("Address or search")
    browser.find("Address bar", "group").press("Voice search")
    browser.find("Stop listening")
    # The small model of the tests hears espeak-ng's "weather" as "Wanner", so the forecast is for rain.
    speaking = sound.say_in_background("rain forecast for Paris")
    # The words show in the field while the capture still runs.
    wait_until(lambda: address.text.lower().startswith("rain") and browser.has("Stop listening"),
               "the words in the field while listening")
    # A passing moment, pictured in one style.
    browser.picture("address-listening")
    speaking.wait()
    search = web.wait_for(RESULTS)
    assert search.query["q"].lower() == "rain forecast for paris"
    browser.find("Voice search")

    # The start page's button: a question goes to the assistant, and nothing loads. The small model hears this longer
    # sentence wrong about every other time, so the model that the program comes with hears it.
    (browser.data_dir / "Models/whisper-tiny.bin").unlink()
    browser.key("ctrl+t")
    before = len(web.requests)
    start_page = browser.find(re.compile("search or enter URL$"))
    browser.find_all("Voice search", "button")[-1].click()
    browser.find("Stop listening")
    # The capture's seconds run: one style only here, as for the address bar.
    browser.picture("start-page-listening")
    sound.say("ask the assistant what is the capital of France")
    browser.find("Ask about this page")
    # Both models hear espeak-ng's "of France" as they like, and on two busy cores the capture may end before the
    # last words are decoded; the wake phrase and the question's start they hear right.
    wait_until(lambda: start_page.text.lower().startswith("what is the"), "the question in the field")
    wait_until(lambda: any(text.lower().startswith("what is the") for text in browser.texts()),
               "the question in the assistant")
    assert not [request for request in web.requests[before:] if "duckduckgo" in request.url]


def test_a_spoken_search_that_echoes_is_searched_once(browser, web, sound, build_dir):
    hearing(browser, sound, build_dir)
    browser.start()
    browser.find("Address bar", "group").press("Voice search")
    browser.find("Stop listening")
    # The echo holds the capture past the voice, and the model writes the words again for each, with no full stop
    # between.
    sound.say_with_echo("rain forecast for Paris")
    assert web.wait_for(RESULTS).query["q"].lower() == "rain forecast for paris"


def installation_without(build_dir, folder, missing):
    """The program as installed without the file `missing` of its resources: its own copy in `folder`, whose place the
    program finds its helpers and resources by."""
    (folder / "bin").mkdir(parents=True)
    os.link(build_dir / "bin/Harnwick", folder / "bin/Harnwick")
    (folder / "lib").mkdir()
    os.symlink((build_dir / "lib/harnwick").resolve(), folder / "lib/harnwick")
    resources = folder / "share/harnwick"
    resources.mkdir(parents=True)
    for entry in (build_dir / "share").iterdir():
        if entry.name != "harnwick":
            os.symlink(entry.resolve(), folder / "share" / entry.name)
    for entry in (build_dir / "share/harnwick").iterdir():
        if entry.name != missing:
            os.symlink(entry.resolve(), resources / entry.name)
    return folder / "bin/Harnwick"


def test_a_missing_speech_model_is_named_and_a_search_says_which_model_heard_it(browser, web, sound, build_dir,
                                                                                tmp_path):
    if not (build_dir / "share/harnwick/whisper-base.bin").exists():
        pytest.skip("needs the speech model: scripts/setup-models speech")
    browser.program = installation_without(build_dir, tmp_path / "installed", "whisper-small.bin")
    browser.environment.update(sound.environment)
    browser.start()
    open_voice(browser)
    note = browser.wait_for_text("Only whisper-base is installed")
    assert note.endswith(" Only whisper-base is installed, and it hears you whichever is chosen. To install "
                         "whisper-small, run scripts/setup-models speech-small in Harnwick's source folder and install "
                         f"it again, or put whisper-small.bin in {browser.data_dir / 'Models'}."), note
    browser.pictures("voice-missing-model")
    browser.press("Done")

    # "More Accurate" is chosen, and whisper-base hears the search, which says so.
    address = browser.find("Address or search")
    browser.find("Address bar", "group").press("Voice search")
    browser.find("Stop listening")
    sound.say("weather forecast for Paris")
    browser.wait_for_text("Heard by whisper-base: whisper-small is not installed (Settings, Voice).")
    assert web.wait_for(RESULTS).query["q"]
    assert address.text


def test_when_hearing_fails_the_user_is_told_why_and_nothing_is_sent(browser, web, sound, build_dir):
    hearing(browser, sound, build_dir)
    browser.start()
    before = len(web.requests)
    open_voice(browser)

    # Silence: the capture ends within its ten seconds.
    browser.press("Listen")
    status(browser, NO_SPEECH)
    browser.find("Listen")
    # Stopped before any speech.
    browser.press("Listen")
    sound.wait_until_heard()
    browser.press("Stop listening")
    status(browser, "Listening stopped.")
    browser.press("Done")

    # The server goes away in mid-sentence: the address bar searches for the words heard so far, or says so.
    address = browser.find("Address or search")
    browser.find("Address bar", "group").press("Voice search")
    speaking = sound.say_in_background("rain forecast for Paris and London")
    wait_until(lambda: address.text.strip(), "the first words in the field")
    sound.kill()
    speaking.wait()
    wait_until(lambda: browser.has("Voice search", "button") and not browser.has("Stop listening"), "the end")
    if browser.has(INTERRUPTED):
        browser.press("OK")
    else:
        assert web.wait_for(RESULTS).query["q"]

    # Without a sound server there is no microphone.
    open_voice(browser)
    browser.press("Listen")
    status(browser, NO_INPUT)
    browser.find("Listen")
    assert not [request for request in web.requests[before:] if not own(request)]


def listening(browser, window):
    """Has the window listen, from its address bar, unless it does. A capture ends by itself after eight seconds,
    which a few steps of a test can take on a slow machine."""
    if window.has("Stop listening"):
        return
    if browser.has("OK"):
        browser.press("OK")
    window.find("Address bar", "group").press("Voice search")
    window.find("Stop listening")


def test_one_capture_at_a_time_and_a_window_out_of_sight_or_closed_hears_nothing(browser, web, sound, build_dir):
    hearing(browser, sound, build_dir)
    browser.start()
    first = wait_until(lambda: next((each for each in browser.windows() if each.has_state("active")), None))
    listening(browser, first)
    # A second window is told that voice input is in use.
    browser.key("ctrl+n")
    wait_until(lambda: len(browser.windows()) == 2 and not first.has_state("active"), "a second window")
    second = next(each for each in browser.windows() if each.has_state("active"))
    # A size of its own tells the second window's frame from the first's.
    browser.resize(1000, 720)
    second.find("Address bar", "group").press("Voice search")
    status(browser, BUSY)
    browser.press("OK")

    # The window that listens closes: its capture ends, the input is let go, nothing is searched and nothing is said,
    # and the window that is left may listen at once.
    listening(browser, first)
    first.press("Close")
    wait_until(lambda: len(browser.windows()) == 1, "one window")
    sound.wait_until_released()
    window = browser.windows()[0]
    listening(browser, window)
    sound.wait_until_heard()
    # The screen of the same window can't listen meanwhile.
    voice = open_voice(browser)
    assert not voice.find("Listen").enabled or not window.has("Stop listening")
    voice.press("Done")

    # Minimised, the window ends its capture as cancelled: no alert, nothing searched.
    listening(browser, window)
    browser.press("Minimize")
    wait_until(lambda: browser.has("Voice search", "button"), "the capture to end")
    sound.wait_until_released()
    browser.key("super")
    assert not browser.has("OK")
    assert not web.seen(RESULTS)


def test_a_new_privacy_session_ends_a_capture_quietly(browser, web, sound, build_dir):
    hearing(browser, sound, build_dir)
    browser.start()
    browser.find("Address bar", "group").press("Voice search")
    sound.wait_until_heard()
    browser.key("ctrl+comma")
    browser.press("Privacy Presets")
    browser.press("Research Mode")
    browser.press("Apply Research Mode and close tabs")
    sound.wait_until_released()
    browser.press("Done")
    assert browser.find("Private address bar", "group").find("Voice search").enabled
    assert not browser.has("OK")
    assert not web.seen(RESULTS)


def test_a_language_that_the_model_lacks_is_refused_before_anything_is_recorded(browser, web, sound, build_dir):
    hearing(browser, sound, build_dir)
    # Zulu is a language the speech model was not taught.
    browser.environment.update(LC_MESSAGES="zu_ZA.UTF-8")
    # The test desktop has no Zulu locale, and GTK says so.
    browser.allow("Locale not supported by C library")
    browser.start()
    open_voice(browser)
    browser.press("Listen")
    status(browser, UNAVAILABLE)
    assert "Corked" not in sound._run("pactl", "list", "source-outputs").stdout.decode()


@pytest.mark.parametrize("service", ["speech service", "own voice"])
def test_the_last_answer_is_read_aloud_in_turn(browser, web, sound, build_dir, service):
    hearing(browser, sound, build_dir)
    if service == "own voice":
        # No speech service answers here, so the browser speaks with espeak-ng's voice itself.
        browser.environment["SPEECHD_ADDRESS"] = "inet_socket:127.0.0.1:9"
    browser.start()
    open_voice(browser)
    recording = sound.record()
    speak = browser.find("Speak last assistant answer")
    speak.click()
    # The small model of the tests hears the start of the speech service's first words as it likes; "yet" it hears.
    wait_until(lambda: "yet" in recording.words(), lambda: f"the answer, not “{recording.words()}”", timeout=60)
    # Two presses in a row are both heard, one after the other.
    speak.click()
    speak.click()
    wait_until(lambda: recording.words().count("yet") == 3 and "answer yet" in recording.words(),
               lambda: f"three answers, not “{recording.words()}” in {len(recording.utterances())} pieces", timeout=60)
    recording.stop()
    assert "Listening" not in " ".join(browser.texts())
