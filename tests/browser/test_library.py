"""Finding and reading: the address field's suggestions, the palette, the library windows, the reader and the
start page."""

import contextlib
import json
import re
import uuid

import pytest

from harness import wait_until
from test_assistant import BODY, LAST_KEEPER, LIGHTHOUSE, LIGHTHOUSE_BODY, MODEL_SERVER, PAGE, serve_model
from test_settings import settings_window

START_FIELD = re.compile("search or enter URL$")
ARTICLE = """<article><h1>Quasars</h1><p class="byline">By Ada Lumen</p>
<p>A quasar is the bright centre of a distant galaxy, powered by gas falling into a black hole.</p>
<h2>How far away</h2><p>The nearest known quasar lies some six hundred million light years away.</p>
<p>Their light set out before the Earth had formed, so every picture of one is a picture of the past.</p></article>"""


def palette(browser, query):
    browser.key("ctrl+k")
    field = wait_until(lambda: (field := browser.find("Palette search")).focused and field, "the palette's focus")
    browser.type(query)
    wait_until(lambda: field.text == query, "the query to be typed")


def run(browser, query, row=None):
    """Return runs the first row, which for a text that is not an address asks the assistant: a command is pressed."""
    palette(browser, query)
    if row:
        browser.find("Command palette").press(row, "button")
    else:
        browser.key("Return")
    browser.wait_gone("Palette search")


def bookmark(browser, web, url, title, serve=True):
    if serve:
        web.page(url, f"<h1>{title}</h1>", title=title)
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(url)
    wait_until(lambda: title in [window.name for window in browser.windows()], "the page's title")
    run(browser, "add or remove bookmark", "Add or Remove Bookmark")


def test_typing_offers_a_bookmark_and_choosing_it_opens_the_page(browser, web):
    page = "https://skies.example/quasars"
    browser.start()
    bookmark(browser, web, page, "Quasars")
    new_tab(browser)
    browser.fill("Address or search", "quas")
    browser.find("Search the web")
    browser.picture("suggestions")
    browser.find("Local suggestions from history and bookmarks").press("Quasars")
    web.wait_for(page, count=2)
    assert browser.find("Address or search").text == page
    browser.wait_gone("Local suggestions from history and bookmarks")


def new_tab(browser):
    browser.key("ctrl+t")
    wait_until(lambda: browser.find(START_FIELD).focused, "the start page's focus")


def test_remote_completions_come_only_when_asked_for_and_once_the_user_pauses(browser, web):
    answers = [{"q": f"quasar images {index}"} for index in range(8)]
    answers[0] = {"q": "quasar images", "name": "Quasar", "desc": "Active galactic nucleus", "is_entity": True}
    web.json("https://search.brave.com/api/suggest*", ["quasar imag", answers])
    web.page("https://html.duckduckgo.com/html/*", "<p>Results</p>")
    browser.start()
    browser.fill("Address or search", "quasar imag")
    browser.find("Search the web")
    browser.key("Escape")
    assert not web.seen("https://search.brave.com/*")

    browser.stop()
    browser.seed({"hwkx.search": "veltrose", "hwkx.search.braveSuggestions": True})
    browser.start()
    browser.fill("Address or search", "quasar imag")
    browser.find("Active galactic nucleus")
    assert [request.url.split("q=")[1] for request in web.seen("https://search.brave.com/*")] == ["quasar%20imag&rich=true"]
    assert browser.has("quasar images 3") and not browser.has("quasar images 5")
    browser.picture("remote-suggestions")
    browser.press("Quasar")
    browser.wait_gone("Active galactic nucleus")


def test_the_palette_opens_an_address_and_switches_tabs_by_keyboard(browser, web):
    first = web.page("https://first.example/", title="First page")
    second = web.page("https://second.example/", title="Second page")
    browser.start(first)
    web.wait_loaded(first)
    new_tab(browser)
    run(browser, "second.example")
    web.wait_loaded(second)

    palette(browser, "first")
    browser.find("First page", "button")
    browser.picture("palette")
    # Return would ask the assistant, the first row: the keyboard goes down to the tab's row.
    row = browser.find("Command palette").find("First page", "button")
    for _ in range(6):
        browser.key("Tab")
        with contextlib.suppress(AssertionError):
            wait_until(lambda: row.focused, "the tab's row to take the focus", timeout=1)
            break
    assert row.focused
    browser.key("Return")
    browser.wait_gone("Palette search")
    assert browser.find("Address or search").text == first

    palette(browser, "4111 1111 1111 1111")
    browser.find("Nothing matches. Press return to search the web.")
    browser.key("Return", "Escape")
    browser.wait_gone("Palette search")
    assert not web.seen("*4111*")


def test_a_question_typed_into_the_palette_is_asked_of_the_assistant(browser, web):
    serve_model(web)
    web.page(PAGE, BODY, title="Harbour ferry")
    browser.seed({"hwkx.execution": "privateNetwork"})
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    palette(browser, "what does the ferry cost")
    browser.find("Ask on-device AI", "button")
    browser.find("Command palette").find("PRIVATE NETWORK")
    browser.key("Return")
    browser.wait_gone("Palette search")
    asked = web.wait_for(MODEL_SERVER + "/v1/chat/completions")
    assert b"what does the ferry cost" in asked.body
    assert not web.seen("https://html.duckduckgo.com/*")


def test_history_is_searched_opened_and_deleted(browser, web):
    sites = ["https://aurora.example/", "https://borealis.example/"]
    for site in sites:
        web.page(site, "<h1>Sky</h1>")
    browser.start(sites[0])
    web.wait_loaded(sites[0])
    browser.fill("Address or search", sites[1])
    browser.key("Return")
    web.wait_loaded(sites[1])

    run(browser, "history", "History")
    browser.find("Search history")
    browser.find("borealis.example")
    browser.picture("history")
    browser.fill("Search history", "auro")
    browser.wait_gone("borealis.example")
    browser.press("Delete aurora.example")
    browser.find("No Results")
    browser.fill("Search history", "")
    browser.find("borealis.example")
    assert not browser.has("aurora.example")

    browser.press("Clear")
    browser.find("No History")
    browser.picture("history-empty")
    browser.press("Done")
    browser.wait_gone("Search history")


def test_bookmarks_are_searched_tagged_and_deleted(browser, web):
    browser.start()
    bookmark(browser, web, "https://comets.example/halley", "Halley")
    bookmark(browser, web, "https://moons.example/europa", "Europa")
    run(browser, "bookmarks", "Bookmarks")
    # A row shows its tag field only when asked to, one row at a time.
    browser.find("Edit tags of Halley")
    assert not browser.has("Tags of Halley") and not browser.has("Tags of Europa")
    browser.press("Edit tags of Europa")
    browser.fill("Tags of Europa", "ice, ocean ,, ice")
    assert not browser.has("Tags of Halley")
    browser.key("Return")
    browser.find("ice · ocean · ice")
    browser.wait_gone("Tags of Europa")
    browser.fill("New folder", "Reading")
    browser.press("Add")
    browser.find("Reading")
    browser.picture("bookmarks")

    rows = browser.find("Bookmarks", "list")
    browser.fill("Name, URL, or tag", "ocean")
    rows.wait_gone("Halley")
    browser.press("Delete Europa")
    rows.wait_gone("Europa")
    browser.fill("Name, URL, or tag", "")
    rows.find("Halley")
    assert not rows.has("Europa")

    rows.press("Halley")
    web.wait_for("https://comets.example/halley", count=2)
    browser.wait_gone("Name, URL, or tag")


def test_the_reader_shows_the_article_in_its_own_type(browser, web):
    page = web.page("https://skies.example/quasars", ARTICLE, title="Quasars")
    browser.start(page)
    web.wait_loaded(page)
    run(browser, "reader", "Reader Mode")
    browser.find("Text size")
    browser.wait_for_text("six hundred million light years")
    browser.picture("reader")
    browser.press("Serif")
    browser.wait_stored({"hwkx.reader.serif": False})


def test_the_reader_follows_the_page_from_heading_to_paragraph_without_its_marks(browser, web):
    web.page(LIGHTHOUSE, LIGHTHOUSE_BODY, title="Lighthouses")
    browser.start(LIGHTHOUSE)
    web.wait_loaded(LIGHTHOUSE)
    run(browser, "reader", "Reader Mode")
    body = browser.wait_for_text("Every evening")
    assert body == (
        "Lighthouse keeping\n\n"
        "Keepers tended the lamps of the coast for two centuries before the lights ran by themselves.\n\n"
        "Duties\n\n"
        "Every evening the keeper trimmed the wick and wound the clockwork that turned the lens.\n\n"
        "Trimming the wick\nWinding the clockwork\n\n"
        f"Automation\n\n{LAST_KEEPER}")
    browser.pictures("reader-marks")


@pytest.mark.parametrize("width", [1280, 500])
def test_the_start_page_shows_favourites_and_opens_them(browser, web, width):
    browser.start()
    browser.resize(width, 860)
    browser.find("Add a favorite")
    browser.find("Bookmark a site to pin it here.")
    browser.pictures(f"start-empty-{width}")

    bookmark(browser, web, "https://www.garden.example/roses", "garden.example")
    bookmark(browser, web, "https://tides.example/", "Tide tables for every harbour")
    new_tab(browser)
    browser.find("Garden", "button")
    browser.find("Tide tables f…", "button")
    browser.wait_gone("Bookmark a site to pin it here.")
    browser.pictures(f"start-{width}")
    browser.press("Garden", "button")
    web.wait_for("https://www.garden.example/roses", count=2)


def share(browser, url, title, destination):
    """Leaves a page in the inbox, as the share extension does while the browser is closed."""
    inbox = browser.data_dir / "ShareInbox"
    inbox.mkdir(parents=True, exist_ok=True)
    record = str(uuid.uuid4()).upper()
    (inbox / f"{record}.json").write_text(json.dumps({"id": record, "urlString": url, "title": title,
                                                      "destination": destination, "createdAt": 788_000_000.0}))
    return inbox / f"{record}.json"


@pytest.mark.parametrize("width", [1280, 500])
def test_a_shared_page_becomes_a_note_and_every_screen_is_pictured(browser, web, width):
    shared = share(browser, "https://atlas.example/tides", "Tide atlas <b>& charts</b>", "note")
    article = web.page("https://skies.example/quasars", ARTICLE, title="Quasars")
    browser.start()
    browser.find("Tide atlas <b>& charts</b>", "heading")
    browser.wait_for_text("Shared from another app.")
    assert not shared.exists()
    browser.pictures("notes")
    browser.press("Delete Tide atlas <b>& charts</b>")
    browser.find("Notes you save from the assistant appear here.")
    browser.find("No Notes")
    browser.pictures("notes-empty")
    browser.press("Done")
    browser.wait_gone("Notes you save from the assistant appear here.")
    browser.resize(width, 860)

    bookmark(browser, web, article, "Quasars", serve=False)
    run(browser, "reader mode", "Reader Mode")
    browser.wait_for_text("six hundred million light years")
    browser.pictures(f"reader-{width}")

    palette(browser, "quasa")
    browser.find("Ask on-device AI")
    browser.find("Search the web")
    browser.pictures(f"palette-{width}")
    browser.key("Escape")
    browser.wait_gone("Palette search")

    run(browser, "history", "History")
    browser.find("skies.example")
    browser.pictures(f"history-{width}")
    browser.press("Done")
    run(browser, "bookmarks", "Bookmarks")
    browser.find("Bookmarks", "list").find("Quasars")
    browser.pictures(f"bookmarks-{width}")
    browser.press("Done")

    comets = web.page("https://comets.example/halley", "<h1>Halley</h1>", title="Halley")
    # A closed tab comes back as its site's front page.
    web.page("https://comets.example/", "<h1>Comets</h1>", title="Comets")
    new_tab(browser)
    browser.fill("Address or search", comets)
    browser.key("Return")
    web.wait_loaded(comets)
    browser.key("ctrl+w")
    browser.find("Text size")
    new_tab(browser)
    browser.find("Recently closed")
    browser.pictures(f"start-closed-{width}")
    run(browser, "recently closed", "Recently Closed")
    browser.find("Private tabs will never appear here.")
    browser.pictures(f"recently-closed-{width}")
    browser.press("comets.example")
    web.wait_for("https://comets.example/")
    browser.wait_gone("Private tabs will never appear here.")


def close_button(card):
    # Round, and drawn over the page's picture: the test's own check of what is in sight hits neither its icon nor its
    # corners, though a click on it closes the tab. It names the card's tab.
    return next(each for each in card.descendants() if each.name == f"Close {card.name}")


def test_the_tab_grid_finds_opens_and_closes_tabs(browser, web):
    pages = [web.page(f"https://{name}.example/", f"<h1>{name}</h1>", title=title)
             for name, title in [("harbour", "Harbour times"), ("tides", "Tide tables"), ("lune", "Café Lune")]]
    browser.start(pages[0])
    for page in pages[1:]:
        new_tab(browser)
        browser.fill("Address or search", page)
        browser.key("Return")
        web.wait_loaded(page)
    run(browser, "search open tabs", "Search Open Tabs")
    grid = browser.find("Search tabs")
    close_button(browser.find("Harbour times", "group"))
    browser.pictures("tabs")

    browser.fill("Search tabs", "cafe")
    browser.wait_gone("Tide tables", "group")
    browser.fill("Search tabs", "zzz")
    browser.find("No Results")
    browser.fill("Search tabs", "")
    close_button(browser.find("Tide tables", "group")).click()
    browser.wait_gone("Tide tables", "group")
    browser.press("Harbour times", "button")
    browser.wait_gone("Search tabs")
    assert browser.find("Address or search").text == pages[0]
    assert grid


def test_the_settings_restore_a_closed_tab_find_an_open_one_and_lead_to_the_protection_lists(browser, web):
    pages = [web.page(f"https://{name}.example/", f"<h1>{name}</h1>", title=title)
             for name, title in [("harbour", "Harbour times"), ("lune", "Café Lune")]]
    deep = web.page("https://comets.example/halley/orbit", "<h1>Halley</h1>", title="Halley")
    browser.start(pages[0])
    for page in [pages[1], deep]:
        new_tab(browser)
        browser.fill("Address or search", page)
        browser.key("Return")
        web.wait_loaded(page)
    browser.key("ctrl+w")
    wait_until(lambda: browser.find("Address or search").text == pages[1], "the closed tab's neighbour")
    browser.key("ctrl+comma")
    window = settings_window(browser)

    # A tab comes back as its site's root, and the screen stays with what is left.
    window.press("Recently Closed", "list item")
    window.find("Reopen a tab that you closed, at its site’s front page, in a new tab.")
    window.find("https://comets.example/")
    browser.pictures("recently-closed-settings")
    window.press("comets.example")
    web.wait_for("https://comets.example/")
    window.find("No recently closed tabs. Private sessions are never listed.")
    assert window.has("Recently Closed", "heading")

    # Found without its accent and in capitals, and chosen, a tab comes to the front and the settings close.
    window.press("Search Tabs", "list item")
    window.find(re.compile("^Find an open tab by its title or address"))
    window.find("Harbour times")
    window.fill("Search tabs", "CAFE")
    window.wait_gone("Harbour times")
    browser.resize(640, 720)
    browser.pictures("search-tabs-640")
    window.press("Café Lune")
    browser.wait_gone("Settings", "heading")
    assert browser.find("Address or search").text == pages[1]

    browser.key("ctrl+comma")
    window = settings_window(browser)
    window.press("Tracker Shield", "list item")
    window.find("This site: lune.example")
    browser.pictures("tracker-shield-settings")
    window.press("Protection list updates")
    window.find("Protection lists", "heading")
    window.press("Back")
    window.find("Block trackers", "switch")


def test_selected_text_is_saved_as_a_quote_or_searched(browser, web):
    page = web.page("https://skies.example/quasars", ARTICLE, title="Quasars",
                    script="getSelection().selectAllChildren(document.querySelectorAll('p')[1])")
    web.page("https://duckduckgo.com/*", "<p>Results</p>")
    browser.start(page)
    browser.find("Actions for selected text")
    browser.picture("selection-bar")
    browser.press("Save as note")
    browser.find("Saved as a note")
    run(browser, "notes", "Notes")
    browser.find("Quote", "heading")
    browser.wait_for_text("> A quasar is the bright centre of a distant galaxy")
    browser.press("Done")

    browser.press("Search")
    assert "q=A%20quasar%20is%20the%20bright%20centre" in web.wait_for("https://duckduckgo.com/*").url
