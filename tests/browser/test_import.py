"""Bookmarks and history brought over from other browsers' files, through "Import…" in the library windows."""

import contextlib
import gzip
import io
import json
import os
import re
import shutil
import sqlite3
import struct
import threading
import zipfile
import zlib
from pathlib import Path


from harness import screen, wait_until
from harness.zip_quine import zip_quine
from test_library import run
from test_settings import settings_window, store_path, switch

SAMPLES = Path(__file__).resolve().parents[1] / "data/import"
MANIFEST = json.loads((SAMPLES / "manifest.json").read_text())["files"]
SHEET_TITLE = "Import from Another Browser"
CHOOSER_TITLE = "Choose a File to Import"
UNSUPPORTED = "This file type isn’t supported: "
TOO_LARGE = "File is larger than 300 MB, so it can’t be imported."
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


def sample(name, folder):
    """A copy of a file that a browser wrote, unpacked where it is kept packed, named as the browser names it."""
    target = folder / {"firefox-places.sqlite.gz": "places.sqlite", "chromium-History.gz": "History",
                       "handmade-safari-export.zip": "Safari Export.zip"}.get(name, name)
    if name.endswith(".gz"):
        with gzip.open(SAMPLES / name) as packed, open(target, "wb") as unpacked:
            shutil.copyfileobj(packed, unpacked)
    else:
        shutil.copyfile(SAMPLES / name, target)
    return target


def open_import(browser, window="History", picture=None):
    run(browser, window.lower(), window)
    if picture:
        browser.picture(picture)
    browser.press("Import…")
    browser.find("Choose File…", "button")
    return wait_until(lambda: next((each for each in browser.windows() if each.name == SHEET_TITLE), None),
                      "the import sheet")


def chooser(browser, title=CHOOSER_TITLE):
    return next((each for each in browser.windows() if each.name == title), None)


def choose_file(browser, path, button="Choose File…", title=CHOOSER_TITLE):
    """Picks the file in the desktop's file chooser, by typing its path."""
    browser.press(button)
    dialog = wait_until(lambda: chooser(browser, title), "the file chooser")
    # The chooser is in the accessibility tree before the window manager has given it the keyboard.
    wait_until(lambda: screen.keyboard_window() == title, lambda: f"the keyboard in the file chooser, not in "
               f"\"{screen.keyboard_window()}\"")
    browser.key("ctrl+l")
    # Set whole, so that the chooser's completion of typed names has nothing to add.
    field = wait_until(lambda: next(iter(dialog.find_all(role="text box")), None), "the location field")
    field.call("EditableText.SetTextContents", "s", str(path))
    wait_until(lambda: field.text == str(path), "the path")
    browser.key("Return")
    wait_until(lambda: not chooser(browser, title), "the file chooser to close")


def import_copies(browser):
    return sorted(path.name for path in browser.cache_dir.glob("import-*"))


def test_a_bookmarks_file_is_imported_undone_and_imported_again(browser):
    exported = browser.home / "bookmarks.html"
    exported.write_text(BOOKMARKS_HTML)
    safari = sample("handmade-safari-export.zip", browser.home)
    compressed = sample("firefox-bookmarks.jsonlz4", browser.home)
    browser.start()
    sheet = open_import(browser, "Bookmarks")
    # In the place of the bookmarks, with one way back to them and no window or way to close of its own.
    sheet.find("Back")
    assert not sheet.has("Done") and not sheet.has("Close")
    assert not any(each.name == "Bookmarks" for each in browser.windows())
    browser.pictures("import-idle")

    choose_file(browser, safari)
    browser.find("Found in Safari Export.zip", "heading")
    browser.find("Safari export")
    browser.find(NOT_READ)
    browser.find("1 entry that isn’t a web page will be skipped.")
    assert browser.find("Bookmarks (5)").checked and browser.find("History (2)").checked
    browser.pictures("import-preview")

    choose_file(browser, compressed)
    browser.find(UNSUPPORTED + "Firefox compressed backup (.jsonlz4). In Firefox choose Export Bookmarks to HTML "
                 "instead.")
    assert not browser.has("Safari export")
    browser.pictures("import-warning")

    choose_file(browser, exported)
    browser.find("Bookmarks file (HTML)")
    assert not browser.find("History (0)").enabled
    browser.press("Import")
    browser.find("3 bookmarks added in 1 new folder.")
    browser.pictures("import-done")
    browser.press("Undo Import")
    browser.find("Import undone.")
    browser.wait_gone("Undo Import")

    choose_file(browser, exported)
    browser.press("Import")
    browser.find("3 bookmarks added in 1 new folder.")
    choose_file(browser, exported)
    browser.press("Import")
    browser.find("0 bookmarks added (3 already saved).")
    browser.press("Back")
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
    browser.picture("import-history-off")


def set_save_history(browser, window, on):
    """Switches Save history in the settings of another window, while the import sheet holds up its own."""
    window.bring_forward()
    browser.key("ctrl+comma")
    settings = settings_window(browser)
    switch(settings, "Privacy", "Save history", on)
    settings.press("Done")
    wait_until(lambda: not any(each.has("Settings", "heading") for each in browser.windows()), "the settings to close")


def test_history_refused_imports_once_save_history_is_on_and_one_undo_takes_back_both(browser):
    safari = sample("handmade-safari-export.zip", browser.home)
    browser.start()
    first = wait_until(lambda: next((each for each in browser.windows() if each.has_state("active")), None))
    browser.key("ctrl+n")
    # A size of its own tells the second window's frame from the first's.
    wait_until(lambda: len(browser.windows()) == 2 and not first.has_state("active"), "the second window")
    browser.resize(1000, 720)
    sheet = open_import(browser, "History")
    choose_file(browser, safari)
    assert sheet.find("Bookmarks (5)").checked and sheet.find("History (2)").checked

    set_save_history(browser, first, False)
    sheet.bring_forward()
    wait_until(lambda: not sheet.find("History (2)").enabled, "the history toggle to follow the setting")
    sheet.press("Import")
    sheet.find("Turn on Save history in Settings to import history.")
    sheet.find("5 bookmarks added in 2 new folders.")
    assert sheet.has("Found in Safari Export.zip", "heading"), "the preview stays"

    set_save_history(browser, first, True)
    sheet.bring_forward()
    sheet.press("Import")
    sheet.find("0 bookmarks added (5 already saved). 2 history pages added.")
    sheet.press("Undo Import")
    sheet.find("Import undone.")
    sheet.press("Back")
    browser.wait_gone("Choose File…")
    library = wait_until(lambda: next((each for each in browser.windows() if each.name == "History"), None))
    library.wait_gone("Tides")
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        assert store.execute("SELECT count(*) FROM Bookmark").fetchone() == (0,), "both attempts' bookmarks went"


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


def shared_member_bomb(path, members=65_535, size=300_000_000):
    """Directory records that all point at one member, which unpacks to `size` bytes of zeros."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = bytes(1 << 20)
    compressed = b"".join(packer.compress(chunk[:min(len(chunk), size - done)]) for done in range(0, size, len(chunk)))
    compressed += packer.flush()
    name = b"x.html"
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, 0, len(compressed), size, len(name), 0)
    record = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, 0, len(compressed), size, len(name),
                         0, 0, 0, 0, 0, 0) + name
    with open(path, "wb") as archive:
        archive.write(local + name + compressed)
        directory = len(local) + len(name) + len(compressed)
        archive.write(record * members)
        archive.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, members, members, len(record) * members, directory, 0))


def test_hostile_files_end_soon_with_a_message_and_change_nothing(browser):
    files = browser.home / "hostile"
    files.mkdir()
    shared_member_bomb(files / "shared.zip")
    (files / "brackets.json").write_text("[" * 100_000)
    places = sample("firefox-places.sqlite.gz", files)
    (files / "truncated.sqlite").write_bytes(places.read_bytes()[:65_536])
    (files / "garbage.sqlite").write_bytes(b"SQLite format 3\0" + os.urandom(4096))
    (files / "nested.zip").write_bytes(nested_archives(1000))
    (files / "quine.zip").write_bytes(zip_quine())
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

    no_files = "The archive has no bookmarks or history files, so nothing can be imported from it."
    not_history = ("This database is not a browser history file, so nothing can be imported from it. Choose the "
                   "History file of Chrome, Brave, Edge or Arc, or the places.sqlite file of Firefox.")
    damaged = ("This database is incomplete or damaged, so nothing can be imported from it. Copy the file again "
               "while its browser is closed, and choose the copy.")
    cases = [
        ("nested.zip", no_files),
        ("quine.zip", no_files),
        ("shared.zip", no_files),
        ("brackets.json", "The JSON file could not be read, as it is damaged or not valid JSON. Nothing can be "
                          "imported from it."),
        ("truncated.sqlite", damaged),
        ("garbage.sqlite", damaged),
        ("unclosed.html", "No bookmarks or history were found in unclosed.html, so there is nothing to import."),
        ("large.html", TOO_LARGE),
        ("recipes.sqlite", not_history),
        ("silent", "silent is a named pipe, and no program wrote into it, so nothing can be imported from it."),
        ("endless", TOO_LARGE),
    ]
    browser.start()
    open_import(browser, "History")
    writer = threading.Thread(target=feed, daemon=True)
    writer.start()
    for name, sentence in cases:
        choose_file(browser, files / name)
        browser.find(sentence, timeout=10)
        if name == "recipes.sqlite":
            browser.pictures("import-not-history")
        assert not browser.has("Import", "button")
        assert import_copies(browser) == []
    writer.join(30)
    assert refused, "the writer of the pipe is told that nobody reads"
    choose_file(browser, "/dev/zero")
    browser.find(TOO_LARGE, timeout=10)

    browser.press("Back")
    browser.find("No History")
    browser.press("Done")
    browser.wait_gone("Search history")
    run(browser, "bookmarks", "Bookmarks")
    assert not browser.find("Bookmarks", "list").has("Halley & friends")


def bookmark_rows(browser):
    return browser.find("Bookmarks", "list")


def test_real_browsers_files_are_read_and_imported(browser):
    places = sample("firefox-places.sqlite.gz", browser.home)
    history = sample("chromium-History.gz", browser.home)
    longer = browser.home / "long" / "History"
    longer.parent.mkdir()
    shutil.copyfile(history, longer)
    with sqlite3.connect(longer) as database:
        database.executemany("INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES (?, '', 1, ?)",
                             ((f"https://site{index}.example/", 13_348_540_800_000_000 + index)
                              for index in range(70_000)))
    archives = [sample(name, browser.home) for name in ("zip-info.zip", "zip-bsdtar.zip", "zip-piped.zip")]
    firefox = MANIFEST["firefox-places.sqlite.gz"]
    browser.start()
    open_import(browser, "History")

    for archive in archives:
        choose_file(browser, archive)
        browser.find(f"Found in {archive.name}", "heading")
        browser.find("Browser data archive")
        browser.find(f"Bookmarks ({len(MANIFEST[archive.name]['bookmarks']):,})")
    choose_file(browser, longer)
    browser.find("History (50,000)")
    browser.find("Only the newest 50,000 history pages are read, so older ones in the file are left out.")
    choose_file(browser, history)
    browser.find("Chrome, Brave, Edge or Arc history")
    browser.find(f"History ({len(MANIFEST['chromium-History.gz']['history']):,})")
    browser.find("1 entry that isn’t a web page will be skipped.")

    choose_file(browser, places)
    browser.find("Firefox profile (places.sqlite)")
    browser.find(f"Bookmarks ({len(firefox['bookmarks']):,})")
    browser.find(f"History ({len(firefox['history']):,})")
    browser.find("1 entry that isn’t a web page will be skipped.")
    assert import_copies(browser) == []
    browser.press("Import")
    browser.find(re.compile(r"^5 bookmarks added in 2 new folders\. 5 history pages added"))
    browser.press("Back")
    for site in ("fjord.example", "empty.example"):
        browser.find(f"http://{site}/")
    browser.press("Done")
    browser.wait_gone("Search history")

    run(browser, "bookmarks", "Bookmarks")
    rows = bookmark_rows(browser)
    for title in ("日本語のページ", "empty.example", "Recipes & More", "Reading"):
        rows.find(title)
    assert not rows.has("Weeknight"), "only the outermost folder is kept"
    assert not rows.has("travel"), "tags are no folders"
    browser.fill("Name, URL, or tag", "fjord")
    rows.find("Fjörd ✓ Café")
    assert import_copies(browser) == []


def test_a_copy_that_an_import_left_behind_in_a_crash_is_gone_at_the_next_start(browser):
    browser.cache_dir.mkdir(parents=True, exist_ok=True)
    left = browser.cache_dir / "import-1a2b3c.sqlite"
    left.write_bytes(b"SQLite format 3\0")
    kept = browser.cache_dir / "important.sqlite"
    kept.write_bytes(b"SQLite format 3\0")
    browser.start()
    wait_until(lambda: not left.exists(), "the copy to go")
    assert kept.exists()


def live_history(path):
    """A Chromium "History" copied while the browser runs: its rows are still in the log beside the database."""
    writer = sqlite3.connect(path)
    writer.execute("PRAGMA journal_mode=WAL")
    writer.execute("PRAGMA wal_autocheckpoint=0")
    writer.execute("CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count "
                   "INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL)")
    writer.execute("CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL)")
    writer.commit()
    writer.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    writer.execute("INSERT INTO urls (url, title, visit_count, last_visit_time) VALUES "
                   "('https://tides.example/', 'Tides', 1, 13348540800000000)")
    writer.commit()
    copy = path.parent / "copied" / "History"
    copy.parent.mkdir()
    shutil.copyfile(path, copy)
    writer.close()
    return copy


def test_what_an_import_leaves_out_is_said(browser):
    many = browser.home / "many.html"
    many.write_text("<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><p>\n" + "".join(
        f'<DT><A HREF="https://s{index}.example/">Site {index}</A>\n' for index in range(100_005)) + "</DL>")
    running = live_history(browser.home / "History")
    browser.start()
    open_import(browser, "Bookmarks")

    choose_file(browser, running)
    browser.find("No bookmarks or history were found in History, as its browser was probably running when it was "
                 "copied. Quit the browser, copy the file from its profile folder again, and choose the copy.")
    assert not browser.has("Import", "button")
    browser.pictures("import-running-browser")

    choose_file(browser, many)
    browser.find("Bookmarks (100,000)")
    browser.find("Only the first 100,000 bookmarks are read, so 5 more in the file are left out.")
    browser.pictures("import-past-the-limit")

    # A profile whose table of bookmarks is damaged still has its history, and says that no bookmark was read.
    folder = browser.home / "damaged"
    folder.mkdir()
    places = sample("firefox-places.sqlite.gz", folder)
    with contextlib.closing(sqlite3.connect(places)) as database:
        page_size = database.execute("PRAGMA page_size").fetchone()[0]
        root = database.execute("SELECT rootpage FROM sqlite_master WHERE name = 'moz_bookmarks'").fetchone()[0]
    with open(places, "r+b") as file:
        file.seek((root - 1) * page_size)
        file.write(b"\xff" * page_size)
    choose_file(browser, places)
    browser.find("Bookmarks (0)")
    browser.find("None of the bookmarks could be read, as the file is damaged.")
    assert not browser.has(re.compile("Some of the bookmarks"))
    browser.pictures("import-bookmarks-damaged")


def test_closing_the_sheet_while_a_file_is_read_ends_the_read_quietly(browser):
    slow = browser.home / "slow.html"
    os.mkfifo(slow)
    done = threading.Event()
    ending = threading.Event()

    def trickle():
        # Written a byte at a time, so that the read stays under way, and ended as the sheet closes.
        while not done.is_set():
            try:
                with open(slow, "wb", buffering=0) as pipe:
                    while not done.is_set() and not ending.wait(0.01):
                        pipe.write(b"<")
                    ending.clear()
            except BrokenPipeError:
                continue

    writer = threading.Thread(target=trickle, daemon=True)
    writer.start()
    try:
        browser.start()
        run(browser, "bookmarks", "Bookmarks")
        for _ in range(5):
            browser.press("Import…")
            choose_file(browser, slow)
            browser.find("Reading file…", "button")
            ending.set()
            browser.press("Back")
            wait_until(lambda: not any(each.name == SHEET_TITLE for each in browser.windows()), "the screen to close")
        browser.press("Import…")
        browser.find("Choose File…", "button")
    finally:
        done.set()
        # A writer still waiting for a reader is let go.
        with contextlib.suppress(OSError):
            os.close(os.open(slow, os.O_RDONLY | os.O_NONBLOCK))
        writer.join(10)
