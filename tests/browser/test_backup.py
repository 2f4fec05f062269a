"""Encrypted backups, library sync and the plain JSON export, from the settings window. The files that the program
writes are opened here by code of our own, with the cryptography package, as another program would open them."""

import contextlib
import json
import os
import re
import shutil
import sqlite3
import uuid

import pytest
from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

from harness import wait_until
from harness.held_file import HeldFile
from test_import import choose_file

PASSPHRASE = "correct horse battery"
# Twelve characters of two bytes each.
WIDE_PASSPHRASE = "ü" * 12
SHORT = "Use a passphrase of at least 12 characters. Keep it safe; Veltrose cannot recover it."
SYNC_FAILED = "Sync did not complete. "
CHECK_THE_PASSPHRASE = " Check the passphrase and wait for your file provider to download every sync file."
SETTINGS = {"searchEngineID", "httpsOnlyMode", "stripTrackingParameters", "duckDuckGoInPrivateMode", "appearance",
            "accent", "background", "blockTrackers", "blockAds"}


# The file formats, written from their description.

def pbkdf2_key(passphrase, salt):
    return PBKDF2HMAC(hashes.SHA256(), 32, salt, 600_000).derive(passphrase.encode())


def open_passphrase_file(data, passphrase):
    """The plain text of an "HWKX2" file: magic, 16 bytes of salt, then nonce, cipher text and tag."""
    assert data[:5] == b"HWKX2"
    salt, nonce, box = data[5:21], data[21:33], data[33:]
    return AESGCM(pbkdf2_key(passphrase, salt)).decrypt(nonce, box, None)


def seal_passphrase_file(plain, passphrase):
    salt, nonce = os.urandom(16), os.urandom(12)
    return b"HWKX2" + salt + nonce + AESGCM(pbkdf2_key(passphrase, salt)).encrypt(nonce, plain, None)


def seal_hkdf_archive(payload, passphrase):
    """An archive of the "HWKXP" form, which only older programs wrote."""
    salt, nonce = os.urandom(16), os.urandom(12)
    key = HKDF(hashes.SHA256(), 32, salt, b"hwkx.backup.v1").derive(passphrase.encode())
    return b"HWKXP" + salt + nonce + AESGCM(key).encrypt(nonce, json.dumps(payload).encode(), None)


def store_rows(browser, query):
    with contextlib.closing(sqlite3.connect(browser.data_dir / "Store/Harnwick.store")) as store:
        return store.execute(query).fetchall()


# The screens.

def open_pane(browser, pane):
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press(pane)
    return browser.find(pane, "heading")


def status(browser, prefix):
    return wait_until(lambda: next((text for text in browser.texts() if text.startswith(prefix)), None),
                      f"a line that begins “{prefix}”")


def export_backup(browser, passphrase):
    """Exports with the passphrase, keeps the name and folder that the save dialog proposes, and gives the file."""
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", passphrase)
    browser.press("Export encrypted backup")
    size = int(re.search(r"Backup is (\d+) bytes", status(browser, "Backup is ")).group(1))
    saved = browser.home / "Harnwick-backup.hwkx"
    # The dialog opens in the home folder with the proposed name.
    browser.find("Name:")
    browser.key("Return")
    wait_until(lambda: saved.is_file() and saved.stat().st_size == size, "the saved backup")
    return saved


def restore(browser, path, passphrase, expected):
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", passphrase)
    choose_file(browser, path, button="Restore from file", title="Choose a Backup to Restore")
    return wait_until(lambda: next((text for text in browser.texts() if re.search(expected, text)), None),
                      f"“{expected}”")


RESTORED = "Restored 2 bookmarks, 2 notes, 1 chat. Skipped 2 invalid URLs."
OLD_ARCHIVE = {
    "app": "Harnwick",
    "bookmarks": [{"title": "Kettle <b>&_", "url": "https://kettle.example/descale", "tags": "home,,kitchen"},
                  {"title": "Tea", "url": "https://tea.example/"},
                  {"title": "Night", "url": "javascript:document.body.remove()"},
                  {"title": "Nowhere"}],
    "notes": [{"title": "Descale", "markdown": "Monthly, with citric acid.", "sourceURL": "https://kettle.example/",
               "sourceTitle": "Kettle"},
              {"title": "Only a quote", "markdown": "", "quote": "Hard water leaves scale."}],
    "chats": [{"title": "Private", "isPrivate": True, "messages": [{"role": "user", "content": "hidden"}]},
              {"title": "Kettles", "isPrivate": False, "url": "https://kettle.example/",
               "messages": [{"role": "user", "content": "Why descale?"},
                            {"role": "assistant", "content": "Scale slows heating.", "model": "demo"}]}],
    "prompts": [{"title": "Blank", "body": "   "}, {"title": "Gist", "body": "Summarise this page."}],
    "settings": {"appearance": "dark", "accent": "magenta"},
}


def test_a_backup_restores_an_old_archive_exports_one_that_another_program_opens_and_refuses_damage(browser, keyring):
    old = browser.home / "old.hwkx"
    old.write_bytes(seal_hkdf_archive(OLD_ARCHIVE, PASSPHRASE))
    browser.seed({"hwkx.accent": "sage", "hwkx.cloud": "cloudFirst", "hwkx.chats": True})
    browser.start()
    open_pane(browser, "Backup")
    browser.picture("backup-light")

    restore(browser, old, PASSPHRASE, re.escape(RESTORED))
    defaults = browser.defaults()
    assert (defaults["hwkx.appearance"], defaults["hwkx.accent"], defaults["hwkx.cloud"]) == ("dark", "sage", "never")
    browser.picture("backup-restored-dark")

    # Eleven characters of several bytes each: refused, and no save dialog.
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", "ü" * 11)
    browser.press("Export encrypted backup")
    browser.find(SHORT)
    assert not browser.has("Name:")

    saved = export_backup(browser, WIDE_PASSPHRASE)
    assert oct(saved.stat().st_mode & 0o777) == "0o600"

    data = saved.read_bytes()
    plain = open_passphrase_file(data, WIDE_PASSPHRASE)
    assert len(data) == len(plain) + 49
    payload = json.loads(plain)
    assert plain == json.dumps(payload, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode() or \
        plain == json.dumps(payload, sort_keys=True, separators=(",", ":")).encode()
    assert payload["iCloud"] is False and payload["chats"] == [] and payload["prompts"] == []
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", payload["exportedAt"])
    assert set(payload["settings"]) == SETTINGS and payload["settings"]["appearance"] == "dark"
    kettle = next(each for each in payload["bookmarks"] if each["url"] == "https://kettle.example/descale")
    assert (kettle["title"], kettle["tags"]) == ("Kettle <b>&_", "home,kitchen")
    quoted = [each for each in payload["notes"] if each.get("quote") == "Hard water leaves scale."]
    assert quoted and quoted[0]["markdown"] == ""
    with pytest.raises(InvalidTag):
        open_passphrase_file(data, WIDE_PASSPHRASE + " ")

    # One bit changed in the cipher text: a sentence, and nothing added.
    damaged = browser.home / "damaged.hwkx"
    damaged.write_bytes(data[:40] + bytes([data[40] ^ 4]) + data[41:])
    restore(browser, damaged, WIDE_PASSPHRASE, re.escape("The file couldn’t be decrypted. The passphrase is wrong, or the "
                                                    "file was changed."))
    assert len(store_rows(browser, "SELECT id FROM Note")) == 2
    # The old archive again, after that line: nothing of any kind is added twice, and each is counted as the first
    # time.
    kinds = ["Bookmark", "Note", "AIConversation", "AIMessage", "SavedPrompt"]
    restored = [store_rows(browser, f"SELECT COUNT(*) FROM {kind}")[0][0] for kind in kinds]
    assert restored == [2, 2, 1, 2, 1]
    restore(browser, old, PASSPHRASE, re.escape(RESTORED))
    assert [store_rows(browser, f"SELECT COUNT(*) FROM {kind}")[0][0] for kind in kinds] == restored

    # Without a passphrase: this computer's key, which opens it whatever is typed at the restore.
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", "  ")
    browser.press("Export encrypted backup")
    browser.find("Name:")
    device = browser.home / "device.hwkx"
    browser.key("ctrl+a")
    browser.type(str(device))
    browser.key("Return")
    wait_until(lambda: device.is_file() and device.read_bytes()[:5] == b"HWKX1", "the device-key backup")
    restore(browser, device, "anything typed here",
            re.escape("Restored 2 bookmarks, 2 notes, 0 chats. Skipped 0 invalid URLs."))
    browser.picture("backup-dark")
    # A keyring that has lost the key.
    keyring.stop()
    shutil.rmtree(browser.home / ".local/share/keyrings")
    keyring.start()
    restore(browser, device, "", re.escape("This backup couldn’t be decrypted with this computer’s key. It was made on "
                                           "another computer or profile, or it was changed."))
    assert len(store_rows(browser, "SELECT id FROM Note")) == 2


def test_a_passphrase_seals_as_typed_and_an_archive_sealed_trimmed_still_opens(browser):
    spaced = f"  {PASSPHRASE}  "
    # Earlier versions sealed with the passphrase trimmed.
    earlier = browser.home / "earlier.hwkx"
    earlier.write_bytes(seal_passphrase_file(json.dumps(
        {"bookmarks": [{"title": "Tea", "url": "https://tea.example/"}], "notes": []}).encode(), PASSPHRASE))
    browser.start()
    open_pane(browser, "Backup")
    restore(browser, earlier, spaced, re.escape("Restored 1 bookmark, 0 notes, 0 chats. Skipped 0 invalid URLs."))

    saved = export_backup(browser, spaced)
    data = saved.read_bytes()
    assert json.loads(open_passphrase_file(data, spaced))["bookmarks"][0]["url"] == "https://tea.example/"
    with pytest.raises(InvalidTag):
        open_passphrase_file(data, PASSPHRASE)
    # Typed as it was typed it opens; without its spaces it is another passphrase.
    restore(browser, saved, PASSPHRASE, re.escape("The file couldn’t be decrypted. The passphrase is wrong, or the "
                                                  "file was changed."))
    restore(browser, saved, spaced, re.escape("Restored 1 bookmark, 0 notes, 0 chats."))
    assert len(store_rows(browser, "SELECT id FROM Bookmark")) == 1

    # A file of another kind is told as such, in a sentence of its own.
    notes = browser.home / "notes.txt"
    notes.write_text("Buy tea.")
    restore(browser, notes, spaced, "^This file is not a Veltrose backup. Nothing was restored.$")
    browser.pictures("backup-of-another-kind")


def synced(count):
    return (f"Sync complete. Added {count} {'item' if count == 1 else 'items'} and published this device’s library. Run sync on your other devices "
            "to receive it.")


def start_sync(browser, folder, passphrase=PASSPHRASE, confirmation=None):
    browser.fill("Passphrase (12 or more characters)", passphrase)
    browser.fill("Confirm passphrase", passphrase if confirmation is None else confirmation)
    assert browser.find("Passphrase (12 or more characters)").text != ""
    assert browser.find("Choose folder and sync now", "button").enabled
    choose_file(browser, folder, button="Choose folder and sync now", title="Choose the Sync Folder")


def sync(browser, folder, passphrase=PASSPHRASE, confirmation=None):
    """Runs one sync from the open Library Sync pane, and returns its line once the run has ended."""
    start_sync(browser, folder, passphrase, confirmation)
    # Both fields are emptied as the sync ends.
    wait_until(lambda: browser.find("Passphrase (12 or more characters)").text == ""
               and not browser.has("Syncing library…"), "the end of the sync")
    return status(browser, "Sync ")


def sync_files(folder):
    return sorted(path.name for path in folder.iterdir())


def test_library_sync_publishes_a_profile_and_brings_it_to_an_empty_one_once(browser):
    folder = browser.home / "Sync <b>&_"
    folder.mkdir()
    seed = browser.home / "seed.hwkx"
    seed.write_bytes(seal_hkdf_archive({"bookmarks": [
        {"title": "Kettle", "url": "https://kettle.example/", "tags": "home,kitchen"},
        {"title": "Tea", "url": "https://tea.example/"}, {"title": "Local file", "url": "https://file.example/"}],
        "notes": [{"title": "Descale", "markdown": "Monthly.", "sourceURL": "https://notes.example/page"}]},
        PASSPHRASE))
    browser.start()
    open_pane(browser, "Backup")
    restore(browser, seed, PASSPHRASE, "Restored 3 bookmarks")
    browser.stop()
    # What no screen of ours makes, but older stores and other programs' notes hold.
    with contextlib.closing(sqlite3.connect(browser.data_dir / "Store/Harnwick.store")) as store, store:
        store.execute("UPDATE Bookmark SET urlString = 'file:///etc/hosts' WHERE urlString = 'https://file.example/'")
        store.execute("UPDATE Note SET sourceURLString = 'HTTPS://Notes.EXAMPLE/page'")

    browser.start()
    open_pane(browser, "Library Sync")
    # More sync files than a sync reads: none of them is read, and the line says why and what to do.
    crowded = browser.home / "Crowded"
    crowded.mkdir()
    for index in range(65):
        (crowded / f"Veltrose-Library-{index:02}.veltrosesync").write_bytes(b"")
    assert sync(browser, crowded) == (
        "Sync did not complete. Too many sync files in this folder: it holds 65, and a sync reads at most 64. Remove "
        "the files of devices that no longer sync, then sync again.")
    browser.pictures("sync-too-many-files")
    # Too short, or two different texts: no sync.
    for first, second in [("ü" * 11, "ü" * 11), (PASSPHRASE, PASSPHRASE + "!")]:
        browser.fill("Passphrase (12 or more characters)", first)
        browser.fill("Confirm passphrase", second)
        assert not browser.find("Choose folder and sync now", "button").enabled
    assert sync(browser, folder) == synced(0)
    browser.pictures("sync")
    (own,) = sync_files(folder)
    device = browser.defaults()["hwkx.sync.device"]
    assert own == f"Veltrose-Library-{device}.veltrosesync" and device == str(uuid.UUID(device)).upper()

    plain = open_passphrase_file((folder / own).read_bytes(), PASSPHRASE)
    library = json.loads(plain)
    assert list(library) == ["version", "bookmarks", "notes"] and library["version"] == 1
    assert b"null" not in plain and b" " not in plain.replace(b"Local file", b"").replace(b"Monthly.", b"")
    assert [list(each) for each in library["bookmarks"]] == [["url", "title", "tags"]] * 2
    assert {each["url"] for each in library["bookmarks"]} == {"https://kettle.example/", "https://tea.example/"}
    assert [list(each) for each in library["notes"]] == [["title", "markdown", "sourceURL"]]

    # An empty profile, which the same folder and passphrase fill once.
    browser.stop()
    shutil.rmtree(browser.data_dir / "Store")
    browser.seed({"hwkx.sync.device": None})
    browser.start()
    open_pane(browser, "Library Sync")
    assert sync(browser, folder) == synced(3)
    for _ in range(2):
        assert sync(browser, folder) == synced(0)
    assert len(store_rows(browser, "SELECT id FROM Note")) == 1
    assert len(sync_files(folder)) == 2

    # Two windows sync at once, while another device's file that its provider is still downloading holds the first.
    # That window refuses a second run meanwhile. The other window merges the file, and the first then adds nothing.
    own_file = folder / f"Veltrose-Library-{browser.defaults()['hwkx.sync.device']}.veltrosesync"
    peer = {"version": 1, "bookmarks": [{"url": "https://peer.example/", "title": "Peer", "tags": ["held"]}], "notes": []}
    held = HeldFile(folder / f"Veltrose-Library-{str(uuid.uuid4()).upper()}.veltrosesync",
                    seal_passphrase_file(json.dumps(peer).encode(), PASSPHRASE))
    try:
        start_sync(browser, folder)
        held.wait_held()
        browser.find("Syncing library…")
        assert not browser.find("Choose folder and sync now", "button").enabled
        # The pane afresh: its button works, and the window's sync says why it can't run.
        browser.press("Backup")
        browser.press("Library Sync")
        assert sync(browser, folder) == SYNC_FAILED + "A sync is already running."
        browser.pictures("sync-already-running")
        browser.press("Done")
        browser.key("ctrl+n")
        wait_until(lambda: len(browser.windows()) == 2, "a second window")
        open_pane(browser, "Library Sync")
        assert sync(browser, folder) == synced(1)
        written = own_file.stat().st_ino
        held.release()
        wait_until(lambda: own_file.stat().st_ino != written, "the first window's own file")
    finally:
        held.close()
    # The first window merged nothing more, and its file, written last, is whole.
    assert len(store_rows(browser, "SELECT id FROM Bookmark WHERE urlString = 'https://peer.example/'")) == 1
    assert len(store_rows(browser, "SELECT id FROM Note")) == 1
    # Nothing is left of either write but the one file.
    assert own_file.name in sync_files(folder) and len(sync_files(folder)) == 2
    library = json.loads(open_passphrase_file(own_file.read_bytes(), PASSPHRASE))
    assert {"url": "https://peer.example/", "title": "Peer", "tags": ["held"]} in library["bookmarks"]
    assert len(library["bookmarks"]) == 3 and len(library["notes"]) == 1
    # Its sync has ended: the first window runs the next one.
    browser.press("Done")
    browser.key("ctrl+shift+w")
    wait_until(lambda: len(browser.windows()) == 1, "the second window to close")
    open_pane(browser, "Library Sync")
    assert sync(browser, folder) == synced(0)

    # A third computer with another passphrase merges nothing and writes no file of its own.
    other = browser.home / "other"
    shutil.copytree(folder, other)
    browser.stop()
    shutil.rmtree(browser.data_dir / "Store")
    browser.seed({"hwkx.sync.device": None})
    browser.start()
    open_pane(browser, "Library Sync")
    assert sync(browser, other, "a different passphrase") == SYNC_FAILED + (
        "The file couldn’t be decrypted. The passphrase is wrong, or the file was changed.") + CHECK_THE_PASSPHRASE
    assert len(sync_files(other)) == 2 and not store_rows(browser, "SELECT id FROM Note")
    browser.pictures("sync-failed")
    # The screen starts afresh each time, and leads to a backup of its own.
    browser.press("Backup")
    browser.press("Library Sync")
    browser.find("Choose folder and sync now")
    assert not any(text.startswith("Sync ") for text in browser.texts())
    browser.press("Create a separate encrypted backup")
    browser.find("Export encrypted backup")


def test_a_sync_that_merges_the_largest_legal_file_still_publishes(browser):
    folder = browser.home / "Sync"
    folder.mkdir()
    peer = {"version": 1, "bookmarks": [{"url": "https://peer.example/", "title": "Peer", "tags": []}], "notes": []}
    (folder / f"Veltrose-Library-{uuid.uuid4()}.veltrosesync").write_bytes(
        seal_passphrase_file(json.dumps(peer).encode(), PASSPHRASE))
    # Another device's file of exactly 20,000,000 bytes: one large note.
    head, tail = b'{"version":1,"bookmarks":[],"notes":[{"title":"Big","markdown":"', b'"}]}'
    largest = seal_passphrase_file(head + b"x" * (20_000_000 - 49 - len(head) - len(tail)) + tail, PASSPHRASE)
    assert len(largest) == 20_000_000
    (folder / f"Veltrose-Library-{uuid.uuid4()}.veltrosesync").write_bytes(largest)
    left_out = ("Sync complete. Added 2 items and published this device’s library, leaving out 1 note that would make "
                "its sync file larger than 20,000,000 bytes. Run sync on your other devices to receive it.")
    browser.start()
    open_pane(browser, "Library Sync")
    assert sync(browser, folder) == left_out
    browser.pictures("sync-left-out")
    own = folder / f"Veltrose-Library-{browser.defaults()['hwkx.sync.device']}.veltrosesync"
    library = json.loads(open_passphrase_file(own.read_bytes(), PASSPHRASE))
    assert [each["url"] for each in library["bookmarks"]] == ["https://peer.example/"] and library["notes"] == []
    assert len(store_rows(browser, "SELECT id FROM Note WHERE title = 'Big'")) == 1, "the note stays in the library"
    # Every later sync publishes too, also into a fresh folder.
    fresh = browser.home / "Fresh"
    fresh.mkdir()
    assert sync(browser, fresh) == left_out.replace("Added 2", "Added 0")
    assert len(sync_files(fresh)) == 1


def save_from_dialog(browser, button, path):
    browser.press(button)
    browser.find("Name:")
    browser.key("ctrl+a")
    browser.type(str(path))
    browser.key("Return")
    wait_until(lambda: path.is_file(), f"“{path.name}”")


def test_the_plain_export_shows_sorted_json_offers_the_notes_and_imports_back(browser):
    seed = browser.home / "seed.hwkx"
    chats = [{"title": f"Chat {index}", "messages": [{"role": "user", "content": f"Question {index}"}]}
             for index in range(32)]
    seed.write_bytes(seal_hkdf_archive({
        "bookmarks": [{"title": "Kettle <b>&_", "url": "https://kettle.example/"}, {"url": "https://tea.example/"}],
        "notes": [{"title": "Descale", "markdown": "Monthly.", "sourceURL": "https://kettle.example/"}],
        "chats": chats}, PASSPHRASE))
    browser.seed({"hwkx.chats": True})
    browser.start()
    open_pane(browser, "Backup")
    restore(browser, seed, PASSPHRASE, "Restored 2 bookmarks, 1 note, 32 chats")
    browser.press("Import / Export")
    browser.press("Export all")
    browser.wait_for_text("Exported JSON plus notes Markdown.")
    browser.pictures("export")

    browser.press("Copy JSON")
    text = wait_until(lambda: browser.clipboard if browser.clipboard.startswith("{") else None, "the JSON copied")
    document = json.loads(text)
    assert text == json.dumps(document, indent=2, sort_keys=True, ensure_ascii=False)
    assert set(document) == {"app", "bookmarks", "chats", "research", "watches"}
    assert len(document["chats"]) == 30 and document["chats"][0] == {"title": "Chat 31", "url": ""}
    assert {"title": "Kettle <b>&_", "url": "https://kettle.example/", "tags": "kettle.example"} in \
        document["bookmarks"]
    browser.press("Copy Notes Markdown")
    wait_until(lambda: browser.clipboard == "# Descale\n\nSource: https://kettle.example/\n\nMonthly.", "the notes")
    notes = browser.home / "notes.md"
    save_from_dialog(browser, "Save Notes Markdown…", notes)
    assert notes.read_text() == "# Descale\n\nSource: https://kettle.example/\n\nMonthly."

    # The export imports back: every bookmark counted, none added.
    exported = browser.home / "export.json"
    save_from_dialog(browser, "Save JSON…", exported)
    imported = "Imported {} bookmarks. Notes and chats stay local unless you paste them separately."
    choose_file(browser, exported, button="Import bookmarks JSON", title="Choose a JSON File to Import")
    browser.wait_for_text(imported.format(2))
    odd = browser.home / "odd.json"
    odd.write_text(json.dumps({"bookmarks": [{"url": "https://new.example/"}, {"url": "https://x.example/", "n": 1}]}))
    choose_file(browser, odd, button="Import bookmarks JSON", title="Choose a JSON File to Import")
    browser.wait_for_text(imported.format(0))
    choose_file(browser, notes, button="Import bookmarks JSON", title="Choose a JSON File to Import")
    browser.wait_for_text("The file isn’t valid JSON, so nothing was imported.")
    assert len(store_rows(browser, "SELECT id FROM Bookmark")) == 2


CUT_SHORT_BANNER = ("The last restore of a backup was cut short, so part of the backup is missing. Restoring it again "
                    "in Settings, Backup, finishes it.")
CUT_SHORT_PANE = ("The last restore was cut short, so part of the backup it restored is missing. Restoring that backup "
                  "again finishes it.")


def test_a_restore_cut_short_is_told_at_the_next_start_and_restoring_again_finishes_it(browser):
    payload = {"bookmarks": [{"title": f"Stall {n}", "url": f"https://market.example/stall/{n}"}
                             for n in range(40_000)],
               "notes": [{"title": f"Stall {n}", "markdown": f"Sells postcards, number {n}."} for n in range(20_000)]}
    archive = browser.home / "large.hwkx"
    archive.write_bytes(seal_passphrase_file(json.dumps(payload).encode(), PASSPHRASE))
    browser.start()
    open_pane(browser, "Backup")
    assert not browser.has(CUT_SHORT_PANE)
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", PASSPHRASE)
    choose_file(browser, archive, button="Restore from file", title="Choose a Backup to Restore")
    wait_until(lambda: store_rows(browser, "SELECT COUNT(*) FROM Bookmark") != [(0,)], "the first bookmarks")
    browser.kill()
    assert store_rows(browser, "SELECT COUNT(*) FROM Note") == [(0,)]

    browser.start()
    browser.find(CUT_SHORT_BANNER)
    browser.pictures("restore-cut-short")
    open_pane(browser, "Backup")
    browser.find(CUT_SHORT_PANE)
    restore(browser, archive, PASSPHRASE, r"^Restored [\d,]+ bookmarks, 20,000 notes")
    browser.wait_gone(CUT_SHORT_PANE)
    assert store_rows(browser, "SELECT COUNT(*), COUNT(DISTINCT urlString) FROM Bookmark") == [(40_000, 40_000)]
    assert store_rows(browser, "SELECT COUNT(*), COUNT(DISTINCT markdown) FROM Note") == [(20_000, 20_000)]
    browser.press("Done")
    browser.wait_gone(CUT_SHORT_BANNER)

    # The next start has nothing to tell.
    browser.stop()
    browser.start()
    browser.find("Address or search")
    assert not browser.has(CUT_SHORT_BANNER)
