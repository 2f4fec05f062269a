"""What the browser adds to or takes from the requests of pages, as the servers see them."""

import pytest
from harness import Response, wait_until

PLAIN = "http://plain.example/"


@pytest.mark.parametrize("sends_back", ["redirect", "script"])
def test_a_site_that_sends_https_back_to_http_settles_on_http(browser, web, sends_back):
    if sends_back == "redirect":
        web.redirect("https://plain.example/", PLAIN)
    else:
        web.page("https://plain.example/", script=f"location.href = {PLAIN!r}")
    web.page(PLAIN, "<h1>Plain</h1>", title="Plain")
    browser.start()
    browser.fill("Address or search", PLAIN)
    browser.key("Return")
    web.wait_loaded(PLAIN)
    browser.find("Plain", "label")  # The tab has the page's title.
    assert browser.find("Address or search").text == PLAIN
    browser.picture(f"settled-on-http-{sends_back}")
    browser.stop()
    assert len(web.seen("https://plain.example/")) == 1
    assert len(web.seen(PLAIN)) == 1
    assert browser.defaults()["hwkx.privacyStats.v1"]["httpsUpgrades"] == 1


STORY = "https://news.example/2026/story?id=7"
# Each of these comes from the story's page, from another site.
CROSS_SITE = ["https://cdn.example/pixel.png", "https://cdn.example/lib.js", "https://cdn.example/style.css",
              "https://widgets.example/frame", "https://api.example/fetch", "https://api.example/xhr",
              "https://metrics.example/beacon", "https://other.example/next"]
PAGE_REQUESTS = f"""
    const xhr = new Promise(done => {{
        const request = new XMLHttpRequest();
        request.open("GET", "https://api.example/xhr");
        request.onloadend = done;
        request.send();
    }});
    const fetched = fetch("https://api.example/fetch").catch(() => {{}});
    const same = fetch("/2026/same").catch(() => {{}});
    navigator.sendBeacon("https://metrics.example/beacon", "seen");
    addEventListener("load", () => Promise.all([xhr, fetched, same]).then(() => {{ location.href = {CROSS_SITE[-1]!r}; }}));
"""


def serve_story(web, head=""):
    for address, type in [(CROSS_SITE[0], "image/png"), (CROSS_SITE[1], "text/javascript"),
                          (CROSS_SITE[2], "text/css"), ("https://api.example/*", "text/plain"),
                          ("https://metrics.example/*", "text/plain"), ("https://news.example/2026/same", "text/plain")]:
        web.route(address, Response("", type=type))
    web.page(CROSS_SITE[3])
    web.page(CROSS_SITE[-1])
    return web.page(STORY, head + f'<img src="{CROSS_SITE[0]}"><script src="{CROSS_SITE[1]}"></script>'
                    f'<link rel=stylesheet href="{CROSS_SITE[2]}"><iframe src="{CROSS_SITE[3]}"></iframe>',
                    script=PAGE_REQUESTS)


def test_a_page_that_asks_for_whole_referrers_sends_only_its_origin_to_other_sites(browser, web):
    url = serve_story(web, '<meta name="referrer" content="unsafe-url">')
    browser.start(url)
    web.wait_loaded(CROSS_SITE[-1])
    web.wait_for(CROSS_SITE[6])
    assert {address: web.seen(address)[0].headers["Referer"] for address in CROSS_SITE} == \
        dict.fromkeys(CROSS_SITE, "https://news.example/")
    assert web.seen("https://news.example/2026/same")[0].headers["Referer"] == STORY


def signals(request):
    return request.headers["Sec-GPC"]


def test_every_request_of_a_page_signals_global_privacy_control_while_the_setting_is_on(browser, web):
    url = serve_story(web)
    addresses = [STORY, "https://news.example/2026/same", *CROSS_SITE]
    ticking = web.page("https://news.example/ticks", script="let n = 0; setInterval(() => fetch(`/tick/${n++}`), 100)")
    web.route("https://news.example/tick/*", Response("", type="text/plain"))
    browser.start(url)
    web.wait_loaded(CROSS_SITE[-1])
    web.wait_for(CROSS_SITE[6])
    assert {address: signals(web.seen(address)[0]) for address in addresses} == dict.fromkeys(addresses, "1")

    browser.fill("Address or search", ticking)
    browser.key("Return")
    assert signals(web.wait_for("https://news.example/tick/*")) == "1"
    browser.key("ctrl+comma")
    browser.press("Privacy")
    browser.find("Signal Global Privacy Control in pages", "switch").click()
    # The page's process, which runs already, hears of it.
    wait_until(lambda: [each for each in web.seen("https://news.example/tick/*") if signals(each) is None],
               "a request without the signal")
    browser.press("Back")
    browser.press("Done")

    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(CROSS_SITE[-1], count=2)
    web.wait_for(CROSS_SITE[6], count=2)
    assert {address: signals(web.seen(address)[1]) for address in addresses} == dict.fromkeys(addresses)


TRACKER = "https://tracker.example/"
# What the frame finds of its site's cookies, by both ways that a page reads them, before it sets its own.
FRAME_SCRIPT = """
(async () => {
    const site = location.search.slice(1);
    const stored = await cookieStore.getAll().then(all => all.map(each => `${each.name}=${each.value}`).join("; "),
                                                   () => "refused");
    report("frame " + site, `${document.cookie} | ${stored}`);
    document.cookie = `from=${site}; Secure; SameSite=None`;
    await cookieStore.set({name: "via", value: site, sameSite: "none"}).catch(() => {});
    report("frame set " + site);
})();
"""


def test_a_site_in_a_frame_reaches_no_cookies_of_its_own_nor_those_it_set_under_another_site(browser, web):
    web.page(TRACKER, script="document.cookie = 'id=first; Secure; SameSite=None';"
                             "cookieStore.set({name: 'kept', value: 'first', sameSite: 'none'})"
                             ".then(() => report('first party', document.cookie))")
    web.page(TRACKER + "frame", script=FRAME_SCRIPT)
    for site in ("a", "b"):
        web.page(f"https://{site}.example/", f'<iframe src="{TRACKER}frame?{site}"></iframe>')
    browser.start(TRACKER)
    assert set(web.reported("first party").split("; ")) == {"id=first", "kept=first"}

    for site in ("a", "b"):
        browser.fill("Address or search", f"https://{site}.example/")
        browser.key("Return")
        found = web.reported(f"frame {site}")
        web.reported(f"frame set {site}")
        assert "first" not in found, f"the frame under {site}.example read its site's cookies: {found}"
        assert "=a" not in found, f"the frame under {site}.example read what it set under a.example: {found}"
        assert web.wait_for(f"{TRACKER}frame?{site}").headers["Cookie"] is None

    # The site's own pages keep what they set.
    browser.fill("Address or search", TRACKER)
    browser.key("Return")
    web.wait_loaded(TRACKER, count=2)
    assert set(web.wait_for(TRACKER, count=2).headers["Cookie"].split("; ")) == {"id=first", "kept=first"}
