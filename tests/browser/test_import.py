"""Bookmarks and history brought over from other browsers' files, through "Import…" in the library windows."""

import io
import json
import os
import sqlite3
import threading
import zipfile

import pytest

from harness import wait_until
from test_library import run

SHEET_TITLE = "Import from Another Browser"
CHOOSER_TITLE = "Choose a File to Import"
UNSUPPORTED = "This file type isn’t supported: "
NOT_READ = "Not read: Passwords.csv, PaymentCards.json. Veltrose never imports passwords, payment cards or extensions."
SAVE_HISTORY_NOTE = "Save history is off, so history can’t be imported. Turn it on in Settings to include it."

BOOKMARKS_HTML = """<!DOCTYPE NETSCAPE-Bookmark-file-1>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1704067200">Astronomy</H3>
    <DL><p>
        <DT><A HREF="https://comets.example/halley" ADD_DATE="1704067200">Halley &amp; friends</A>
        <DT><A HREF="https://moons.example/europa" ADD_DATE="1704067200">Europa</A>
        <DT><A HREF="https://rings.example/saturn" ADD_DATE="1704067200"><b>Saturn</b></A>
        <DT><A HREF="javascript:void(document.body.style.background='black')">Night mode</A>
    </DL><p>
</DL><p>
"""
TAKEOUT_JSON = json.dumps({"Browser History": [
    {"title": "Tides", "url": "https://tides.example/today", "time_usec": 1704067200000000},
    {"title": "Aurora", "url": "https://aurora.example/", "time_usec": 1704153600000000}]})


def safari_export():
    """The archive that Safari's "Export Browsing Data to File" writes, made by hand from its documented shape."""
    history = {"metadata": {"browser_name": "Safari", "data_type": "history"}, "history": [
        {"url": "https://tides.example/today", "title": "Tides", "time_usec": 1704067200000000, "visit_count": 3},
        {"url": "https://aurora.example/", "title": "Aurora", "time_usec": 1704153600000000, "visit_count": 1}]}
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("Safari Export/Bookmarks.html", BOOKMARKS_HTML)
        archive.writestr("Safari Export/History.json", json.dumps(history))
        archive.writestr("Safari Export/Passwords.csv", "Title,URL,Username,Password\n")
        archive.writestr("Safari Export/PaymentCards.json", "{}")
    return buffer.getvalue()


def open_import(browser, window="History", picture=None):
    run(browser, window.lower(), window)
    if picture:
        browser.picture(picture)
    browser.press("Import…")
    browser.find("Choose File…", "button")
    return wait_until(lambda: next((each for each in browser.windows() if each.name == SHEET_TITLE), None),
                      "the import sheet")


def chooser(browser):
    return next((each for each in browser.windows() if each.name == CHOOSER_TITLE), None)


def choose_file(browser, path):
    """Picks the file in the desktop's file chooser, by typing its path."""
    browser.press("Choose File…")
    dialog = wait_until(lambda: chooser(browser), "the file chooser")
    browser.key("ctrl+l")
    # Set whole, so that the chooser's completion of typed names has nothing to add.
    field = wait_until(lambda: next(iter(dialog.find_all(role="text box")), None), "the location field")
    field.call("EditableText.SetTextContents", "s", str(path))
    wait_until(lambda: field.text == str(path), "the path")
    browser.key("Return")
    wait_until(lambda: not chooser(browser), "the file chooser to close")


def import_copies(browser):
    return sorted(path.name for path in browser.cache_dir.glob("import-*"))


@pytest.mark.parametrize("scheme", ["light", "dark"])
def test_a_bookmarks_file_is_imported_undone_and_imported_again(browser, scheme):
    exported = browser.home / "bookmarks.html"
    exported.write_text(BOOKMARKS_HTML)
    safari = browser.home / "Safari Export.zip"
    safari.write_bytes(safari_export())
    compressed = browser.home / "bookmarks-2024-01-01.jsonlz4"
    compressed.write_bytes(b"mozLz40\0" + os.urandom(200))
    browser.seed({"hwkx.appearance": scheme})
    browser.start()
    open_import(browser, "Bookmarks")
    browser.picture(f"import-idle-{scheme}")

    choose_file(browser, safari)
    browser.find("Found in Safari Export.zip", "heading")
    browser.find("Safari export")
    browser.find(NOT_READ)
    browser.find("1 entries that aren’t web pages will be skipped.")
    assert browser.find("Bookmarks (3)").checked and browser.find("History (2)").checked
    browser.picture(f"import-preview-{scheme}")

    choose_file(browser, compressed)
    browser.find(UNSUPPORTED + "Firefox compressed backup (.jsonlz4). In Firefox choose Export Bookmarks to HTML "
                 "instead.")
    assert not browser.has("Safari export")
    browser.picture(f"import-warning-{scheme}")

    choose_file(browser, exported)
    browser.find("Bookmarks file (HTML)")
    assert not browser.find("History (0)").enabled
    browser.press("Import")
    browser.find("3 bookmarks added in 1 new folders.")
    browser.picture(f"import-done-{scheme}")
    browser.press("Undo Import")
    browser.find("Import undone.")
    browser.wait_gone("Undo Import")

    choose_file(browser, exported)
    browser.press("Import")
    browser.find("3 bookmarks added in 1 new folders.")
    choose_file(browser, exported)
    browser.press("Import")
    browser.find("0 bookmarks added (3 already saved).")
    browser.press("Done")
    browser.wait_gone("Choose File…")

    rows = browser.find("Bookmarks", "list")
    for title in ("Halley & friends", "Europa", "Saturn", "Astronomy"):
        rows.find(title)
    assert not rows.has("Night mode")


def test_history_waits_for_save_history(browser):
    takeout = browser.home / "BrowserHistory.json"
    takeout.write_text(TAKEOUT_JSON)
    browser.seed({"hwkx.history": False})
    browser.start()
    open_import(browser, "History", picture="history-with-import")
    choose_file(browser, takeout)
    browser.find("Google Takeout browser history")
    for toggle in ("Bookmarks (0)", "History (2)"):
        control = browser.find(toggle)
        assert not control.checked and not control.enabled, toggle
    browser.find(SAVE_HISTORY_NOTE)
    assert not browser.find("Import", "button").enabled


def nested_archives(depth):
    """Archives in archives under ".json" names, as deep as asked, around one bookmarks file."""
    data = BOOKMARKS_HTML.encode()
    name = "bookmarks.html"
    for _ in range(depth):
        buffer = io.BytesIO()
        with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
            archive.writestr(name, data)
        data, name = buffer.getvalue(), "inner.json"
    return data


def test_hostile_files_end_soon_with_a_message_and_change_nothing(browser):
    files = browser.home / "hostile"
    files.mkdir()
    (files / "nested.zip").write_bytes(nested_archives(1000))
    (files / "unclosed.html").write_text("<!DOCTYPE NETSCAPE-Bookmark-file-1>" + "<a><h3>" * 1_000_000)
    with open(files / "large.html", "wb") as large:
        large.truncate(300_000_001)
    with sqlite3.connect(files / "recipes.sqlite") as database:
        database.execute("CREATE TABLE recipes (id INTEGER PRIMARY KEY, name TEXT)")
    os.mkfifo(files / "silent")
    os.mkfifo(files / "endless")
    refused = []

    def feed():
        chunk = bytes(1 << 20)
        with open(files / "endless", "wb") as pipe:
            try:
                while True:
                    pipe.write(chunk)
            except BrokenPipeError:
                refused.append(True)

    cases = [
        ("nested.zip", "The archive has no bookmarks or history files"),
        ("unclosed.html", "No bookmarks or history were found in unclosed.html"),
        ("large.html", "File is larger than 300 MB"),
        ("recipes.sqlite", "This database is not a browser history file"),
        ("silent", "silent"),
        ("endless", "File is larger than 300 MB"),
    ]
    browser.start()
    open_import(browser, "History")
    writer = threading.Thread(target=feed, daemon=True)
    writer.start()
    for name, detail in cases:
        choose_file(browser, files / name)
        browser.find(UNSUPPORTED + detail, timeout=10)
        assert not browser.has("Import", "button")
        assert import_copies(browser) == []
    writer.join(30)
    assert refused, "the writer of the pipe is told that nobody reads"
    choose_file(browser, "/dev/zero")
    browser.find(UNSUPPORTED + "File is larger than 300 MB", timeout=10)

    browser.press("Done")
    browser.find("No History")
    browser.press("Done")
    browser.wait_gone("Search history")
    run(browser, "bookmarks", "Bookmarks")
    assert not browser.find("Bookmarks", "list").has("Halley & friends")
