"""The app lock: turned on only with the login password, a gate over every window from its first picture, and locks
that come and go with each window as the desktop hides and shows it."""

import re

import pytest

from harness import wait_until
from harness.desktop_session import DesktopSession
from harness.login import Login
from harness.screen import output, xdotool
from harness.system_services import Login as SystemLogin

PASSWORD = "correct horse"
PALETTE = "Switch tab, run a command, or ask on-device AI"
# All that a locked window may hold, besides the buttons of its header bar.
GATE = {"App locked", "Veltrose is locked", "Unlock with your login password.", "Password", "Unlock", "Harnwick"}
HOW = "Unlocking asks for your login password."
WRONG = "That password is wrong. Try again."
KEYS = "addEventListener('keydown', event => report('key', event.key));"


@pytest.fixture
def login(home):
    login = Login(home, PASSWORD)
    yield login
    login.close()


@pytest.fixture
def page(web):
    return web.page("https://news.example/", "<h1>Harbour news</h1>", title="Harbour news", script=KEYS)


def names(window):
    return {each.name for each in window.find_all(re.compile("."))}


def assert_gated(window, message=None):
    window.find("App locked")
    window.find("Unlock", "button")
    shown = names(window) - {"Close", "Minimize", "Maximize", message}
    assert shown <= GATE, f"the locked window shows {shown - GATE}"
    assert window.name == "Harnwick"


def open_lock_settings(browser):
    browser.key("ctrl+comma")
    browser.press("General")
    browser.press("App Lock")
    return browser.find("Enable App Lock", "switch")


def turn_on(browser, switch, password):
    switch.click()
    dialog = browser.find("Turn On App Lock")
    browser.fill("Password", password)
    browser.press("Turn On")
    browser.wait_gone(dialog.name)


def windows(browser, count):
    return wait_until(lambda: (found := browser.windows()) and len(found) == count and found, f"{count} windows")


def other(browser, window):
    return next(each for each in browser.windows() if each._address != window._address)


def active(browser):
    return wait_until(lambda: next((each for each in browser.windows() if each.has_state("active")), None),
                      "an active window")


def unlock(window, password):
    window.fill("Password", password)
    window.press("Unlock", "button")


def test_the_lock_turns_on_with_the_password_and_gates_the_window_from_its_first_picture(browser, web, login, page):
    browser.start(page)
    web.wait_loaded(page)
    switch = open_lock_settings(browser)
    assert not browser.has("Lock after")
    browser.find(f"{HOW} App Lock is off until you turn it on.")
    browser.pictures("settings-off")

    # A wrong password leaves the lock off, and says so in our words, not in the system's.
    turn_on(browser, switch, "wrong horse")
    browser.wait_for_text(WRONG)
    assert not browser.has(re.compile("Authentication failure"))
    assert not switch.checked
    assert "hwkx.appLock" not in browser.defaults()

    turn_on(browser, switch, PASSWORD)
    browser.press("Lock after")
    options = [each.name for each in browser.find_all(role="label") if each.surface.is_popover]
    assert options == ["Immediately", "After 1 minute", "After 5 minutes", "After 15 minutes"]
    browser.key("Escape")
    assert switch.checked and browser.defaults()["hwkx.appLock"] is True
    browser.wait_for_text(f"{HOW} App Lock is on.")
    # The window that turned it on was just unlocked.
    assert not browser.has("App locked")

    # "Test unlock" says "Unlocked" only when the check succeeded.
    browser.press("Test unlock")
    browser.fill("Password", "wrong horse")
    browser.press("Unlock")
    browser.wait_for_text(WRONG)
    assert not browser.has("Unlocked")
    browser.press("Test unlock")
    browser.fill("Password", PASSWORD)
    browser.press("Unlock")
    browser.wait_for_text("Unlocked")
    browser.pictures("settings-on")

    for start_again in (browser.restart, lambda: (browser.kill(), browser.start())):
        start_again()
        web.reports.clear()
        window = windows(browser, 1)[0]
        assert_gated(window)
        browser.pictures("gate")
        # Keys and commands go nowhere while it is locked.
        browser.key("x", "ctrl+t", "ctrl+k", "ctrl+l")
        unlock(window, "wrong horse")
        window.wait_for_text(WRONG)
        assert_gated(window, WRONG)
        browser.pictures("gate-refused")
        unlock(window, PASSWORD)
        window.wait_gone("App locked")
        wait_until(lambda: windows(browser, 1)[0].name == "Harbour news", "the page's title")
        # Neither the palette nor a new tab came of the keys pressed while it was locked.
        assert not browser.has(PALETTE) and not browser.has("New Tab", "label")
        browser.page().click()
        browser.type("z")
        web.reported("key")
        assert [value for name, value in web.reports if name == "key"] == ["z"]


def test_without_a_working_stack_the_lock_stays_off_and_a_stored_lock_stays_shut(browser, web, login, page):
    for breaks in (login.missing, login.denies):
        breaks()
        browser.start(page)
        switch = open_lock_settings(browser)
        turn_on(browser, switch, PASSWORD)
        browser.wait_for_text("Device authentication is unavailable.")
        assert not switch.checked
        browser.press("Back")
        browser.press("Advanced")
        switch = browser.find("App Lock", "switch")
        turn_on(browser, switch, PASSWORD)
        browser.wait_for_text("Device authentication is unavailable.")
        assert not switch.checked and not browser.has("Lock after")
        browser.picture(f"advanced-{breaks.__name__}")
        browser.stop()
        assert "hwkx.appLock" not in browser.defaults()

    # Turned on while the stack worked, then the stack broke: the window stays locked and says why, and quits.
    browser.seed({"hwkx.appLock": True})
    browser.start(page)
    window = windows(browser, 1)[0]
    assert_gated(window)
    unlock(window, PASSWORD)
    window.wait_for_text("Device authentication is unavailable.")
    assert_gated(window, "Device authentication is unavailable.")
    browser.key("ctrl+q")
    assert browser.process.wait(30) == 0


@pytest.fixture
def session(browser):
    """A desktop session with a screen saver, for a browser that starts after it."""
    session = DesktopSession()
    yield session
    try:
        # The browser quits while its session is still there to let it go.
        if browser.running:
            browser.stop()
    finally:
        session.close()


def test_each_window_locks_on_its_own_and_turning_the_lock_off_lifts_every_gate(browser, web, login, page, session):
    browser.seed({"hwkx.appLock": True})
    browser.start(page)
    first = windows(browser, 1)[0]
    first_id = active_x_window()
    unlock(first, PASSWORD)
    first.wait_gone("App locked")

    # A new window is locked before it shows anything. Losing the focus to it does not lock the first one.
    browser.key("ctrl+n")
    windows(browser, 2)
    second = other(browser, first)
    assert_gated(second)
    second_id = active_x_window()
    activate(first, first_id)
    assert not first.has("App locked")
    activate(second, second_id)

    # The second window is unlocked on its own, and the first stays as it was.
    unlock(second, PASSWORD)
    second.wait_gone("App locked")
    assert not first.has("App locked")

    # With "Immediately", a window that is minimised is locked when it comes back, and its open sheet is out of sight
    # until it is unlocked.
    activate(first, first_id)
    first.choose("Main menu", "Settings…")
    browser.press("App Lock")
    browser.press("Test unlock")
    browser.find("Test Unlock")
    xdotool("windowminimize", "--sync", first_id)
    # Brought back, the window hands the focus on to its sheet.
    wait_until(lambda: first.has("App locked") or xdotool("windowactivate", first_id), "the window to come back locked")
    assert_gated(first)
    assert not browser.has("Done") and not browser.has("Test Unlock")
    browser.picture("locked-with-sheet")
    assert not second.has("App locked")
    # Unlocked, the window has its sheet and alert back as they were.
    unlock(first, PASSWORD)
    browser.find("Test Unlock")
    browser.press("Cancel")
    browser.press("Done")

    # A suspend locks every window at once, and they stay locked as the computer wakes.
    logind = SystemLogin()
    try:
        logind.suspend(True)
        # Out of sight, the privacy cover lies over the gate as well.
        first.find("Browser contents hidden")
        first.find("App locked")
        logind.suspend(False)
        activate(first, first_id)
        assert_gated(first)
    finally:
        logind.close()
    activate(second, second_id)
    assert_gated(second)
    unlock(second, PASSWORD)
    second.wait_gone("App locked")
    assert first.has("App locked")

    # So does the screen saver: the gate is in place while the screen is locked, before the window shows again, and
    # what is typed then reaches no page.
    session.lock_screen(True)
    second.find("Browser contents hidden")
    second.find("App locked")
    session.lock_screen(False)
    second.wait_gone("Browser contents hidden")
    web.reports.clear()
    assert_gated(second)
    browser.pictures("locked-by-the-screen-saver")
    browser.key("x", "ctrl+t")
    unlock(second, PASSWORD)
    second.wait_gone("App locked")
    assert not second.has("New Tab", "label")
    browser.page().click()
    browser.type("z")
    web.reported("key")
    assert [value for name, value in web.reports if name == "key"] == ["z"]

    # Turning the lock off in the other window lifts the first one's gate without a password.
    second.choose("Main menu", "Settings…")
    browser.press("Advanced")
    browser.press("App Lock", "switch")
    first.wait_gone("App locked")
    assert browser.defaults()["hwkx.appLock"] is False


def active_x_window():
    return output("xdotool", "getactivewindow").strip()


def activate(window, x_window):
    """Gives a window the focus. The window manager may pass over a request that comes too soon after another."""
    def attempt():
        if not window.has_state("active"):
            xdotool("windowactivate", x_window)
        return window.has_state("active")

    wait_until(attempt, "the window to have the focus")
