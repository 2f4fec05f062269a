"""Research, fact checks, product tables, the notes export, and pages and prices kept under watch: everything they read
comes from the test web, and DuckDuckGo's HTML page answers in its own format."""

import contextlib
import html
import json
import random
import re
import sqlite3
from urllib.parse import quote, urlsplit

from harness import wait_until
from harness.browser import set_desktop
from harness.web import REPORT_SCRIPT, Response
from test_library import ARTICLE, run, share
from test_settings import store_path

SEARCH = "https://html.duckduckgo.com/html/*"
GOAL = "AT&T plans"
CLOSING = "Only the excerpts above were retrieved. Claims not supported by these sources are omitted."
AD = ('<div class="result results_links results_links_deep result--ad "><div class="links_main links_deep '
      'result__body"><h2 class="result__title"><a rel="nofollow" class="result__a" '
      'href="https://duckduckgo.com/y.js?ad_domain=ads.example&amp;ad_provider=bingv7aa&amp;u3=x">Cheap plans</a>'
      '</h2><a class="result__snippet" href="https://duckduckgo.com/y.js?ad_domain=ads.example">Ad</a></div></div>')
CHALLENGE = """<form id="challenge-form" action="//duckduckgo.com/anomaly.js">
<p>Unfortunately, bots use DuckDuckGo too. Please complete the following challenge.</p></form>"""


def results(addresses, redirected=True):
    """DuckDuckGo's results page: one `web-result` a hit, after an advertisement, linked through its redirect or
    directly."""
    rows = [AD]
    for number, address in enumerate(addresses, 1):
        link = f"//duckduckgo.com/l/?uddg={quote(address, safe='')}&amp;rut=5e{number}" if redirected else address
        rows.append(f'<div class="result results_links results_links_deep web-result "><div class="links_main '
                    f'links_deep result__body"><h2 class="result__title"><a rel="nofollow" class="result__a" '
                    f'href="{html.escape(link)}">Result {number}</a></h2><a class="result__snippet" '
                    f'href="{html.escape(link)}">A snippet of result {number}.</a></div></div>')
    return ('<!DOCTYPE html><html><head><title>at DuckDuckGo</title></head><body><div id="links" class="results">'
            + "".join(rows) + "</div></body></html>")


def serve_search(web, answers):
    """Answers each query with its entry: a results page, a `Response`, or a function of the request."""
    def answer(request):
        found = answers.get(request.query.get("q"), results([]))
        return found(request) if callable(found) else found
    web.route(SEARCH, answer)


def queries(web):
    return [request.query["q"] for request in web.seen(SEARCH)]


def logged(browser):
    """The network log's entries of research and fact checks."""
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        return [f"{reason} {destination}" for reason, destination in
                store.execute("SELECT reason, destination FROM NetworkEvent ORDER BY rowid")
                if reason.startswith(("Research", "Fact check"))]


def stored_rows(browser, query):
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        return store.execute(query).fetchall()


def open_screen(browser, title, control):
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press(title, "list item")
    browser.find(control)


def go_dark(browser, back_to):
    """Switches the theme in the open settings window, and comes back to the screen."""
    browser.press("Appearance", "list item")
    browser.choose("Theme", "Dark")
    browser.press(back_to, "list item")


def load(browser, web, url):
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(url)


def text_page(web, url, text, title=""):
    """A page whose visible text, as a page is read without its engine, is `text` alone."""
    return web.page(url, html.escape(text), title=title)


def reports(browser, lines):
    """How often the screen shows a report of these lines, one block of its Markdown a label, once it does."""
    def count():
        texts = browser.texts()
        return sum(texts[start:start + len(lines)] == lines for start in range(len(texts)))
    wait_until(count, f"a report that ends {lines[-3:]}")
    return count()


def test_research_cites_only_what_it_retrieved_and_keeps_its_report(browser, web):
    short, kept, failing = "https://short.example/", "https://kept.example/plans", "https://down.example/"
    long, other, last = "https://long.example/review", "https://other.example/", "https://last.example/"
    text_page(web, short, "s" * 80)
    # The title is no part of what the page shows, and the second search finds the page again.
    text_page(web, kept, "k" * 81, title="Plans")
    web.route(failing, Response("Broken", 500))
    text_page(web, long, "L" * 1000)
    text_page(web, other, "o" * 90)
    text_page(web, last, "t" * 40)
    serve_search(web, {GOAL: results([short, kept, failing, "https://fourth.example/"]),
                       f"{GOAL} review": results([long, f"{kept}#fares", other, last], redirected=False)})
    browser.start()
    open_screen(browser, "Research", "Create workspace")
    assert not browser.find("Search → extract → cite").enabled

    browser.fill("Research goal", GOAL)
    browser.press("Create workspace")
    browser.wait_for_text("Queries: AT&T plans · AT&T plans review · AT&T plans comparison")
    browser.press("Search → extract → cite")
    browser.wait_for_text(CLOSING)
    assert queries(web) == [GOAL, f"{GOAL} review"]
    assert not web.seen("https://fourth.example/*")
    assert logged(browser) == [
        "Research search html.duckduckgo.com", "Research fetch short.example", "Research fetch kept.example",
        "Research fetch down.example", "Research search html.duckduckgo.com", "Research fetch long.example",
        "Research fetch other.example", "Research fetch last.example"]
    # Its Markdown shows as Markdown does, without its marks: headings, and quotations set off by a bar.
    report = [GOAL, "Sources retrieved by this app:", "[1] kept.example", kept, "k" * 81, "[2] Result 1", long,
              "L" * 400, "[3] Result 3", other, "o" * 90, CLOSING]
    browser.find("[1] kept.example", "heading")
    # In the message and under the project; the first page kept is in the selected tab.
    assert reports(browser, report) == 2
    web.wait_loaded(kept)
    browser.find("Search → extract → cite")
    browser.picture("research-light")

    browser.stop()
    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    open_screen(browser, "Research", "Create workspace")
    assert reports(browser, report) == 1
    assert browser.has(GOAL)
    assert browser.find("Search → extract → cite").enabled
    browser.picture("research-dark")


def test_a_failed_research_run_keeps_what_it_had_and_no_result_reaches_a_local_address(browser, web):
    public, second = "https://public.example/tides", "https://second.example/tides"
    locals_ = ["http://127.0.0.1/admin", "http://192.168.1.1/", "http://router.example/"]
    web.resolve("router.example", "192.168.1.1")
    web.redirect("https://hop.example/", "http://127.0.0.1/behind")
    gate = web.gate()
    stall = {"on": False}

    def public_page(request):
        if stall["on"]:
            gate.wait()
        return Response(f"<p>{'p' * 100}</p>")
    web.route(public, public_page)
    text_page(web, second, "q" * 100)
    answers = {"tides": results([public, *locals_[:2]]), "tides review": results([locals_[2], "https://hop.example/", second]),
               "captcha": Response(CHALLENGE)}
    serve_search(web, answers)
    browser.start()
    open_screen(browser, "Research", "Create workspace")
    browser.fill("Research goal", "tides")
    browser.press("Create workspace")
    browser.press("Search → extract → cite")
    report = ["[2] second.example", "https://second.example/tides", "q" * 100, CLOSING]
    assert reports(browser, report)
    for address in (*locals_, "http://127.0.0.1/behind"):
        assert not web.seen(address), address
    assert web.seen("https://hop.example/")
    assert [entry for entry in logged(browser) if "fetch" in entry] == [
        "Research fetch public.example", "Research fetch hop.example", "Research fetch second.example"]

    # A run that stalls shows that it runs; the failing second search leaves the report and the first sources.
    stall["on"] = True
    answers["tides review"] = Response("Too busy", 500)
    browser.press("Search → extract → cite")
    running = browser.find("Running…")
    assert not running.enabled
    browser.picture("research-running-light")
    gate.set()
    browser.wait_for_text("Couldn’t read this page. Try refreshing, then ask again.")
    browser.find("Search → extract → cite")
    assert reports(browser, report)
    assert len(stored_rows(browser, "SELECT rowid FROM ResearchSource")) == 3
    browser.picture("research-error-light")

    # A goal of spaces, and a search that meets a challenge in place of results.
    browser.fill("Research goal", "   ")
    browser.press("Create workspace")
    # The message is Markdown, whose paragraph ends at its last word.
    wait_until(lambda: "Queries:" in browser.texts(), "the empty queries")
    browser.press("Search → extract → cite")
    browser.wait_for_text("No pages were retrieved for “   ”. Nothing was invented.")
    before = len(web.seen(SEARCH))
    browser.fill("Research goal", "captcha")
    browser.press("Create workspace")
    browser.press("Search → extract → cite")
    browser.wait_for_text("No pages were retrieved for “captcha”. Nothing was invented.")
    assert queries(web)[before:] == ["captcha", "captcha review"]


def article(web, url, canonical, heading, text, dress=""):
    """An article whose head names `canonical` as its page, in the site's `dress` of links around it."""
    web.route(url, Response(f'<!doctype html><html><head><title>{heading}</title><link rel="canonical" '
                            f'href="{canonical}"></head><body>{dress}<h1>{heading}</h1><p>{text}</p></body></html>'))
    return " ".join([*re.sub("<[^>]*>", " ", dress).split(), heading, text])


def test_research_cites_each_article_once_whatever_page_it_names_as_its_own(browser, web):
    """Articles of one site that name its front page in any spelling, or their section, as their page are each a
    source; an article's AMP page and its page for phones are the article."""
    site, menu = "https://e11.example", '<nav><a href="/">Home</a> <a href="/news/">News</a></nav>'
    fronts = [f"{site}/en/", f"{site}/en/", f"{site}/index.html", "https://www.e11.example/index.html", "/home", "/home",
              f"{site}/news/", "/news/"]
    texts = {}
    for number, canonical in enumerate(fronts, 1):
        url = f"{site}/news/2026/story-{number}"
        texts[url] = article(web, url, canonical, f"Harbour story {number}",
                             f"Story {number} of the harbour desk tells what changed at quay {number} this spring, "
                             f"and what the harbour authority plans for it next year.")
    amp, story = f"{site}/amp/news/ferries", f"{site}/news/ferries"
    phone, desktop = "https://m.d12.example/tides", "https://d12.example/tides"
    ferries = "The ferries to the island leave the north quay every hour from six in the morning, the harbour desk says."
    tides = "High water at the harbour comes at seven in the morning this week, and the lock gates open an hour before it."
    texts[amp] = article(web, amp, story, "Ferries every hour", ferries, dress=menu)
    texts[story] = article(web, story, story, "Ferries every hour", ferries)
    texts[phone] = article(web, phone, desktop, "Tides this week", tides, dress='<nav><a href="/">Menu</a></nav>')
    texts[desktop] = article(web, desktop, desktop, "Tides this week", tides)
    stories = list(texts)[:8]
    serve_search(web, {"harbour": results(stories[:3]), "harbour review": results(stories[3:6]),
                       "quays": results([*stories[6:8], amp]), "quays review": results([story, phone, desktop])})
    browser.start()
    open_screen(browser, "Research", "Create workspace")

    def run(goal, cited):
        """Runs the goal, and checks that its report cites these results, each under its site's name."""
        browser.fill("Research goal", goal)
        browser.press("Create workspace")
        browser.press("Search → extract → cite")
        lines = [goal, "Sources retrieved by this app:"]
        for number, url in enumerate(cited, 1):
            lines += [f"[{number}] {urlsplit(url).hostname}", url, texts[url]]
        assert reports(browser, [*lines, CLOSING])

    run("harbour", stories[:6])
    run("quays", [*stories[6:8], amp, phone])
    assert len(web.seen(story)) == 1 and len(web.seen(desktop)) == 1
    assert len(stored_rows(browser, "SELECT rowid FROM ResearchSource")) == 10


def cited_addresses(browser, goal, addresses):
    """The addresses that the report of `goal` cites, once the screen shows it whole."""
    def shown():
        texts = browser.texts()
        if goal not in texts or CLOSING not in texts[texts.index(goal):]:
            return None
        start = texts.index(goal)
        block = texts[start:texts.index(CLOSING, start)]
        return [text for text in block if text in addresses]
    return wait_until(shown, f"the report of {goal!r}")


WORDS = ("from monday the ferries to the island leave the north quay every hour from six in the morning and the last "
         "boat back leaves at eleven at night while tickets stay at five euros for adults and two for children and "
         "bicycles travel free on every crossing").split()


def story(number):
    """An article's own text of two paragraphs, which says what no other number's says: its words in an order of
    its own."""
    words = WORDS[:]
    random.Random(number).shuffle(words)
    return f"<p>{' '.join(words[:20])}.</p><p>{' '.join(words[20:])}.</p>"


def article_of(number):
    return f"<article><h1>Harbour story {number}</h1><p>By Anna Berg, harbour desk</p>{story(number)}</article>"


DRESS = ('<header><a href="/">Harbour Times</a><nav><a href="/news/">News</a> <a href="/sport/">Sport</a></nav>'
         '</header><div class="cookie-notice">We use cookies to count visits. <button>Accept</button></div>')
NOTICE = ("<h1>THE HARBOUR TIMES</h1><p>Subscribe to the Harbour Times today and read every story from the quays, the "
          "boats and the island without limits, with our morning newsletter, the crossword and the tide tables for "
          "the whole year included. Cancel at any time in your account.</p>")
DATELINE = "<p>NORTH QUAY, Tuesday 3 March, 06:40, by the harbour desk of the Harbour Times</p>"
MENU = "<div>" + "".join(f"<div>{item}</div>" for item in ["Home", "News", "Sport", "Tides", "Ferries", "Jobs"]) + "</div>"


def test_research_cites_one_article_once_whatever_holds_its_text_and_two_articles_of_a_site_twice(browser, web):
    """Pairs of results in both orders: copies of one article that differ by a line, the elements that hold its text
    or a redirect are one source; articles of one site that share its notices, dateline or menu are two."""
    site = "https://times.example"

    def serve(path, body, canonical="/"):
        url = site + path
        web.route(url, Response(f'<!doctype html><html><head><title>Harbour</title><link rel="canonical" '
                                f'href="{canonical}"></head><body>{body}</body></html>'))
        return url

    web.redirect(f"{site}/news/ferries-old", f"{site}/news/ferries", status=301)
    first, second, third = article_of(1), article_of(2), article_of(3)
    one = [
        (serve("/news/ferries", DRESS + first),
         serve("/amp/news/ferries", first.replace("</p><p>", "</p><p>Advertisement</p><p>", 2),
               canonical=f"{site}/news/ferries-old")),
        (serve("/news/quay", DRESS + second.replace("</h1>", "</h1><p>Listen to this article · 4 min</p>")),
         serve("/m/news/quay", second.replace("<p>By Anna", "<div>By Anna").replace("desk</p>", "desk</div>")
               .replace("h1>", "h2>"))),
        (serve("/news/tickets", third),
         serve("/news/tickets-print", DRESS + third.replace("<p>", "<div>").replace("</p>", "</div>"))),
    ]
    two = [
        (serve("/news/notice-4", NOTICE + story(4)), serve("/news/notice-5", NOTICE + story(5))),
        (serve("/news/dateline-6", DATELINE + story(6)), serve("/news/dateline-7", DATELINE + story(7))),
        (serve("/news/menu-8", MENU + story(8).replace("p>", "div>")),
         serve("/news/menu-9", MENU + story(9).replace("p>", "div>"))),
    ]
    answers, expected = {}, {}
    for kind, pairs in [("copies", one), ("articles", two)]:
        for order in ["in order", "reversed"]:
            goal = f"harbour {kind} {order}"
            firsts, seconds = zip(*[pair if order == "in order" else pair[::-1] for pair in pairs])
            answers[goal], answers[f"{goal} review"] = results(firsts), results(seconds)
            expected[goal] = list(firsts) if kind == "copies" else [*firsts, *seconds]
    serve_search(web, answers)
    browser.start()
    open_screen(browser, "Research", "Create workspace")
    addresses = {url for pair in one + two for url in pair}
    for goal, cited in expected.items():
        browser.fill("Research goal", goal)
        browser.press("Create workspace")
        browser.press("Search → extract → cite")
        assert cited_addresses(browser, goal, addresses) == cited, goal


CLAIMS = [f"Claim {number} says the harbour ferry sails at dawn every single day" for number in range(1, 8)]
CLAIM_PAGE = "https://claims.example/ferry"


LABEL = re.compile("^(On page|Unverified|Supported by retrieved page)$")


def labels(browser):
    return [each.name for each in browser.find_all(LABEL, "label")]


def assess(browser, rows):
    """Presses the button until the page has been read, and returns the labels of the rows."""
    def attempt():
        browser.press("Assess claims on this page")
        wait_until(lambda: browser.has(LABEL) or browser.has("No claim-like sentences were found on this page."),
                   "the assessments")
        found = labels(browser)
        return len(found) == rows and found
    return wait_until(attempt, f"{rows} assessments", timeout=60)


def lists_its_claims(browser, web, claims_by_page):
    """Has Fact Check assess each page, and checks that it lists just that page's claims, each found on the page."""
    for url, claims in claims_by_page.items():
        load(browser, web, url)
        open_screen(browser, "Fact Check", "Assess claims on this page")
        assert assess(browser, len(claims)) == ["On page"] * len(claims), url
        for claim in claims:
            browser.find(claim)
        browser.press("Done")


def test_fact_check_labels_claims_only_by_pages_it_retrieved_itself(browser, web):
    agrees, differs, fails = "https://agrees.example/ferry", "https://differs.example/", "https://fails.example/"
    # The title and the heading stand apart from the claims; a sentence too long to be a claim is passed over.
    web.page(CLAIM_PAGE, f"<p>{CLAIMS[0]}.</p><p>{'The timetable of the ferry across the bay, ' * 6}in full.</p>"
             "<h2>Timetable</h2>" + "".join(f"<p>{claim}.</p>" for claim in CLAIMS[1:]), title="Ferry claims")
    text_page(web, agrees, "The HARBOUR ferry sails at dawn from the quay.")
    text_page(web, differs, "Buses leave the square hourly.")
    web.route(fails, Response("Gone", 502))
    answers = {CLAIMS[0]: results([agrees]), CLAIMS[1]: results([differs]), CLAIMS[2]: results([agrees])}
    serve_search(web, answers)
    browser.start(CLAIM_PAGE)
    web.wait_loaded(CLAIM_PAGE)
    open_screen(browser, "Fact Check", "Assess claims on this page")
    assert assess(browser, 5) == ["On page"] * 5
    assert not web.seen(SEARCH) and not logged(browser)
    browser.find("Not checked against other retrieved pages.")
    browser.find(CLAIMS[0])

    browser.press("Search DuckDuckGo HTML for corroboration", "switch")
    assert assess(browser, 3) == ["Supported by retrieved page", "Unverified", "Supported by retrieved page"]
    assert queries(web) == CLAIMS[:3]
    assert len(web.seen(agrees)) == 2 and len(web.seen(differs)) == 1
    assert len(browser.find_all(f"{agrees} — The HARBOUR ferry sails at dawn from the quay.")) == 2
    browser.find(f"{differs} — Buses leave the square hourly.")

    # A result page that fails, and a search that answers 429.
    answers[CLAIMS[1]] = results([fails])
    answers[CLAIMS[2]] = Response("Slow down", 429)
    before = len(logged(browser))
    browser.press("Assess claims on this page")
    browser.find("Search did not return a page.")
    assert labels(browser) == ["Supported by retrieved page", "Unverified", "Unverified"]
    browser.find("No independent page was retrieved.")
    assert logged(browser)[before:] == [
        "Fact check search html.duckduckgo.com", "Fact check fetch agrees.example",
        "Fact check search html.duckduckgo.com", "Fact check fetch fails.example",
        "Fact check search html.duckduckgo.com"]
    browser.picture("fact-check-light")

    # A search that never answers, and a result on this computer, which is never asked.
    gate = web.gate()

    def stalled(request):
        gate.wait()
        return results([])
    answers[CLAIMS[0]] = results(["http://127.0.0.1/private"])
    answers[CLAIMS[2]] = stalled
    browser.press("Assess claims on this page")
    wait_until(lambda: len(browser.find_all("Search did not return a page.")) == 1
               and len(browser.find_all("No independent page was retrieved.")) == 2, "the failed rows", timeout=60)
    assert not web.seen("http://127.0.0.1/*")
    assert "Fact check fetch 127.0.0.1" not in logged(browser)
    gate.set()
    go_dark(browser, "Fact Check")
    assert assess(browser, 5) == ["On page"] * 5
    browser.picture("fact-check-dark")
    browser.press("Done")

    # Private: the same labels, and nothing in the log.
    answers[CLAIMS[0]] = results([agrees])
    answers[CLAIMS[2]] = Response("Slow down", 429)
    before = logged(browser)
    browser.key("ctrl+shift+n")
    load(browser, web, CLAIM_PAGE)
    open_screen(browser, "Fact Check", "Assess claims on this page")
    browser.press("Search DuckDuckGo HTML for corroboration", "switch")
    assert assess(browser, 3) == ["Supported by retrieved page", "Unverified", "Unverified"]
    assert logged(browser) == before
    browser.press("Done")

    web.page("https://plain.example/", "<h1>Plain</h1><ul><li>Short words</li><li>Only</li></ul>", title="Plain")
    load(browser, web, "https://plain.example/")
    open_screen(browser, "Fact Check", "Assess claims on this page")
    browser.press("Assess claims on this page")
    browser.find("No claim-like sentences were found on this page.")


# Pages of today in several languages, each with the claims that its sentences make: a title or a unit before a name or
# a noun ends none, and "etc." before a capital ends one.
CLAIMS_BY_LANGUAGE = {
    "https://claims.example/de": [
        "Im vergangenen Jahr fuhren 3,5 Mio. Fahrgäste mit den Fähren zwischen Hafen und Insel",
        "Die neue Brücke über den Hafen kostet nach der letzten Schätzung 1,2 Mrd. Euro",
        "Zum großen Hafenfest im Sommer kamen wieder mehr als 40 Tsd. Besucher in die Altstadt"],
    "https://claims.example/fr": [
        "M. Le Goff, maire du port depuis douze ans, prendra la parole demain matin",
        "Hier soir, M. Du Pont a présenté les nouveaux horaires des bateaux pour l\u2019île"],
    "https://claims.example/es": [
        "Ayer por la tarde el Sr. De la Fuente presentó los nuevos horarios del puerto",
        "La clínica del Dr. De Souza abre todos los días a las nueve junto al muelle"],
    "https://claims.example/hi": [
        "डॉ. शर्मा ने बंदरगाह के पास एक नया अस्पताल खोला है जो हर दिन खुला रहता है",
        "प्रो. वर्मा ने छात्रों को बंदरगाह के इतिहास के बारे में एक लंबा भाषण दिया"],
    "https://claims.example/en": [
        "Visitors to the island should bring hats, gloves, sun cream, water, etc",
        "Tickets for the evening boat cost five euros at the quay",
        "The café by the pier sells tea, cake, sandwiches, soup, etc",
        "Anna runs it every summer with her two brothers"],
}


def test_fact_check_claims_are_whole_sentences_in_every_language(browser, web):
    stops = {"https://claims.example/hi": "।"}
    for url, claims in CLAIMS_BY_LANGUAGE.items():
        web.page(url, "<h1>Harbour news</h1><p>" + " ".join(claim + stops.get(url, ".") for claim in claims) + "</p>")
    browser.start()
    lists_its_claims(browser, web, CLAIMS_BY_LANGUAGE)


# Pages whose full stops the words after them tell: a capital after a company's or a measure's abbreviation, or a word
# that the page writes in small letters, begins a sentence; an abbreviation in brackets, before initials or in small
# letters, an initial before a name with particles, and a quotation before its speaker go on with it.
SENTENCES_BY_PAGE = {
    "https://claims.example/en-ends": (
        "The island ferries are run by Harbour Lines Inc. Anna Berg founded the company in the spring of 1998. "
        "The crossing to the island takes fifty minutes approx. The return trip takes a little longer in winter. "
        "The two new ferries for the island were built in the U.S. Shipyards there build ferries for many countries, "
        "and most shipyards in the region build fishing boats.",
        ["The island ferries are run by Harbour Lines Inc", "Anna Berg founded the company in the spring of 1998",
         "The crossing to the island takes fifty minutes approx", "The return trip takes a little longer in winter",
         "The two new ferries for the island were built in the U.S"]),
    "https://claims.example/en-goes-on": (
        "The timetable of the winter ferries is in the harbour report (ibid. Table 3) for every month of the year. "
        "“Get on board now, the wind is turning!” shouted the captain to the people on the quay. "
        "“Is the ferry from the island late again?” asked the woman at the ticket office.",
        ["The timetable of the winter ferries is in the harbour report (ibid. Table 3) for every month of the year",
         "“Get on board now, the wind is turning!” shouted the captain to the people on the quay",
         "“Is the ferry from the island late again?” asked the woman at the ticket office"]),
    "https://claims.example/de-ends": (
        "Die Zahl der täglichen Fähren zur Insel stieg im Sommer von 10 auf 12. Fahrgäste loben vor allem die späte "
        "Fähre am Abend. Das große Hafenfest der Stadt beginnt am 3. Oktober mit einem langen Umzug.",
        ["Die Zahl der täglichen Fähren zur Insel stieg im Sommer von 10 auf 12",
         "Fahrgäste loben vor allem die späte Fähre am Abend",
         "Das große Hafenfest der Stadt beginnt am 3. Oktober mit einem langen Umzug"]),
    "https://claims.example/es-names": (
        "La historia del puerto la escribió A. Del Río en un libro que todavía se vende en el muelle. "
        "«¡Nos vamos ya, que sube la marea!» gritó el capitán desde el puente del barco.",
        ["La historia del puerto la escribió A. Del Río en un libro que todavía se vende en el muelle",
         "«¡Nos vamos ya, que sube la marea!» gritó el capitán desde el puente del barco"]),
    "https://claims.example/it-titles": (
        "La nuova biglietteria del porto è stata progettata dal dott. Bianchi con due colleghi. Il contratto per la "
        "nuova banchina è stato firmato ieri dall'avv. Verdi in comune.",
        ["La nuova biglietteria del porto è stata progettata dal dott. Bianchi con due colleghi",
         "Il contratto per la nuova banchina è stato firmato ieri dall'avv. Verdi in comune"]),
    "https://claims.example/pl": (
        "Nowy port jachtowy otworzył wczoraj prof. Kowalski z uniwersytetu morskiego. Biuro kapitanatu mieści się "
        "przy ul. Długiej obok starego spichlerza. Msza dla rybaków odbywa się w kościele św. Anny każdej niedzieli.",
        ["Nowy port jachtowy otworzył wczoraj prof. Kowalski z uniwersytetu morskiego",
         "Biuro kapitanatu mieści się przy ul. Długiej obok starego spichlerza",
         "Msza dla rybaków odbywa się w kościele św. Anny każdej niedzieli"]),
}


def test_fact_check_claims_end_where_the_words_after_a_full_stop_show_it(browser, web):
    for url, (text, _) in SENTENCES_BY_PAGE.items():
        web.page(url, f"<h1>Harbour news</h1><p>{html.escape(text)}</p>")
    short = web.page("https://claims.example/short", "<h1>Harbour news</h1><p>Boats sail. Ferries too. "
                     "The quay is open.</p>")
    browser.start()
    lists_its_claims(browser, web, {url: claims for url, (_, claims) in SENTENCES_BY_PAGE.items()})
    # A page of sentences too short to be claims says why it lists none.
    load(browser, web, short)
    open_screen(browser, "Fact Check", "Assess claims on this page")
    browser.press("Assess claims on this page")
    browser.find("None of the sentences on this page is 41 to 219 characters long, as a claim must be.")
    browser.pictures("fact-check-no-claim")


def table_cells(browser, first, rest, rows):
    """The cells of a table that the screen shows, a list to a row, from its header on, once it has `rows` rows; no line
    of it is Markdown."""
    width = 1 + len(rest)

    def shown():
        texts = browser.texts()
        if first not in texts:
            return None
        start = texts.index(first)
        cells = texts[start:start + width * rows]
        return cells if len(cells) == width * rows and cells[1:width] == rest else None
    cells = wait_until(shown, f"a table of {rows} rows under {first!r}")
    assert not [text for text in browser.texts() if text.lstrip().startswith(("|", "#", ">"))]
    return [cells[index:index + width] for index in range(0, len(cells), width)]


def test_product_tables_compare_the_public_tabs_as_they_show(browser, web):
    kettle, mug, secret = "https://kettle.example/k", "https://mug.example/m", "https://secret.example/s"
    web.page(kettle, "<h1>Kettle | Steel</h1><p>Now $1,299.99, with free delivery to every address.</p>", title="Kettle")
    web.page(mug, "<h1>Mug</h1><p>Only 49 € each, in every colour of the pottery.</p>", title="Mug")
    web.page(secret, "<h1>Secret gift</h1><p>A present for $5.00 that nobody may know about.</p>", title="Secret")
    browser.start(kettle)
    web.wait_loaded(kettle)
    open_screen(browser, "Product Tables", "Extract products from open tabs")
    browser.press("Extract products from open tabs")
    browser.wait_for_text("Kettle | Steel $1,299.99")
    browser.find("Open at least two product pages.")
    browser.press("Done")

    browser.key("ctrl+t")
    load(browser, web, mug)
    browser.key("ctrl+shift+n")
    load(browser, web, secret)
    # Six pages stay awake, so the kettle's and the mug's go to sleep and give what was last read of them.
    for number in range(5):
        browser.open(web.page(f"https://shelf{number}.example/", "<p>Nothing for sale here.</p>", title=""))
        web.wait_loaded(f"https://shelf{number}.example/")
    wait_until(lambda: len(browser.processes("WebKitWebProcess")) <= 6, "two pages to sleep")
    open_screen(browser, "Product Tables", "Extract products from open tabs")
    browser.press("Extract products from open tabs")
    cells = table_cells(browser, "Product", ["Price", "Source"], rows=3)
    assert cells == [["Product", "Price", "Source"], ["Kettle | Steel", "$1,299.99", "kettle.example"],
                     ["Mug", "—", "mug.example"]], cells
    assert not [text for text in browser.texts() if "Secret gift" in text or "$5.00" in text]
    assert browser.wait_for_text("Kettle | Steel $1,299.99") == "Kettle | Steel $1,299.99\nMug "
    browser.picture("product-tables-light")
    go_dark(browser, "Product Tables")
    browser.press("Extract products from open tabs")
    table_cells(browser, "Product", ["Price", "Source"], rows=3)
    browser.picture("product-tables-dark")


def test_the_notes_export_copies_and_saves_the_markdown_and_the_json(browser, web):
    browser.start()
    open_screen(browser, "Export Notes", "Export notes as Markdown")
    browser.press("Export notes as Markdown")
    browser.find("No notes yet.")
    browser.find("[]")
    assert not browser.has("Copy Markdown")
    browser.stop()

    # A page shared from another program, and a quotation from a page.
    atlas = "https://atlas.example/tides"
    share(browser, atlas, "Tide atlas", "note")
    page = web.page("https://skies.example/quasars", ARTICLE, title="Quasars",
                    script="getSelection().selectAllChildren(document.querySelectorAll('p')[1])")
    browser.start(page)
    browser.press("Done")
    browser.press("Save as note")
    browser.find("Saved as a note")
    open_screen(browser, "Export Notes", "Export notes as Markdown")
    browser.press("Export notes as Markdown")
    markdown = browser.wait_for_text("# Tide atlas")
    quoted, shared = markdown.split("\n\n---\n\n")
    assert shared == f"# Tide atlas\n\nSource: {atlas}\n\nShared from another app.\n\n{atlas}"
    assert quoted.startswith("# Quote\n\nSource: https://skies.example/\n\n> A quasar is the bright centre")
    exported = json.loads(browser.wait_for_text('"markdown"'))
    assert [list(note) for note in exported] == [["markdown", "quote", "source", "title"]] * 2
    assert exported[1] == {"markdown": f"Shared from another app.\n\n{atlas}", "quote": "", "source": atlas,
                           "title": "Tide atlas"}
    assert "A quasar is the bright centre of a distant galaxy" in exported[0]["quote"]
    browser.press("Copy Markdown")
    wait_until(lambda: browser.clipboard == markdown, "the Markdown on the clipboard")
    browser.picture("export-notes-light")

    saved = browser.home / "notes.md"
    browser.press("Save Markdown…")
    browser.find("Name:")
    browser.key("ctrl+a")
    browser.type(str(saved))
    browser.key("Return")
    wait_until(lambda: saved.is_file() and saved.read_text() == markdown, "the saved Markdown")
    go_dark(browser, "Export Notes")
    browser.press("Export notes as Markdown")
    browser.find("Copy Markdown")
    browser.picture("export-notes-dark")


def watched_rows(browser):
    return stored_rows(browser, "SELECT title, note, lastFingerprint, lastChangedAt FROM WatchedPage ORDER BY rowid")


def test_the_page_monitor_counts_changes_and_pages_it_could_not_fetch(browser, web):
    tides, harbour = "https://tides.example/today", "https://harbour.example/boats"
    text = {"now": "High water at noon."}
    web.route(tides, lambda request: Response(
        f"<!doctype html><title>Tides</title><script>{REPORT_SCRIPT}</script><body><p>{text['now']}</p>"
        "<script>addEventListener('load', () => report('load ' + location.href));</script>"))
    web.page(harbour, "<p>Boats in the harbour.</p>", title="Harbour")
    browser.start(tides)
    web.wait_loaded(tides)
    open_screen(browser, "Page Monitor", "Watch this page")
    browser.press("Watch this page")
    browser.wait_for_text("Watch saved.")
    browser.find(tides)
    wait_until(lambda: watched_rows(browser)[0][2], "the first snapshot")
    browser.press("Check now")
    browser.wait_for_text("Changed 0 of 1.")
    assert browser.wait_for_text("Changed 0 of 1.").startswith("Checked while Harnwick was open.")

    text["now"] = "High water at one."
    browser.press("Check now")
    browser.wait_for_text("Changed 1 of 1.")
    # The row tells when, in the numeric date of the locale.
    wait_until(lambda: any(re.fullmatch(r"Changed \d+/\d+/\d+, .*", each) for each in browser.texts()),
               "the row's change")
    browser.picture("page-monitor-light")

    with web.offline():
        browser.press("Check now")
        browser.wait_for_text("Changed 0 of 1. Not fetched: 1.")
    browser.press("Done")

    load(browser, web, harbour)
    run(browser, "track changes", "Watch This Page")
    wait_until(lambda: len(watched_rows(browser)) == 2, "the palette's watch")
    assert watched_rows(browser)[1][:2] == ("Harbour", "command")

    browser.stop()
    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    open_screen(browser, "Page Monitor", "Watch this page")
    browser.find(harbour)
    browser.find(tides)
    browser.picture("page-monitor-dark")
    browser.find_all("Delete", "button")[0].click()
    browser.wait_gone(harbour)
    assert [row[0] for row in watched_rows(browser)] == ["Tides"]
    browser.find(tides)


def test_every_check_of_the_page_monitor_reads_the_page_after_product_tables(browser, web):
    tides = web.page("https://tides.example/today", "<p>High water at noon.</p>", title="Tides")
    shops = [web.page(f"https://shop{number}.example/item", f"<h1>Kettle {number}</h1><p>Now $1{number}.99</p>",
                      title=f"Kettle {number}") for number in range(2)]
    browser.start(shops[0])
    for page in (shops[1], tides):
        browser.key("ctrl+t")
        load(browser, web, page)
    open_screen(browser, "Product Tables", "Extract products from open tabs")
    browser.press("Extract products from open tabs")
    table_cells(browser, "Product", ["Price", "Source"], rows=3)

    browser.press("Page Monitor", "list item")
    browser.press("Watch this page")
    browser.wait_for_text("Watch saved.")
    wait_until(lambda: watched_rows(browser) and watched_rows(browser)[0][2], "the first snapshot")
    before = len(web.seen(tides))
    for check in range(1, 4):
        browser.press("Check now")
        web.wait_for(tides, count=before + check)
        browser.wait_for_text("Changed 0 of 1.")


# A numeric date and a time of the 24-hour clock, or of the 12-hour one with its half of the day held to it.
TWENTY_FOUR_HOURS = re.compile(r"\d+/\d+/\d+, [0-2]\d:[0-5]\d(?![\s\u00a0]*[AP]M)")
TWELVE_HOURS = re.compile(r"\d+/\d+/\d+, 1?\d:[0-5]\d\u00a0[AP]M")


def test_times_are_shown_with_the_desktops_clock_and_follow_it(browser, web):
    tides, kettle = "https://tides.example/today", "https://shop.example/kettle"
    text = {"now": "High water at noon."}
    web.route(tides, lambda request: Response(
        f"<!doctype html><title>Tides</title><script>{REPORT_SCRIPT}</script><body><p>{text['now']}</p>"
        "<script>addEventListener('load', () => report('load ' + location.href));</script>"))
    web.page(kettle, "<h1>Kettle</h1>", title="Kettle £12.99")
    set_desktop(browser.environment, "clock-format", "24h")
    browser.start(tides)
    web.wait_loaded(tides)
    open_screen(browser, "Page Monitor", "Watch this page")
    browser.press("Watch this page")
    wait_until(lambda: watched_rows(browser)[0][2], "the first snapshot")
    text["now"] = "High water at one."
    browser.press("Check now")
    browser.wait_for_text("Changed 1 of 1.")
    wait_until(lambda: any(TWENTY_FOUR_HOURS.fullmatch(each.removeprefix("Changed ")) for each in browser.texts()),
               "the row's change, in a time of the 24-hour clock")
    browser.press("Done")

    load(browser, web, kettle)
    open_screen(browser, "Price Watch", "Save current product price")
    browser.press("Save current product price")
    browser.find("Saved £12.99 locally.")
    wait_until(lambda: any(TWENTY_FOUR_HOURS.search(each) for each in browser.texts()), "the price's time")
    # The desktop's choice holds from the moment it changes.
    set_desktop(browser.environment, "clock-format", "12h")
    browser.press("Save current product price")
    wait_until(lambda: any(TWELVE_HOURS.search(each) for each in browser.texts()), "a time of the 12-hour clock")
    assert not any("\u202f" in each for each in browser.texts())


def test_price_watch_keeps_the_prices_of_each_address_on_this_computer(browser, web):
    kettle, plain = "https://shop.example/kettle?colour=red", "https://shop.example/about"
    web.page(kettle, "<h1>Kettle</h1><p>In stock.</p>", title="Kettle £12.99")
    web.page(plain, "<p>About the shop.</p>", title="About")
    browser.start(kettle)
    web.wait_loaded(kettle)
    open_screen(browser, "Price Watch", "Save current product price")
    browser.press("Save current product price")
    # The answer stands right under the button that asked for it, above the history and its note.
    answer, button = browser.find("Saved £12.99 locally."), browser.find("Save current product price")
    assert 0 <= answer.bounds.y - (button.bounds.y + button.bounds.height) <= 24, (answer.bounds, button.bounds)
    cells = table_cells(browser, "When", ["Price"], rows=2)
    assert cells[1][1] == "£12.99" and cells[1][0], cells
    browser.picture("price-watch-light")
    browser.press("Done")

    load(browser, web, plain)
    open_screen(browser, "Price Watch", "Save current product price")
    browser.press("Save current product price")
    browser.find("No price was visible. Recorded “unknown”.")
    assert table_cells(browser, "When", ["Price"], rows=2)[1][1] == "unknown"
    go_dark(browser, "Price Watch")
    browser.press("Save current product price")
    wait_until(lambda: browser.texts().count("unknown") == 2, "the second row")
    browser.picture("price-watch-dark")
    # Another query string, or none, is another history.
    assert stored_rows(browser, "SELECT urlString, productName, priceText FROM PriceSnapshot ORDER BY rowid") == [
        (kettle, "Kettle £12.99", "£12.99"), (plain, "About", "unknown"), (plain, "About", "unknown")]
