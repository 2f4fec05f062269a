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
from test_import import choose_file

PASSPHRASE = "correct horse battery"
SHORT = "Use a passphrase of at least 12 characters. Keep it safe; Veltrose cannot recover it."
SYNC_FAILED = ("Sync did not complete. Check the passphrase and wait for your file provider to download every sync "
               "file. ")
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
    return browser.find(pane if pane != "Encrypted Backup" else "Backup", "heading")


def status(browser, prefix):
    return wait_until(lambda: next((text for text in browser.texts() if text.startswith(prefix)), None),
                      f"a line that begins “{prefix}”")


def restore(browser, path, passphrase, expected):
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", passphrase)
    choose_file(browser, path, button="Restore from file", title="Choose a Backup to Restore")
    return wait_until(lambda: next((text for text in browser.texts() if re.search(expected, text)), None),
                      f"“{expected}”")


RESTORED = "Restored 2 bookmarks, 2 notes, 1 chats. Skipped 2 invalid URLs."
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
    "prompts": [{"title": "Blank", "body": "   "}],
    "settings": {"appearance": "dark", "accent": "magenta"},
}


def test_a_backup_restores_an_old_archive_exports_one_that_another_program_opens_and_refuses_damage(browser):
    old = browser.home / "old.hwkx"
    old.write_bytes(seal_hkdf_archive(OLD_ARCHIVE, PASSPHRASE))
    browser.seed({"hwkx.accent": "sage", "hwkx.cloud": "cloudFirst", "hwkx.chats": True})
    browser.start()
    open_pane(browser, "Encrypted Backup")
    browser.picture("backup-light")

    restore(browser, old, PASSPHRASE, re.escape(RESTORED))
    defaults = browser.defaults()
    assert (defaults["hwkx.appearance"], defaults["hwkx.accent"], defaults["hwkx.cloud"]) == ("dark", "sage", "never")
    browser.picture("backup-restored-dark")
    # Again: no bookmark more, though both are counted, and the notes a second time.
    restore(browser, old, PASSPHRASE, re.escape(RESTORED))
    wait_until(lambda: len(store_rows(browser, "SELECT id FROM Note")) == 4, "the notes again")
    assert len(store_rows(browser, "SELECT id FROM Bookmark")) == 2

    # Eleven characters of several bytes each: refused, and no save dialog.
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", "ü" * 11)
    browser.press("Export encrypted backup")
    browser.find(SHORT)
    assert not browser.has("Name:")

    browser.fill("Passphrase (12+ characters; empty for device-only backup)", PASSPHRASE)
    browser.press("Export encrypted backup")
    size = int(re.search(r"Backup is (\d+) bytes", status(browser, "Backup is ")).group(1))
    saved = browser.home / "Harnwick-backup.hwkx"
    # The dialog opens in the home folder with the proposed name, which is kept.
    browser.find("Name:")
    browser.key("Return")
    wait_until(lambda: saved.is_file() and saved.stat().st_size == size, "the saved backup")
    assert oct(saved.stat().st_mode & 0o777) == "0o600"

    data = saved.read_bytes()
    plain = open_passphrase_file(data, PASSPHRASE)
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
        open_passphrase_file(data, PASSPHRASE + " ")

    # One bit changed in the cipher text: a sentence, and nothing added.
    damaged = browser.home / "damaged.hwkx"
    damaged.write_bytes(data[:40] + bytes([data[40] ^ 4]) + data[41:])
    restore(browser, damaged, PASSPHRASE, re.escape("The file couldn’t be decrypted. The passphrase is wrong, or the "
                                                    "file was changed."))
    assert len(store_rows(browser, "SELECT id FROM Note")) == 4

    # Without a passphrase: this computer's key, which opens it whatever is typed at the restore.
    browser.fill("Passphrase (12+ characters; empty for device-only backup)", "  ")
    browser.press("Export encrypted backup")
    browser.find("Name:")
    device = browser.home / "device.hwkx"
    browser.key("ctrl+a")
    browser.type(str(device))
    browser.key("Return")
    wait_until(lambda: device.is_file() and device.read_bytes()[:5] == b"HWKX1", "the device-key backup")
    restore(browser, device, "anything typed here", re.escape("Restored 2 bookmarks, 4 notes, 0 chats. Skipped 0 invalid URLs."))
    browser.picture("backup-dark")
