"""Finding by meaning, on the device: the library index, the history search and the search of the open page."""

import contextlib
import html
import re
import sqlite3
import struct
import time
import uuid

import pytest

from harness import wait_until

# Embedding a long page takes a while on a busy machine.
SLOW = 180


@pytest.fixture
def model(build_dir):
    if not (build_dir / "share/harnwick/paraphrase-multilingual-mpnet-base-v2.gguf").exists():
        pytest.skip("the embedding model was not set up")


def store_path(browser):
    return browser.data_dir / "Store/Harnwick.store"


def stored(browser, text):
    """Whether any file of the browser's holds the text, as the local store keeps it."""
    data = text.encode()
    return any(path.is_file() and data in path.read_bytes() for path in browser.data_dir.rglob("*"))


def open_screen(browser, title):
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press(title)
    browser.find(title, "heading")


def switch(browser, pane, title, on):
    browser.press(pane)
    control = browser.find(title, "switch")
    if control.checked != on:
        control.click()
    wait_until(lambda: browser.find(title, "switch").checked == on, f"{title} switched")


def rows(browser, pattern):
    return [each.name for each in browser.find_all(re.compile(pattern), "list item")]


SOURDOUGH = ("Feed the sourdough starter with flour and water, then let the dough rise overnight in a warm kitchen "
             "before it goes into the oven.")
TYRES = "https://tyres.example/winter"


NO_PASSAGES = "No passages of the library matched."
LIBRARY_FOOTNOTE = "Requires Store embeddings. Private Mode never indexes. This is not a remote vector database."


def test_the_library_index_finds_a_note_by_meaning_once_and_never_indexes_privately(browser, web, model):
    web.page(TYRES, "<p>Winter tyres</p>", title="Winter tyres")
    browser.seed({"hwkx.embed": True})
    browser.start()
    browser.stop()
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        now = time.time()
        store.execute("INSERT INTO Note (id, title, markdown, createdAt, updatedAt) VALUES (?, 'Sourdough', ?, ?, ?)",
                      (str(uuid.uuid4()).upper(), SOURDOUGH, now, now))
        # A note may be a title alone.
        store.execute("INSERT INTO Note (id, title, markdown, createdAt, updatedAt) VALUES (?, 'Python tips', '', ?, ?)",
                      (str(uuid.uuid4()).upper(), now, now))
        # Or a title over lines that say other things.
        store.execute("INSERT INTO Note (id, title, markdown, createdAt, updatedAt) VALUES (?, 'Holiday ideas', ?, ?, ?)",
                      (str(uuid.uuid4()).upper(), "Book the sleeper train early; ask Sam about the cottage.", now, now))
        store.execute("INSERT INTO Bookmark (id, urlString, title, createdAt, tags, notes) "
                      "VALUES (?, ?, 'Car tyres for the winter', ?, '', '')", (str(uuid.uuid4()).upper(), TYRES, now))
    browser.start()
    open_screen(browser, "Library Index")
    index = "Index bookmarks, notes, chats, downloads, and research"
    browser.press(index)
    browser.wait_for_text("Indexed 4 library items on-device.", timeout=SLOW)

    for run in range(2):
        browser.fill("Search the local library", "baking bread")
        browser.press("Search")
        wait_until(lambda: rows(browser, r" · \d[.,]\d\d$"), "the rows")
        found = rows(browser, r" · \d[.,]\d\d$")
        assert re.fullmatch(r"Sourdough, note · \d[.,]\d\d", found[0]), found
        assert sum(name.startswith("Sourdough,") for name in found) == 1, found
        if run == 0:
            browser.pictures("library-index")
            # The search cleared the message.
            assert not browser.has("Indexed 4 library items on-device.")
            browser.press(index)
            browser.wait_for_text("Indexed 4 library items on-device.", timeout=SLOW)

    browser.fill("Search the local library", "programming advice")
    browser.press("Search")
    wait_until(lambda: rows(browser, r"^Python tips, note · \d[.,]\d\d$"), "the note by its title")
    browser.fill("Search the local library", "vacation plans")
    browser.press("Search")
    wait_until(lambda: rows(browser, r"^Holiday ideas, note · \d[.,]\d\d$"), "the note by its title over other lines")
    # Each row shows the score that what is found must reach.
    scores = [float(name.rsplit(" ", 1)[1].replace(",", ".")) for name in rows(browser, r" · \d[.,]\d\d$")]
    assert min(scores) >= 0.35, scores

    browser.fill("Search the local library", "snow tyres for my car")
    browser.press("Search")
    browser.press(re.compile(r"Car tyres for the winter, bookmark"))
    web.wait_loaded(TYRES)

    # A note deleted leaves the index with the next run.
    with contextlib.closing(sqlite3.connect(store_path(browser), timeout=10)) as store, store:
        store.execute("PRAGMA secure_delete = ON")
        store.execute("DELETE FROM Note")
    browser.press(index)
    browser.wait_for_text("Indexed 1 library item on-device.", timeout=SLOW)
    browser.fill("Search the local library", "baking bread")
    browser.press("Search")
    browser.wait_for_text(NO_PASSAGES)
    # Beside the field that asked, above the results and the footnote.
    texts = browser.texts()
    assert texts.index("baking bread") < texts.index(NO_PASSAGES) < texts.index(LIBRARY_FOOTNOTE)
    assert not stored(browser, SOURDOUGH)

    switch(browser, "Privacy", "Store embeddings", False)
    browser.press("Library Index")
    browser.press(index)
    browser.wait_for_text("Indexed 0 library items on-device.")
    browser.press("Search")
    browser.wait_for_text(NO_PASSAGES)
    browser.pictures("library-index-nothing")

    browser.press("Done")
    browser.choose("Main menu", "New Private Tab")
    open_screen(browser, "Library Index")
    browser.press(index)
    browser.wait_for_text("Private Mode never indexes.")


@pytest.fixture
def judge(build_dir, model):
    if not (build_dir / "share/harnwick/mDeBERTa-v3-base-xnli-multilingual-nli-2mil7.gguf").exists():
        pytest.skip("the model that judges what a search finds was not set up")


NOTES_IN_OTHER_LANGUAGES = {
    "Vuelo a Lima": "Salida el martes a las diez, facturar dos maletas.",
    "Winterreifen": "Die Winterreifen im Oktober in der Werkstatt wechseln lassen.",
    "Lezioni di pianoforte": "Lunedì alle cinque, portare gli spartiti di Bach.",
    "Consulta do dentista": "Marcar a limpeza dos dentes para a próxima semana.",
    "Recette de la ratatouille": "Aubergines, courgettes, poivrons et tomates, cuire doucement une heure.",
    "Ricetta del tiramisù": "Mascarpone, savoiardi, caffè forte e cacao amaro.",
    "Tuin winterklaar": "Rozen snoeien en de bloembollen planten in november.",
}


SEARCHES_ACROSS_LANGUAGES = [
    ("flight to Peru", "Vuelo a Lima"),
    ("book a dental cleaning", "Consulta do dentista"),
    ("get the garden ready for winter", "Tuin winterklaar"),
    # Near a note's subject, and as near to it in meaning as those above, but not what any note is about.
    ("guitar lessons for adults", None),
    ("receta de paella", None),
    ("orthodontist for children", None),
]


def test_the_library_index_shows_a_note_in_another_language_and_none_for_a_near_subject(browser, judge):
    browser.seed({"hwkx.embed": True})
    browser.start()
    browser.stop()
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        now = time.time()
        for title, text in NOTES_IN_OTHER_LANGUAGES.items():
            store.execute("INSERT INTO Note (id, title, markdown, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?)",
                          (str(uuid.uuid4()).upper(), title, text, now, now))
    browser.start()
    open_screen(browser, "Library Index")
    browser.press("Index bookmarks, notes, chats, downloads, and research")
    browser.wait_for_text("Indexed 7 library items on-device.", timeout=SLOW)

    def search_for(words):
        browser.fill("Search the local library", words)
        browser.press("Search")

    def first_note():
        found = rows(browser, r", note · \d[.,]\d\d$")
        return found[0].split(", note · ")[0] if found else None

    for words, note in SEARCHES_ACROSS_LANGUAGES:
        if note is None:
            # From a search with rows, whose message is none, to this one.
            search_for("flight to Peru")
            wait_until(lambda: first_note() == "Vuelo a Lima", "a search with rows", timeout=SLOW)
            search_for(words)
            browser.wait_for_text(NO_PASSAGES, timeout=SLOW)
            assert first_note() is None, words
        else:
            search_for(words)
            wait_until(lambda: first_note() == note, f"{note!r} first for {words!r}", timeout=SLOW)


FERRY = "https://ferries.example/timetable"
DEPARTURES = "The first ferry departs from the harbour at six in the morning, every day of the year."
TOUR = "https://lighthouse.example/tour"
CLIMB = "Visitors climb two hundred steps and end with a wide view over the whole bay."


def test_history_search_finds_a_paraphrase_and_opens_only_web_addresses(browser, web, model):
    web.page(FERRY, f"<p>{DEPARTURES}</p>", title="Timetable")
    web.page(TOUR, f"<p>{CLIMB}</p>", title="Tour")
    site = web.page("https://ferries.example/", "<p>Ferries</p>")
    browser.seed({"hwkx.index": True, "hwkx.embed": True})
    browser.start()
    open_screen(browser, "Semantic Search")
    browser.press("Search locally")
    browser.wait_for_text("No indexed passages matched. Open pages with Index browsing history and Store embeddings on.")
    browser.press("Done")

    for page in (FERRY, TOUR):
        browser.open(page)
        web.wait_loaded(page)
    wait_until(lambda: stored(browser, DEPARTURES) and stored(browser, CLIMB), "the pages in the index", SLOW)

    open_screen(browser, "Semantic Search")
    browser.fill("What did I read about…", "What time do boats leave port?")
    for period in ("Any time", "Last 7 days"):
        browser.choose("When", period)
        browser.press("Search locally")
        wait_until(lambda: rows(browser, r"^ferries\.example, "), "the ferry's site")
        hit = rows(browser, r" · score \d[.,]\d\d$")[0]
        assert re.fullmatch(r"ferries\.example, .+ · score \d[.,]\d\d", hit), hit
    browser.pictures("semantic-search")
    browser.press(re.compile(r"^ferries\.example, "))
    web.wait_loaded(site)

    switch(browser, "Privacy", "Store embeddings", False)
    browser.press("Semantic Search")
    browser.press("Search locally")
    browser.wait_for_text("Turn on Store embeddings in Privacy to index pages you permit.")
    browser.pictures("semantic-search-off")


TOKENS = ("Access\n    the bearer token gives is the sum of its access scopes,\n        with each scope written\t"
          "as a\r\n  short name that the server\u00a0knows.")
NO_MATCH = "No excerpts on this page matched. Quotes are only shown when they appear in the page text."


def test_semantic_find_lists_passages_of_the_page_and_opens_the_find_bar_on_one(browser, web, model, test_data):
    article = web.file("https://en.wikipedia.example/wiki/Mozilla", test_data / "pages/wikipedia.html")
    browser.start(article)
    web.wait_for(article)
    browser.find("Mozilla - Wikipedia")
    open_screen(browser, "Semantic Find")
    browser.fill("Where does this page talk about…", "a")
    browser.press("Find excerpts")
    browser.wait_for_text(NO_MATCH)

    browser.fill("Where does this page talk about…", "Which program for reading mail does the project make?")

    def passages():
        # The page may not have been read yet: then it has no passages, and the search is asked again.
        if not browser.has("Reading the page…") and browser.has(NO_MATCH):
            browser.press("Find excerpts")
        return rows(browser, r"^Score ")

    browser.press("Find excerpts")
    wait_until(passages, "the passages", SLOW)
    found = rows(browser, r"^Score ")
    assert 1 <= len(found) <= 8
    assert all(re.match(r"Score \d[.,]\d\d, ", name) for name in found), found
    assert any("Thunderbird" in name for name in found), found
    # Each passage begins with a whole word of the page.
    page_text = html.unescape(re.sub(r"<[^>]+>", " ", (test_data / "pages/wikipedia.html").read_text()))
    words = set(re.findall(r"\w+", page_text))
    assert all(re.match(r"\W*(\w+)", name[12:]).group(1) in words for name in found), found
    browser.pictures("semantic-find")

    browser.fill("Where does this page talk about…", "BUG TRACKING SYSTEM")
    browser.press("Find excerpts")
    wait_until(lambda: any("bug tracking system" in name for name in rows(browser, r"^Score ")), "the phrase")
    literal = next(name for name in rows(browser, r"^Score ") if "bug tracking system" in name)
    assert float(literal[6:10].replace(",", ".")) >= 0.55, literal

    browser.press(literal)
    # The page comes forward: the settings, which would hide the passage, close.
    browser.wait_gone("Find excerpts")
    field = browser.find("Find on page", "search box")
    excerpt = literal[12:]
    wait_until(lambda: field.text, "the find text")
    assert field.text in excerpt.lstrip().split("\n")[0], (field.text, excerpt)
    assert 0 < len(field.text) <= 80
    assert not browser.has("No matches")

    # Preformatted text keeps line breaks and indents where the passage has one space, and the passage is found.
    tokens = web.page("https://docs.example/tokens", "<pre>" + html.escape(TOKENS) + "</pre>", title="")
    browser.open(tokens)
    web.wait_for(tokens)
    open_screen(browser, "Semantic Find")
    browser.fill("Where does this page talk about…", "bearer token scopes")
    browser.press("Find excerpts")
    wait_until(lambda: passages() and any("bearer" in name for name in rows(browser, r"^Score ")), "the passage", SLOW)
    passage = next(name for name in rows(browser, r"^Score ") if "bearer" in name)
    browser.press(passage)
    browser.wait_gone("Find excerpts")
    field = browser.find("Find on page", "search box")
    wait_until(lambda: field.text, "the find text")
    assert not browser.has("No matches"), field.text


PROGRESS = re.compile(r"^Read (\d+) of (\d+) passages$")


def find_on_a_long_page(browser, web):
    """Asks Semantic Find about a page of 100,000 characters, far more passages than any machine reads before the
    press, and gives the first progress that it shows."""
    stalls = "".join(f"<p>Stall {number} of the flea market sells old postcards, stamps and maps.</p>"
                     for number in range(1400))
    market = web.page("https://market.example/", stalls, title="Flea market")
    browser.start(market)
    web.wait_for(market)
    browser.find("Flea market")
    open_screen(browser, "Semantic Find")
    browser.fill("Where does this page talk about…", "Where could I buy a picture postcard?")
    browser.press("Find excerpts")
    return wait_until(lambda: next((PROGRESS.match(text) for text in browser.texts("passages")
                                    if PROGRESS.match(text)), None), "the reading's progress", SLOW)


def test_semantic_find_tells_how_far_a_long_page_is_read_and_stops_there(browser, web, model):
    progress = PROGRESS
    shown = find_on_a_long_page(browser, web)
    read, total = int(shown[1]), int(shown[2])
    assert 0 <= read < total and 250 < total < 300, shown[0]
    browser.pictures("semantic-find-reading")
    browser.press("Cancel", "button")
    stopped = browser.wait_for_text("Stopped after ", timeout=SLOW)
    assert re.fullmatch(rf"Stopped after \d+ of {total} passages: the rest of the page was searched only for the "
                        r"words of the topic\.", stopped), stopped
    assert not browser.has("Cancel", "button")
    assert not any(map(progress.match, browser.texts("passages")))

    # The next find reads on from there.
    browser.press("Find excerpts")
    wait_until(lambda: any(int(match[1]) > int(re.search(r"\d+", stopped)[0])
                           for match in map(progress.match, browser.texts("passages")) if match),
               "the reading to go on", SLOW)
    browser.press("Cancel", "button")
    browser.wait_for_text("Stopped after ", timeout=SLOW)


def chunk_row(text, kind, title, address, model="all-MiniLM-L6-v2"):
    # A vector of the earlier model: no search by the installed model may use it.
    vector = struct.pack("<384f", *([0.05] * 384))
    return (str(uuid.uuid4()).upper(), str(uuid.uuid4()).upper(), address, title, time.time(), 0, text, vector, kind,
            model)


def test_an_index_of_the_earlier_model_is_embedded_again_and_loses_nothing(browser, web, model):
    web.page("https://ferries.example/", "<p>Ferries</p>", title="Ferries")
    browser.seed({"hwkx.index": True, "hwkx.embed": True})
    browser.start()
    browser.stop()
    # As the program of before left them: notes in other languages, a visited page, whose text is nowhere else, and
    # enough of the history for the update to take a while.
    chunks = [chunk_row("Python tips", "note", "Python tips", "note://1"),
              chunk_row("Holiday ideas", "note", "Holiday ideas", "note://2"),
              chunk_row("Rezepte für Kuchen", "note", "Rezepte für Kuchen", "note://3"),
              chunk_row(DEPARTURES, "web page", "ferries.example", "https://ferries.example/")]
    chunks += [chunk_row(f"Stall {number} of the flea market sells old postcards and stamps.", "web page",
                         f"market{number}.example", f"https://market{number}.example/") for number in range(300)]
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        store.executemany("INSERT INTO EmbeddingChunk (id, documentID, sourceURLString, pageTitle, createdAt, "
                          "chunkNumber, text, embedding, kind, embeddingModel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          chunks)

    browser.start()
    open_screen(browser, "Library Index")
    progress = re.compile(r"^Updating the index for the new search model: [\d,.]+ of 304 passages\.$")
    wait_until(lambda: browser.find_all(progress), "the progress of the update", SLOW)
    browser.find("Index update")
    browser.pictures("library-index-updating")
    browser.wait_gone(progress, timeout=SLOW)

    # Found without indexing the library again, in other words and other languages.
    for search, note in (("programming advice", "Python tips"), ("Urlaubspläne", "Holiday ideas"),
                         ("cake recipes", "Rezepte für Kuchen")):
        browser.fill("Search the local library", search)
        browser.press("Search")
        wait_until(lambda: rows(browser, rf"^{note}, note · \d[.,]\d\d$"), f"{note} for {search}")
    browser.press("Semantic Search")
    browser.fill("What did I read about…", "What time do boats leave port?")
    browser.press("Search locally")
    wait_until(lambda: rows(browser, r"^ferries\.example, "), "the page of before")

    with contextlib.closing(sqlite3.connect(store_path(browser), timeout=10)) as store:
        models = store.execute("SELECT embeddingModel, count(*) FROM EmbeddingChunk GROUP BY embeddingModel").fetchall()
    assert models == [("paraphrase-multilingual-mpnet-base-v2", 304)], models


def test_the_program_quits_cleanly_while_semantic_find_reads_a_long_page(browser, web, model):
    # The reading runs on a thread of its own, which must not outlive what the program holds.
    find_on_a_long_page(browser, web)
    browser.stop()
