"""The UI kit, used from outside through its gallery."""

import pytest


@pytest.fixture
def gallery(browser, build_dir):
    browser.program = build_dir / "tests/Gallery"
    browser.start()
    return browser


def test_every_appearance_and_accent_can_be_chosen(gallery):
    for accent in "Indigo", "Grape", "Orange", "Sage", "Teal":
        gallery.choose("Accent", accent)
        for mode in "Light", "Dark", "OLED Black":
            gallery.press(mode)
            gallery.picture(f"{accent}-{mode}")


def test_menus_alerts_and_sheets_reach_their_actions(gallery):
    gallery.choose("Menu", "First_item")
    gallery.find("Chose from menu")

    gallery.press("Erase")
    gallery.press("Erase all")
    gallery.find("Erased")

    gallery.press("Show sheet")
    gallery.press("Open list")
    gallery.find("Item 3")
    gallery.picture("list")
    gallery.press("Item 3")
    gallery.find("Chose 3")
    gallery.wait_gone("Items")

    gallery.press("Show sheet")
    gallery.find("Open list")
    gallery.key("Escape")
    gallery.wait_gone("Open list")

    gallery.press("Show panes")
    gallery.find("First", "heading")
    gallery.press("Third")
    gallery.find("Third", "heading")
    gallery.picture("panes")
    gallery.press("Done")
    gallery.wait_gone("Panes", "heading")
