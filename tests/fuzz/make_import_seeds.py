#!/usr/bin/python3
"""Usage: tests/fuzz/make_import_seeds.py [OUTPUT FOLDER]

Writes small SQLite seeds for the import fuzzer into corpus/Import: a Chromium "History" and Firefox "places.sqlite"
files, with and without bookmarks, in the shapes of those browsers' tables (only the columns that matter, a few rows
each, with the odd values that the readers skip). Pages of 512 bytes keep each seed to a few kilobytes, so that the
fuzzer's mutations land in the rows rather than in empty space. Run it by hand when the readers learn a new shape,
and commit what it writes.
"""

import sqlite3
import sys
from pathlib import Path

OUTPUT = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "corpus/Import"

# Chromium counts microseconds from 1601, Firefox from 1970.
CHROMIUM_2024 = 13_348_540_800_000_000
FIREFOX_2024 = 1_704_067_200_000_000

CHROMIUM_HISTORY = """
CREATE TABLE meta (key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);
CREATE TABLE urls (id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR,
    visit_count INTEGER DEFAULT 0 NOT NULL, typed_count INTEGER DEFAULT 0 NOT NULL,
    last_visit_time INTEGER NOT NULL, hidden INTEGER DEFAULT 0 NOT NULL);
CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL,
    from_visit INTEGER, transition INTEGER DEFAULT 0 NOT NULL);
CREATE INDEX urls_url_index ON urls (url);
INSERT INTO meta VALUES ('version', '68'), ('last_compatible_version', '16');
"""

FIREFOX_PLACES = """
CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL,
    frecency INTEGER NOT NULL, UNIQUE (prefix, host));
CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, rev_host LONGVARCHAR,
    visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER DEFAULT 0 NOT NULL,
    frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER, guid TEXT, origin_id INTEGER);
CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date INTEGER,
    visit_type INTEGER, session INTEGER);
CREATE UNIQUE INDEX moz_places_url_uniqueindex ON moz_places (url);
"""

FIREFOX_BOOKMARKS = """
CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, parent INTEGER,
    position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, dateAdded INTEGER,
    lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0);
"""

# url, title, visit count, time of the last visit; a time that is no number, an address that is no web page and a
# title with a line break are among them.
VISITS = [
    ("https://fjord.example/", "Fjörd ✓ Café", 3, 0),
    ("https://ampersand.example/salt?x=1&y=2", "Salt & Pepper", 1, 1),
    ("http://nihon.example/", "日本語のページ", 2, 2),
    ("https://empty.example/", "", 0, 3),
    ("file:///home/me/notes.html", "Notes", 1, 4),
    ("https://odd.example/", "Line\nbreak", 1, "soon"),
]


def database(name, script):
    path = OUTPUT / name
    path.unlink(missing_ok=True)
    connection = sqlite3.connect(path)
    connection.execute("PRAGMA page_size = 512")
    connection.execute("PRAGMA journal_mode = DELETE")
    connection.executescript(script)
    return connection


def chromium_history():
    with database("chromium-History.sqlite", CHROMIUM_HISTORY) as connection:
        for number, (url, title, count, hour) in enumerate(VISITS, 1):
            time = CHROMIUM_2024 + hour * 3_600_000_000 if isinstance(hour, int) else hour
            connection.execute("INSERT INTO urls (id, url, title, visit_count, last_visit_time) VALUES (?, ?, ?, ?, ?)",
                               (number, url, title, count, time))
            connection.execute("INSERT INTO visits (url, visit_time) VALUES (?, ?)", (number, time))


def firefox_places(name, with_bookmarks):
    script = FIREFOX_PLACES + (FIREFOX_BOOKMARKS if with_bookmarks else "")
    with database(name, script) as connection:
        for number, (url, title, count, hour) in enumerate(VISITS, 1):
            time = FIREFOX_2024 + hour * 3_600_000_000 if isinstance(hour, int) else hour
            connection.execute("INSERT INTO moz_places (id, url, title, visit_count, last_visit_date, guid) "
                               "VALUES (?, ?, ?, ?, ?, ?)", (number, url, title or None, count, time, f"place{number}"))
            connection.execute("INSERT INTO moz_historyvisits (place_id, visit_date) VALUES (?, ?)", (number, time))
        if not with_bookmarks:
            return
        connection.execute("INSERT INTO moz_places (id, url, title, guid) VALUES (100, 'place:tag=x', 'Tag', 'tag')")
        # The roots, a folder of the toolbar with a bookmark in it, one in the menu, a separator and a tag query.
        rows = [
            (1, 2, None, 0, 0, "", "root________"),
            (2, 2, None, 1, 0, "menu", "menu________"),
            (3, 2, None, 1, 1, "toolbar", "toolbar_____"),
            (4, 2, None, 1, 2, "tags", "tags________"),
            (5, 2, None, 1, 3, "unfiled", "unfiled_____"),
            (6, 2, None, 3, 0, " Work ", "work________"),
            (7, 1, 1, 6, 0, "Fjord", "bookmark1___"),
            (8, 1, 2, 2, 0, None, "bookmark2___"),
            (9, 3, None, 2, 1, None, "separator___"),
            (10, 1, 100, 4, 0, "Tag", "tagquery____"),
            (11, 1, 3, 5, 0, "Nihon", "bookmark3___"),
        ]
        connection.executemany("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid, dateAdded) "
                               f"VALUES (?, ?, ?, ?, ?, ?, ?, {FIREFOX_2024})", rows)


def main():
    OUTPUT.mkdir(parents=True, exist_ok=True)
    chromium_history()
    firefox_places("firefox-places.sqlite", with_bookmarks=True)
    firefox_places("firefox-places-history-only.sqlite", with_bookmarks=False)
    for path in sorted(OUTPUT.glob("*.sqlite")):
        print(f"{path.name}: {path.stat().st_size} bytes")


if __name__ == "__main__":
    main()
