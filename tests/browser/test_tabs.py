"""Tabs, and the protections that act on their pages, as the servers see them."""

import os
import signal

import pytest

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


def test_a_site_that_falls_back_to_http_ends_in_an_error(browser, web):
    web.redirect(START, "http://news.example/start")
    browser.start(START)
    browser.wait_for_text("can’t be rewritten safely")
    assert not web.seen("http://*")


def test_a_bad_certificate_is_refused(browser, web):
    web.bad_certificate("news.example")
    browser.start(web.page(START))
    browser.wait_for_text("encrypted connection failed")
    browser.picture("bad-certificate")
    assert not web.seen(START)


def test_retry_brings_back_a_page_whose_process_died(browser, web):
    browser.allow("Socket check failed")  # From the engine, when the killed process leaves its socket.
    browser.start(web.page(START))
    web.wait_loaded(START)
    for process in browser.processes("WebKitWebProcess"):
        os.kill(process, signal.SIGKILL)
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
