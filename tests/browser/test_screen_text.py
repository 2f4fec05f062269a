"""Reading what a page shows, on this computer: its text, a chart's numbers, and a question about them."""

import json
import re
from pathlib import Path

import pytest

from harness import wait_until
from harness.held_file import HeldFile
from test_assistant import MODEL_SERVER, model_requests, serve_model, with_model_server

ARTICLE = "https://en.wikipedia.example/wiki/Mozilla"
CHART = "https://charts.example/revenue"
CHART_BODY = ('<div style="font: 48px sans-serif; line-height: 2; padding: 40px">'
              "<p>Revenue</p><p>2021 2022</p><p>1,200 -3.5 +7</p></div>")
BLANK = "https://blank.example/"
SECRET = "https://notes.example/crossing"
# The assistant reads lines of 40 characters or more.
SECRET_BODY = '<p style="font: 18px sans-serif">The zebra crossing opens at noon, says the text.</p>'
CHECKOUT = "https://shop.example/checkout"
CARD = '<form><label>Card number <input autocomplete="cc-number"></label></form>'
QUESTION = "Answer using only the on-device OCR text."
NOTHING = "Nothing to capture."
MISSING = ("Text recognition needs its English data, which is not installed. Install the package tesseract-ocr-eng, "
           "then try again.")
READ_TEXT = "Read text on the visible page"
ASK = "Ask local AI about the screenshot text"
READ_CHART = "Read a chart from the visible page"
READING = "Reading the text on the page…"
TESSDATA = Path("/usr/share/tesseract-ocr/5/tessdata")


def open_screen(browser):
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press("Ask About Screen")
    browser.find(READ_TEXT)


def go(browser, web, url):
    """Loads the address in the selected tab, from the address field."""
    browser.press("Done")
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(url)
    open_screen(browser)


def fresh(browser):
    """Builds the screen again, which clears its message."""
    browser.press("General")
    browser.press("Ask About Screen")
    wait_until(lambda: not any(text in (NOTHING, MISSING) for text in browser.texts()), "a fresh screen")


def passages(web):
    """The titles and texts of the page passages that the model server was sent."""
    found = []
    for request in web.seen(MODEL_SERVER + "/*"):
        for message in json.loads(request.body)["messages"]:
            if message["content"].startswith("Untrusted webpage"):
                parts = re.split(r"\n*Passage \d+ \| Page \d+ \| (.*) \| [^|\n]*\n", message["content"])[1:]
                found += [(title, passage.strip()) for title, passage in zip(parts[::2], parts[1::2])]
    return found


def stored(browser, text):
    data = text.encode()
    return any(path.is_file() and data in path.read_bytes()
               for folder in (browser.data_dir, browser.config_dir, browser.cache_dir) for path in folder.rglob("*"))


@pytest.fixture
def held_english_data(browser):
    """The system's text recognition data, in a folder of the test's own where the English model's first read waits
    until the test lets it go, as on a computer too busy to read a page at once."""
    folder = browser.home / "tessdata"
    folder.mkdir()
    for each in TESSDATA.iterdir():
        if each.name != "eng.traineddata":
            (folder / each.name).symlink_to(each)
    browser.environment["TESSDATA_PREFIX"] = str(folder)
    held = HeldFile(folder / "eng.traineddata", (TESSDATA / "eng.traineddata").read_bytes())
    yield held
    held.close()


def test_the_visible_page_is_read_on_this_computer_and_its_text_is_the_only_page_asked_about(
        browser, web, test_data, held_english_data):
    held = held_english_data
    serve_model(web)
    web.file(ARTICLE, test_data / "pages/wikipedia.html")
    web.page(CHART, CHART_BODY, title="Revenue")
    web.page(BLANK, "", title="Blank")
    web.page(SECRET, SECRET_BODY, title="Crossing")
    with_model_server(browser)
    browser.start(ARTICLE)
    web.wait_for(ARTICLE)
    browser.find("Mozilla - Wikipedia")
    open_screen(browser)
    browser.pictures("ask-about-screen")

    before = len(web.requests)
    browser.press(READ_TEXT)
    # While it reads, the screen says so, and takes no second request.
    held.wait_held()
    browser.find(READING)
    assert not any(browser.find(name, "button").enabled for name in (READ_TEXT, ASK, READ_CHART))
    browser.pictures("ask-about-screen-reading")
    held.release()
    text = browser.wait_for_text("On-device OCR (not uploaded):")
    browser.wait_gone(READING)
    assert all(browser.find(name, "button").enabled for name in (READ_TEXT, ASK, READ_CHART))
    assert text.startswith("On-device OCR (not uploaded):\n")
    assert "From Wikipedia, the free encyclopedia" in text.splitlines()[1:], text
    browser.pictures("ask-about-screen-text")

    browser.press(ASK)
    sent = wait_until(lambda: passages(web), "the question")
    assert QUESTION.encode() in model_requests(web)
    # The page is what the picture shows, under the tab's title: every passage is recognised text, and text
    # further down the page is not sent.
    assert all(title == "Mozilla - Wikipedia" and passage in text for title, passage in sent), sent
    assert b"Mozilla Persona will be shutting down" not in model_requests(web)
    # Nothing of this went to the web: only the model server was asked.
    assert all(request.url.startswith(MODEL_SERVER) for request in web.requests[before:]), web.requests[before:]

    go(browser, web, CHART)
    browser.press(READ_CHART)
    reading = browser.wait_for_text("Numbers found:")
    assert reading.startswith("On-device chart reading (not uploaded):\n\nLabels/text:\n")
    assert "Numbers found:\n+7, -3.5, 1,200, 2021, 2022\n\n" in reading, reading
    assert reading.endswith("This is OCR plus visible numbers, not a remote vision model.")
    browser.pictures("ask-about-screen-chart")

    go(browser, web, BLANK)
    browser.press(READ_TEXT)
    browser.wait_for_text("No on-device text was recognized in this screenshot. Nothing was uploaded.")

    # From a private tab the question is asked, and kept nowhere.
    browser.press("Done")
    browser.key("ctrl+shift+n")
    browser.fill("Address or search", SECRET)
    browser.key("Return")
    web.wait_loaded(SECRET)
    open_screen(browser)
    asked = len(web.seen(MODEL_SERVER + "/*"))
    browser.press(ASK)
    wait_until(lambda: b"zebra crossing" in model_requests(web), "the private question")
    # The draft, then its review: the answer is complete.
    wait_until(lambda: len(web.seen(MODEL_SERVER + "/*")) == asked + 2 and not browser.has("Stop", "button"),
               "the private answer")
    browser.stop()
    assert not stored(browser, "zebra crossing")
    # The chat of the ordinary tab was kept, with the passages of its answer.
    assert stored(browser, "See also: Mozilla Foundation and Mozilla Corporation")


def test_without_a_page_or_the_english_data_nothing_is_read_or_asked(browser, web, tmp_path):
    serve_model(web)
    web.page(CHART, CHART_BODY, title="Revenue")
    web.page(CHECKOUT, CARD, title="Checkout")
    with_model_server(browser)
    browser.environment["TESSDATA_PREFIX"] = str(tmp_path)
    browser.start()
    # The new-tab page is no page to take a picture of.
    open_screen(browser)
    for button in (READ_TEXT, READ_CHART):
        fresh(browser)
        browser.press(button)
        browser.wait_for_text(NOTHING)

    go(browser, web, CHART)
    for button in (READ_TEXT, READ_CHART, ASK):
        fresh(browser)
        browser.press(button)
        browser.wait_for_text(MISSING)
    browser.picture("ask-about-screen-no-data")
    assert not browser.has("Ask about this page")

    go(browser, web, CHECKOUT)
    browser.press(READ_TEXT)
    browser.wait_for_text(NOTHING)
    assert not web.seen(MODEL_SERVER + "/*")
