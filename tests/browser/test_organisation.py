"""Pages kept for later, and the open tabs sorted into groups."""

from harness import wait_until
from test_assistant import stored
from test_library import new_tab, run

TIDES = "https://tarn.example/tides"
TITLE = "Tide <b>& charts</b> _of_ the bay"
TEXT = "High water at the harbour mouth comes forty minutes after the moon crosses the meridian."


def saved_pages(browser):
    run(browser, "saved pages", "Saved Pages")
    browser.find("Save current page")


def test_a_page_is_saved_reopened_and_deleted_with_all_its_text(browser, web):
    web.page(TIDES, f"<h1>Tides</h1><p>{TEXT}</p>", title=TITLE)
    browser.start(TIDES)
    web.wait_loaded(TIDES)

    run(browser, "save page", "Save Page")
    browser.choose("Main menu", "Saved Pages")
    browser.find("Open " + TITLE)
    browser.press("Save current page")
    browser.wait_for_text("Saved locally. Not synced.")
    assert len(browser.find_all("Open " + TITLE)) == 2
    browser.find(TIDES)
    browser.wait_for_text(TEXT[:60])
    browser.picture("saved-pages-light")

    browser.find_all("Open " + TITLE)[0].click()
    web.wait_for(TIDES, count=2)
    for left in (1, 0):
        browser.find_all("Delete " + TITLE)[0].click()
        wait_until(lambda: len(browser.find_all("Delete " + TITLE)) == left, "the row to go")
    browser.press("Done")
    browser.wait_gone("Save current page")
    browser.stop()
    assert not stored(browser, TEXT)

    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    new_tab(browser)
    saved_pages(browser)
    assert not browser.has("Open " + TITLE)
    browser.press("Save current page")
    browser.wait_for_text("Nothing to save yet.")
    browser.picture("saved-pages-nothing-dark")
    browser.press("Done")
    browser.fill("Address or search", TIDES)
    browser.key("Return")
    wait_until(lambda: TITLE in [window.name for window in browser.windows()], "the page's title")
    saved_pages(browser)
    browser.press("Save current page")
    browser.wait_for_text("Saved locally. Not synced.")
    browser.find("Open " + TITLE)
    browser.picture("saved-pages-dark")
