"""The built-in search, from the address field to an opened result."""

import json
import re
from urllib.parse import parse_qs, urlsplit

import pytest

from harness import wait_until
from harness.web import Response
from test_assistant import (BODY, CHECKED, FARE, MODEL_SERVER, PAGE, install_test_model, model_requests, serve_model,
                            stored, with_model_server)

BRAVE = "https://api.search.brave.com/*"

RESULTS = "https://html.duckduckgo.com/html/*"
ROW = """<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="https://{0}/">About {0}</a></h2>
<a class="result__url" href="https://{0}/">{0}</a>
<a class="result__snippet" href="https://{0}/">What <b>{0}</b> has to say.</a></div>"""


def search(browser, text):
    browser.fill("Address or search", text)
    browser.key("Return")


def titles(browser):
    return [each.name for each in browser.find_all(re.compile("^About "), "button")]


def test_typed_search_from_keyless_results_to_a_stored_key_and_its_fallback(browser, web):
    web.page(RESULTS, ROW.format("first.example") + ROW.format("second.example"))
    second = web.page("https://second.example/")
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "C++ & AT&T")

    browser.find("About second.example")
    assert [parse_qs(urlsplit(request.url).query)["q"] for request in web.seen(RESULTS)] == [["C++ & AT&T"]]
    browser.key("j", "j", "p")
    # The pinned site goes to the top, and the selection goes with it.
    wait_until(lambda: titles(browser)[0] == "About second.example", "the pinned site to lead")
    browser.picture("search-results")
    browser.key("Return")
    web.wait_loaded(second)
    assert browser.defaults()["hwkx.search.domainPreferences"] == {"second.example": "pin"}

    browser.press("Back")
    browser.find("About second.example")
    # Going back loads the results page again, which asks once more, as a reload does; the page itself adds nothing.
    assert len(web.seen(RESULTS)) == 2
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


def heard(browser):
    """The focused control's name, and the names of the result rows that are said to be selected."""
    focus = browser.keyboard_focus()
    selected = [each.name for each in browser.find_all(re.compile("^About ")) if each.has_state("selected")]
    return (focus.name if focus else None), selected


def test_the_keys_move_the_focus_and_the_selection_through_the_results_and_return_opens_the_one_heard(browser, web):
    hosts = ["first.example", "second.example", "third.example"]
    web.page(RESULTS, "".join(ROW.format(host) for host in hosts))
    pages = {host: web.page(f"https://{host}/") for host in hosts}
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "cats")
    browser.find("About third.example")

    # Each key, as a reader hears it: the title of the row that it lands on, which alone is selected.
    for key, host in [("j", "first.example"), ("j", "second.example"), ("Down", "third.example"),
                      ("Down", "third.example"), ("k", "second.example"), ("Up", "first.example"),
                      ("shift+j", "second.example")]:
        browser.key(key)
        wanted = (f"About {host}", [f"About {host}"])
        wait_until(lambda: heard(browser) == wanted, lambda: f"{key} to reach {wanted}, not {heard(browser)}")
    # The focus that Tab moves takes the selection with it, so that Return never opens a result that was not said.
    browser.key("Tab")
    wanted = ("About third.example", ["About third.example"])
    wait_until(lambda: heard(browser) == wanted, lambda: f"Tab to select {wanted}, not {heard(browser)}")
    browser.pictures("result-selected")
    browser.key("Return")
    web.wait_loaded(pages["third.example"])
    assert not web.seen(pages["first.example"]) and not web.seen(pages["second.example"])


def test_a_card_number_goes_nowhere(browser, web):
    browser.start()
    search(browser, "4111 1111 1111 1111")
    browser.find("Sensitive input kept on this device")
    browser.press("OK")
    browser.wait_gone("Sensitive input kept on this device")
    assert not browser.find("Address or search").text
    assert not web.seen("*4111*")


FERRY = """<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="https://harbour.example/ferry">The harbour ferry</a></h2>
<a class="result__url" href="https://harbour.example/ferry">harbour.example/ferry</a>
<a class="result__snippet" href="https://harbour.example/ferry">{0}</a></div>""".format(FARE)


def test_the_answer_panel_asks_a_model_off_the_device_only_when_told_and_cites_the_results(browser, web):
    serve_model(web, draft=json.dumps({"claims": [{"text": CHECKED, "evidence": [1, 2]}]}))
    web.page(RESULTS, FERRY + ROW.format("second.example"))
    web.page(PAGE, BODY, title="The harbour ferry")
    browser.seed({"hwkx.search": "veltrose", "hwkx.execution": "privateNetwork"})
    browser.start()
    # The setting would have it answered at once on this device, but the model is on the network.
    search(browser, "ferry fare")
    browser.find("About second.example")
    browser.wait_for_text("Generating sends this query and source text to your network AI server.")
    assert not web.seen(MODEL_SERVER + "/*")
    browser.pictures("search-overview-asks")

    browser.press("Generate answer")
    browser.wait_for_text(CHECKED)
    browser.find("Try again")
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))
    assert FARE.encode() in sent and b"ferry fare" in sent
    browser.pictures("search-overview")
    # Each cited passage has its own source, numbered as its citation; here both come from the ferry's page.
    browser.find("Source 2: The harbour ferry")
    browser.press("Source 1: The harbour ferry")
    browser.wait_for_text("Supporting passage")
    browser.pictures("search-overview-evidence")


def test_without_a_model_the_answer_panel_offers_the_model_settings_and_asks_nothing(browser, web):
    web.page(RESULTS, ROW.format("first.example"))
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "ferry")
    browser.find("About first.example")
    browser.wait_for_text("Choose or download a model in Settings to get an AI answer here.")
    assert not browser.has("Generate answer")
    browser.find(re.compile(" · DEMO$"))
    browser.pictures("search-overview-demo")
    browser.press("Choose AI model")
    browser.find("Done")


# The query parameter of each engine of the catalog, but the built-in one, which the first test uses.
ENGINES = {"duckduckgo": ("https://duckduckgo.com/*", "q"), "duckduckgo-html": ("https://html.duckduckgo.com/html/*", "q"),
           "startpage": ("https://www.startpage.com/sp/search*", "query"),
           "brave": ("https://search.brave.com/search*", "q"), "kagi": ("https://kagi.com/search*", "q"),
           "bing": ("https://www.bing.com/search*", "q"), "google": ("https://www.google.com/search*", "q")}


@pytest.mark.parametrize("engine", ENGINES)
def test_every_engine_is_asked_for_the_query_as_written(browser, web, engine):
    pattern, name = ENGINES[engine]
    web.page(pattern, "<p>Results</p>")
    browser.seed({"hwkx.search": engine})
    browser.start()
    search(browser, "C++ & AT&T = 1+1")
    assert web.wait_for(pattern).query == {name: "C++ & AT&T = 1+1"}


def store_key(browser, web):
    """Stores a Brave Search API key by the page's own button, after a first search without one."""
    web.page(RESULTS, ROW.format("first.example"))
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "first")
    browser.press("Set up a Brave Search API key…")
    browser.fill("Brave Search API key", "secret")
    browser.press("Store key")
    browser.wait_for_text("Key stored")
    browser.key("Escape")
    browser.wait_gone("Store key")


def test_a_private_tab_sends_no_key_and_logs_nothing_and_bad_json_falls_back(browser, web):
    browser.seed({"hwkx.ddgPrivate": False})
    store_key(browser, web)
    web.route(BRAVE, Response("{\"web\": {\"results\": [", type="application/json"))
    search(browser, "second")
    browser.wait_for_text("Brave Search returned a response")
    browser.find("About first.example")
    assert len(web.seen(BRAVE)) == 1

    browser.choose("Main menu", "New Private Tab")
    search(browser, "herons")
    browser.wait_for_text("Private tabs use DuckDuckGo so the Brave key never identifies them.")
    assert len(web.seen(BRAVE)) == 1
    assert [request.query["q"] for request in web.seen(RESULTS)] == ["first", "second", "herons"]
    assert not any("secret" in str(request.headers) or "secret" in request.url for request in web.seen(RESULTS))

    browser.key("ctrl+comma")
    browser.press("Privacy")
    browser.press("Network log")
    browser.find("api.search.brave.com")
    # The normal tab's two keyless searches are logged; the private tab's is not.
    assert len(browser.find_all("html.duckduckgo.com", "label")) == 2, browser.outline()


CHALLENGE = """<form id="challenge-form" action="//duckduckgo.com/anomaly.js">
<p>Unfortunately, bots use DuckDuckGo too. Please complete the following challenge.</p></form>"""
SCRIPTED = """<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="javascript:alert(1)">Run me</a></h2>
<a class="result__snippet" href="javascript:alert(1)">A link that runs a script.</a></div>"""
MARKUP = """<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="https://tags.example/">About <i>tags</i> &lt;b&gt;x&lt;/b&gt;</a></h2>
<a class="result__snippet" href="https://tags.example/"><span style="color:red">Red</span> <b>text</b> and a script tag, shown as words.</a></div>"""


def stalled(gate):
    def answer(request):
        gate.wait()
        return "<p>Too late</p>"
    return answer


@pytest.mark.parametrize("case", ["challenge", "time-out", "markup", "script"])
def test_a_bad_answer_of_the_keyless_service_ends_in_a_clear_state(browser, web, case):
    if case == "time-out":
        web.route(RESULTS, stalled(web.gate()))
    else:
        web.page(RESULTS, {"challenge": CHALLENGE, "markup": MARKUP, "script": SCRIPTED + ROW.format("bridge.example")}[case])
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "cats")
    if case == "challenge":
        # Said in the words of a search, not in those of the assistant's page reader.
        assert browser.wait_for_text("Search failed: ").startswith(
            "Search failed: DuckDuckGo answered with a page that holds no results")
        browser.picture("search-challenge")
    elif case == "time-out":
        browser.wait_for_text("Search failed: The request timed out.", timeout=40)
    elif case == "markup":
        browser.find("About tags <b>x</b>", "button")
        browser.wait_for_text("Red text and a script tag, shown as words.")
    else:
        browser.find("About bridge.example")
        assert not browser.has("Run me"), "a result that would run a script is left out"
    assert not browser.has(re.compile("^Searching for"))
    assert not browser.processes("WebKitWebProcess"), "the results are fetched without a web view"


def result(host, path="/"):
    return f"""<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="https://{host}{path}">About {host}</a></h2>
<a class="result__snippet" href="https://{host}{path}">What <b>{host}</b> has to say about cats.</a></div>"""


def always(browser, host, preference, then):
    """Chooses from a result's menu, opened by a right-click as long as a person's, and waits until the results are those
    hosts, in that order."""
    browser.find(f"About {host}", "button").click(button=3, held=True)
    browser.press(f"Always for {host}", "menu item")
    browser.press(preference, "menu item checkbox")
    wait_until(lambda: titles(browser) == [f"About {each}" for each in then], lambda: f"{then}, not {titles(browser)}")


@pytest.mark.slow
def test_views_time_lenses_site_choices_and_rewrites_work_and_outlive_a_restart(browser, web):
    hosts = ["www.reddit.com", "medium.com", "first.example", "second.example", "third.example"]
    web.page(RESULTS, "".join(result(host, "/r/cats/" if "reddit" in host else "/cats") for host in hosts))
    forum = web.page("https://www.reddit.com/r/cats/")
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "cats")
    browser.find("About third.example")

    browser.choose("Any time", "Past week")
    assert web.wait_for(RESULTS, count=2).query.get("df") == "w"
    browser.find("About third.example")
    browser.press("Discussions 1")
    browser.wait_gone("About first.example")
    browser.find("About www.reddit.com")
    browser.press("All 5")
    browser.find("About first.example")

    browser.choose("No lens", "Forums first")
    # The pinned site leads, Forums first lifts the discussion, a raised site goes up and a lowered one down.
    always(browser, "medium.com", "Pin to top", ["medium.com", "www.reddit.com", *hosts[2:]])
    always(browser, "second.example", "Raise", ["medium.com", "www.reddit.com", "second.example", "first.example",
                                                "third.example"])
    always(browser, "first.example", "Lower", ["medium.com", "www.reddit.com", "second.example", "third.example",
                                               "first.example"])
    always(browser, "third.example", "Block", ["medium.com", "www.reddit.com", "second.example", "first.example"])
    browser.press("Set up a Brave Search API key…")
    browser.press("Medium → Scribe")
    browser.key("Escape")
    browser.find("Rewritten link, opens scribe.rip")

    saved = browser.defaults()
    assert saved["hwkx.search.domainPreferences"] == {
        "medium.com": "pin", "second.example": "raise", "first.example": "lower", "third.example": "block"}
    browser.restart()
    search(browser, "cats")
    browser.find("About first.example")
    assert not browser.has("About third.example")
    browser.find("Forums first")
    browser.find("Rewritten link, opens scribe.rip")
    assert titles(browser) == ["About medium.com", "About www.reddit.com", "About second.example",
                               "About first.example"]
    assert {key: browser.defaults()[key] for key in saved if key.startswith("hwkx.search.")} == {
        key: value for key, value in saved.items() if key.startswith("hwkx.search.")}

    # b blocks the site of the selected result; the selection stays in its place, on the next result.
    browser.key("j", "b")
    browser.wait_gone("About medium.com")
    browser.key("Return")
    web.wait_loaded(forum)
    assert browser.defaults()["hwkx.search.domainPreferences"]["medium.com"] == "block"


def test_with_a_model_on_this_device_the_answer_panel_answers_by_itself(browser, web, build_dir):
    install_test_model(browser, build_dir)
    web.page(RESULTS, FERRY + ROW.format("second.example"))
    web.page(PAGE, BODY, title="The harbour ferry")
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "ferry fare")
    browser.find(re.compile(" · LOCAL$"))
    browser.find("Stop")
    browser.wait_gone("Stop", timeout=300)
    # Whatever the small model wrote, the card ends in an answer, to try again, whose citations open their sources: a
    # reason why there is none, as the model's taking too long, is no answer.
    browser.find("Try again")
    texts = browser.texts()
    # The card's texts, less its sources' own numbered titles.
    answer = [text for text in texts[texts.index("AI overview"):texts.index("Try again")] if not text.startswith("[")]
    cited = {number for text in answer for number in re.findall(r"\[(\d+)\]", text)}
    assert cited, answer
    for number in cited:
        browser.find(re.compile(f"^Source {number}: "), "button")
    assert not web.seen("*/v1/*") and not web.seen("*/api/chat*")
    browser.picture("search-overview-local")


def test_with_its_switch_off_the_answer_panel_waits_to_be_asked(browser, web, build_dir):
    install_test_model(browser, build_dir)
    web.page(RESULTS, FERRY + ROW.format("second.example"))
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    browser.key("ctrl+comma")
    browser.press("Search")
    browser.press("Veltrose Search options (API key, lenses, answers)")
    browser.find("Show local AI answers above results", "switch").click()
    wait_until(lambda: browser.defaults().get("hwkx.search.autoAnswer") is False, "the switch stored")
    browser.wait_for_text("End it with ? to get the cited answer straight away.")
    browser.pictures("search-answers-switch")
    browser.press("Done")
    search(browser, "ferry fare")
    # The model on this device would answer at once; here the card only offers to.
    browser.find(re.compile(" · LOCAL$"))
    browser.find("Generate answer")
    assert not browser.has("Stop")
    # A question mark at the end asks for the answer all the same, as the settings say.
    search(browser, "ferry fare?")
    wait_until(lambda: browser.has("Stop") or browser.has("Try again"), "the answer to be asked for")


# Nearly two thousand characters, which the index keeps as three overlapping pieces, all under the site.
TIMETABLE = "https://www.ferries.example/timetable/summer"
CROSSINGS = [f"Crossing {number}: the island ferry leaves the harbour pier on the hour, every day of the summer "
             "timetable, and reaches the island landing forty minutes later. Bicycles ride free, cars must be booked "
             "a day ahead, and the last ferry back leaves the island at ten in the evening. The timetable changes "
             "in autumn, when the ferry sails every second hour. Tickets are sold on board and at the pier kiosk, "
             "which opens half an hour before the first ferry of the morning and closes after the last one."
             for number in range(1, 5)]


def test_a_page_read_before_is_listed_once_under_your_pages_and_opens_its_site(browser, web, build_dir):
    if not (build_dir / "share/harnwick/paraphrase-multilingual-mpnet-base-v2.gguf").exists():
        pytest.skip("the embedding model was not set up")
    text = "\n\n".join(CROSSINGS)
    web.page(TIMETABLE, "".join(f"<p>{each}</p>" for each in CROSSINGS), title="Summer timetable")
    site = web.page("https://www.ferries.example/", "<p>Ferries</p>")
    web.page(RESULTS, ROW.format("first.example"))
    browser.seed({"hwkx.search": "veltrose", "hwkx.ddgPrivate": False, "hwkx.index": True, "hwkx.embed": True})
    browser.start(TIMETABLE)
    web.wait_loaded(TIMETABLE)
    wait_until(lambda: stored(browser, CROSSINGS[-1][-60:]), "the page in the index", 120)

    search(browser, "island ferry timetable")
    browser.find("About first.example")
    browser.press("Your pages 1")
    # The site, not the page: the index keeps neither its address nor its title.
    browser.find("www.ferries.example", "button")
    browser.find("Read before")
    # A passage of the page's own text, as far as a row shows it.
    assert any(len(shown) >= 200 and shown in text for shown in browser.texts()), browser.texts()
    assert not browser.has("About first.example")
    browser.pictures("search-your-pages")
    browser.press("www.ferries.example", "button")
    web.wait_loaded(site)

    browser.choose("Main menu", "New Private Tab")
    search(browser, "island ferry timetable")
    browser.find("About first.example")
    assert browser.has("Your pages 0")


ALMANAC = "https://almanac.example/equinox"
DAYLIGHT = ("At the equinox the Sun stands right above the equator, so day and night last about twelve hours each "
            "everywhere on Earth, from the polar circles to the tropics.")
EQUINOX = [(ALMANAC, "September equinox 2025",
            "The equinox falls on Sep 22, 2025 at 2:19 p.m. EDT, when day and night are nearly equal."),
           ("https://sky.example/autumn", "Autumn equinox",
            "22 September 2025 18:19 UTC marks the start of astronomical autumn in the north.")]


def listing(url, title, snippet):
    return f"""<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="{url}">{title}</a></h2>
<a class="result__snippet" href="{url}">{snippet}</a></div>"""


def test_the_assistant_reads_the_results_page_of_its_tab(browser, web):
    serve_model(web, draft=json.dumps({"claims": [{"text": DAYLIGHT, "evidence": [1]}]}))
    web.page(RESULTS, "".join(listing(*each) for each in EQUINOX))
    web.page(ALMANAC, f"<h1>The September equinox</h1><p>{DAYLIGHT}</p>", title="September equinox")
    with_model_server(browser)
    browser.seed({"hwkx.search": "veltrose"})
    browser.start()
    search(browser, "autumn equinox 2025")
    browser.find("Autumn equinox", "button")
    browser.choose("Main menu", "Ask AI")

    # A question of when is answered from the stated times of the snippets, without a model.
    browser.fill("Ask about this page", "When is the autumn equinox?")
    browser.press("Send")
    browser.wait_for_text("2025-09-22 18:19 UTC")
    # The answer's lines are blocks of their own; a screen reader hears them together.
    answer = browser.find(re.compile("^Assistant: ")).name
    assert "Sep 22, 2025 at 2:19 p.m. EDT" in answer and "22 September 2025 18:19 UTC" in answer, answer
    browser.find("Time conversion uses the displayed search snippets.")
    assert not web.seen(MODEL_SERVER + "/*")
    browser.picture("assistant-results-date")

    # Any other question is answered from the pages behind the results.
    browser.fill("Ask about this page", "Why do day and night last the same at the equinox?")
    browser.press("Send")
    web.wait_for(MODEL_SERVER + "/*")
    browser.wait_gone("Stop")
    assert DAYLIGHT.encode() in model_requests(web)
    assert web.seen(ALMANAC)

    # An action that is not answered from evidence passages has the model read the snippets themselves.
    asked = len(web.seen(MODEL_SERVER + "/*"))
    browser.choose("More", "Extract Facts")
    wait_until(lambda: len(web.seen(MODEL_SERVER + "/*")) > asked, "the model to be asked")
    browser.wait_gone("Stop")
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*")[asked:])
    for _, title, snippet in EQUINOX:
        assert f"Title: {title}".encode() in sent and f"Search snippet: {snippet}".encode() in sent
