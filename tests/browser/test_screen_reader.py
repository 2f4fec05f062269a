"""What a screen reader is told of the window's banners, toggles and menu buttons, as AT-SPI gives it: roles and states, not
only names."""

import re

import pytest

from harness import wait_until
from harness.system_services import UPower
from harness.thermal import ThermalZone
from test_lifecycle import HOT, LOW_BATTERY
from test_tab_comparison import overview

# AT-SPI's roles, by number: GTK names them in words of its own.
ALERT, CHECK_MENU_ITEM = 2, 8


def role(control):
    return control.call("Accessible.GetRole")


def is_alert(control):
    """Whether the control is, or stands in, an alert, which a screen reader reads out as it appears."""
    return any(role(each) == ALERT for each in [control, *control.ancestors()])


@pytest.mark.parametrize("width", [1280, 640])
def test_banners_are_alerts_and_toggles_and_menu_buttons_say_their_state(browser, web, width):
    zone = ThermalZone(degrees=90)
    battery = UPower(percentage=80, discharging=True)
    try:
        pages = [web.page(f"https://{host}.example/", f"<p>{title}</p>", title=title)
                 for host, title in [("marsh", "Salt marsh"), ("dunes", "Dunes")]]
        if width < 1000:
            browser.use_large_text()
        browser.start(pages[0])
        browser.resize(width, 800)
        # With no other tab to add, neither the assistant's "Add tabs" nor the button within it can be used.
        browser.key("ctrl+shift+a")
        add = browser.find("Add tabs", "button")
        buttons = [each for each in [add, *add.descendants()] if role(each) == role(add)]
        assert len(buttons) >= 1 and not any(each.has_state("sensitive") for each in buttons), buttons
        browser.key("ctrl+shift+a")
        browser.wait_gone("Add tabs")
        browser.open(pages[1])
        web.wait_loaded(pages[1])

        # Heat, then a low battery: each reason for the lighter path is an alert.
        assert is_alert(browser.find(HOT))
        zone.set(degrees=45)
        battery.set(percentage=15, discharging=True)
        assert is_alert(browser.find(LOW_BATTERY))
        browser.pictures(f"alert-low-battery-{width}")

        # A page that cannot be reached is an alert too, and so is the offer of an archived copy of one that is gone.
        # Each tab's title, however short and narrow, lays out without a fault (a warning would fail the test).
        for address, title, banner in [("http://[::1]/", "::1", "^Page error: Could not connect to ::1"),
                                       ("http://[fc00::1]/", "fc00::1", "^Page error: You appear to be offline"),
                                       ("http://i/", "i", r"^This page is unavailable \(HTTP 404\)")]:
            browser.fill("Address or search", address)
            browser.key("Return")
            wait_until(lambda: any(each.name == title for each in browser.windows()), f"the tab of {address}")
            assert is_alert(browser.find(re.compile(banner)))
        browser.pictures(f"alert-page-error-{width}")

    finally:
        battery.close()
        zone.close()

    # In the tab overview, marking a tab for compare is a toggle that is pressed, and each close button names its tab.
    # The pressed state alone tells the mark: a name that changed with it would be heard twice.
    browser.choose("Main menu", "Tabs", "Show Tabs")
    card = overview(browser).find("Salt marsh", "group")
    toggle = card.find("Select for compare")
    assert not toggle.has_state("pressed")
    toggle.click()
    wait_until(lambda: toggle.has_state("pressed"), "the toggle to be pressed")
    assert toggle.name == "Select for compare" and not card.has(re.compile("^Selected"))
    assert [each.name for each in card.descendants() if each.name.startswith("Close ")] == ["Close Salt marsh"]
    browser.pictures(f"tab-overview-toggle-{width}")
    toggle.click()
    wait_until(lambda: not toggle.has_state("pressed"), "the toggle to be let go")
    assert toggle.name == "Select for compare"
