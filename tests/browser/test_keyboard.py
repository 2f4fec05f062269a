"""Keys alone: the focus goes round the window and through its page, cycle after cycle, and the palette and the
tab list of a narrow window keep it until they close."""

import pytest

from harness import wait_until

FOCUS_SCRIPT = "addEventListener('focusin', event => report('focus', event.target.id))"
LINKS = "".join(f'<p><a id="link{number}" href="/{number}">Link {number}</a></p>' for number in range(3))


def active(browser):
    return wait_until(lambda: next((each for each in browser.windows() if each.has_state("active")), None),
                      "an active window")


def page_focus(web):
    return [f"#{value}" for name, value in web.reports if name == "focus"]


def step(browser, web, window, key, after):
    """Presses the key and waits until the focus has gone somewhere new: to an element of the page, named "#id", or
    to a control of the window other than `after`. The page's view as a whole is no stop."""
    reports = len(page_focus(web))
    # Told now, as `after` may go with the key: a panel that closes takes its controls away.
    waited_for = f"{key} to move the focus on from {after}"
    browser.key(key)

    def moved():
        if len(page_focus(web)) > reports:
            return page_focus(web)[-1]
        focus = window.keyboard_focus()
        return focus if focus and not focus.is_web_view and focus != after else None

    return wait_until(moved, waited_for)


def round_trip(browser, web, window, key, start, within=None):
    """Presses the key until `start` has the focus again, and returns the stops on the way, each of them within the
    control `within` when that is given."""
    stops = [start]
    while len(stops) == 1 or stops[-1] != start:
        assert len(stops) < 40, f"{key} never came back to {start}: {stops}"
        stops.append(step(browser, web, window, key, stops[-1]))
        assert within is None or (not isinstance(stops[-1], str) and within in stops[-1].ancestors()), \
            f"{key} left {within} for {stops[-1]}, after {named(stops[1:-1])}"
    return stops[1:-1]


def named(stops):
    return [stop if isinstance(stop, str) else f"{stop.role} {stop.name}" for stop in stops]


def focus_address_field(browser):
    field = browser.find("Address or search")
    browser.key("ctrl+l")
    wait_until(lambda: field.focused, "the address field to have the focus")
    return field


@pytest.mark.parametrize("body, frame, stops, width", [
    pytest.param(LINKS, None, ["#link0", "#link1", "#link2"], 1280, id="links"),
    # Narrow, with large text, the controls under the page are stops too.
    pytest.param(LINKS, None, ["#link0", "#link1", "#link2"], 640, id="narrow-large-text"),
    # A frame's links are stops of the page between its own; a field is the last.
    pytest.param('<a id="before" href="/a">Before</a><iframe src="{frame}"></iframe><input id="field">',
                 '<a id="inner0" href="/b">One</a> <a id="inner1" href="/c">Two</a>',
                 ["#before", "#inner0", "#inner1", "#field"], 1280, id="frame-and-field"),
    # A page with nothing to stop at is passed over, and the focus is not lost in it.
    pytest.param("<p>Nothing to press here.</p>", None, [], 1280, id="no-stops"),
])
def test_tab_goes_through_the_page_and_round_the_window_both_ways(browser, web, body, frame, stops, width):
    if frame is not None:
        frame = web.page("https://frame.example/", frame, title="Frame", script=FOCUS_SCRIPT)
    page = web.page("https://links.example/", body.format(frame=frame), title="Links", script=FOCUS_SCRIPT)
    if width < 1000:
        browser.use_large_text()
    browser.start(page)
    web.wait_loaded(frame or page)
    browser.resize(width, 800)
    window = active(browser)
    field = focus_address_field(browser)

    forward = named(round_trip(browser, web, window, "Tab", field))
    assert [stop for stop in forward if stop.startswith("#")] == stops
    assert "button Main menu" in forward
    # Round again, and back the other way through every stop, into the page at its last.
    assert named(round_trip(browser, web, window, "Tab", field)) == forward
    assert named(round_trip(browser, web, window, "shift+Tab", field)) == forward[::-1]
    assert named(round_trip(browser, web, window, "shift+Tab", field)) == forward[::-1]


def test_a_field_reached_by_tab_takes_what_is_typed(browser, web):
    page = web.page("https://form.example/", '<input id="field">', title="Form",
                    script=FOCUS_SCRIPT + ";field.addEventListener('change', () => report('typed', field.value))")
    browser.start(page)
    web.wait_loaded(page)
    window = active(browser)
    field = focus_address_field(browser)
    stop = field
    while stop != "#field":
        stop = step(browser, web, window, "Tab", stop)
    browser.type("harbour")
    browser.key("Tab")
    assert web.reported("typed") == "harbour"
    wait_until(lambda: (focus := window.keyboard_focus()) and not focus.is_web_view, "the focus to leave the page")


@pytest.mark.parametrize("width, large_text", [(1280, False), (640, True)])
def test_the_palette_keeps_the_keys_until_it_closes_and_gives_them_back(browser, web, width, large_text):
    page = web.page("https://links.example/", LINKS, title="Links", script=FOCUS_SCRIPT)
    if large_text:
        browser.use_large_text()
    browser.start(page)
    web.wait_loaded(page)
    browser.resize(width, 800)
    window = active(browser)
    field = focus_address_field(browser)
    browser.key("ctrl+k")
    query = browser.find("Palette search")
    wait_until(lambda: query.focused, "the palette to take the focus")
    browser.type("tab")
    panel = browser.find("Command palette")
    for key in ["Tab", "shift+Tab"]:
        stops = round_trip(browser, web, window, key, query)
        outside = [stop for stop in stops if isinstance(stop, str) or panel not in stop.ancestors()]
        assert not outside, f"{key} left the palette for {outside}"
        assert {"Close", "New Tab"} <= {stop.name for stop in stops}
    browser.pictures(f"palette-keys-{width}")
    # Asked for once more, it stays as it is, with the keys.
    browser.key("ctrl+k", "End")
    browser.type("s")
    wait_until(lambda: query.text == "tabs", lambda: f"the palette's field to take what is typed, not {query.text!r}")
    browser.key("Escape")
    browser.wait_gone("Palette search")
    wait_until(lambda: field.focused, "the address field to have the focus back")

    # Opened from a link of the page, it gives the keys back to that link.
    stop = field
    while stop != "#link0":
        stop = step(browser, web, window, "Tab", stop)
    browser.key("ctrl+k")
    wait_until(lambda: browser.find("Palette search").focused, "the palette to take the focus")
    browser.key("Escape")
    browser.wait_gone("Palette search")
    assert step(browser, web, window, "Tab", None) == "#link1"


def list_focus(window):
    """Waits until the tab list has opened with the keys in its search field."""
    return wait_until(lambda: (focus := window.keyboard_focus()) and focus.name == "Search tabs" and focus,
                      "the tab list to take the focus")


def test_the_tab_list_of_a_narrow_window_keeps_tab_within_itself_until_it_closes(browser, web):
    pages = [web.page(f"https://harbour{number}.example/", "<p>Tides.</p>", title=f"Harbour {number}")
             for number in range(3)]
    browser.start(pages[0])
    for page in pages[1:]:
        browser.open(page)
        web.wait_loaded(page)
    browser.resize(640, 800)
    window = active(browser)
    # Opened by keys, from the button at the foot of the window.
    opener = focus_address_field(browser)
    while isinstance(opener, str) or opener.name != "Tabs, 3":
        opener = step(browser, web, window, "Tab", opener)
    browser.key("Return")
    search = list_focus(window)
    hide = browser.find("Hide Tabs")
    panel = next(each for each in hide.ancestors() if each in search.ancestors())

    # Round the list's own controls and back to where they began, twice each way, never out of it.
    forward = []
    for key in ["Tab", "shift+Tab"] * 2:
        stops = round_trip(browser, web, window, key, search, within=panel)
        forward = forward or named(stops)
        assert named(stops) == (forward if key == "Tab" else forward[::-1])
        assert {"New Tab", "Hide Tabs", "Harbour 1", "Close Harbour 2"} <= {stop.name for stop in stops}
    browser.pictures("narrow-tab-list-keys")

    # Escape gives the keys back to the button that opened it; opened again, the other keys still work from it.
    browser.key("Escape")
    browser.wait_gone("Hide Tabs")
    wait_until(lambda: opener.focused, "the focus to come back to the Tabs button")
    browser.key("Return")
    search = list_focus(window)
    step(browser, web, window, "shift+Tab", search)
    browser.key("ctrl+l")
    browser.wait_gone("Hide Tabs")
    wait_until(lambda: browser.find("Address or search").focused, "Ctrl+L to reach the address field")


def tab_to(browser, web, window, name, start, outside=None):
    """Presses Tab from `start` until a control of that name has the focus, one not within a group named `outside`,
    and returns it."""
    stop = start
    for _ in range(40):
        stop = step(browser, web, window, "Tab", stop)
        if not isinstance(stop, str) and stop.name == name and outside not in [each.name for each in stop.ancestors()]:
            return stop
    raise AssertionError(f"Tab never reached {name}")


@pytest.mark.parametrize("opener, width", [("address row", 1280), ("start page", 1280), ("start page", 640)])
def test_the_assistant_gives_the_keys_back_to_what_opened_it(browser, web, opener, width):
    page = web.page("https://links.example/", LINKS, title="Links", script=FOCUS_SCRIPT)
    if width < 1000:
        browser.use_large_text()
    browser.start(*([page] if opener == "address row" else []))
    browser.resize(width, 800)
    window = active(browser)
    field = focus_address_field(browser)
    if opener == "address row":
        # The row's toggle opens the panel and keeps the keys; Tab goes on into the panel, to its field.
        toggle = tab_to(browser, web, window, "Ask AI", field)
        browser.key("space")
        composer = browser.find("Ask about this page", "text box")
        wait_until(lambda: toggle.checked and toggle.focused, "the toggle to open the panel and keep the keys")
        tab_to(browser, web, window, "Ask about this page", toggle)
    else:
        # The start page's Ask AI gives the keys to the field, as Ctrl+Shift+A does.
        toggle = tab_to(browser, web, window, "Ask AI", field, outside="Address bar")
        browser.key("Return")
        composer = browser.find("Ask about this page", "text box")
        wait_until(lambda: composer.focused, "the start page's Ask AI to give the keys to the assistant's field")
    browser.type("Low tide")
    wait_until(lambda: composer.text == "Low tide", "what is typed to land in the question")
    browser.pictures(f"assistant-opened-from-{opener.replace(' ', '-')}-{width}")

    browser.key("Escape")
    browser.wait_gone("Ask about this page", "text box")
    wait_until(lambda: toggle.focused, f"Escape to give the keys back to the {opener}'s Ask AI")
    assert not toggle.checked
