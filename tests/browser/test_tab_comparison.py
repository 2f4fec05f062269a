"""Tabs marked in the tab overview and handed to the assistant, to be summarised or compared."""

import json
import re

from harness import wait_until
from test_assistant import BODY, FARE, MODEL_SERVER, PAGE, serve_model, with_model_server
from test_library import run

BRIDGE = "https://bridge.example/toll"
TOLL = "The bridge over the bay charges no toll to anyone who walks or cycles across it."
COMPARISON = "Only the ferry costs money."
COMPARE = "Compare these tabs. Explain the meaningful agreements and differences using their source passages."


def overview(browser):
    return wait_until(lambda: next((each for each in browser.windows() if each.has("Summarize selected")), None),
                      "the tab overview")


def open_tabs(browser, web, *addresses):
    browser.start(addresses[0])
    web.wait_loaded(addresses[0])
    for address in addresses[1:]:
        browser.key("ctrl+t")
        browser.fill("Address or search", address)
        browser.key("Return")
        web.wait_loaded(address)


def model_requests(web):
    return [each.body for each in web.seen(MODEL_SERVER + "/*") if b"EVIDENCE_REVIEW_V1" not in each.body]


def test_two_marked_tabs_are_compared_in_the_panel_and_a_new_tab_and_a_duplicate_are_told_apart(browser, web):
    serve_model(web, draft=json.dumps({"claims": [{"text": COMPARISON, "evidence": [1, 2]}]}))
    web.page(PAGE, BODY, title="Harbour ferry")
    web.page(BRIDGE, f"<p>{TOLL}</p>", title="Bay bridge")
    with_model_server(browser)
    open_tabs(browser, web, PAGE, BRIDGE)
    browser.key("ctrl+t")
    browser.find(re.compile("search or enter URL$"))

    run(browser, "compare tabs", "Compare Tabs")
    grid = overview(browser)
    start_page = grid.find("New Tab", "group")
    assert start_page.has("Veltrose", "label") and start_page.has("New Tab", "label")
    grid.find("Harbour ferry", "group").find("harbour.example", "label")
    summarize, compare = grid.find("Summarize selected"), grid.find("Compare selected")
    assert not summarize.enabled and not compare.enabled

    # A copy of a tab says that it is one, and so does the tab it was made from.
    grid.find("Harbour ferry", "group").find("Harbour ferry", "button").click(button=3)
    browser.press("Duplicate")
    wait_until(lambda: len(grid.find_all("Harbour ferry", "group")) == 2, "the copy's card")
    for card in grid.find_all("Harbour ferry", "group"):
        card.find("Also open in another tab")

    grid.find("Bay bridge", "group").press("Select for compare")
    wait_until(lambda: grid.find("Bay bridge", "group").find("Select for compare").has_state("pressed"), "the mark")
    wait_until(lambda: summarize.enabled and not compare.enabled, "one marked tab to be summarisable only")
    grid.find_all("Harbour ferry", "group")[0].press("Select for compare")
    wait_until(lambda: compare.enabled, "two marked tabs to be comparable")
    for width in (1280, 640):
        browser.resize(width, 800)
        browser.pictures(f"tab-overview-marked-{width}")
    browser.resize(1280, 800)

    grid.press("Compare selected")
    browser.wait_gone("Summarize selected")
    browser.find("You: " + COMPARE)
    browser.wait_for_text(COMPARISON)
    [draft, *_] = model_requests(web)
    assert b"Compare the provided sources." in draft and FARE.encode() in draft and TOLL.encode() in draft
    browser.pictures("tab-comparison-answer")


def test_tabs_of_both_browsing_modes_are_refused_and_a_summary_says_when_only_one_tab_had_text(browser, web):
    serve_model(web)
    pier = web.page("https://pier.example/photo", "<div></div>", title="Pier at dawn")
    web.page(PAGE, BODY, title="Harbour ferry")
    web.page(BRIDGE, f"<p>{TOLL}</p>", title="Bay bridge")
    with_model_server(browser)
    open_tabs(browser, web, PAGE, pier)
    browser.choose("Main menu", "New Private Tab")
    browser.fill("Address or search", BRIDGE)
    browser.key("Return")
    web.wait_loaded(BRIDGE)

    browser.choose("Main menu", "Tabs", "Show Tabs")
    grid = overview(browser)
    for title in ("Harbour ferry", "Bay bridge"):
        grid.find(title, "group").press("Select for compare")
    grid.press("Compare selected")
    browser.wait_for_text("Choose comparison tabs from the same browsing mode.")
    browser.pictures("tab-comparison-refused")
    assert not model_requests(web)

    browser.choose("Main menu", "Tabs", "Show Tabs")
    grid = overview(browser)
    for title in ("Harbour ferry", "Pier at dawn"):
        grid.find(title, "group").press("Select for compare")
    grid.press("Summarize selected")
    browser.find("You: Summarize these tabs.")
    browser.wait_for_text("Only this tab was readable.")
    assert FARE.encode() in b"".join(model_requests(web))
    assert not browser.has("Choose comparison tabs from the same browsing mode.")
