"""Keys alone: the focus goes round the window and through its page, cycle after cycle."""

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
    browser.key(key)

    def moved():
        if len(page_focus(web)) > reports:
            return page_focus(web)[-1]
        focus = window.keyboard_focus()
        return focus if focus and not focus.is_web_view and focus != after else None

    return wait_until(moved, f"{key} to move the focus on from {after}")


def round_trip(browser, web, window, key, start):
    """Presses the key until `start` has the focus again, and returns the stops on the way."""
    stops = [start]
    while len(stops) == 1 or stops[-1] != start:
        assert len(stops) < 40, f"{key} never came back to {start}: {stops}"
        stops.append(step(browser, web, window, key, stops[-1]))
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
