"""The built-in search, from the address field to an opened result."""

from urllib.parse import parse_qs, urlsplit

RESULTS = "https://html.duckduckgo.com/html/*"
ROW = """<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="https://{0}/">About {0}</a></h2>
<a class="result__url" href="https://{0}/">{0}</a>
<a class="result__snippet" href="https://{0}/">What <b>{0}</b> has to say.</a></div>"""


def search(browser, text):
    browser.fill("Address or search", text)
    browser.key("Return")


def test_typed_search_from_keyless_results_to_a_stored_key_and_its_fallback(browser, web):
    web.page(RESULTS, ROW.format("first.example") + ROW.format("second.example"))
    second = web.page("https://second.example/")
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "C++ & AT&T")

    browser.find("About second.example")
    assert [parse_qs(urlsplit(request.url).query)["q"] for request in web.seen(RESULTS)] == [["C++ & AT&T"]]
    browser.key("j", "j", "p")
    browser.picture("search-results")
    browser.key("Return")
    web.wait_loaded(second)
    assert browser.defaults()["hwkx.search.domainPreferences"] == {"second.example": "pin"}

    browser.press("Back")
    browser.find("About second.example")
    browser.press("Set up a Brave Search API key…")
    browser.fill("Brave Search API key", "secret")
    browser.press("Store key")
    browser.wait_for_text("Key stored")
    browser.picture("search-settings")

    web.json("https://api.search.brave.com/*", {}, status=429)
    browser.restart()
    search(browser, "cats")
    browser.wait_for_text("rate-limiting")
    browser.find("About first.example")
    assert len(web.seen("https://api.search.brave.com/*")) == 1


def test_a_card_number_goes_nowhere(browser, web):
    browser.start()
    search(browser, "4111 1111 1111 1111")
    browser.find("Sensitive input kept on this device")
    browser.press("OK")
    browser.wait_gone("Sensitive input kept on this device")
    assert not browser.find("Address or search").text
    assert not web.seen("*4111*")
