"""The window: its commands, find, zoom, private browsing, how it ends, and how it shows what pages call themselves."""

import re

import pytest

from harness import Response, wait_until
from test_screen_reader import CHECK_MENU_ITEM, is_alert

# The button in the address field that opens the page's protection panel, named for what it shows.
SHIELD = re.compile("^Shield, ")

BANNER = "The last session did not shut down cleanly. Non-private tabs were restored. Private windows were not."


@pytest.fixture
def page(web):
    # A restored tab comes back at its site's front page.
    return web.page("https://news.example/", "<h1>Today</h1><p>The harbour froze overnight.</p>", title="Today")


def active(browser):
    return wait_until(lambda: next((each for each in browser.windows() if each.has_state("active")), None),
                      "an active window")


def tab_count(window):
    """The rows of the window's tab list; the header's "New Tab" button has no label."""
    return sum(row.has(role="label") for row in window.find_all(re.compile("^(Today|New Tab)$"), "button"))


def test_menu_and_shortcuts_act_in_the_focused_window_only(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    first = active(browser)
    browser.key("ctrl+n")
    second = wait_until(lambda: next((each for each in browser.windows() if each._address != first._address), None),
                        "a second window")
    # The new window lies over the first; a click gives it the keyboard.
    second.press("Address or search")
    browser.key("ctrl+t")
    second.choose("Main menu", "New Tab")
    wait_until(lambda: tab_count(second) == 3, "two more tabs in the second window")
    second.choose("Main menu", "Tabs", "Close Tab")
    wait_until(lambda: tab_count(second) == 2, "a tab of the second window to close")
    browser.key("ctrl+w")
    wait_until(lambda: tab_count(second) == 1, "the other one to close")

    # The first window kept its one tab through all of it, and its ordinary page needs no cover.
    assert tab_count(first) == 1
    assert not first.has("Browser contents hidden")


def test_find_tells_when_the_page_has_no_match(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    browser.key("ctrl+f")
    browser.find("Find on page").focused
    browser.type("HARBOUR")
    browser.key("Return")
    browser.type("x")
    assert not browser.has("No matches")
    browser.key("Return")
    browser.find("No matches")
    browser.picture("no-matches")
    browser.key("ctrl+a", "BackSpace")
    browser.wait_gone("No matches")
    browser.key("Escape")
    browser.wait_gone("Find on page")


def test_zoom_keeps_to_its_tab_and_comes_back_to_actual_size(browser, web):
    url = web.page("https://news.example/wide", "<p>Wide</p>", script="report('width', String(innerWidth))")
    browser.start(url)
    normal = int(web.reported("width"))
    steps = [("ctrl+equal ctrl+equal", 1.2), ("ctrl+minus", 1.1), ("ctrl+0", 1.0)]
    for count, (keys, factor) in enumerate(steps, start=2):
        browser.key(*keys.split())
        browser.key("ctrl+r")
        width = int(web.reported("width", count))
        assert abs(width - normal / factor) <= 2, (keys, width, normal)


def test_private_mode_keeps_cookies_apart_and_closes_its_tabs_on_leaving(browser, web):
    home = web.page("https://news.example/", title="Front page", script="document.cookie = 'reader=1'")
    secret = web.page("https://news.example/confidential", title="Secret")
    browser.start(home)
    web.wait_loaded(home)
    browser.choose("Main menu", "Private Mode")
    browser.fill("Address or search", secret)
    browser.key("Return")
    assert web.wait_for(secret).headers["Cookie"] is None
    browser.find("Secret", "button")
    browser.picture("private")

    browser.choose("Main menu", "Private Mode")
    browser.wait_gone("Secret", "button")
    browser.find("Front page", "button")


@pytest.mark.parametrize("way", ["quit", "last window", "terminate"])
def test_a_clean_end_saves_the_tabs_and_shows_no_crash_notice(browser, web, page, way):
    browser.start(page)
    web.wait_loaded(page)
    if way == "quit":
        browser.key("ctrl+q")
    elif way == "last window":
        browser.choose("Main menu", "Close Window")
    if way == "terminate":
        browser.stop()
    else:
        assert browser.process.wait(timeout=60) == 0
        browser.kill()

    browser.start()
    web.wait_for(page, count=2)
    browser.find("Today", "button")
    assert not browser.has(BANNER)


def test_a_crash_is_told_once_and_in_the_first_window_only(browser, web, page):
    browser.allow("g_object_ref: assertion")  # From a web process that loses the browser as it is killed.
    browser.start(page)
    web.wait_loaded(page)
    browser.kill()

    browser.start()
    # Read out by a screen reader as it appears, by its text.
    assert is_alert(browser.find(BANNER))
    browser.find(BANNER, "alert")
    browser.picture("crash-notice")
    browser.key("ctrl+n")
    wait_until(lambda: len(browser.windows()) == 2, "a second window")
    assert sorted(len(window.find_all(BANNER, "alert")) for window in browser.windows()) == [0, 1]
    browser.key("ctrl+shift+w")
    wait_until(lambda: len(browser.windows()) == 1, "the second window to close")
    browser.press("OK")
    browser.wait_gone(BANNER)

    browser.restart()
    # The restored tab may come from the engine's cache, so the window is what tells that the start is done.
    browser.find("Today", "button")
    assert not browser.has(BANNER)


MARKUP = "<b>Bold</b> &amp; <i>not</i> _x_"
HEBREW = "שלום עולם – ‏مرحبا"


@pytest.mark.parametrize("title", [MARKUP, HEBREW, "Long " + "word " * 2000], ids=["markup", "right-to-left", "long"])
def test_titles_show_as_plain_text(browser, web, title):
    url = web.page("https://news.example/odd", "<p>Odd</p>", title=title)
    browser.start(url)
    web.wait_loaded(url)
    window = active(browser)
    before = window.bounds
    row = browser.find(re.compile("^" + re.escape(title.strip()[:40])), "button")
    assert " ".join(title.split()).startswith(row.name.strip())
    assert window.bounds == before
    assert row.bounds.width < before.width
    browser.picture("title")


ARTICLE = """<style>body { font: 19px/1.6 serif; max-width: 36em; margin: 3em auto; padding: 0 1.5em; color: #222; }
h1 { font: 700 2.2em/1.2 sans-serif; } .kicker { font: 14px sans-serif; letter-spacing: .08em; color: #777; }
@media (prefers-color-scheme: dark) { body { background: #1e1e1e; color: #ddd; } }</style>
<p class=kicker>FIELD NOTES</p><h1>A morning on the salt marsh</h1>
<p>The path leaves the sea wall just past the sluice and runs out over planks to the first creek. At low water the mud
is printed all over with the feet of redshank.</p>
<p>An hour later the creeks begin to fill from below, without a sound, and the birds move up ahead of the water one bank
at a time.</p>"""


@pytest.mark.parametrize("width", [1280, 500])
def test_pictures_of_the_window(browser, web, width):
    tides = web.page("https://tides.example/", "<h1>Tide tables</h1>", title="Tide tables")
    article = web.page("https://journal.example/", ARTICLE, title="A morning on the salt marsh")
    browser.start(tides)
    web.wait_loaded(tides)
    browser.key("ctrl+t")
    browser.fill("Address or search", article)
    browser.key("Return")
    web.wait_loaded(article)
    browser.resize(width, 800)
    browser.pictures(f"window-{width}")
    browser.key("ctrl+f")
    browser.find("Find on page")
    browser.pictures(f"find-{width}")
    browser.key("Escape")
    if width < 720:
        browser.press(re.compile("^Tabs, "))
        browser.find("Tide tables", "button")
        browser.pictures(f"tabs-{width}")


@pytest.mark.parametrize("width", [1280, 500])
def test_a_gone_page_offers_its_archived_copy_and_sends_nothing_before_check(browser, web, width):
    gone = "https://news.example/gone"
    web.route(gone, Response("<p>Gone</p>", 404))
    copy = web.page("https://web.archive.org/web/2020/https://news.example/gone", "<p>Saved</p>", title="Saved copy")
    web.json("https://archive.org/wayback/available", {"archived_snapshots": {"closest": {"available": True, "url": copy}}})
    browser.start(gone)
    browser.resize(width, 800)
    browser.find("This page is unavailable (HTTP 404).")
    browser.pictures(f"archived-copy-offer-{width}")
    assert not web.seen("archive.org/*")

    browser.press("Check")
    web.wait_loaded(copy)
    browser.wait_gone("This page is unavailable (HTTP 404).")


def test_a_site_whose_name_does_not_resolve_is_said_not_to_be_found(browser, web):
    browser.start("https://nowhere.invalid/")
    browser.find("This site can’t be found. Check the address for a typing mistake, or try again later.")
    assert not any("resolving" in text or "Name or service" in text for text in browser.texts())
    browser.pictures("site-not-found")


def shield_says(ads, trackers, hits):
    return (f"Shield, ads {ads}, trackers {trackers}. {hits} known ad or tracker navigations observed. "
            "This is not a count of blocked requests.")


def test_the_shield_button_says_what_blocks_and_how_many_tracker_navigations_the_page_made(browser, web, page):
    # Frames of known tracker hosts, each a navigation of its own; the rules then block what they would load.
    web.route("https://www.google-analytics.com/*", "")
    tracked = web.page("https://shop.example/", "<h1>Shop</h1>" + "".join(
        f'<iframe src="https://www.google-analytics.com/frame{number}"></iframe>' for number in range(3)), title="Shop")
    browser.use_large_text()
    browser.start()
    browser.find("Address or search")
    assert not browser.has(SHIELD), "the start page has nothing to shield"

    browser.fill("Address or search", page)
    browser.key("Return")
    web.wait_loaded(page)
    shield = browser.find(shield_says("on", "on", 0))
    assert shield.texts() == [], "no count is shown for no hits"
    browser.fill("Address or search", tracked)
    browser.key("Return")
    web.wait_loaded(tracked)
    shield = browser.find(shield_says("on", "on", 3))
    assert shield.texts() == ["3"]
    browser.pictures("shield-on")

    # It follows the settings as they change: the page reloads under the new rules and counts afresh.
    browser.press(SHIELD)
    browser.press("Block ads", "switch")
    browser.key("Escape")
    browser.find(shield_says("off", "on", 3))
    browser.press(SHIELD)
    browser.press("Block trackers", "switch")
    browser.key("Escape")
    shield = browser.find(shield_says("off", "off", 3))
    browser.resize(640, 720)
    browser.pictures("shield-off")

    # And the selected tab: none on a new tab's start page, the page's own when it is selected again.
    browser.key("ctrl+t")
    browser.wait_gone(SHIELD)
    browser.press("Shop")
    browser.find(shield_says("off", "off", 3))


def test_shield_panel_turns_protection_off_for_one_site(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    browser.press(SHIELD)
    browser.find("HTTPS")
    browser.find("This site: news.example")
    browser.pictures("shield")

    protect = browser.find("Protect this site", "switch")
    assert protect.checked
    browser.press("Protect this site", "switch")
    web.wait_loaded(page, count=2)
    browser.key("Escape")
    browser.wait_gone("Protect this site")
    browser.stop()
    assert "news.example" in str(browser.defaults())


def test_a_private_window_is_covered_while_another_has_the_focus(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    browser.choose("Main menu", "Private Mode")
    first = active(browser)
    first.find("Address or search")
    browser.key("ctrl+n")
    wait_until(lambda: len(browser.windows()) == 2, "a second window")
    first.find("Browser contents hidden")
    browser.picture("covered")


def test_a_sensitive_site_is_named_above_its_page(browser, web):
    bank = web.page("https://mybank.example/", "<p>Welcome</p>", title="My bank")
    browser.start(bank)
    web.wait_loaded(bank)
    browser.wait_for_text("Sensitive site (financial). The assistant will not read this page")
    browser.fill("Address or search", "https://news.example/")
    web.page("https://news.example/", "<p>News</p>", title="News")
    browser.key("Return")
    web.wait_loaded("https://news.example/")
    browser.wait_gone(re.compile("^Sensitive site"))


def test_links_from_other_programs_ask_before_bringing_data(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    browser.open("harnwick://private")
    wait_until(lambda: tab_count(active(browser)) == 2, "a private tab")

    browser.open("harnwick://search?q=" + "lighthouse%20" * 20)
    browser.wait_for_text("Send this search to your selected search provider? lighthouse")
    # A second link that brings data is dropped while the first waits.
    browser.open("harnwick://search?q=harbour")
    text = browser.wait_for_text("Send this search")
    assert "harbour" not in text and len(text) == len("Send this search to your selected search provider? ") + 160
    browser.picture("request-from-another-app")
    assert not web.seen("duckduckgo.com/*")
    browser.press("Continue")
    # A private tab is selected, so the search goes where private searches go.
    assert web.wait_for("https://duckduckgo.com/*").query["q"].startswith("lighthouse lighthouse")


def test_tabs_by_keyboard_alone_also_while_a_page_has_the_focus(browser, web):
    first = web.page("https://one.example/", "<p>One</p>", title="One")
    second = web.page("https://two.example/", "<p>Two</p>", title="Two")
    browser.start(first)
    web.wait_loaded(first)
    address = browser.find("Address or search")
    browser.key("ctrl+t")
    # On a new tab the start page's field takes the keys in the address field's place.
    start = browser.find(re.compile("search or enter URL$"))
    wait_until(lambda: start.focused, "the start page's field to take the keys")
    browser.type(second)
    browser.key("Return")
    web.wait_loaded(second)
    browser.page()

    for keys, shown in [("ctrl+1", first), ("ctrl+Tab", second), ("ctrl+shift+Tab", first), ("ctrl+9", second),
                        ("ctrl+Page_Up", first)]:
        browser.key(keys)
        wait_until(lambda: address.text == shown, f"{keys} to show {shown}")
    browser.key("ctrl+alt+Right")
    wait_until(lambda: [row.name for row in browser.find_all(re.compile("^(One|Two)$"), "button")] == ["Two", "One"],
               "the tab to move")
    browser.key("ctrl+w")
    wait_until(lambda: address.text == second, "the other tab to be shown")
    assert not browser.has("One", "button")


@pytest.mark.parametrize("clears", [True, False])
def test_quitting_clears_what_sites_keep_when_asked(browser, web, clears):
    home = web.page("https://news.example/", title="Front page", script="document.cookie = 'reader=1; max-age=99999'")
    browser.seed({"hwkx.clearExit": clears})
    browser.start(home)
    web.wait_loaded(home)
    browser.key("ctrl+q")
    assert browser.process.wait(timeout=60) == 0
    browser.kill()

    browser.start()
    cookie = web.wait_for(home, count=2).headers["Cookie"]
    assert cookie == (None if clears else "reader=1")


def test_show_tabs_has_its_key_also_where_shift_makes_a_bar_of_the_backslash(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    browser.key("ctrl+shift+backslash")
    browser.find("Search tabs")
    browser.key("Escape")
    browser.wait_gone("Search tabs")


def test_escape_gives_back_the_address_after_closing_the_suggestions(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    field = browser.find("Address or search")
    browser.key("ctrl+l")
    browser.type("abc")
    browser.find("Search the web")
    browser.key("Escape")
    browser.wait_gone("Search the web")
    assert field.text == "abc"
    browser.key("Escape")
    wait_until(lambda: field.text == page, "the page's address in the field")


LONG = "https://timetables.harbourmaster.example/ferries/winter/north-route?day=monday&from=pier&to=island"


def test_a_squeezed_address_field_shows_the_whole_host_from_its_start(browser, web, page):
    web.page(LONG, "<h1>Winter timetable</h1>", title="Winter timetable")
    browser.start(page)
    web.wait_loaded(page)
    # Typed, so that the cursor stood at the end of the text.
    browser.fill("Address or search", LONG)
    browser.key("Return")
    web.wait_loaded(LONG)
    browser.resize(1100, 700)
    browser.key("ctrl+shift+a")
    browser.find("Ask about this page")
    field = browser.find("Address or search")
    # The field first scrolls to the end of the host, then back to its start, where the cursor rests: the scheme is
    # what gives way, never the first letters of the site.
    wait_until(lambda: not field.focused and field._get("Text", "CaretOffset") == len("https://"),
               "the field to rest at the start of the host")
    browser.pictures("squeezed-address")


@pytest.mark.parametrize("width", [1280, 760])
def test_the_main_menu_fits_a_small_window_and_opens_by_keyboard(browser, web, page, width):
    browser.start(page)
    web.wait_loaded(page)
    browser.resize(width, 700)
    browser.key("F10")
    items = {name: wait_until(lambda: next((each for each in browser.find_all(name) if each.surface.is_popover), None),
                              f"{name!r} in the main menu") for name in ["New Window", "Settings…", "Quit"]}
    # From its first item to its last the menu leaves room in a window 700 high for the header and the menu's frame.
    top, bottom = items["New Window"].bounds, items["Quit"].bounds
    assert bottom.y + bottom.height - top.y < 560
    browser.pictures(f"main-menu-{width}")
    browser.press("Library")
    browser.find("Saved Pages")
    browser.pictures(f"main-menu-library-{width}")
    browser.press("Downloads")
    browser.wait_for_text("No Downloads")


@pytest.mark.parametrize("width", [360, 500, 760, 839, 840, 1280])
def test_no_width_that_the_window_allows_cuts_off_its_controls(browser, web, page, width):
    browser.start(page)
    web.wait_loaded(page)
    browser.key("ctrl+t")
    browser.find(re.compile("search or enter URL$"))
    browser.resize(width, 700)
    window = active(browser).bounds
    # The frame's shadow is outside the window's bounds; its content is never wider than the screen that it has.
    assert window.width <= width
    # Every control ends inside the window: the window's own buttons, the address field, the start page, and the
    # suggestions under the field.
    def cut():
        return [(each.role, each.name, each.bounds) for each in active(browser).find_all(re.compile("."))
                if each.bounds.x + each.bounds.width > window.x + window.width]
    assert not cut()
    browser.pictures(f"start-page-{width}")
    browser.key("ctrl+l")
    browser.type("harbour")
    browser.find("Search the web")
    assert not cut()
    browser.pictures(f"suggestions-{width}")


@pytest.mark.parametrize("language", ["en", "es"])
def test_the_narrowest_window_with_large_text_shows_the_start_page_whole(browser, language):
    if language == "es":
        browser.environment["LANG"] = "es_ES.UTF-8"
    browser.use_large_text()
    browser.start()
    browser.resize(360, 700)
    browser.find(re.compile("DuckDuckGo"), "text box")
    # The fields' placeholders give way to shorter ones, and the shortcuts' names wrap.
    assert browser.cut_texts() == []
    browser.pictures(f"start-page-large-text-{language}")
    # The assistant's field shows its hint whole, on more lines.
    browser.key("ctrl+shift+a")
    browser.find(re.compile("^(Ask about this page|Pregunta sobre esta página)$"), "text box")
    assistant = next(each for each in browser.windows() if each.name in ("Assistant", "Asistente"))
    assert assistant.cut_texts() == []
    browser.pictures(f"assistant-large-text-{language}")


def test_closing_a_submenu_by_escape_gives_the_keys_back_to_where_they_were(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    field = browser.find("Address or search")
    browser.key("ctrl+l")
    wait_until(lambda: field.focused, "the address field to have the keys")
    for submenu in ["Page", "Tabs", "Local AI", "Library"]:
        browser.choose("Main menu", submenu)
        browser.key("Escape")
        wait_until(lambda: not any(each.surface.is_popover for each in browser.find_all(submenu)), "the menu to close")
        wait_until(lambda: field.focused, f"the address field to have the keys after {submenu}")
    # So does a sheet that the menu opens, once it closes.
    browser.choose("Main menu", "Settings…")
    browser.find("Done")
    browser.key("Escape")
    browser.wait_gone("Done")
    wait_until(lambda: field.focused, "the address field to have the keys after the settings")
    # And the window's keys work at once, without a click.
    browser.key("ctrl+shift+a")
    question = browser.find("Ask about this page", "text box")
    wait_until(lambda: question.focused, "the assistant to take the keys")


def test_the_tab_list_of_a_narrow_window_closes_by_escape_and_leaves_the_suggestions_free(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    browser.resize(760, 700)
    field = browser.find("Address or search")
    browser.press(re.compile("^Tabs, "))
    browser.find("Hide Tabs")
    browser.pictures("narrow-tab-list")
    browser.key("Escape")
    browser.wait_gone("Hide Tabs")

    # The address field's suggestions open under the list's place: using the field puts the list away.
    browser.press(re.compile("^Tabs, "))
    browser.find("Hide Tabs")
    browser.key("ctrl+l")
    browser.type("harbour")
    browser.find("Search the web")
    browser.wait_gone("Hide Tabs")
    assert field.focused
    browser.pictures("narrow-suggestions")


def test_large_text_in_a_narrow_window_lays_out_every_screen_without_a_complaint(browser, web, page):
    width = 640
    # Each screen is opened in turn; a layout that overlaps its widgets is told in the log, which fails the test.
    browser.use_large_text()
    browser.start(page)
    web.wait_loaded(page)
    browser.resize(width, 700)
    browser.pictures(f"large-text-{width}")
    browser.press(re.compile("^Tabs, "))
    browser.find("Hide Tabs")
    browser.pictures(f"large-text-tabs-{width}")
    browser.key("Escape")
    browser.wait_gone("Hide Tabs")
    browser.key("ctrl+k")
    browser.find("Palette search")
    browser.pictures(f"large-text-palette-{width}")
    browser.key("Escape")
    browser.wait_gone("Palette search")
    browser.key("ctrl+shift+a")
    browser.find("Ask about this page", "text box")
    browser.pictures(f"large-text-assistant-{width}")
    browser.key("Escape")
    browser.wait_gone("Ask about this page", "text box")
    browser.key("F10")
    browser.find("Settings…")
    browser.pictures(f"large-text-menu-{width}")
    browser.press("Settings…")
    browser.find("Done")
    browser.pictures(f"large-text-settings-{width}")


def test_private_mode_in_the_main_menu_says_whether_it_is_on(browser, web):
    page = web.page("https://news.example/", "<h1>Front page</h1>", title="Front page")
    browser.start(page)
    web.wait_loaded(page)
    for private in [False, True, False]:
        browser.press("Main menu")
        # A check item also while off, so that a screen reader says that it is off.
        item = browser.find("Private Mode", "menu item checkbox")
        assert item.checked == private and item.call("Accessible.GetRole") == CHECK_MENU_ITEM
        if private:
            browser.pictures("private-mode-checked")
        item.click()
        browser.wait_gone("Private Mode", "menu item checkbox")
        # Entering opens a private start page, which says so; leaving closes it.
        wait_until(lambda: browser.has("Veltrose, Private Mode") != private, "the window to change its mode")


FIELD_LIMIT = "The text is longer than this field holds: only its beginning went in."


def test_a_paste_past_a_one_line_fields_limit_is_said_where_it_happens(browser, web, page):
    # A line of twice what a field holds, and one that fits.
    long_line = "harbour ferry " * 10_000
    browser.start(page)
    web.wait_loaded(page)

    def paste(field, text):
        browser.clipboard = text
        field.click()
        wait_until(lambda: field.focused, "the field to have the keys")
        browser.key("ctrl+a")
        browser.key("ctrl+v")

    def opened(shortcut, name):
        browser.key(shortcut)
        return browser.find(name)

    def in_settings(screen, name):
        browser.key("ctrl+comma")
        browser.press(screen, "list item")
        return browser.find(name, "text box")

    fields = [(lambda: opened("ctrl+l", "Address or search"), "Escape"),
              (lambda: opened("ctrl+f", "Find on page"), "Escape"),
              (lambda: in_settings("Semantic Find", "Where does this page talk about…"), None),
              (lambda: in_settings("Private AI Server", "Endpoint"), None)]
    for open_field, leave in fields:
        field = open_field()
        paste(field, "harbour ferry")
        wait_until(lambda: field.text == "harbour ferry", "the short paste")
        assert not browser.has(FIELD_LIMIT)
        paste(field, long_line)
        browser.wait_for_text(FIELD_LIMIT)
        if leave:
            browser.picture("field-limit")
        assert long_line.startswith(field.text) and 60_000 < len(field.text) < len(long_line)
        browser.wait_gone(FIELD_LIMIT)
        if leave:
            browser.key(leave)
        else:
            browser.press("Done")
            browser.wait_gone("Done")
