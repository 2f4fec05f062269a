"""Pages shared from other programs through the share program, and the desktop's shortcuts into the browser."""

import configparser
import json
import re
import subprocess
import time

import gi
import pytest

gi.require_version("Gio", "2.0")
from gi.repository import Gio  # noqa: E402

from harness import wait_until  # noqa: E402
from harness.controls import ATSPI, Control  # noqa: E402
from harness.share import ShareProgram  # noqa: E402

# Seconds from the Unix epoch to 2001-01-01, the inbox's own epoch.
REFERENCE_DATE = 978_307_200
LIST_SERVERS = ("https://ublockorigin.github.io/", "https://pgl.yoyo.org/")
NOTHING_SAVED = "Nothing was saved: no web page address was given."


@pytest.fixture
def share(browser, build_dir):
    program = ShareProgram(build_dir / "bin/HarnwickShare", browser.environment, browser._results)
    yield program
    if program.process and program.process.poll() is None:
        program.process.kill()
        program.process.wait()
    assert not re.search(r"(WARNING|CRITICAL) \*\*", program.log), program.log


@pytest.fixture
def inbox(browser):
    return browser.data_dir / "ShareInbox"


@pytest.fixture
def installed(browser, build_dir, monkeypatch):
    """A copy installed as a package would install it, found by the desktop through its data folders."""
    prefix = browser.home / "installed"
    subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
    browser.environment.update(PATH=f"{prefix / 'bin'}:{browser.environment['PATH']}",
                               XDG_DATA_DIRS=f"{prefix / 'share'}:/usr/share")
    # The desktop finds a program on its own path.
    monkeypatch.setenv("PATH", browser.environment["PATH"])
    return prefix / "share/applications"


def launch_context(environment):
    context = Gio.AppLaunchContext()
    for name in ("HOME", "PATH", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS"):
        context.setenv(name, environment[name])
    return context


def records(inbox):
    return sorted(inbox.glob("*.json")) if inbox.exists() else []


def test_a_page_saved_as_a_note_reaches_the_browser_at_its_next_start(browser, share, inbox):
    # The share program follows the desktop's style.
    share.start("https://example.org/a")
    # It names the page that it keeps, and asks one thing: no button but the one that closes it.
    assert share.find("Page to save").text == "https://example.org/a"
    assert share.has("Close") and not share.has("Minimize") and not share.has("Maximize")
    share.pictures("share")
    share.press("Save as note")
    assert share.wait() == 0

    [saved] = records(inbox)
    record = json.loads(saved.read_text())
    assert len(saved.name) == 41 and saved.stem == record["id"] == record["id"].upper()
    assert record["urlString"] == "https://example.org/a" and record["title"] == "example.org"
    assert record["destination"] == "note"
    assert abs(record["createdAt"] - (time.time() - REFERENCE_DATE)) < 30

    broken = inbox / "x.json"
    broken.write_text('{"id": ')
    browser.start()
    browser.find("example.org", "heading")
    browser.wait_for_text("Shared from another app.")
    browser.wait_for_text("https://example.org/a")
    assert not saved.exists() and broken.exists()


def test_a_page_to_ask_about_opens_with_the_question_ready(browser, web, share, inbox):
    page = web.page("https://example.org/a", "<p>The tide turns at noon.</p>", title="Tides")
    share.start(page)
    share.press("Ask AI about this")
    assert share.wait() == 0
    assert json.loads(records(inbox)[0].read_text())["destination"] == "ask"

    browser.start()
    web.wait_loaded(page)
    browser.find("Fullscreen chat")
    browser.wait_for_text("What does this shared page say?")
    assert not records(inbox)


@pytest.mark.parametrize("arguments, saved", [
    (["https://u:p@example.org/"], None),
    (["file:///etc/hostname"], None),
    (["see https://example.org"], None),
    ([" https://example.org/"], None),
    ([], None),
    (["file:///etc/hostname", "https://example.org/b"], "https://example.org/b"),
    (["https://first.example/", "https://second.example/"], "https://first.example/"),
])
def test_only_a_web_page_given_as_it_stands_is_saved(share, inbox, arguments, saved):
    share.start(*arguments)
    share.press("Save as note")
    if saved:
        assert share.wait() == 0
        assert [json.loads(each.read_text())["urlString"] for each in records(inbox)] == [saved]
        return
    share.wait_for_text(NOTHING_SAVED)
    share.press("Ask AI about this")
    share.wait_for_text(NOTHING_SAVED)
    if not arguments:
        share.picture("nothing-saved")
    share.press("Cancel")
    assert share.wait() == 1
    assert not records(inbox)


def test_cancel_saves_nothing(share, inbox):
    share.start("https://example.org/")
    share.press("Cancel")
    assert share.wait() == 1
    assert not records(inbox)


def test_open_with_hands_the_page_to_the_installed_share_program(browser, installed, inbox):
    for entry in installed.glob("*.desktop"):
        subprocess.run(["desktop-file-validate", entry], check=True)
    # The icon in colour for the launcher, and in one colour for panels that draw their icons so.
    icons = installed.parent / "icons/hicolor"
    assert (icons / "scalable/apps/app.harnwick.Harnwick.svg").is_file()
    assert (icons / "symbolic/apps/app.harnwick.Harnwick-symbolic.svg").is_file()
    application = Gio.DesktopAppInfo.new_from_filename(str(installed / "app.harnwick.Harnwick.Share.desktop"))
    # What a file manager or another program calls for "Open With".
    assert application.launch_uris(["https://example.org/opened"], launch_context(browser.environment))
    window = wait_until(lambda: next(iter(windows_named("Share into Harnwick")), None), "the share window")
    window.press("Save as note")
    wait_until(lambda: records(inbox), "the page in the inbox")
    assert json.loads(records(inbox)[0].read_text())["urlString"] == "https://example.org/opened"


def windows_named(name):
    """Windows of any program on the test desktop, each as a scope of its own."""
    registry = Control((ATSPI + "Registry", "/org/a11y/atspi/accessible/root"))
    for application in registry.children():
        for window in application.children():
            if window.name == name:
                yield Control(window._address)


def desktop_actions(installed):
    entry = configparser.ConfigParser(interpolation=None)
    entry.read(installed / "app.harnwick.Harnwick.desktop")
    return entry


@pytest.mark.parametrize("action", ["private", "search", "ask"])
def test_the_desktop_shortcuts_act_in_a_running_browser_and_start_one(browser, web, installed, action):
    home = web.page("https://news.example/", "<p>News</p>", title="News")
    entry = desktop_actions(installed)
    assert entry["Desktop Entry"]["Actions"] == "search;private;ask;"
    command = entry[f"Desktop Action {action}"]["Exec"].split()
    assert command[0] == "Harnwick"

    # With no browser running, the desktop starts one with the action's link.
    browser.start(*command[1:])
    expect_action(browser, action)
    browser.stop()

    browser.start(home)
    web.wait_loaded(home)
    before = page_requests(web)
    application = Gio.DesktopAppInfo.new_from_filename(str(installed / "app.harnwick.Harnwick.desktop"))
    # What the desktop does for an entry of the program's icon menu.
    application.launch_action(action, launch_context(browser.environment))
    expect_action(browser, action)
    assert page_requests(web) == before


def page_requests(web):
    """What the browser asked for, but for the filter lists that it fetches by itself and the icon of a page that was
    open already, which may come late."""
    return [each.url for each in web.requests
            if not each.url.startswith(LIST_SERVERS) and not each.url.endswith("/favicon.ico")]


def expect_action(browser, action):
    if action == "private":
        browser.wait_for_text("Private Mode")
    elif action == "search":
        # On a start page its own field takes the keys in the address field's place.
        fields = browser.find_all(re.compile("^Address or search$|search or enter URL$"))
        wait_until(lambda: any(each.focused for each in fields), "the address field to take the keys")
    else:
        browser.find("Fullscreen chat")
