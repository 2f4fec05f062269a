"""What the browser adds to or takes from the requests of pages, as the servers see them."""

import pytest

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
    browser.find("Plain", "label")
    assert browser.find("Address or search").text == PLAIN
    browser.stop()
    assert len(web.seen("https://plain.example/")) == 1
    assert len(web.seen(PLAIN)) == 1
    assert browser.defaults()["hwkx.privacyStats.v1"]["httpsUpgrades"] == 1
