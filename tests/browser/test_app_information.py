"""What the program tells about itself: the release notes at the right starts, the tips, the legal texts, About, the
platform's status and the roadmap's hubs."""

import re
from pathlib import Path


from harness import wait_until
from harness.browser import version
from harness.system_services import LowMemoryMonitor

TEXTS = Path(__file__).resolve().parents[2] / "src/Features/AppInformation/Texts"
PUT_AWAY = "Don’t show for this version"
LOCALIZATION = ("On a Spanish desktop the window itself is in Spanish: its header, tab list, address row, find bar, "
                "the banners and questions over the page, main menu, start page and assistant, with the tasks of "
                "Browse & act, their steps, approval cards and timeline. What a task's tools report for the model, the "
                "settings and the other windows and sheets stay in English, and so does the whole browser in any other "
                "language.")


def shows(browser, text):
    """Whether a label holds exactly this text, as a file holds it."""
    return any(each.strip() == text.strip() for each in browser.texts())


def shows_notes(browser, notes):
    """Whether the release notes show as Markdown does, a label to a block: the title without its "#", each item
    after a bullet of its own."""
    shown = []
    for line in filter(None, notes.strip().split("\n")):
        if line.startswith("# "):
            shown.append(line[2:])
        else:
            shown += ["•", line[2:]] if line.startswith("- ") else [line]
    texts = browser.texts()
    return any(texts[start:start + len(shown)] == shown for start in range(len(texts)))


def open_settings(browser, pane):
    browser.key("ctrl+comma")
    browser.press(pane)


def test_the_release_notes_show_once_a_version_after_the_guide_and_never_in_staged_launches(browser, web, build_dir):
    notes = (TEXTS / "WhatsNew.md").read_text()

    # Before the guide has ended there are none, also after it ends in that window.
    browser.seed({"hwkx.onboarding": None})
    browser.start()
    browser.press("Set up later")
    browser.find("Address or search")
    assert not browser.has(PUT_AWAY)

    # The next start has the guide done and nothing put away: the notes, as they ship.
    browser.restart()
    browser.find(PUT_AWAY)
    assert shows_notes(browser, notes)
    browser.pictures("whats-new")
    browser.press(PUT_AWAY)
    browser.wait_gone(PUT_AWAY)
    assert browser.defaults()["hwkx.lastSeenWhatsNew"] == version(build_dir / "bin/Harnwick")
    browser.restart()
    browser.find("Address or search")
    assert not browser.has(PUT_AWAY)

    # Another version put away shows them again, and closing them by Escape keeps them for the next start.
    browser.stop()
    browser.seed({"hwkx.lastSeenWhatsNew": "0.0.9"})
    for _ in range(2):
        browser.start()
        browser.find(PUT_AWAY)
        browser.key("Escape")
        browser.wait_gone(PUT_AWAY)
        browser.stop()
    assert browser.defaults()["hwkx.lastSeenWhatsNew"] == "0.0.9"

    # Staged launches never show them.
    for scene in ("home", "settings"):
        browser.environment["HWKX_SCREENSHOT"] = scene
        browser.start()
        browser.find("Address or search")
        assert not browser.has(PUT_AWAY)
        browser.stop()
    del browser.environment["HWKX_SCREENSHOT"]
    # Nor does the assistant's self test, which opens its page and asks for a summary of it.
    page = web.page("https://en.wikipedia.org/wiki/Web_browser", "<article><h1>Web browser</h1>" + "".join(
        f"<p>A web browser fetches pages from servers and draws them on the screen. Part {index} of its work is "
        "keeping each site apart from the others, so that one page cannot read what another holds.</p>"
        for index in range(1, 6)) + "</article>", title="Web browser")
    browser.environment["HWKX_SELFTEST_AI"] = "1"
    browser.start()
    web.wait_loaded(page)
    # The summary is asked for a while after the window was built.
    wait_until(lambda: browser.has(re.compile("^Assistant: ")), "the summary", timeout=60)
    browser.pictures("self-test")
    assert not browser.has(PUT_AWAY)
    browser.stop()
    del browser.environment["HWKX_SELFTEST_AI"]

    # From the palette they show on demand; from the settings the button only records the version.
    browser.start()
    browser.key("Escape")
    browser.wait_gone(PUT_AWAY)
    browser.key("ctrl+k")
    browser.type("release notes")
    browser.press("What’s New", "button")
    browser.find(PUT_AWAY)
    browser.key("Escape")
    browser.wait_gone(PUT_AWAY)
    open_settings(browser, "What’s New")
    browser.press(PUT_AWAY)
    wait_until(lambda: browser.defaults()["hwkx.lastSeenWhatsNew"] != "0.0.9", "the version recorded")
    assert shows_notes(browser, notes) and browser.has(PUT_AWAY)


def test_tips_legal_texts_about_and_the_platform_screens_say_what_ships(browser):
    browser.start()
    open_settings(browser, "Tips")
    browser.find("Tips", "heading")
    for title in ("Summarize", "Compare tabs", "Private Mode", "Never Use Cloud", "Agent"):
        browser.find(title)
    browser.wait_for_text("It does not hide you from websites or your network, and it is not a VPN.")
    browser.pictures("tips")

    browser.press("Legal")
    browser.find("Counsel reviewed: No")
    browser.wait_for_text("It is not a substitute for independent legal counsel.")
    browser.pictures("legal")
    for link, file in (("Privacy Policy", "Legal/PrivacyPolicy.md"), ("Terms of Use", "Legal/Terms.md"),
                       ("Licenses", "Licenses.md")):
        browser.press(link)
        browser.find(link, "heading")
        assert shows(browser, (TEXTS / file).read_text())
        browser.pictures(f"{link}")
        browser.press("Back")

    browser.press("About")
    browser.find("Version 0.1.0 (1)")
    browser.find("Limitations")
    assert not any("iCloud" in text or "iOS" in text for text in browser.texts())
    browser.pictures("about")

    browser.press("Windows")
    browser.find("Enabled")
    browser.press("Performance")
    browser.find("Live web view cap")
    browser.find("Normal")
    browser.pictures("performance")

    # The release checks without an entry of their own, and a phase's hub, are reached from the roadmap.
    browser.press("Buildout")
    browser.press("Schema")
    for _ in range(2):
        browser.press("Verify v2 migration plan")
        browser.find("Schema v2 is registered. Cloud sync stays off.")
    browser.press("Back")
    for screen, control in (("Localization", "Catalog ready"), ("Accessibility", "Prefer reduced motion"),
                            ("App Store", "Privacy claims"), ("macOS", "Available in this scheme")):
        browser.press(screen)
        browser.find(control)
        if screen == "Localization":
            # The Spanish catalog is the one that the build put beside the program, and the banner says what of the
            # browser it covers, with no word of a feature that is not there.
            browser.find("Yes")
            browser.wait_for_text("Spanish is included for chrome keys such as Send.")
            browser.find(LOCALIZATION)
            assert not browser.has(re.compile("^This screen compiles"))
        browser.pictures(f"{screen}")
        if screen == "macOS":
            browser.press("Encrypted backup (a file you save)")
            browser.find("Export encrypted backup", "button")
            browser.press("Back")
        browser.press("Back")
    browser.press("Hub of Phase 2")
    browser.find("Phase 2", "heading")
    browser.wait_for_text("Scaffolded features throw and never claim to work.")
    rows = [each.name for each in browser.find_all(re.compile(", (Shipped|Partial|Scaffolded)$"))]
    assert rows[0] == "Attach tabs as evidence, Shipped" and len(rows) == 18
    assert [row for row in rows if not row.endswith("Shipped")] == ["On-device embeddings + RAG, Partial",
                                                                       "Research collections, Partial",
                                                                       "Other model runtimes, Scaffolded"]
    browser.pictures("hub")
    # Trying a feature that is here opens it: a screen of its own over the try-it screen, which then says so.
    browser.press("Semantic history search, Shipped")
    browser.press("Try in this build")
    browser.find("Search locally", "button")
    browser.press("Back")
    browser.find("Runnable.")
    browser.press("Back")
    browser.press("Other model runtimes, Scaffolded")
    assert not browser.has(re.compile("^Runnable"))
    browser.press("Try in this build")
    browser.wait_for_text("is scaffolded for Phase 2 and is not enabled in this build.")
    browser.pictures("try")
    # A window of the browser opens over the page, in place of the settings.
    for _ in range(2):
        browser.press("Back")
    browser.press("Hub of Phase 1")
    browser.press("Bookmarks, Shipped")
    browser.press("Try in this build")
    browser.find("Import…", "button")
    assert not browser.has("Buildout")


def test_after_a_memory_warning_the_performance_screen_shows_the_cap_that_the_tabs_keep(browser):
    monitor = LowMemoryMonitor()
    try:
        browser.start()
        open_settings(browser, "Performance")
        browser.find("Normal")
        monitor.warn()

        def drawn_anew(value):
            browser.press("Windows")
            browser.press("Performance")
            return browser.has(value)

        wait_until(lambda: drawn_anew("Tabs frozen, AI shortened"), "the warning to arrive")
        assert value_of(browser, "Live web view cap") == "2"
        browser.picture("performance-under-pressure")
        # The pressure passes 20 s after the warning; the tabs keep their lower cap, and the screen says so.
        wait_until(lambda: drawn_anew("Normal"), "the pressure to pass", timeout=60)
        assert value_of(browser, "Live web view cap") == "2"
    finally:
        monitor.close()


def value_of(browser, title):
    """The value beside a title in a row of the settings: the next text in the window's order."""
    texts = browser.texts()
    return texts[texts.index(title) + 1]


# Features of each kind of place, what trying one shows, and whether the settings stay open over it.
TRIED = [
    ("Phase 1", "Assistant UI, Shipped", "Ask about this page", False),
    ("Phase 1", "Select-to-ask, Shipped", "Ask Veltrose in the text selection menu", True),
    ("Phase 4", "Popup blocking, Shipped", "Block pop-up windows", True),
    ("Phase 4", "Per-page tracker shield, Shipped", "Ads and page elements hidden", False),
    ("Phase 6", "Performance budget, Shipped", "Live web view cap", True),
    # Spanish ships for the window itself, so its feature is there to try.
    ("Phase 6", "Localization, Partial", "Catalog ready", True),
]


def test_the_buildout_counts_what_its_phases_list_and_trying_a_feature_that_is_here_opens_it(browser, web):
    page = web.page("https://news.example/today", "<h1>Today</h1>", title="Today")
    browser.start(page)
    web.wait_loaded(page)
    open_settings(browser, "Buildout")
    totals = {status: int(value_of(browser, status)) for status in ("Shipped", "Partial", "Scaffolded")}
    listed = {status: 0 for status in totals}
    for phase in range(7):
        browser.press(f"Hub of Phase {phase}")
        browser.find(f"Phase {phase}", "heading")
        for row in browser.find_all(re.compile(", (Shipped|Partial|Scaffolded)$")):
            listed[row.name.rsplit(", ", 1)[1]] += 1
        browser.press("Back")
    assert listed == totals and sum(totals.values()) == 130, (listed, totals)

    for phase, row, shown, staysInSettings in TRIED:
        browser.press(f"Hub of {phase}")
        browser.press(row)
        assert not browser.has(re.compile("not in this build")), row
        browser.press("Try in this build")
        browser.find(shown)
        assert browser.has("Buildout") == staysInSettings, row
        if staysInSettings:
            browser.press("Back")
            browser.find("Runnable.")
            browser.press("Back")
            browser.press("Back")
        else:
            browser.key("Escape")
            browser.wait_gone(shown)
            open_settings(browser, "Buildout")
