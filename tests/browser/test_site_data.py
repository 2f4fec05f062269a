"""Forgetting a site: when its last normal tab closes in any window, and at once from the tracker shield."""

import contextlib
import re
import sqlite3
import subprocess

import pytest

from harness import wait_until
from harness.web import Response

# The button in the address field that opens the page's protection panel, named for what it shows.
SHIELD = re.compile("^Shield, ")

SHOP = "https://shop.example/"
COOKIE = "basket=3"


def shop(web):
    return web.page(SHOP, "<h1>Shop</h1>", title="Shop", script=f"document.cookie = '{COOKIE}; max-age=3600; path=/'")


def cookie_sent(web, count):
    return web.wait_for(SHOP, count=count).headers.get("Cookie")


def visit_shop(browser, web, window):
    """The cookie that the next request for the shop carries."""
    count = len(web.seen(SHOP))
    window.fill("Address or search", SHOP)
    browser.key("Return")
    return cookie_sent(web, count + 1)


def forgotten(browser):
    return browser.defaults().get("hwkx.privacyStats.v1", {}).get("sitesForgotten", 0)


def history_of(browser):
    with contextlib.closing(sqlite3.connect(browser.data_dir / "Store/Harnwick.store")) as store:
        return [url for (url,) in store.execute("SELECT urlString FROM HistoryItem")]


def visits_to(browser, url):
    with contextlib.closing(sqlite3.connect(browser.data_dir / "Store/Harnwick.store")) as store:
        return sum(count for (count,) in store.execute("SELECT visitCount FROM HistoryItem WHERE urlString = ?", (url,)))


def flip_privacy_switch(browser, title, key, stored):
    """Flips a switch of the Privacy pane, and waits until it has stored its new value."""
    browser.key("ctrl+comma")
    browser.press("Privacy")
    browser.find(title, "switch").click()
    wait_until(lambda: browser.defaults().get(key) is stored, "the setting stored")
    browser.press("Done")


def active(browser):
    return wait_until(lambda: next((each for each in browser.windows() if each.has_state("active")), None),
                      "an active window")


def test_a_site_is_forgotten_once_its_last_normal_tab_in_any_window_closes(browser, web):
    shop(web)
    browser.start(SHOP)
    web.wait_loaded(SHOP)
    first = active(browser)
    flip_privacy_switch(browser, "Forget every site when its last tab closes", "hwkx.privacy.forgetSites", True)

    browser.key("ctrl+n")
    second = wait_until(lambda: next((each for each in browser.windows() if each._address != first._address), None),
                        "a second window")
    assert visit_shop(browser, web, second) == COOKIE
    # Closing it in the second window leaves the site open in the first.
    second.choose("Main menu", "Tabs", "Close Tab")
    assert forgotten(browser) == 0
    assert visit_shop(browser, web, second) == COOKIE
    second.choose("Main menu", "Close Window")
    wait_until(lambda: len(browser.windows()) == 1, "the second window to close")

    first.choose("Main menu", "Tabs", "Close Tab")
    wait_until(lambda: forgotten(browser) == 1, "the site forgotten")
    assert not [url for url in history_of(browser) if "shop.example" in url]
    assert visit_shop(browser, web, first) is None
    assert forgotten(browser) == 1


@pytest.mark.parametrize("private, with_history", [(False, True), (True, True), (False, False)],
                         ids=["normal", "private", "history-kept"])
def test_shredding_a_site_removes_its_data_before_the_reload(browser, web, private, with_history):
    shop(web)
    browser.start()
    if not with_history:
        flip_privacy_switch(browser, "Forgetting a site also removes its history", "hwkx.privacy.shredHistory", False)
    if private:
        browser.key("ctrl+shift+n")
    browser.fill("Address or search", SHOP)
    browser.key("Return")
    web.wait_loaded(SHOP)
    browser.press("Reload")
    assert cookie_sent(web, 2) == COOKIE
    if not private:
        wait_until(lambda: visits_to(browser, SHOP) == 2, "the reload's visit recorded")

    browser.press(SHIELD)
    browser.find("This site: shop.example")
    browser.picture("tracker-shield")
    browser.press("Shred this site's data now")
    assert cookie_sent(web, 3) is None
    wait_until(lambda: forgotten(browser) == 1, "the shred counted")
    if not private:
        # The reload that follows the shred is a visit of its own, recorded once the page has loaded; what came
        # before it is gone with the history, or kept with it.
        wait_until(lambda: visits_to(browser, SHOP) == (1 if with_history else 3), "the visit after the shred")


def files_with(folders, text):
    files = [file for folder in folders for file in folder.rglob("*")]
    return [file for file in files if file.is_file() and text in file.read_bytes()]


@pytest.mark.parametrize("way", ["closing", "shredding"])
def test_what_the_engine_writes_late_of_a_forgotten_site_is_gone_at_the_next_start(browser, web, way):
    # Cached with a stylesheet, so that the engine's disk cache lists the page's subresources a moment later.
    cached = {"Cache-Control": "max-age=86400"}
    web.route("https://shop.example/shop.css", Response("h1 { color: teal }", type="text/css", headers=cached))
    web.page(SHOP, "<link rel=stylesheet href=shop.css><h1>Shop</h1>", title="Shop", headers=cached)
    plain = web.page("https://plain.example/", "<h1>Plain</h1>")
    browser.seed({"hwkx.privacy.forgetSites": way == "closing"})
    browser.start(SHOP)
    web.wait_loaded(SHOP)
    wait_until(lambda: files_with([browser.cache_dir], b"SubResources"), "the shop's subresources in the engine's cache")
    if way == "closing":
        browser.choose("Main menu", "Tabs", "Close Tab")
    else:
        browser.press(SHIELD)
        browser.press("Shred this site's data now")
        browser.key("Escape")
    wait_until(lambda: forgotten(browser) == 1, "the site forgotten")
    browser.fill("Address or search", plain)
    browser.key("Return")
    web.wait_loaded(plain)

    browser.restart()
    web.wait_loaded(plain, count=2)
    browser.stop()
    # A shred reloads the page, which then keeps its storage anew; its cache goes all the same.
    folders = [browser.cache_dir] + ([browser.data_dir / "WebsiteData"] if way == "closing" else [])
    assert files_with(folders, b"shop.example") == []


def test_a_setting_stored_for_a_whole_shared_domain_keeps_its_hosts_and_a_new_one_is_its_owners(browser, web):
    alice = web.page("https://alice.github.io/", "<p>Alice</p>", title="Alice")
    mallory = web.page("https://mallory.github.io/", "<p>Mallory</p>", title="Mallory")
    blocked = {"shieldsDown": False, "blockScripts": True, "forgetOnClose": False}
    # As it was stored when a site was its host's last two labels.
    browser.seed({"hwkx.siteShields.v1": {"github.io": blocked}})
    browser.start(alice)
    web.wait_for(alice)

    browser.press(SHIELD)
    browser.find("This site: github.io")
    switch = browser.find("Block scripts on this site", "switch")
    assert switch.checked
    switch.click()
    web.wait_loaded(alice)
    wait_until(lambda: browser.defaults().get("hwkx.siteShields.v1") == {}, "the old entry to go")

    # Now the switch is alice.github.io's alone.
    browser.find("This site: alice.github.io")
    browser.find("Block scripts on this site", "switch").click()
    wait_until(lambda: browser.defaults().get("hwkx.siteShields.v1") == {"alice.github.io": blocked},
               "alice.github.io's own entry")
    browser.key("Escape")
    browser.fill("Address or search", mallory)
    browser.key("Return")
    web.wait_loaded(mallory)


# A site tells what it finds of an earlier visit, then keeps a cookie, a value in local storage and a response in its
# cache.
KEEPS = """
const site = location.hostname;
caches.open('visits').then(cache => cache.keys()).then(kept => {
    report(site + ' found', {cookie: document.cookie, local: localStorage.getItem('visit'), cached: kept.length});
    document.cookie = 'visit=cookie-' + site + '; max-age=86400';
    localStorage.setItem('visit', 'kept-locally-' + site);
    return caches.open('visits').then(cache => cache.put('/kept', new Response('kept-in-cache-' + site)));
}).then(() => report(site + ' kept'));
"""


@pytest.mark.parametrize("clears", [True, False], ids=["clearing on exit", "keeping"])
def test_a_run_that_ends_without_a_quit_leaves_no_site_data_while_the_settings_clear_it_on_exit(browser, web, clears):
    sites = [web.page(f"https://{site}/", f"<h1>{site}</h1>", title=site, script=KEEPS)
             for site in ("first.example", "second.example")]
    browser.seed({"hwkx.clearExit": clears})
    browser.start(sites[0])
    # The second site in another tab, by a second start while the first runs.
    browser.open(sites[1])
    empty = {"cookie": "", "local": None, "cached": 0}
    for site in ("first.example", "second.example"):
        assert web.reported(f"{site} found") == empty
        web.reported(f"{site} kept")
    for site in ("first.example", "second.example"):
        for kept in ("kept-locally-", "kept-in-cache-", "cookie-"):
            wait_until(lambda: holds(browser.data_dir, kept + site) or holds(browser.cache_dir, kept + site),
                       f"{kept} of {site} on disk")
    browser.kill()

    browser.start(sites[0])
    browser.open(sites[1])
    for number, site in enumerate(("first.example", "second.example")):
        found = web.reported(f"{site} found", count=2)
        cookie = web.wait_for(sites[number], count=2).headers.get("Cookie")
        if clears:
            assert found == empty and cookie is None, site
        else:
            assert found == {"cookie": f"visit=cookie-{site}", "local": f"kept-locally-{site}", "cached": 1}, site
            assert cookie == f"visit=cookie-{site}", site


def holds(folder, text):
    """Whether a file in the folder holds the text, in UTF-8 or, as the engine keeps local storage, UTF-16."""
    wanted = (text.encode(), text.encode("utf-16-le"))
    return any(any(each in file.read_bytes() for each in wanted) for file in folder.rglob("*") if file.is_file())


UNERASED = re.compile("^The website data that “Clear site data on exit” should have erased could not be erased "
                      r"\(Read-only file system\)\. No site can read it")


@pytest.mark.parametrize("mount", ["its own", "read-only"])
def test_site_data_that_should_be_erased_is_gone_at_the_next_start_when_its_folder_cannot_be_moved(browser, web,
                                                                                                    mount):
    sites = [web.page(f"https://{site}/", f"<h1>{site}</h1>", title=site, script=KEEPS)
             for site in ("first.example", "second.example")]
    browser.seed({"hwkx.clearExit": True})
    browser.start(sites[0])
    browser.open(sites[1])
    for site in ("first.example", "second.example"):
        web.reported(f"{site} kept")
        for kept in ("kept-locally-", "kept-in-cache-", "cookie-"):
            wait_until(lambda: holds(browser.data_dir, kept + site) or holds(browser.cache_dir, kept + site),
                       f"{kept} of {site} on disk")
    browser.kill()
    # What the sites keep in the next run is told apart from what this run left, which must be gone from the disk.
    for site in ("first.example", "second.example"):
        web.page(f"https://{site}/", f"<h1>{site}</h1>", title=site, script=KEEPS.replace("kept-", "kept-again-"))
    # A folder that is a mount of its own cannot be renamed, whatever its parent allows.
    folder = browser.data_dir / "WebsiteData"
    subprocess.run(["mount", "--bind", folder, folder], check=True)
    try:
        if mount == "read-only":
            subprocess.run(["mount", "-o", "remount,bind,ro", folder], check=True)
        browser.start(sites[0])
        browser.open(sites[1])
        empty = {"cookie": "", "local": None, "cached": 0}
        for number, site in enumerate(("first.example", "second.example")):
            assert web.reported(f"{site} found", count=2) == empty, site
            assert web.wait_for(sites[number], count=2).headers.get("Cookie") is None, site
        if mount == "read-only":
            browser.find(UNERASED)
            browser.pictures("site-data-unerased")
            # What the sites store now is not kept either.
            web.reported("first.example kept", count=2)
            browser.stop()
            subprocess.run(["mount", "-o", "remount,bind,rw", folder], check=True)
            browser.start(sites[0])
            assert web.reported("first.example found", count=3) == empty
            assert not browser.has(UNERASED)
        else:
            assert not browser.has(UNERASED)
            assert not any(holds(folder, "kept-locally-" + site) for site in ("first.example", "second.example"))
    finally:
        subprocess.run(["umount", "--lazy", folder], check=True)
