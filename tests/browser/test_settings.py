"""The settings window: every pane, what its controls change in the running browser, and presets."""

import pytest

from harness import wait_until

PANES = ["General", "Search", "Privacy Presets", "Privacy", "Permissions", "History", "Appearance", "Page Zoom",
         "Accessibility", "Data & Storage", "Site Data"]
# Values that no control offers, or that lie outside a control's range.
ODD_VALUES = {"hwkx.search": "retired-engine", "hwkx.background": "plaid", "hwkx.accent": 7,
              "hwkx.preset.selected": "gone", "hwkx.pageZoomByHost": {"news.example": 9.5}}


def open_settings(browser):
    browser.key("ctrl+comma")
    return browser.find("Done")


@pytest.mark.parametrize("appearance", ["light", "dark"])
def test_every_pane_opens_and_changes_nothing_stored(browser, web, appearance):
    page = web.page("https://news.example/today", "<h1>Today</h1>", title="Today")
    browser.seed({**ODD_VALUES, "hwkx.appearance": appearance})
    browser.start(page)
    web.wait_loaded(page)
    before = browser.defaults()

    open_settings(browser)
    browser.picture(f"sidebar-{appearance}")
    assert [row for row in PANES if browser.has(row)] == PANES
    for pane in PANES:
        browser.press(pane)
        browser.find("Back")
        browser.picture(f"{pane}-{appearance}")
        browser.press("Back")
        browser.find("Done")
    browser.press("Done")
    browser.wait_gone("Done")
    assert browser.defaults() == before
