"""Content blocking by the built-in lists and the downloaded filter lists, as the servers and the pages see it."""

import json
import re
import subprocess

import pytest
from harness import Response, wait_until
from harness.screen import output, xdotool

# The button in the address field that opens the page's protection panel, named for what it shows.
SHIELD = re.compile("^Shield, ")

PAGE = "https://news.example/article"
LISTS = "https://ublockorigin.github.io/uAssets/"
FILTERS = LISTS + "filters/filters.min.txt"

# Enough harmless lines for the list to pass as whole.
PADDING = "".join(f"padding{number}.invalid##.padding\n" for number in range(5000))


def filter_list(*rules):
    return "! Title: uBlock filters\n" + "".join(rule + "\n" for rule in rules) + PADDING


def metadata(browser, family="ublock"):
    path = browser.data_dir / "PrivacyFilters" / family / "metadata.json"
    return json.loads(path.read_text()) if path.exists() else {}


def wait_installed(browser, family="ublock", files=1, **options):
    """Until the family's lists are compiled, stored and in force."""
    return wait_until(lambda: (lambda state: len(state.get("compiledFiles", [])) >= files and state)(
        metadata(browser, family)), f"the {family} lists to be installed", **options)


def stored_rule_lists(browser):
    folder = browser.data_dir / "PrivacyFilters" / "RuleLists"
    return {path.name: path.stat().st_mtime_ns for path in folder.iterdir() if path.is_file()}


def checking_page(web, url, checks, body="", script=""):
    """A page that reports which of its checks, JavaScript expressions by name, hold once all do or time is up."""
    tests = ",".join(f"{json.dumps(name)}: () => {expression}" for name, expression in checks.items())
    web.page(url, body, script=script + f"""
        const checks = {{{tests}}};
        const results = () => Object.fromEntries(Object.entries(checks).map(([name, check]) => {{
            try {{ return [name, Boolean(check())]; }} catch (error) {{ return [name, false]; }}
        }}));
        const started = Date.now();
        const poll = setInterval(() => {{
            const now = results();
            if (Object.values(now).every(Boolean) || Date.now() - started > 8000) {{
                clearInterval(poll);
                report("checks", now);
            }}
        }}, 100);
    """)
    return url


def test_the_first_page_of_a_fresh_profile_has_the_built_in_lists(browser, web):
    web.route("*www.google-analytics.com/*", "")
    web.route("*securepubads.g.doubleclick.net/*", "")
    web.route("https://cdn.example/*", "")
    web.route("https://widgets.example/set", Response("", headers={"Set-Cookie": "visitor=1; SameSite=None; Secure"}))
    web.page("https://widgets.example/", script="report('visited')")
    url = web.page(PAGE, '<img src="https://widgets.example/pixel.png">'
                         '<script src="https://www.google-analytics.com/analytics.js"></script>'
                         '<script src="https://securepubads.g.doubleclick.net/tag/js/gpt.js"></script>'
                         '<script src="https://cdn.example/after.js"></script>')
    browser.start(url)
    web.wait_loaded(url)
    assert web.seen("https://cdn.example/after.js")
    assert not web.seen("*google-analytics.com*")
    assert not web.seen("*doubleclick.net*")

    # The same host, once a page of its own has given it a cookie, gets none as a third party.
    browser.fill("Address or search", "https://widgets.example/set")
    browser.key("Return")
    web.wait_for("https://widgets.example/set")
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(url, count=2)
    pixels = web.seen("https://widgets.example/pixel.png")
    assert pixels and all(each.headers["Cookie"] is None for each in pixels)


SCRIPTLETS = {
    # name: (filter, what the page does, what must then hold)
    "set-constant": ("set-constant, adConfig.enabled, false", "window.adConfig = {enabled: true};",
                     "adConfig.enabled === false"),
    "abort-on-property-read": ("aopr, adBlockCheck", "",
                               "(() => { try { window.adBlockCheck; return false; } catch (e) { return true; } })()"),
    "abort-on-property-write": ("aopw, showOverlay", "try { window.showOverlay = 1; } catch (e) {}",
                                "window.showOverlay === undefined"),
    "prevent-setTimeout": ("nostif, adTimer", "setTimeout(function adTimer() { window.adTimerRan = true; }, 0);"
                                              "setTimeout(() => { window.otherRan = true; }, 0);",
                           "window.otherRan && !window.adTimerRan"),
    "prevent-addEventListener": ("aeld, adevent", "addEventListener('adevent', () => { window.heard = true; });"
                                                  "addEventListener('other', () => { window.heardOther = true; });"
                                                  "dispatchEvent(new Event('adevent'));"
                                                  "dispatchEvent(new Event('other'));",
                                 "window.heardOther && !window.heard"),
    "noeval-if": ("noeval-if, adcode", "try { eval('window.evalRan = \"adcode\"'); } catch (e) {}",
                  "window.evalRan === undefined"),
    "json-prune": ("json-prune, ads", "", "JSON.parse('{\"ads\": [1], \"text\": 2}').ads === undefined"),
    "remove-attr": ("ra, onclick, #link", "", "!document.querySelector('#link').hasAttribute('onclick')"),
    "remove-class": ("rc, blurred, .story", "", "!document.querySelector('.story').classList.contains('blurred')"),
    "set-local-storage-item": ("set-local-storage-item, consent, true", "",
                               "localStorage.getItem('consent') === 'true'"),
    "set-cookie": ("set-cookie, notice_seen, 1", "", "document.cookie.includes('notice_seen=1')"),
    "remove-node-text": ("rmnt, script, adblock-detect", "", "window.detected === undefined"),
    "trusted-click-element": ("trusted-click-element, #accept", "", "window.accepted === true"),
    "prevent-fetch": ("prevent-fetch, /beacon", "fetch('/beacon/a').then(() => { window.fetched = true; });",
                      "window.fetched === true"),
    "json-prune-fetch-response": ("json-prune-fetch-response, ads",
                                  "fetch('/data.json').then(r => r.json()).then(v => { window.data = v; });",
                                  "window.data && window.data.text === 2 && window.data.ads === undefined"),
}

PROCEDURAL = {
    # id of the element that must be hidden: its filter
    "has-text": "#p1 .card:has-text(Sponsored)",
    "has-text-regex": "#p2 .card:has-text(/promo(ted)?/i)",
    "min-text-length": "#p3 span:min-text-length(20)",
    "upward-count": "#p4 .label:has-text(Advert):upward(2)",
    "upward-selector": "#p5 .label:has-text(Advert):upward(.box)",
    "matches-css": "#p6 div:matches-css(cursor: crosshair)",
    "matches-css-before": "#p7 div:matches-css-before(content: /Ad/)",
    "matches-attr": "#p8 div:matches-attr(data-kind=/^sponsor/)",
    "matches-path": "#p9 div:matches-path(/article)",
    "matches-media": "#p10 div:matches-media(all)",
    "xpath": ":xpath(//div[@id='p11']/div[@title='ad'])",
    "has": "#p12 .box:has(> span:has-text(Ad))",
    "not": "#p13 .box:not(:has-text(Story))",
    "sibling": "#p14 th:has-text(Sponsor) + td",
    "remove": "#p15 .box:has-text(Remove me):remove()",
    "style": "#p16 .box:has-text(Styled):style(visibility: hidden !important)",
}

PROCEDURAL_BODY = """
<div id=p1><div class=card>Sponsored</div><div class=card>News</div></div>
<div id=p2><div class=card>PROMOTED</div><div class=card>News</div></div>
<div id=p3><span>a very long text of thirty letters</span><span>short</span></div>
<div id=p4><div class=outer><div><span class=label>Advert</span></div></div><div class=outer>Story</div></div>
<div id=p5><div class=box><div><span class=label>Advert</span></div></div><div class=box>Story</div></div>
<div id=p6><div style="cursor: crosshair">x</div><div>Story</div></div>
<style>#p7 div.a::before { content: "Ad"; }</style><div id=p7><div class=a>x</div><div>Story</div></div>
<div id=p8><div data-kind=sponsored>x</div><div data-kind=news>Story</div></div>
<div id=p9><div>x</div></div>
<div id=p10><div>x</div></div>
<div id=p11><div title=ad>x</div><div title=news>Story</div></div>
<div id=p12><div class=box><span>Ad</span></div><div class=box><p><span>Ad</span></p></div></div>
<div id=p13><div class=box>Junk</div><div class=box>Story</div></div>
<table id=p14><tr><th>Sponsor</th><td>x</td></tr><tr><th>Price</th><td>Story</td></tr></table>
<div id=p15><div class=box>Remove me</div><div class=box>Story</div></div>
<div id=p16><div class=box>Styled</div><div class=box>Story</div></div>
"""


def shown(selector):
    return f"getComputedStyle(document.querySelector({json.dumps(selector)})).display !== 'none'"


def hidden(selector):
    return f"getComputedStyle(document.querySelector({json.dumps(selector)})).display === 'none'"


PROCEDURAL_CHECKS = {
    "has-text": f"{hidden('#p1 .card')} && {shown('#p1 .card + .card')}",
    "has-text-regex": f"{hidden('#p2 .card')} && {shown('#p2 .card + .card')}",
    "min-text-length": f"{hidden('#p3 span')} && {shown('#p3 span + span')}",
    "upward-count": f"{hidden('#p4 .outer')} && {shown('#p4 .outer + .outer')}",
    "upward-selector": f"{hidden('#p5 .box')} && {shown('#p5 .box + .box')}",
    "matches-css": f"{hidden('#p6 div')} && {shown('#p6 div + div')}",
    "matches-css-before": f"{hidden('#p7 div')} && {shown('#p7 div + div')}",
    "matches-attr": f"{hidden('#p8 div')} && {shown('#p8 div + div')}",
    "matches-path": hidden("#p9 div"),
    "matches-media": hidden("#p10 div"),
    "xpath": f"{hidden('#p11 div')} && {shown('#p11 div + div')}",
    "has": f"{hidden('#p12 .box')} && {shown('#p12 .box + .box')}",
    "not": f"{hidden('#p13 .box')} && {shown('#p13 .box + .box')}",
    "sibling": f"{hidden('#p14 td')} && {shown('#p14 tr + tr td')}",
    "remove": "document.querySelectorAll('#p15 .box').length === 1",
    "style": "getComputedStyle(document.querySelector('#p16 .box')).visibility === 'hidden'"
             " && getComputedStyle(document.querySelector('#p16 .box + .box')).visibility === 'visible'",
}


def test_filter_lists_block_hide_and_fix_pages(browser, web):
    host_rules = [f"news.example##+js({rule})" for rule, _, _ in SCRIPTLETS.values()]
    host_rules += [f"news.example##{selector}" for selector in PROCEDURAL.values()]
    web.route(FILTERS, filter_list(
        "||adnet.example^$script", "@@||adnet.example/allowed.js", "||spy.example^$important", "@@||spy.example^",
        "news.example##.banner", "widgets.example##.frame-ad", "news.example##.page-only", *host_rules))
    for script in ["https://adnet.example/ad.js", "https://adnet.example/allowed.js", "https://spy.example/s.js",
                   "https://cdn.example/last.js"]:
        web.route(script, Response("", type="text/javascript"))
    web.route("https://news.example/beacon/*", "")
    web.json("https://news.example/data.json", {"ads": [1], "text": 2})
    web.route("https://widgets.example/frame", Response(
        "<!doctype html><div class=frame-ad>x</div><div class=page-only>y</div><script>"
        "function report(n, v) { fetch('/.report', {method: 'POST', body: JSON.stringify([n, v])}); }"
        "const poll = setInterval(() => {"
        " const ad = getComputedStyle(document.querySelector('.frame-ad')).display;"
        " if (ad === 'none') { clearInterval(poll);"
        "  report('frame', getComputedStyle(document.querySelector('.page-only')).display); } }, 100);"
        "</script>"))
    setup = "".join(setup for _, setup, _ in SCRIPTLETS.values())
    checks = {name: check for name, (_, _, check) in SCRIPTLETS.items()}
    checks |= PROCEDURAL_CHECKS
    checks["banner"] = hidden(".banner")
    url = checking_page(
        web, PAGE, checks, script=setup,
        body='<div class=banner>Ad</div><a id=link onclick="alert(1)">Link</a><p class="story blurred">Story</p>'
             '<button id=accept onclick="window.accepted = true">Accept</button>'
             '<script>/* adblock-detect */ window.detected = true;</script>' + PROCEDURAL_BODY +
             '<script src="https://adnet.example/ad.js"></script><script src="https://adnet.example/allowed.js">'
             '</script><script src="https://spy.example/s.js"></script>'
             '<iframe src="https://widgets.example/frame"></iframe><script src="https://cdn.example/last.js"></script>')
    browser.start("about:blank")
    assert wait_installed(browser)["adsListID"]

    browser.fill("Address or search", url)
    browser.key("Return")
    results = web.reported("checks")
    assert [name for name, holds in results.items() if not holds] == []
    assert web.reported("frame") == "block", "The frame got the rules of the page's host."
    assert web.seen("https://cdn.example/last.js") and web.seen("https://adnet.example/allowed.js")
    assert not web.seen("https://adnet.example/ad.js")
    assert not web.seen("https://spy.example/*")
    assert not web.seen("https://news.example/beacon/*")
    before = stored_rule_lists(browser)

    # Without the list's server, the next start blocks with what it has stored, and compiles nothing.
    web.route(LISTS + "*", Response("", status=503))
    browser.restart(url)
    assert not [name for name, holds in web.reported("checks", count=2).items() if not holds]
    assert len(web.seen("https://adnet.example/allowed.js")) == 2
    assert not web.seen("https://adnet.example/ad.js")
    assert stored_rule_lists(browser) == before


def serve_real_lists(web, test_data):
    lists = test_data / "lists"
    for path in (lists / "uAssets").rglob("*.txt"):
        web.file(LISTS + str(path.relative_to(lists / "uAssets")), path, type="text/plain")
    web.file("https://pgl.yoyo.org/adservers/serverlist.php", lists / "hosts.txt", type="text/plain")


def test_a_failed_update_is_one_line_of_the_log(browser, web):
    # This web has none of the lists: each is answered with "Not found".
    failed = "[privacy] Operation failed; sensitive error details omitted"
    browser.start("about:blank")
    web.wait_for(LISTS + "filters/annoyances-cookies.txt")
    wait_until(lambda: browser.log.count(failed) >= 2, "both families' updates to fail")
    browser.stop()
    assert browser.log.count(failed) == 2


def test_a_server_that_says_unchanged_when_nothing_is_stored_is_not_taken_for_installed_lists(browser, web):
    # Nothing was asked "If-None-Match", so a 304 has no list behind it.
    web.route(LISTS + "*", Response("", status=304))
    browser.seed({"hwkx.ubo.lists": ["ublock-filters"], "hwkx.ubo.cookies.enabled": False})
    browser.start("about:blank")
    web.wait_for(FILTERS)
    open_protection_lists(browser)
    browser.wait_for_text("Update failed, and no site fixes are installed yet. The browser tries again in a few hours; "
                          "“Update now” tries at once.")
    assert not browser.has(re.compile("Previously installed site fixes"))
    browser.find(re.compile("^Update failed, and no site fixes")).hover()
    browser.picture("filter-lists-none-installed")


def test_the_real_lists_download_compile_and_block(browser, web, test_data):
    serve_real_lists(web, test_data)
    web.route("https://cdn.example/*", Response("", type="text/javascript"))
    web.route("https://ads.152media.com/*", Response("", type="text/javascript"))
    browser.start("about:blank")
    fixes = wait_installed(browser, files=8, timeout=300)
    cookies = wait_installed(browser, "ublock-cookies", files=2, timeout=300)
    wait_until(lambda: (browser.data_dir / "PrivacyFilters" / "maintained.json").exists(), "the hosts list")
    assert fixes["adsListID"] and fixes["privacyListID"] and fixes["cosmeticListID"]
    assert cookies["cosmeticListID"] or cookies["adsListID"]
    assert "failed to compile" not in browser.log, "The engine refused a rule list."
    assert all(state["lines"] > 0 for state in fixes["files"].values())

    # A host that only EasyList names.
    url = web.page(PAGE, '<script src="https://ads.152media.com/tag.js"></script>'
                         '<script src="https://cdn.example/last.js"></script>')
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(url)
    assert web.seen("https://cdn.example/last.js")
    assert not web.seen("*152media.com*")


QUICK_FIXES = LISTS + "filters/quick-fixes.min.txt"
UNBREAK = LISTS + "filters/unbreak.min.txt"
AD_PAGE_BODY = '<script src="https://adnet.example/ad.js"></script><script src="https://cdn.example/last.js"></script>'


def serve_one_list(web, *rules):
    """Only the lists that go with "uBlock filters", which is the only one chosen."""
    web.route(FILTERS, filter_list(*rules))
    web.route(QUICK_FIXES, "! Title: uBlock filters – Quick fixes\n" + PADDING[:2000])
    web.route(UNBREAK, "! Title: uBlock filters – Unbreak\n" + PADDING[:20000])
    for script in ["https://adnet.example/*", "https://other.example/*", "https://cdn.example/*"]:
        web.route(script, Response("", type="text/javascript"))


def open_protection_lists(browser):
    browser.key("ctrl+comma")
    browser.press("Privacy")
    browser.press("Protection list updates")
    return browser.find("Protection lists")


def blocks_the_ad(browser, web, count):
    """Loads the page anew, and tells whether the listed script stayed away."""
    url = web.page(PAGE, AD_PAGE_BODY)
    before = len(web.seen("https://adnet.example/ad.js"))
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_for("https://cdn.example/last.js", count=count)
    return len(web.seen("https://adnet.example/ad.js")) == before


def test_the_protection_lists_screen(browser, web):
    serve_one_list(web, "||adnet.example^$script", "news.example##+js(set-constant, a, 1)")
    browser.seed({"hwkx.ubo.lists": ["ublock-filters", "easylist"]})
    browser.start("about:blank")
    wait_installed(browser, files=3)
    open_protection_lists(browser)
    browser.wait_for_text("Site fixes updated. Could not download: EasyList.")
    browser.wait_for_text("5,003 lines")
    assert not browser.find("Use bundled rules only").enabled
    browser.pictures("protection-lists")

    browser.press("EasyList", "switch")
    wait_until(lambda: browser.defaults()["hwkx.ubo.lists"] == ["ublock-filters"], "EasyList to be left out")
    browser.pictures("protection-lists-chosen")
    browser.press("Remove downloaded filter lists")
    browser.wait_for_text("Downloaded site fixes removed.")
    browser.wait_for_text("Not downloaded yet")
    assert not browser.find("Remove downloaded filter lists").enabled
    browser.pictures("protection-lists-removed")


def test_a_separator_at_the_end_of_a_filter_also_matches_the_end_of_the_address(browser, web):
    serve_one_list(web, "/track.gif^", "/dynaTraceMonitor^", "||ads.example/insert^$third-party")
    web.route("https://ads.example/*", Response("", type="text/javascript"))
    blocked = ["https://cdn.example/track.gif", "https://cdn.example/a/track.gif?id=1",
               "https://cdn.example/dynaTraceMonitor", "https://ads.example/insert"]
    allowed = ["https://cdn.example/track.gifs", "https://ads.example/inserted"]
    url = web.page(PAGE, "".join(f'<img src="{address}">' for address in blocked[:3] + allowed[:1]) +
                   "".join(f'<script src="{address}"></script>' for address in [blocked[3], allowed[1]]))
    browser.seed({"hwkx.ubo.lists": ["ublock-filters"], "hwkx.ubo.cookies.enabled": False})
    browser.start("about:blank")
    wait_installed(browser, files=3)
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(url)
    assert [address for address in allowed if not web.seen(address)] == []
    assert [request.url for request in web.requests if request.url in blocked] == []


def bad_answers():
    whole = filter_list("||other.example^$script")
    too_long = 7_000_000
    return {
        "truncated": Response(iter([whole[:len(whole) // 2].encode()]), type="text/plain",
                              headers={"Content-Length": str(len(whole))}),
        "oversized": Response("! Title: uBlock filters\n" + "x.invalid##.x\n" * (too_long // 14),
                              type="text/plain"),
        "redirected": Response(status=302, headers={"Location": "https://elsewhere.example/filters.min.txt"}),
        "html": Response("<!doctype html><title>Sign in</title>" + "<p>page</p>\n" * 6000),
    }


@pytest.mark.parametrize("answer", ["truncated", "oversized", "redirected", "html"])
def test_a_bad_answer_leaves_the_lists_in_force(browser, web, answer):
    serve_one_list(web, "||adnet.example^$script")
    web.route("https://elsewhere.example/*", filter_list("||other.example^$script"))
    browser.seed({"hwkx.ubo.lists": ["ublock-filters"], "hwkx.ubo.cookies.enabled": False})
    browser.start("about:blank")
    installed = wait_installed(browser, files=3)
    web.route(FILTERS, bad_answers()[answer])
    open_protection_lists(browser)
    browser.find_all("Update now", "list item")[1].click()
    browser.wait_for_text("Site fixes are up to date, except: uBlock filters.")
    assert metadata(browser)["adsListID"] == installed["adsListID"]
    browser.key("Escape")
    assert blocks_the_ad(browser, web, count=1)


def test_a_full_disk_leaves_the_lists_in_force(browser, web):
    serve_one_list(web, "||adnet.example^$script")
    browser.seed({"hwkx.ubo.lists": ["ublock-filters"], "hwkx.ubo.cookies.enabled": False})
    browser.start("about:blank")
    installed = wait_installed(browser, files=3)
    folder = browser.data_dir / "PrivacyFilters" / "ublock"
    used = sum(path.stat().st_size for path in folder.iterdir())
    web.route(FILTERS, filter_list("||other.example^$script", *[f"site{n}.invalid##.more" for n in range(20000)]))
    subprocess.run(["cp", "-a", str(folder), str(browser.home / "stash")], check=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={used + 200_000}", "full", str(folder)], check=True)
    try:
        subprocess.run(f"cp -a {browser.home / 'stash'}/. {folder}/", shell=True, check=True)
        open_protection_lists(browser)
        browser.find_all("Update now", "list item")[1].click()
        browser.wait_for_text("Update failed. Previously installed site fixes remain active.")
        assert metadata(browser)["adsListID"] == installed["adsListID"]
        browser.key("Escape")
        assert blocks_the_ad(browser, web, count=1)
        assert not web.seen("https://other.example/*")
    finally:
        browser.stop()
        subprocess.run(["umount", str(folder)], check=True)


def test_a_killed_update_leaves_the_lists_in_force(browser, web):
    serve_one_list(web, "||adnet.example^$script")
    browser.seed({"hwkx.ubo.lists": ["ublock-filters"], "hwkx.ubo.cookies.enabled": False})
    browser.start("about:blank")
    wait_installed(browser, files=3)
    # Enough new rules that the helper is still at work when the browser dies.
    web.route(FILTERS, filter_list("||other.example^$script", *[f"||ad{n}.invalid^" for n in range(60000)]))
    open_protection_lists(browser)
    browser.find_all("Update now", "list item")[1].click()
    wait_until(lambda: browser.processes("RuleCompiler"), "the rule compiler")
    browser.kill()

    web.route(LISTS + "*", Response("", status=503))
    browser.start("about:blank")
    assert blocks_the_ad(browser, web, count=1)


def test_a_window_that_a_page_opens_counts_what_is_hidden_in_it_for_its_own_tab(browser, web):
    web.route(FILTERS, filter_list("news.example##.banner"))
    web.page(PAGE, "<div class=banner>Ad</div><div class=banner>Ad</div><p>Story</p>", title="Article")
    opener = web.page("https://maps.example/", '<button style="position: fixed; inset: 0">Read</button>', title="Maps",
                      script=f"document.querySelector('button').onclick = () => open('{PAGE}')")
    browser.start("about:blank")
    wait_installed(browser)
    browser.fill("Address or search", opener)
    browser.key("Return")
    web.wait_loaded(opener)
    browser.page().click(at=(100, 100))
    web.wait_loaded(PAGE)
    wait_until(lambda: browser.find("Address or search").text == PAGE, "the window's tab to be selected")
    browser.press(SHIELD)
    browser.find("This site: news.example")

    def hidden_count():
        texts = browser.texts()
        return texts[texts.index("Ads and page elements hidden") + 1]
    wait_until(lambda: hidden_count() == "2", lambda: f"the window's tab to count 2 hidden, not {hidden_count()}")
    browser.key("Escape")
    browser.press("Maps")
    browser.press(SHIELD)
    browser.find("This site: maps.example")
    assert hidden_count() == "0"


def activate(window, x_window):
    """Gives a window the focus. The window manager may pass over a request that comes too soon after another."""
    def attempt():
        if not window.has_state("active"):
            xdotool("windowactivate", x_window)
        return window.has_state("active")

    wait_until(attempt, "the window to have the focus")


def test_lists_that_fall_due_while_windows_stay_open_are_fetched_once_as_a_window_comes_to_the_front(browser, web):
    hosts = "https://pgl.yoyo.org/*"
    held = web.gate()

    @web.route(hosts)
    def hosts_list(request):
        def pieces():
            held.wait()
            yield "".join(f"127.0.0.1 ads{number}.example\n" for number in range(600))
        return Response(pieces(), type="text/plain")

    serve_one_list(web)
    browser.seed({"hwkx.filters.automatic": False, "hwkx.ubo.lists": ["ublock-filters"]})
    browser.start("about:blank")
    first = wait_until(lambda: browser.windows() and browser.windows()[0], "a window")
    first_id = output("xdotool", "getactivewindow").strip()
    browser.key("ctrl+n")
    wait_until(lambda: len(browser.windows()) == 2, "a second window")

    # Turned on while both windows stay open, the updates fall due, and the next window to come to the front asks.
    open_protection_lists(browser)
    browser.press("Automatic list updates", "switch")
    browser.wait_stored({"hwkx.filters.automatic": True})
    browser.press("Done")
    activate(first, first_id)
    web.wait_for(hosts)
    # A window that opens while that download goes on fetches what is left, and not the hosts list again.
    browser.key("ctrl+n")
    web.wait_for(FILTERS)
    held.set()
    wait_installed(browser)
    wait_until(lambda: (browser.data_dir / "PrivacyFilters" / "maintained.json").exists(), "the hosts list")

    # Nothing is due now, so the next window to show asks for nothing.
    browser.key("ctrl+n")
    wait_until(lambda: len(browser.windows()) == 4, "a fourth window")
    page = web.page(PAGE, "<p>Story</p>")
    browser.fill("Address or search", page)
    browser.key("Return")
    web.wait_loaded(page)
    for url in [hosts, FILTERS, QUICK_FIXES, UNBREAK, LISTS + "filters/annoyances-cookies.txt"]:
        assert len(web.seen(url)) == 1, url
