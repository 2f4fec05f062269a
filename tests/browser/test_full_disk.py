"""A full or read-only disk: each write that fails says so where the user made it, and a clean quit stays clean."""

import contextlib
import errno
import os
import re
import sqlite3
import subprocess

import pytest

from harness import wait_until
from harness.web import Response
from test_assistant_library import open_screen, seed_chats
from test_backup import open_pane, store_rows, sync
from test_import import BOOKMARKS_HTML, choose_file, open_import
from test_library import run
from test_meaning import SLOW, chunk_row, open_screen as open_settings_screen, store_path

START = "https://news.example/start"
SAVED = "Saved locally. Not synced."
DISK_FULL = "The local database couldn’t be saved because the disk is full."
BANNER = "The last session did not shut down cleanly. Non-private tabs were restored. Private windows were not."
SETTINGS_REFUSED = "Settings couldn’t be saved. The disk may be full, or their folder read-only."


@pytest.fixture
def small_disks(home):
    """Mounts a small file system of its own over a folder, with what the folder held, within the test's desktop."""
    mounted = []

    def mount(folder, size):
        folder.mkdir(parents=True, exist_ok=True)
        kept = {file.relative_to(folder): file.read_bytes() for file in folder.rglob("*") if file.is_file()}
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=700", "tmpfs", folder], check=True)
        mounted.append(folder)
        for name, content in kept.items():
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            (folder / name).write_bytes(content)
        return folder

    yield mount
    for folder in reversed(mounted):
        subprocess.run(["umount", "--lazy", folder], check=True)


def fill(folder):
    """Takes all the room that is left, and gives it back when called."""
    filler = folder / "filler"
    descriptor = os.open(filler, os.O_WRONLY | os.O_CREAT)
    try:
        for chunk in [1 << 20, 4096, 1]:
            try:
                while True:
                    os.write(descriptor, bytes(chunk))
            except OSError as error:
                assert error.errno == errno.ENOSPC
    finally:
        os.close(descriptor)
    return filler.unlink


def fill_store(browser):
    """Fills the disk of the store's folder while the store's log is empty, and gives the room back when called.

    The disk must be the store's own: the rule lists beside the store give back the room that their compile took when
    it fails on the full disk. And the log must be empty: the store gives back the log's room when it empties it after
    a delete, and the next write takes that room. Either way, a write meant to be refused could be kept."""
    store = store_path(browser)
    log = store.with_name(store.name + "-wal")
    gave_back = [lambda: None]

    def filled_with_an_empty_log():
        gave_back[0]()
        if log.exists():
            with contextlib.closing(sqlite3.connect(store, timeout=10)) as connection:
                connection.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        gave_back[0] = fill(store.parent)
        return os.statvfs(store.parent).f_bfree == 0 and (not log.exists() or log.stat().st_size == 0)
    wait_until(filled_with_an_empty_log, "the store's disk to be full while its log is empty")
    return gave_back[0]


def test_each_failed_write_says_so_and_a_clean_quit_stays_clean(small_disks, browser, web):
    web.route("https://files.example/notes.bin",
              Response(os.urandom(200_000), type="application/octet-stream",
                       headers={"Content-Disposition": 'attachment; filename="notes.bin"'}))
    start = web.page(START, '<a href="https://files.example/notes.bin" style="position: fixed; inset: 0">Get it</a>',
                     title="Start")
    browser.seed({"hwkx.appearance": "light"})
    small_disks(browser.data_dir / "Store", "64m")
    folders = [small_disks(browser.config_dir, "1m"), small_disks(browser.home / "Downloads", "1m")]
    browser.start(start)
    web.wait_loaded(start)
    free = [fill_store(browser)] + [fill(folder) for folder in folders]

    browser.key("ctrl+d")
    browser.wait_for_text("The bookmark wasn’t added.")
    browser.picture("bookmark-refused")
    # The palette has closed when the page is saved: the window says that it wasn't.
    run(browser, "save page", "Save Page")
    refused = "The page wasn’t saved. The local database couldn’t be saved because the disk is full."
    browser.wait_for_text(refused)
    browser.picture("save-page-refused")
    assert store_rows(browser, "SELECT urlString FROM SavedPage") == []
    # The screen's own button: its message is the store's answer, in the screen itself.
    run(browser, "saved pages", "Saved Pages")
    screen = wait_until(lambda: next((each for each in browser.windows() if each.name == "Saved Pages"), None))
    screen.press("Save current page")
    screen.wait_for_text(refused)
    browser.picture("saved-pages-refused")
    assert store_rows(browser, "SELECT urlString FROM SavedPage") == []
    screen.press("Done")
    browser.wait_gone("Save current page")
    browser.key("ctrl+shift+b")
    browser.fill("New folder", "Reading list")
    browser.press("Add")
    library = wait_until(lambda: next((each for each in browser.windows() if each.name == "Bookmarks"), None))
    library.wait_for_text("The local database couldn’t be saved because the disk is full.")
    assert browser.find("New folder").text == "Reading list"
    browser.picture("folder-refused")
    browser.press("Done")

    browser.page().click(at=(100, 100))
    browser.wait_for_text("“notes.bin” couldn’t be downloaded.")
    browser.picture("download-refused")
    # So that the tab can be restored: the banner is only for a crash that left tabs.
    free.pop(0)()

    browser.key("ctrl+comma")
    browser.press("Appearance")
    browser.choose("Theme", "Dark")
    browser.wait_for_text(SETTINGS_REFUSED)
    browser.picture("setting-refused")
    # The control shows what is kept, which the next start has too.
    wait_until(lambda: browser.find("Theme", "combo box").has("Light"), "the theme that is kept")
    browser.press("Done")

    browser.stop()
    for each in free:
        each()
    browser.start()
    # The restored tab shows the site's root.
    web.wait_for("https://news.example/")
    assert not browser.has(BANNER)

    # With room again, both say that they worked.
    browser.key("ctrl+d")
    browser.wait_for_text("Added to Bookmarks")
    run(browser, "save page", "Save Page")
    browser.wait_for_text("Saved locally. Not synced.")
    browser.picture("save-page-saved")
    assert [url for url, in store_rows(browser, "SELECT urlString FROM SavedPage")] == ["https://news.example/"]
    browser.key("ctrl+d")
    browser.wait_for_text("Removed from Bookmarks")


def test_a_sync_that_cannot_write_its_file_says_why_before_what_to_do(small_disks, browser):
    folder = small_disks(browser.home / "Sync", "1m")
    browser.start()
    open_pane(browser, "Library Sync")
    give_back = fill(folder)
    assert sync(browser, folder) == (
        "Sync did not complete. This device’s sync file couldn’t be written: No space left on device. The previous "
        "one, if any, stays whole. Free some space on the disk that holds the sync folder, then sync again.")
    browser.pictures("sync-disk-full")
    give_back()
    subprocess.run(["mount", "-o", "remount,ro", folder], check=True)
    assert sync(browser, folder) == (
        "Sync did not complete. This device’s sync file couldn’t be written: Read-only file system. The previous "
        "one, if any, stays whole. Choose a folder that this computer can write to, then sync again.")
    assert not list(folder.iterdir())


def test_a_save_after_one_that_worked_says_saving_until_its_own_refusal(small_disks, browser, web):
    start = web.page(START, "<h1>Start</h1>", title="Start")
    small_disks(browser.data_dir / "Store", "64m")
    browser.start(start)
    web.wait_loaded(start)
    run(browser, "save page", "Save Page")
    browser.wait_for_text(SAVED)
    fill_store(browser)

    run(browser, "save page", "Save Page")
    # From the moment that the palette has closed, until the store's answer.
    shown = []
    wait_until(lambda: shown.append(browser.texts()) or f"The page wasn’t saved. {DISK_FULL}" in shown[-1],
               "the refusal")
    assert not any(SAVED in texts for texts in shown)
    assert all("Saving…" in texts for texts in shown[:-1])
    assert "Saving…" not in shown[-1]
    assert len(store_rows(browser, "SELECT id FROM SavedPage")) == 1


def test_an_import_that_the_disk_refuses_says_that_nothing_was_imported(small_disks, browser):
    links = "".join(f'<DT><A HREF="https://shelf{number}.example/">Shelf {number}</A>\n' for number in range(3000))
    exported = browser.home / "bookmarks.html"
    exported.write_text(BOOKMARKS_HTML.replace("<DL><p>\n", f"<DL><p>\n{links}", 1))
    small_disks(browser.data_dir / "Store", "64m")
    browser.start()
    open_import(browser, "Bookmarks")
    choose_file(browser, exported)
    browser.find("Bookmarks (3,003)")
    fill_store(browser)
    browser.press("Import")
    browser.find(f"{DISK_FULL} Nothing was imported.")
    browser.pictures("import-refused")
    assert store_rows(browser, "SELECT id FROM Bookmark") == []


FULL_STORE = ("The local database couldn’t be read or written. The disk may be full or failing. Resetting the local "
              "database wouldn’t help, and would set aside all that it holds. Free some space on the disk that holds "
              "“{store}”, then choose Try again.")
READ_ONLY_STORE = ("The local database couldn’t be written because it or its folder is read-only. Resetting the local "
                   "database can’t help while its folder can’t be written to. Make “{store}” writable, or mount its "
                   "disk for writing, then choose Try again.")


@pytest.mark.parametrize("state", ["full", "read-only"])
def test_a_whole_store_that_cannot_be_written_says_what_to_do_in_place_of_offering_a_reset(small_disks, browser, web,
                                                                                           state):
    page = web.page(START, "<h1>Start</h1>", title="Start")
    browser.start(page)
    web.wait_loaded(page)
    browser.key("ctrl+d")
    browser.wait_for_text("Added to Bookmarks")
    browser.stop()
    folder = small_disks(browser.data_dir / "Store", "64m")
    if state == "full":
        give_back = fill(folder)
    else:
        subprocess.run(["mount", "-o", "remount,ro", folder], check=True)

    browser.start(page)
    browser.find("Couldn’t start")
    store = browser.data_dir / "Store"
    shown = browser.wait_for_text("The local database couldn’t")
    assert shown == (FULL_STORE if state == "full" else READ_ONLY_STORE).format(store=store), shown
    assert not browser.has("Reset local database")
    browser.pictures(f"{state}-profile")

    if state == "full":
        give_back()
    else:
        subprocess.run(["mount", "-o", "remount,rw", folder], check=True)
    browser.press("Try again")
    web.wait_loaded(page)
    browser.wait_gone("Couldn’t start")
    # Nothing was set aside: the store is the one of before.
    assert [url for url, in store_rows(browser, "SELECT urlString FROM Bookmark")] == [START]
    assert not list(store.glob("Harnwick-damaged-*"))


def test_a_setting_that_cannot_be_kept_says_so_and_the_screen_shows_what_is_kept(small_disks, browser):
    ids = seed_chats(browser)
    folder = small_disks(browser.config_dir, "1m")
    browser.start()
    window = open_screen(browser, "Chat Library")
    window.find("Tide tables", "list item")
    window.press("Pin Tide tables")
    window.find("Tide tables, pinned", "list item")

    give_back = fill(folder)
    read_only = ["mount", "-o", "remount,ro", folder]
    for make, undo in ((lambda: None, give_back), (lambda: subprocess.run(read_only, check=True), None)):
        make()
        window.press("Pin Lighthouse keeping")
        window.wait_for_text(SETTINGS_REFUSED)
        window.find("Lighthouse keeping", "list item")
        window.press("Unpin Tide tables")
        window.find("Tide tables, pinned", "list item")
        assert not window.has("Lighthouse keeping, pinned", "list item")
        # A switch of the settings is one more of the same.
        window.press("Privacy", "list item")
        trackers = window.find("Block trackers", "switch")
        assert trackers.checked
        trackers.click()
        wait_until(lambda: window.find("Block trackers", "switch").checked, "the switch to show what is kept")
        browser.picture("pin-refused")
        window.press("Chat Library", "list item")
        window.find("Tide tables, pinned", "list item")
        assert browser.defaults()["hwkx.pinnedChats"] == [ids["Tide tables"]]
        if undo:
            undo()
        wait_until(lambda: not window.texts(SETTINGS_REFUSED), "the notice to go")

    subprocess.run(["mount", "-o", "remount,rw", folder], check=True)
    window.press("Pin Lighthouse keeping")
    window.find("Lighthouse keeping, pinned", "list item")
    wait_until(lambda: set(browser.defaults()["hwkx.pinnedChats"]) == {ids["Lighthouse keeping"], ids["Tide tables"]},
               "both pins stored")


def test_a_later_notice_of_a_store_takes_the_place_of_an_earlier_one(small_disks, browser, web):
    start = web.page(START, "<h1>Start</h1>", title="Start")
    small_disks(browser.data_dir / "Store", "64m")
    browser.start(start)
    web.wait_loaded(start)
    run(browser, "save page", "Save Page")
    browser.wait_for_text(SAVED)
    fill_store(browser)

    run(browser, "saved pages", "Saved Pages")
    screen = wait_until(lambda: next((each for each in browser.windows() if each.name == "Saved Pages"), None))
    # The window under the screen still says that the page was saved.
    assert browser.texts(SAVED)
    screen.press("Save current page")
    # From the moment that the refusal shows, nothing says the page was saved.
    refused = f"The page wasn’t saved. {DISK_FULL}"
    wait_until(lambda: browser.texts(refused), "the refusal")
    assert not browser.texts(SAVED)
    browser.pictures("saved-pages-refused-alone")
    # Nor does anything complain of an object it lost: the harness excuses that only of a page process torn down as it
    # starts, which asks the session bus for its name and finds the connection closed, and none starts here.
    browser.stop()
    assert not [line for line in browser.log.splitlines() if "CRITICAL" in line]


def test_an_index_update_that_the_disk_stops_says_why_where_its_progress_was(small_disks, browser, build_dir):
    if not (build_dir / "share/harnwick/paraphrase-multilingual-mpnet-base-v2.gguf").exists():
        pytest.skip("the embedding model was not set up")
    browser.seed({"hwkx.index": True, "hwkx.embed": True})
    folder = small_disks(browser.data_dir / "Store", "64m")
    browser.start()
    browser.stop()
    chunks = [chunk_row(f"Stall {number} of the flea market sells old postcards and stamps.", "web page",
                        f"market{number}.example", f"https://market{number}.example/") for number in range(300)]
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        store.executemany("INSERT INTO EmbeddingChunk (id, documentID, sourceURLString, pageTitle, createdAt, "
                          "chunkNumber, text, embedding, kind, embeddingModel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          chunks)

    browser.start()
    open_settings_screen(browser, "Library Index")
    progress = re.compile(r"^Updating the index for the new search model: ([1-9][\d,]*) of 300 passages\.$")
    wait_until(lambda: any(progress.match(text) for text in browser.texts("Updating the index")), "some progress", SLOW)
    give_back = fill(folder)
    stopped = re.compile(r"^The index update for the new search model stopped\. The local database couldn’t be saved "
                         r"because the disk is full\. ([\d,]+) of 300 passages stay on the earlier model, and aren’t "
                         r"found by meaning until the update goes on: at the next start, or when you index the "
                         r"library\.$")
    shown = wait_until(lambda: next((text for text in browser.texts("stopped") if stopped.match(text)), None),
                       "why the update stopped", SLOW)
    assert not browser.has("Index update")
    browser.pictures("index-update-stopped")
    left = int(stopped.match(shown).group(1).replace(",", ""))
    assert 0 < left < 300

    # Nothing is lost: with room again, the next run goes on from there and ends.
    give_back()
    browser.press(re.compile("^Index bookmarks"))
    browser.wait_gone(stopped, timeout=SLOW)
    # It counts the whole update, with what the stopped run stored as done.
    resumed = [match for text in browser.texts("Updating the index") if (match := progress.match(text))]
    assert resumed and int(resumed[0].group(1).replace(",", "")) >= 300 - left, browser.texts("Updating the index")
    wait_until(lambda: not browser.texts("the new search model"), "the update to end", SLOW)
    with contextlib.closing(sqlite3.connect(store_path(browser), timeout=10)) as store:
        models = store.execute("SELECT embeddingModel, count(*) FROM EmbeddingChunk GROUP BY embeddingModel").fetchall()
    assert models == [("paraphrase-multilingual-mpnet-base-v2", 300)], models


def test_a_delete_that_the_disk_refuses_says_why_and_keeps_the_row(small_disks, browser):
    seed_chats(browser)
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        store.execute("INSERT INTO SavedPrompt (id, title, body, updatedAt) VALUES ('P1', 'Tides', 'Tell me.', 1)")
    small_disks(browser.data_dir / "Store", "64m")
    browser.start()
    give_back = fill_store(browser)

    window = open_screen(browser, "Saved Prompts")
    window.press("Delete Tides")
    window.wait_for_text(f"The prompt wasn’t deleted. {DISK_FULL}")
    assert window.has("Tides", "list item")
    browser.pictures("prompt-delete-refused")
    window.press("Chat Library", "list item")
    window.press("Delete Tide tables")
    window.wait_for_text(f"The chat wasn’t deleted. {DISK_FULL}")
    assert window.has("Tide tables", "list item")

    # With room again, a delete goes through and its refusal goes with it.
    give_back()
    window.press("Delete Tide tables")
    window.wait_gone("Tide tables", "list item")
    assert not window.has(re.compile("The chat wasn’t deleted"))
    window.press("Saved Prompts", "list item")
    window.press("Delete Tides")
    window.wait_gone("Tides", "list item")
    assert not window.has(re.compile("The prompt wasn’t deleted"))
