"""Pages kept for later, and the open tabs sorted into groups."""

import contextlib
import json
import re
import sqlite3
import time

import pytest
from harness import wait_until
from harness.web import Response
from test_assistant import MODEL_SERVER, install_test_model, stored, with_model_server
from test_library import new_tab, run
from test_settings import store_path

TIDES = "https://tarn.example/tides"
TITLE = "Tide <b>& charts</b> _of_ the bay"
TEXT = "High water at the harbour mouth comes forty minutes after the moon crosses the meridian."


def saved_pages(browser):
    run(browser, "saved pages", "Saved Pages")
    browser.find("Save current page")


def test_a_page_is_saved_reopened_and_deleted_with_all_its_text(browser, web):
    web.page(TIDES, f"<h1>Tides</h1><p>{TEXT}</p>", title=TITLE)
    browser.start(TIDES)
    web.wait_loaded(TIDES)

    run(browser, "save page", "Save Page")
    browser.choose("Main menu", "Library", "Saved Pages")
    browser.find("Open " + TITLE)
    browser.press("Save current page")
    browser.wait_for_text("Saved locally. Not synced.")
    assert len(browser.find_all("Open " + TITLE)) == 2
    browser.find(TIDES)
    browser.wait_for_text(TEXT[:60])
    browser.picture("saved-pages-light")

    opened = browser.find_all("Open " + TITLE)[0]
    opened.click()
    web.wait_for(TIDES, count=2)
    # The Delete key deletes the row that holds the focus.
    wait_until(lambda: opened.focused, "the focus on the row's button")
    browser.key("Delete")
    wait_until(lambda: len(browser.find_all("Delete " + TITLE)) == 1, "the row to go")
    browser.find("Delete " + TITLE).click()
    browser.wait_gone("Delete " + TITLE)
    browser.press("Done")
    browser.wait_gone("Save current page")
    browser.stop()
    assert not stored(browser, TEXT)

    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    new_tab(browser)
    saved_pages(browser)
    assert not browser.has("Open " + TITLE)
    browser.press("Save current page")
    browser.wait_for_text("Nothing to save yet.")
    browser.picture("saved-pages-nothing-dark")
    browser.press("Done")
    browser.fill("Address or search", TIDES)
    browser.key("Return")
    wait_until(lambda: TITLE in [window.name for window in browser.windows()], "the page's title")
    saved_pages(browser)
    browser.press("Save current page")
    browser.wait_for_text("Saved locally. Not synced.")
    browser.find("Open " + TITLE)
    browser.picture("saved-pages-dark")


def characters(text):
    """Characters as the reader counts them, for text whose only clusters of several code points are an emoji with
    its skin tone."""
    return len(text) - sum(1 for code in text if 0x1F3FB <= ord(code) <= 0x1F3FF)


@pytest.mark.parametrize("url, title, head", [
    ("https://www.giessener-allgemeine.de/markt", "El mercado del pueblo | GIESSENER ALLGEMEINE",
     "<meta property='og:site_name' content='Gießener Allgemeine'>"),
    ("https://www.harbour-times.example/markt", "El mercado del pueblo | Harbour Times", ""),
])
def test_a_saved_page_holds_its_heading_once_beside_its_sites_name_in_any_spelling(browser, web, url, title, head):
    web.page(url, f"{head}<h1>El mercado del pueblo</h1><p>{TEXT}</p>", title=title)
    browser.start(url)
    web.wait_loaded(url)
    saved_pages(browser)
    browser.press("Save current page")
    browser.wait_for_text("Saved locally. Not synced.")
    browser.stop()
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        (text,), = store.execute("SELECT readerText FROM SavedPage").fetchall()
    assert text == f"\n\nEl mercado del pueblo\n\n{TEXT}"


def test_a_long_page_is_cut_in_the_saved_page_kept_whole_in_its_snapshot_or_not_saved_at_all(browser, web):
    # 80,001 characters of text and the title; every hundredth an emoji of two code points.
    words = "".join("\U0001F44D\U0001F3FD" if index % 100 == 0 else "a" for index in range(80_001))
    page = web.page("https://tarn.example/long", f"<p>{words}</p>", title="Long")
    browser.start(page)
    web.wait_loaded(page)
    saved_pages(browser)
    # A store that refuses the snapshot keeps neither record, and says why.
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        store.execute("CREATE TRIGGER refuse BEFORE INSERT ON PageSnapshot BEGIN SELECT RAISE(ABORT, 'refused'); END")
    browser.press("Save current page")
    browser.wait_for_text("The local database failed: refused.")
    assert not browser.has("Open Long")
    browser.stop()
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        assert store.execute("SELECT (SELECT count(*) FROM SavedPage) + (SELECT count(*) FROM PageSnapshot)").fetchall() == [(0,)]
        store.execute("DROP TRIGGER refuse")
    browser.start(page)
    web.wait_for(page, count=2)
    saved_pages(browser)
    browser.press("Save current page")
    browser.wait_for_text("Saved locally. Not synced.")
    browser.find("Open Long")
    browser.stop()
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        (saved,), = store.execute("SELECT readerText FROM SavedPage").fetchall()
        (whole,), = store.execute("SELECT readerText FROM PageSnapshot").fetchall()
    # The web engine splits a long text, and the reader joins the pieces with a space.
    assert whole.replace(" ", "").endswith(words) and characters(whole) > 80_001
    assert saved.endswith("\n\n[truncated]")
    kept = saved.removesuffix("\n\n[truncated]")
    assert characters(kept) == 80_000 and whole.startswith(kept)


TABS = [("https://docs.lumen.example/guide", "Lumen guide <b>&"), ("https://lumen.example/prices", "Lumen _prices_"),
        ("https://tarn.example/walks", "Tarn walks"), ("https://tarn.example/maps", "Tarn maps"),
        ("https://kelp.example/forests", "Kelp forests"), ("https://kelp.example/diving", "Kelp diving")]
SECRET = ("https://secret.example/hidden?token=9", "Secret plans")


class ScriptedModel:
    """A model server of the user's own that gives the scripted replies in turn, and the last one after them."""

    def __init__(self, web):
        self.replies = []
        self.gate = None
        web.listen(11434)
        web.route(MODEL_SERVER + "/v1/chat/completions", self.answer)

    def answer(self, request):
        reply = self.replies.pop(0) if len(self.replies) > 1 else self.replies[0]
        if reply == 500:
            return Response("", status=500)
        cut = isinstance(reply, tuple)
        content = reply[0] if cut else reply
        stream = f"data: {json.dumps({'choices': [{'delta': {'content': content}}]})}\n\n"
        if not cut:
            stream += "data: [DONE]\n\n"

        def pieces(gate=self.gate):
            if gate:
                gate.wait()
            yield stream.encode()
        # A length that the pieces fall short of makes a broken transfer.
        headers = {"Content-Length": str(len(stream.encode()) + 100)} if cut else {}
        return Response(pieces(), type="text/event-stream", headers=headers)


def open_tabs(browser, web, tabs):
    for index, (url, title) in enumerate(tabs):
        web.page(url, f"<h1>{title}</h1>", title=title)
        if index:
            # A new tab's start page has the keys already, as a person who types the address at once finds.
            new_tab(browser)
            browser.type(url)
        else:
            browser.fill("Address or search", url)
        browser.key("Return")
        wait_until(lambda: title in [window.name for window in browser.windows()], "the page's title")


def organise(browser):
    browser.choose("Organize Tabs", "Organize with Local AI")


def test_the_model_suggests_groups_that_move_nothing_until_applied(browser, web):
    model = ScriptedModel(web)
    model.gate = web.gate()
    model.replies = [json.dumps({"groups": [{"name": "Lumen pages", "tabs": [1, 2]},
                                            {"name": "Maps & _walks_", "tabs": [3, 4]},
                                            {"name": "Sea life", "tabs": [6, 5]}]})]
    with_model_server(browser)
    browser.start()
    open_tabs(browser, web, TABS)
    browser.key("ctrl+shift+n")
    open_tabs(browser, web, [SECRET])
    run(browser, "search open tabs", "Search Open Tabs")
    organise(browser)
    browser.wait_for_text("Organizing tabs…")
    browser.picture("organiser-busy-light")
    model.gate.set()
    browser.wait_for_text("Suggested groups")
    browser.find("Lumen guide <b>& · Lumen _prices_")
    browser.find("Kelp forests · Kelp diving")
    browser.find("Only tab titles and sites were shared with the model; private tabs were left out. "
                 "Nothing moves until you apply.")
    sent = web.seen(MODEL_SERVER + "/*")
    assert len(sent) == 1
    body = json.loads(sent[0].body)
    system = " ".join(str(message["content"]) for message in body["messages"] if message["role"] == "system")
    everything = json.dumps(body, ensure_ascii=False)
    lines = [f"{number}. {title} — {url.split('/')[2]}" for number, (url, title) in enumerate(TABS, 1)]
    for line in lines:
        assert line in everything and line not in system
    for secret in ("Secret plans", "secret.example", "/guide", "token=9"):
        assert secret not in everything
    browser.picture("organiser-suggestions-light")
    # Nothing moved yet: the grid has no group sections.
    assert not browser.has(re.compile(", [0-9]+ tabs$"))

    browser.press("Apply Maps & _walks_")
    browser.wait_gone("Apply Maps & _walks_")
    browser.find("Apply Lumen pages")
    browser.find("Apply Sea life")
    assert not browser.has(re.compile("^Applied|^Grouped as"))
    browser.press("Apply all")
    browser.wait_for_text("Applied 2 groups.")
    browser.find("Lumen pages, 2 tabs")
    browser.find("Other tabs, 1 tab")
    browser.picture("organiser-message-light")

    browser.restart()
    run(browser, "search open tabs", "Search Open Tabs")
    browser.find("Lumen pages, 2 tabs")
    browser.find("Maps & _walks_, 2 tabs")
    browser.choose("Organize Tabs", "Clear Groups")
    browser.wait_gone("Lumen pages, 2 tabs")
    browser.press("Organize Tabs")
    browser.find("Organize with Local AI")
    assert not browser.has("Clear Groups")
    browser.key("Escape")


REPLIES = [
    ('Here you go: {"groups":[{"name":"Reading","tabs":[1,"2"]}]} Enjoy.', ["Reading"], "1 group for 2 of 6 tabs."),
    ('{"tab_groups":[{"topic":"Hiking","tab_ids":[3,3,4]}]}', ["Hiking"], "1 group for 2 of 6 tabs."),
    ('{"groups":[{"name":"Reading","tabs":[1,2]},{"name":"Mixed","tabs":[2,5]}]}', ["Reading"],
     "1 group for 2 of 6 tabs."),
    ('{"groups":[{"name":"topic","tabs":[1,2]},{"name":"AI","tabs":[3,4]},{"name":"kelp diving","tabs":[5,6]}]}',
     ["Lumen", "Tarn", "Kelp"], "3 groups for 6 of 6 tabs."),
    ('{"groups":[{"name":"Shopping","tabs":[1,2]},{"name":"shopping","tabs":[3,4]}]}', ["Shopping"],
     "1 group for 4 of 6 tabs."),
    ('{"groups":[{"name":"Broken","tabs":[1,2]},]} {"groups":[{"name":"Valid","tabs":[1,2]}]}',
     ["lumen.example", "tarn.example", "kelp.example"],
     "Grouped by site (the model found no topics): 3 groups for 6 of 6 tabs."),
    (('{"groups":[{"name":"Reading","tabs":[1,2]}]}',), ["Reading"], "1 group for 2 of 6 tabs."),
    (500, ["lumen.example", "tarn.example", "kelp.example"],
     "Grouped by site (the model found no topics): 3 groups for 6 of 6 tabs."),
]


def test_every_reply_of_the_model_gives_groups_of_two_tabs_or_more(browser, web):
    model = ScriptedModel(web)
    with_model_server(browser)
    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    run(browser, "organize tabs", "Organize Tabs")
    browser.wait_for_text("Open at least two pages first.")
    browser.picture("organiser-refused-dark")
    browser.press("Done")
    open_tabs(browser, web, TABS)
    run(browser, "search open tabs", "Search Open Tabs")
    model.gate = web.gate()
    for reply, names, summary in REPLIES:
        model.replies = [reply]
        organise(browser)
        if model.gate:
            browser.wait_for_text("Organizing tabs…")
            browser.picture("organiser-busy-dark")
            model.gate.set()
            model.gate = None
        wait_until(lambda: any(text.endswith(summary) for text in browser.texts()), f"the summary {summary}")
        shown = [control.name.removeprefix("Apply ") for control in browser.find_all(re.compile("^Apply (?!all)"))]
        assert shown == names, reply
        if len(names) == 3:
            browser.picture("organiser-suggestions-dark")
        if reply == REPLIES[0][0]:
            assert not browser.has("Apply all")
            browser.press("Apply Reading")
            browser.wait_for_text("Grouped as Reading.")
            browser.find("Reading, 2 tabs")
            browser.find("Other tabs, 4 tabs")
        elif reply == REPLIES[1][0]:
            browser.press("Dismiss")
            browser.wait_gone("Apply Hiking")
            assert browser.has("Reading, 2 tabs") and not browser.has("Hiking, 2 tabs")
    browser.press("Done")

    asked = len(web.seen(MODEL_SERVER + "/*"))
    browser.choose("Main menu", "Private Mode")
    run(browser, "organize tabs", "Organize Tabs")
    browser.wait_for_text("Private tabs are never sent to the model.")
    browser.press("Organize Tabs")
    wait_until(lambda: any(not item.enabled for item in browser.find_all("Organize with Local AI")), "a disabled item")
    browser.key("Escape")
    assert len(web.seen(MODEL_SERVER + "/*")) == asked


@pytest.mark.slow
def test_at_most_forty_tabs_are_offered_to_the_model(browser, web):
    model = ScriptedModel(web)
    model.replies = ["{}"]
    with_model_server(browser)
    browser.start()
    open_tabs(browser, web, [(f"https://site{number}.example/", f"Page {number}") for number in range(45)])
    run(browser, "search open tabs", "Search Open Tabs")
    organise(browser)
    # Forty sites, none twice: the site fallback finds nothing either.
    browser.wait_for_text("No groups to suggest for 40 tabs.")
    (request,) = web.seen(MODEL_SERVER + "/*")
    sent = json.dumps(json.loads(request.body), ensure_ascii=False)
    assert all(f"{number}. Page {number - 1} — site{number - 1}.example" in sent for number in range(1, 41))
    assert "41. " not in sent and "Page 40" not in sent


def in_sight(control):
    """Within its window, as it is scrolled now."""
    box = control.bounds
    return 0 <= box.y and box.y + box.height <= control.surface.bounds.height


@pytest.mark.slow
def test_twenty_site_groups_come_under_an_apply_all_that_is_in_sight(browser, web):
    model = ScriptedModel(web)
    model.replies = ["{}"]
    with_model_server(browser)
    browser.start()
    open_tabs(browser, web, [(f"https://site{number % 20}.example/{number}", f"Page {number}") for number in range(40)])
    run(browser, "search open tabs", "Search Open Tabs")
    organise(browser)
    browser.wait_for_text("20 groups for 40 of 40 tabs.")
    assert in_sight(browser.find("Apply all"))
    # Where the last group is, out of sight, it would be too.
    assert not in_sight(browser.find_all(re.compile(r"^Apply site\d+\.example$"))[-1])
    browser.pictures("organiser-twenty-groups")
    browser.press("Apply all")
    browser.wait_for_text("Applied 20 groups.")


def summary_of(browser):
    """The summary of the run that has ended, if one has."""
    return next((text for text in browser.texts()
                 if text.startswith(("Grouped by", "No groups to suggest for ")) and text.endswith(" tabs.")), None)


def groups_shown(browser):
    """The tab titles of each suggested group."""
    return [label.name.split(" · ") for label in browser.find_all(re.compile(" · "), "label")
            if not label.name.startswith(("Grouped by", "2 tabs", "3 tabs", "4 tabs", "5 tabs", "6 tabs"))]


@pytest.mark.slow
@pytest.mark.parametrize("model", ["real", "none"])
def test_the_organiser_ends_in_groups_of_the_model_or_of_the_sites(browser, web, build_dir, model):
    if model == "real":
        install_test_model(browser, build_dir)
    browser.start()
    open_tabs(browser, web, TABS)
    browser.key("ctrl+shift+n")
    open_tabs(browser, web, [SECRET])
    run(browser, "search open tabs", "Search Open Tabs")
    started = time.monotonic()
    organise(browser)
    summary = wait_until(lambda: summary_of(browser), "the end of the run", timeout=600)
    print(f"organising six tabs with the {model} model: {time.monotonic() - started:.1f} s: {summary}")
    assert "Tool grammar rejected" not in browser.log
    groups = groups_shown(browser)
    titles = [title for group in groups for title in group]
    assert all(len(group) >= 2 for group in groups)
    assert len(titles) == len(set(titles)) and SECRET[1] not in titles
    # The model's own topics: the sites stand in for them only where there is no model, or it found none, which
    # the real model does not do for these tabs.
    if model == "real":
        assert summary.startswith("Grouped by SmolLM2 360M Instruct · LOCAL: "), summary
    else:
        assert summary.startswith("Grouped by site"), summary
        assert sorted(map(sorted, groups)) == sorted(sorted(titles) for titles in
                                                     ([t for _, t in TABS[0:2]], [t for _, t in TABS[2:4]],
                                                      [t for _, t in TABS[4:6]]))


def tab_groups_screen(browser):
    browser.key("ctrl+comma")
    browser.press("Tab Groups")
    return browser.find("Suggest topics with Local AI")


def test_the_tab_groups_screen_offers_sites_and_topics_and_applies_a_group(browser, web):
    model = ScriptedModel(web)
    model.gate = web.gate()
    model.replies = [json.dumps({"groups": [{"name": "First topics", "tabs": [1, 2]}]}),
                     json.dumps({"groups": [{"name": "Second topics", "tabs": [2, 1]}]})]
    with_model_server(browser)
    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    open_tabs(browser, web, TABS[:1])
    for number in range(3):
        browser.key("ctrl+shift+n")
        open_tabs(browser, web, [(f"https://secret.example/{number}", f"Secret {number}")])
    assert not tab_groups_screen(browser).enabled
    browser.press("Suggest groups for open tabs")
    browser.find("3 tabs share secret.example")
    browser.press("Done")

    new_tab(browser)
    open_tabs(browser, web, TABS[1:2])
    topics = tab_groups_screen(browser)
    wait_until(lambda: topics.enabled, "the topic button")
    topics.click()
    browser.wait_for_text("Asking the model…")
    browser.picture("tab-groups-asking-dark")
    first = web.wait_for(MODEL_SERVER + "/*")
    topics.click()
    web.wait_for(MODEL_SERVER + "/*", count=2)
    model.gate.set()
    wait_until(lambda: any(text.endswith("1 group for 2 of 2 tabs.") for text in browser.texts()), "the summary")
    wait_until(lambda: first.abandoned, "the first run's connection to end")
    browser.find("Apply Second topics")
    assert not browser.has("Apply First topics")
    browser.press("Apply Second topics")
    browser.wait_for_text("Grouped as Second topics.")
    browser.picture("tab-groups-dark")
    browser.press("Done")

    browser.stop()
    browser.seed({"hwkx.appearance": "light"})
    browser.start()
    run(browser, "search open tabs", "Search Open Tabs")
    browser.find("Second topics, 2 tabs")
    browser.press("Done")
    tab_groups_screen(browser)
    browser.press("Suggest groups for open tabs")
    browser.find("2 tabs share lumen.example")
    browser.picture("tab-groups-light")


def test_a_new_space_is_switched_to_and_shows_only_its_tabs(browser, web):
    browser.start()
    open_tabs(browser, web, TABS[:2])
    browser.key("ctrl+comma")
    browser.press("Spaces")
    browser.find("Personal, default, active")
    assert not browser.find("Switch to Personal").enabled
    browser.fill("New space", "  ")
    browser.press("Create")
    browser.find("Space")
    wait_until(lambda: browser.find("New space").text == "", "the field to empty")
    browser.press("Switch to Space")
    browser.find("Space, active")
    browser.find("Personal, default")
    wait_until(lambda: not browser.find("Switch to Space").enabled and browser.find("Switch to Personal").enabled,
               "only the other space to be offered")
    sidebar = [window for window in browser.windows() if window.has("Show Sidebar")][0]
    # The sidebar's button for new tabs, and the one new tab of the space.
    wait_until(lambda: len(sidebar.find_all("New Tab", "button")) == 2, "the space's new tab")
    assert not sidebar.has(TABS[0][1], "button") and not sidebar.has(TABS[1][1], "button")
    browser.picture("spaces-light")
    browser.press("Switch to Personal")
    browser.find("Personal, default, active")
    wait_until(lambda: sidebar.has(TABS[0][1], "button"), "the first space's tabs")

    browser.stop()
    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    browser.key("ctrl+comma")
    browser.press("Spaces")
    browser.find("Space")
    browser.picture("spaces-dark")


def test_a_collection_is_created_and_keeps_the_current_tab(browser, web):
    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    open_tabs(browser, web, TABS[2:3])
    run(browser, "create collection", "Create Collection")
    browser.key("ctrl+comma")
    browser.press("Collections")
    browser.find("New Collection")
    browser.press("Create")
    browser.find("Untitled")
    browser.fill("Name", "  Trip <b>&_  ")
    browser.press("Create")
    wait_until(lambda: browser.find("Name").text == "", "the field to empty")
    rows = [label.name for label in browser.find_all(re.compile("^(Trip <b>&_|Untitled|New Collection)$"), "label")]
    assert rows == ["Trip <b>&_", "Untitled", "New Collection"]
    assert len(browser.find_all("0 items", "label")) == 3
    browser.picture("collections-dark")

    browser.press("Trip <b>&_")
    browser.press("Add current tab")
    browser.find(TABS[2][1])
    browser.find("tab")
    browser.picture("collection-items-dark")
    browser.press(TABS[2][1])
    web.wait_for(TABS[2][0], count=2)
    browser.press("Back")
    browser.find("1 item")
    browser.press("Done")

    # A blank tab gives an item without an address, which opens nothing.
    new_tab(browser)
    browser.key("ctrl+comma")
    browser.press("Collections")
    browser.press("Trip <b>&_")
    browser.press("Add current tab")
    settings = next(window for window in browser.windows() if window.has("Settings", "heading"))
    settings.press("New Tab")
    main = next(window for window in browser.windows() if window.has("Show Sidebar"))
    browser.press("Back")
    browser.find("2 items")
    browser.press("Done")
    browser.wait_gone("Done")
    assert browser.find("Address or search").text == "" and len(web.seen(TABS[2][0])) == 2
    # The sidebar's button for new tabs, and the blank tab: no tab was opened.
    assert len(main.find_all("New Tab", "button")) == 2

    browser.stop()
    browser.seed({"hwkx.appearance": "light"})
    browser.start()
    browser.key("ctrl+comma")
    browser.press("Collections")
    browser.find("2 items")
    browser.picture("collections-light")
    browser.press("Trip <b>&_")
    browser.find("tab")
    browser.picture("collection-items-light")


@pytest.mark.parametrize("width", [640, 1920])
def test_an_empty_list_says_what_comes_there_and_a_control_that_can_do_nothing_is_off(browser, web, width):
    web.page(TIDES, "<h1>Tides</h1>", title="Tides")
    if width == 640:
        browser.use_large_text()
    browser.start(TIDES)
    web.wait_loaded(TIDES)
    browser.resize(width, 900)

    run(browser, "recently closed", "Recently Closed")
    browser.find("No recently closed tabs. Private sessions are never listed.")
    assert not browser.find("Restore last closed tab").enabled
    assert not browser.has("Private tabs will never appear here.")
    browser.pictures(f"recently-closed-empty-{width}")
    browser.press("Done")

    saved_pages(browser)
    browser.find("No Saved Pages")
    browser.pictures(f"saved-pages-empty-{width}")
    browser.press("Save current page")
    browser.wait_for_text("Saved locally. Not synced.")
    browser.wait_gone("No Saved Pages")
    browser.pictures(f"saved-pages-{width}")
    browser.press("Done")

    browser.key("ctrl+comma")
    browser.press("Collections", "list item")
    browser.find("No Collections")
    browser.pictures(f"collections-empty-{width}")
    browser.fill("Name", "Walks")
    browser.press("Create")
    browser.press("Walks")
    browser.find("No Items")
    browser.press("Add current tab")
    browser.wait_gone("No Items")
    browser.find("tab")
    # A narrow settings window shows one page at a time.
    while not browser.has("Done"):
        browser.press("Back")
    browser.press("Done")

    # A closed tab comes back by its site, and the control that brings it back is on.
    harbour = web.page("https://harbour.example/boats", "<h1>Boats</h1>", title="Boats")
    new_tab(browser)
    browser.fill("Address or search", harbour)
    browser.key("Return")
    web.wait_loaded(harbour)
    browser.key("ctrl+w")
    wait_until(lambda: browser.windows()[0].name == "Tides", "the first tab")
    run(browser, "recently closed", "Recently Closed")
    browser.find("harbour.example")
    browser.find("Private tabs will never appear here.")
    assert browser.find("Restore last closed tab").enabled
    assert not browser.has("No recently closed tabs. Private sessions are never listed.")
    browser.pictures(f"recently-closed-{width}")
