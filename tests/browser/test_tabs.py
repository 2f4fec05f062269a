"""Tabs, and the protections that act on their pages, as the servers see them."""

import os
import random
import re
import signal
import time

import pytest
from harness import wait_until

START = "https://news.example/start"


def go(browser, address):
    browser.fill("Address or search", address)
    browser.key("Return")


@pytest.mark.parametrize("way", ["typed", "clicked", "scripted", "redirected"])
def test_only_the_clean_address_reaches_a_server(browser, web, way):
    clean = web.page("https://shop.example/item?id=1")
    dirty = "https://www.google.com/url?q=http%3A%2F%2Fshop.example%2Fitem%3Fid%3D1%26gclid%3Dx"
    if way == "redirected":
        web.redirect(START, dirty)
    else:
        link = f'<a href="{dirty}" style="position: fixed; inset: 0">Link</a>'
        web.page(START, link, script=f"location = '{dirty}'" if way == "scripted" else "")
    browser.start(START)
    if way == "typed":
        web.wait_loaded(START)
        go(browser, dirty)
    elif way == "clicked":
        web.wait_loaded(START)
        browser.page().click(at=(100, 100))

    web.wait_loaded(clean)
    assert not web.seen("www.google.com/*")
    assert not web.seen("http://*")
    assert len(web.seen("shop.example/item")) == 1


def test_a_site_that_falls_back_to_http_is_upgraded_once_and_then_shown_over_http(browser, web):
    web.redirect(START, "http://news.example/start")
    web.page("http://news.example/start")
    browser.start(START)
    web.wait_loaded("http://news.example/start")
    assert len(web.seen(START)) == 2


def test_a_bad_certificate_is_refused(browser, web):
    web.bad_certificate("news.example")
    browser.start(web.page(START))
    browser.wait_for_text("encrypted connection failed")
    browser.picture("bad-certificate")
    assert not web.seen(START)


@pytest.mark.parametrize("fault, scheme", [("refused", "light"), ("wrong-host", "dark")])
def test_a_site_without_https_is_not_opened_over_http_and_the_page_before_leaves_the_screen(browser, web, fault,
                                                                                             scheme):
    seen = ("addEventListener('pagehide', () => navigator.sendBeacon('/.report', JSON.stringify(['left', true])));"
            "addEventListener('pageshow', () => report('shown'))")
    web.page(START, "<h1>Start</h1>", title="Start", script=seen)
    web.page("http://plain.example/", "<h1>Plain</h1>", title="Plain")
    if fault == "refused":
        web.without_https("plain.example")
    else:
        web.bad_certificate("plain.example", fault)
    browser.seed({"hwkx.appearance": scheme})
    browser.start(START)
    web.wait_loaded(START)
    go(browser, "http://plain.example/")
    error = browser.wait_for_text("HTTPS-Only")
    assert "certificate" not in error
    assert web.reported("left")
    field = browser.find("Address or search")
    assert field.text == "https://plain.example/"
    browser.picture(f"no-https-{fault}-{scheme}")
    assert not web.seen("http://*")

    # The page before is one step back.
    browser.press("Back")
    wait_until(lambda: field.text == START, "the page before in the field")
    browser.wait_gone(error)
    web.reported("shown", 2)


def test_retry_brings_back_a_page_whose_process_died(browser, web):
    browser.allow("Socket check failed")  # From the engine, when the killed process leaves its socket.
    browser.start(web.page(START))
    web.wait_loaded(START)
    for process in browser.processes("WebKitWebProcess"):
        os.kill(process, signal.SIGKILL)
    browser.wait_for_text("This page stopped unexpectedly.")
    browser.press("Retry")
    web.wait_for(START, count=2)


def test_a_private_tab_stays_apart_and_normal_tabs_come_back(browser, web):
    home = web.page("https://news.example/", title="Front page", script="document.cookie = 'reader=1'")
    secret = web.page("https://news.example/confidential", title="Secret")
    browser.start(home)
    web.wait_loaded(home)
    browser.choose("Main menu", "New Private Tab")
    go(browser, secret)
    assert web.wait_for(secret).headers["Cookie"] is None
    browser.find("Secret", "button")
    browser.picture("two-tabs")

    # The first tab's page is still alive after it has been off the screen.
    browser.press("Front page")
    browser.page()
    browser.press("Reload")
    assert web.wait_for(home, count=2).headers["Cookie"] == "reader=1"

    browser.restart()
    web.wait_for(home, count=3)
    browser.stop()
    assert not [file for file in browser.home.rglob("*") if file.is_file() and b"confidential" in file.read_bytes()]


def thumbnail(row):
    """The picture of the page in a tab's row, which stands taller than the site's icon."""
    return next((each for each in row.find_all(role=("image", "widget")) if each.bounds.height > 32), None)


def test_a_tab_row_has_a_thumbnail_only_once_its_page_is_drawn(browser, web):
    harbour = web.page("https://harbour.example/", "<h1>Ferries</h1>", title="Ferries")
    weather = web.page("https://weather.example/", "<h1>天气</h1>", title="北京天气预报")
    browser.start(harbour)
    web.wait_loaded(harbour)
    browser.key("ctrl+t")
    go(browser, weather)
    web.wait_loaded(weather)
    browser.restart()
    # Only the chosen tab is drawn again; the other has no picture yet, and no empty frame stands in for one.
    web.wait_for(weather, count=2)
    wait_until(lambda: thumbnail(browser.find("北京天气预报", "button")), "the drawn tab's thumbnail")
    unseen = browser.find(re.compile("harbour|Ferries"), "button")
    assert not thumbnail(unseen) and not unseen.has("H", "label")
    browser.pictures("sidebar-unseen")

    browser.choose("Main menu", "Tabs", "Show Tabs")
    grid = wait_until(lambda: next((each for each in browser.windows() if each.has("Done")), None), "the tab grid")
    grid.find(re.compile("harbour|Ferries"), "group").find("harbour.example", "label")
    # "Done" is its one way out.
    assert not grid.has("Close")
    grid.press("Search tabs")
    browser.pictures("grid-unseen")


def test_private_tabs_share_cookies_only_until_the_last_one_closes(browser, web):
    setter = web.page("https://shop.example/", title="Shop",
                      script="document.cookie = 'basket=1'; localStorage.setItem('basket', '1')")
    other = web.page("https://shop.example/other", title="Other",
                     script="report('stored', localStorage.getItem('basket'))")
    browser.start()
    browser.choose("Main menu", "New Private Tab")
    go(browser, setter)
    web.wait_loaded(setter)
    browser.choose("Main menu", "New Private Tab")
    go(browser, other)
    assert web.wait_for(other).headers["Cookie"] == "basket=1"
    assert web.reported("stored") == "1"

    browser.key("ctrl+w")
    browser.wait_gone("Other")
    browser.key("ctrl+w")
    browser.wait_gone("Shop")
    browser.choose("Main menu", "New Private Tab")
    go(browser, other)
    assert web.wait_for(other, count=2).headers["Cookie"] is None
    assert web.reported("stored", count=2) is None

    browser.choose("Main menu", "New Tab")
    go(browser, other)
    assert web.wait_for(other, count=3).headers["Cookie"] is None
    assert web.reported("stored", count=3) is None


def test_a_tab_that_slept_wakes_where_it_was(browser, web):
    long = "https://news.example/long"
    visits = []

    @web.route(long)
    def page(request):
        visits.append(request)
        first = "scrollTo(0, 3000)" if len(visits) == 1 else ""
        return ("<!doctype html><title>Long read</title><div style='height: 20000px'>Top</div><script>"
                f"{first}; addEventListener('scroll', () => fetch('/scrolled?y=' + scrollY))</script>")

    browser.start(long)
    web.wait_for("news.example/scrolled?y=3000")
    for number in range(6):
        browser.key("ctrl+t")
        go(browser, web.page(f"https://news.example/{number}", title=f"Page {number}"))
        web.wait_loaded(f"https://news.example/{number}")

    browser.press("Long read")
    web.wait_for(long, count=2)
    assert web.wait_for("news.example/scrolled?y=3000", count=2)


def test_closed_and_sleeping_tabs_leave_no_web_process(browser, web):
    browser.start()
    for number in range(8):
        url = web.page(f"https://site{number}.example/")
        browser.open(url)
        web.wait_loaded(url)
    # Six pages stay awake.
    wait_until(lambda: len(browser.processes("WebKitWebProcess")) == 6, "two pages to sleep")
    # One at a time, since a busy machine may drop keys that come faster than the tabs close.
    for left in reversed(range(8)):
        browser.key("ctrl+w")
        wait_until(lambda: len(browser.find_all("Test page", "button")) == left, f"{left} pages left")
    wait_until(lambda: not browser.processes("WebKitWebProcess"), "no web process")


def test_a_form_is_sent_as_it_stands_and_never_unencrypted(browser, web):
    web.route("https://shop.example/cart*", "<title>Cart</title>")
    form = ('<form method=post action="{}"><input name=item value=7></form>'
            "<script>addEventListener('load', () => document.forms[0].submit())</script>")
    web.page(START, form.format("https://shop.example/cart?gclid=abc"))
    browser.start(START)
    posted = web.wait_for("https://shop.example/cart?gclid=abc")
    assert posted.method == "POST" and posted.body == b"item=7"

    web.page("https://news.example/plain", form.format("http://shop.example/cart"))
    go(browser, "https://news.example/plain")
    browser.wait_for_text("This form would send data over an unencrypted connection. Nothing was sent.")
    assert not web.seen("http://*")


def test_an_amp_address_leads_to_the_page_itself(browser, web):
    story = web.page("https://news.example/story")
    browser.start("https://www.google.com/amp/s/news.example/story")
    web.wait_loaded(story)
    assert not web.seen("www.google.com/*")


# Keys that each run a command of the focused window, with what closes what they opened.
COMMAND_KEYS = [
    ("ctrl+t",), ("ctrl+w",), ("ctrl+shift+t",), ("ctrl+Tab",), ("ctrl+shift+Tab",), ("ctrl+2",), ("ctrl+9",),
    ("ctrl+r",), ("ctrl+period",), ("ctrl+d",), ("ctrl+plus",), ("ctrl+minus",), ("ctrl+0",), ("alt+Left",),
    ("alt+Right",), ("ctrl+shift+r",), ("ctrl+shift+n",), ("ctrl+alt+Right",), ("ctrl+f", "Escape"),
    ("ctrl+k", "Escape"), ("ctrl+shift+backslash", "Escape"),
]


def test_random_commands_closings_and_navigations_break_nothing(browser, web):
    """Runs for HARNWICK_RANDOM_SECONDS (20 by default); a sanitized build makes it a search for memory faults."""
    seconds = float(os.environ.get("HARNWICK_RANDOM_SECONDS", "20"))
    # The engine's sandboxed page processes (they have no name there) start and end with these commands at any moment;
    # one that a closed window or tab tears down as it starts complains of the objects and the bus that it lost, that
    # its way to the bus was already gone, or that the socket it was waiting on was.
    browser.allow(r"\(process:\d+\): .*(g_object_ref: assertion|GLib-GIO-WARNING \*\*: [\d:.]+: Socket check failed"
                  r"|Can't connect to a11y bus: (The connection is closed|Error receiving data"
                  r"|Could not connect: Connection refused))")
    chance = random.Random(int(os.environ.get("HARNWICK_RANDOM_SEED", "8")))
    pages = [web.page(f"https://site{number}.example/", f'<h1>Site {number}</h1><a href="/next">Next</a>',
                      title=f"Site {number}") for number in range(6)]
    browser.start(pages[0])
    web.wait_loaded(pages[0])
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        roll = chance.random()
        windows = len(browser.windows())
        if roll < 0.15:
            browser.key("ctrl+l")
            browser.type(chance.choice(pages))
            browser.key("Return")
        elif roll < 0.19 and windows < 3:
            browser.key("ctrl+n")
        elif roll < 0.23 and windows > 1:
            browser.key("ctrl+shift+w")
        else:
            browser.key(*chance.choice(COMMAND_KEYS))
        time.sleep(chance.uniform(0, 0.15))

    # The window that has the keyboard still browses, and the program quits cleanly.
    last = web.page("https://last.example/", "<h1>Last</h1>", title="Last page")
    browser.key("Escape", "ctrl+t")
    go(browser, last)
    web.wait_loaded(last)


def test_the_selected_tab_stays_in_sight_at_the_foot_of_a_long_list(browser, web):
    pages = [web.page(f"https://site{number}.example/", f"<h1>Page {number}</h1>", title=f"Page {number}")
             for number in range(8)]
    browser.start(pages[0])
    browser.resize(1280, 560)
    for url in pages[1:]:
        browser.key("ctrl+t")
        browser.fill("Address or search", url)
        browser.key("Return")
        web.wait_loaded(url)
    first, last = browser.find("Page 0", "button"), browser.find("Page 7", "button")
    browser.key("ctrl+1")
    wait_until(lambda: first.bounds.y >= 0, "the first tab in sight")
    # The last tab, chosen by keyboard while the top of the list is shown, scrolls into sight whole.
    browser.key("ctrl+9")
    bottom = browser.windows()[0].bounds.height
    wait_until(lambda: 0 <= last.bounds.y and last.bounds.y + last.bounds.height <= bottom, "the last tab in sight")
    browser.pictures("last-tab-selected")


def test_a_screen_reader_hears_which_tab_is_selected_and_which_tab_each_close_button_closes(browser, web):
    harbour = web.page("https://harbour.example/", "<h1>Harbour</h1>", title="Harbour")
    lighthouse = web.page("https://lighthouse.example/", "<h1>Lighthouse</h1>", title="Lighthouse")
    browser.start(harbour)
    web.wait_loaded(harbour)
    browser.key("ctrl+t")
    browser.fill("Address or search", lighthouse)
    browser.key("Return")
    web.wait_loaded(lighthouse)
    first, second = browser.find("Harbour", "button"), browser.find("Lighthouse", "button")
    wait_until(lambda: second.has_state("selected") and not first.has_state("selected"), "the new tab selected")
    first.click()
    wait_until(lambda: first.has_state("selected") and not second.has_state("selected"), "the first tab selected")

    # The close buttons, whose icon a hit on the screen finds in place of the button, by name alone.
    names = {each.name: each for each in browser.windows()[0].descendants() if each.name.startswith("Close ")}
    assert {"Close Harbour", "Close Lighthouse"} <= names.keys() and "Close Tab" not in names
    names["Close Lighthouse"].click()
    browser.wait_gone("Lighthouse", "button")
    assert browser.has("Harbour", "button")
