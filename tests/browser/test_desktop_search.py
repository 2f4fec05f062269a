"""The desktop's search: bookmark titles, and nothing else, answered over the test desktop's own bus with no shell."""

import contextlib
import json
import os
import re
import signal
import stat
import subprocess
from pathlib import Path

from gi.repository import GLib

from harness import wait_until
from harness.browser import APPLICATION_ID
from harness.bus import Bus, session_bus

PROVIDER = "/app/harnwick/Harnwick/SearchProvider"
INTERFACE = "org.gnome.Shell.SearchProvider2."
ID = re.compile(r"^bookmark\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")


def ask(method, signature, *arguments):
    return session_bus().call(APPLICATION_ID, PROVIDER, INTERFACE + method, signature, *arguments)


def search(*terms):
    return ask("GetInitialResultSet", "as", list(terms))


def names(ids):
    return sorted(meta["name"] for meta in ask("GetResultMetas", "as", ids))


def reindex(browser):
    """Presses "Reindex bookmarks" and returns what the screen says once the file has been written, or has failed."""
    def written():
        path = index_file(browser)
        return path.stat().st_mtime_ns if path.exists() else None

    before = written()
    browser.press("Reindex bookmarks")

    def outcome():
        for text in browser.texts():
            if text.startswith("The desktop search") or text.startswith("Indexed") and written() != before:
                return text

    return wait_until(outcome, "the reindex to end")


def go(browser, url):
    browser.fill("Address or search", url)
    browser.key("Return")


def index_file(browser):
    return browser.data_dir / "DesktopSearch.json"


@contextlib.contextmanager
def read_only(folder):
    """The folder as on a disk mounted read-only, also for the owner."""
    subprocess.run(["mount", "--bind", str(folder), str(folder)], check=True)
    subprocess.run(["mount", "-o", "remount,bind,ro", str(folder)], check=True)
    try:
        yield
    finally:
        subprocess.run(["umount", str(folder)], check=True)


def test_the_desktop_search_finds_bookmark_titles_only_and_opens_the_bookmark(browser, web):
    pages = {title: web.page(f"https://{host}.example/", f"<h1>{title}</h1>", title=title) for title, host in [
        ("Copper kettle care", "copper"), ("Kettle descaling <b>&_", "descale"), ("Teapot history", "teapot"),
        ("Kettle history", "history"), ("Secret kettle", "secret")]}
    # Each page is opened once: while a page loads again, the tab's title is its host until the page names itself,
    # and a bookmark made then would keep that.
    browser.start()
    for title in ("Copper kettle care", "Kettle descaling <b>&_", "Teapot history"):
        go(browser, pages[title])
        web.wait_loaded(pages[title])
        # A bookmark takes the title that the tab has.
        wait_until(lambda: any(window.name == title for window in browser.windows()), "the page's title")
        browser.key("ctrl+d")
    go(browser, pages["Kettle history"])
    web.wait_loaded(pages["Kettle history"])
    browser.key("ctrl+shift+n")
    go(browser, pages["Secret kettle"])
    web.wait_loaded(pages["Secret kettle"])

    browser.key("ctrl+comma")
    browser.press("Desktop Search")
    browser.find("Indexes history")
    assert reindex(browser) == ("Indexed 3 bookmarks. History and Private Mode URLs are never sent to the desktop "
                                "search.")
    browser.pictures("desktop-search")
    assert stat.S_IMODE(index_file(browser).stat().st_mode) == 0o600

    kettles = search("kettle")
    assert len(kettles) == 2 and all(ID.match(each) for each in kettles)
    assert names(kettles) == ["Copper kettle care", "Kettle descaling <b>&_"]
    metas = ask("GetResultMetas", "as", kettles)
    assert {meta["description"] for meta in metas} == {"Saved bookmark"}
    assert not any(".example" in str(value) for meta in metas for value in meta.values())
    [copper] = ask("GetSubsearchResultSet", "asas", kettles, ["kettle", "COPPER"])
    assert names([copper]) == ["Copper kettle care"]
    # Neither a page of the history nor a private one is found; accents and case do not matter.
    assert names(search("history")) == ["Teapot history"]
    assert search("secret") == [] and search("kéttle", "descaling") != []

    ask("ActivateResult", "sasu", copper, [], 0)
    web.wait_loaded(pages["Copper kettle care"], count=2)

    # A second reindex leaves one entry a bookmark; one deleted since stays findable until the next reindex.
    reindex(browser)
    assert len(json.loads(index_file(browser).read_text())["bookmarks"]) == 3
    browser.press("Done")
    go(browser, pages["Teapot history"])
    web.wait_loaded(pages["Teapot history"], count=2)
    browser.key("ctrl+d")
    wait_until(lambda: len(search("teapot")) == 1, "the index to stay as it was")
    browser.key("ctrl+comma")
    browser.press("Desktop Search")
    assert reindex(browser).startswith("Indexed 2 bookmarks.")
    assert search("teapot") == []

    # Where the file cannot be written, the screen says so in place of a count.
    with read_only(browser.data_dir):
        assert reindex(browser).startswith("The desktop search index couldn’t be saved: ")
    assert len(search("kettle")) == 2


def test_an_empty_library_publishes_nothing_and_a_bus_starts_the_installed_program_to_answer(browser, build_dir):
    # Installed as a user would, with the search provider's file and the bus's service file.
    prefix = browser.home / "installed"
    subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    ini = GLib.KeyFile()
    ini.load_from_file(str(prefix / "share/gnome-shell/search-providers/app.harnwick.Harnwick.search-provider.ini"),
                       GLib.KeyFileFlags.NONE)
    group = "Shell Search Provider"
    assert ini.get_string(group, "BusName") == APPLICATION_ID
    assert ini.get_string(group, "ObjectPath") == PROVIDER
    assert ini.get_string(group, "Version") == "2"
    assert ini.get_string(group, "DesktopId") == "app.harnwick.Harnwick.desktop"
    assert (prefix / "share/applications/app.harnwick.Harnwick.desktop").exists()

    # With no bookmarks, a reindex publishes nothing.
    browser.start()
    browser.key("ctrl+comma")
    browser.press("Desktop Search")
    assert reindex(browser) == "Indexed 0 bookmarks. History and Private Mode URLs are never sent to the desktop search."
    assert search("kettle") == [] and json.loads(index_file(browser).read_text()) == {"bookmarks": []}
    browser.stop()

    # A bus of its own that starts the installed program on the first call, for a profile with an index.
    index_file(browser).write_text(json.dumps({"bookmarks": [{"id": "bookmark.A", "title": "Copper kettle"}]}))
    socket = browser.home / "activation-bus"
    config = browser.home / "activation-bus.conf"
    config.write_text(f"""<busconfig><type>session</type><listen>unix:path={socket}</listen>
<servicedir>{prefix}/share/dbus-1/services</servicedir>
<policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>""")
    address = f"unix:path={socket}"
    with open(browser.home / "activation-bus.log", "w") as log:
        daemon = subprocess.Popen(["dbus-daemon", "--config-file", str(config), "--nofork"], stdout=log, stderr=log,
                                  env={**browser.environment, "DBUS_SESSION_BUS_ADDRESS": address})
    try:
        bus = wait_until(lambda: socket.exists() and Bus(address), "the bus")
        assert not bus.owner(APPLICATION_ID)
        found = bus.call(APPLICATION_ID, PROVIDER, INTERFACE + "GetInitialResultSet", "as", ["kettle"])
        assert found == ["bookmark.A"]
        program = bus.owner(APPLICATION_ID)
        assert program and Path(f"/proc/{program}/exe").resolve() == prefix / "bin/Harnwick"
        os.kill(program, signal.SIGTERM)
        wait_until(lambda: not bus.owner(APPLICATION_ID), "the program to end")
    finally:
        daemon.terminate()
        daemon.wait()
