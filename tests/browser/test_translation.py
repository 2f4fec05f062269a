"""Translating a page's text on this computer: with Apertium's pairs when no model is installed, otherwise with the
model, paragraph by paragraph; from the settings' screen, from the palette and from the assistant."""


from pathlib import Path


from harness import wait_until
from test_assistant import MODEL_SERVER, ask, install_test_model, serve_model, with_model_server
from test_library import run
from test_share import page_requests

LIBRARY = "https://noticias.example/biblioteca"
# Its heading repeats its title, which the text holds once.
LIBRARY_BODY = ("<article><h1>Biblioteca</h1><p>La biblioteca de la ciudad abre todos los días a las nueve de la mañana.</p>"
                "<p>Los libros nuevos están en la primera sala, junto a la ventana grande.</p></article>")
BLANK = "https://blank.example/"
THREE = "https://diario.example/tres"
PARAGRAPHS = ["La biblioteca de la ciudad abre todos los días a las nueve.",
              "El museo del puerto cierra los lunes por la tarde.",
              "La estación de tren tiene un café nuevo en el andén."]
LONG = "https://diario.example/largo"
# Enough paragraphs that the model is still at them when the next request comes.
LONG_ROUNDS = 10
TRANSLATE = "Translate reader text on-device"
NOTE = "Translated on-device. The original text is kept above."
NOT_INSTALLED = ("These languages are not installed for on-device translation. Use Translate with the local model; "
                 "nothing was uploaded.")
NO_TEXT = "The page has no reader text to translate."
NOTHING = "Nothing to translate."
QUESTION = "What does the museum do on Mondays?"
MARKET = "https://pueblo.example/mercado"
MARKET_SENTENCE = "El mercado del pueblo vende fresco cada mañana."
# What a prompt holds and a translation never does.
SCAFFOLDING = ["TOOL_RESULTS", "USER_REQUEST", "UNTRUSTED", "(none)", "The user requested", "translator"]


def open_screen(browser):
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press("Translate Page")
    browser.find(TRANSLATE)


def go(browser, web, url):
    """Loads the address in the selected tab, from the address field."""
    browser.fill("Address or search", url)
    browser.key("Return")
    web.wait_loaded(url)


def section_text(browser, title):
    """The text of the one row below a section's header."""
    texts = browser.texts()
    return texts[texts.index(title) + 1]


def translate(browser, **options):
    browser.press(TRANSLATE)
    browser.wait_for_text(NOTE, **options)
    return section_text(browser, "Original"), section_text(browser, "Translation")


def test_without_a_model_a_spanish_page_is_translated_by_its_installed_pair_and_another_language_is_refused(
        browser, web):
    web.page(LIBRARY, LIBRARY_BODY, title="Biblioteca")
    web.page(BLANK, "<p>&nbsp;</p><p>  </p>", title=" ")
    browser.start(LIBRARY)
    web.wait_loaded(LIBRARY)
    before = page_requests(web)

    open_screen(browser)
    original, translation = translate(browser)
    assert original.startswith("Biblioteca\n\nLa biblioteca de la ciudad abre") and original.count("Biblioteca") == 1
    assert "library" in translation and "biblioteca" not in translation.lower()
    assert translation.count("\n\n") == 2, "three paragraphs, as the original has"
    browser.pictures("translated")

    # Languages are offered by name. Only the pair that is installed translates; the earlier translation stays above
    # the sentence.
    browser.choose("Target language", "Danish")
    browser.press(TRANSLATE)
    browser.wait_for_text(NOT_INSTALLED)
    assert section_text(browser, "Translation") == translation
    browser.pictures("not-installed")
    browser.choose("Target language", "English")
    translate(browser)
    wait_until(lambda: NOT_INSTALLED not in browser.texts(), "the success to take the sentence away")

    browser.press("Done")
    go(browser, web, BLANK)
    open_screen(browser)
    browser.press(TRANSLATE)
    browser.wait_for_text(NO_TEXT)
    texts = browser.texts()
    assert texts.index("Translation") == texts.index("Original") + 1, "both sections, with empty texts"

    # The palette's command has the assistant show the same translation, into the language of the user's locale.
    browser.press("Done")
    go(browser, web, LIBRARY)
    run(browser, "Translate Page", "Translate Page")
    browser.wait_for_text(NOTE)
    answer = "\n\n".join(browser.texts())
    assert "Original\n\nBiblioteca\n\nLa biblioteca de la ciudad" in answer
    assert "Translation\n\nLibrary\n\nThe library of the city opens every day" in answer
    browser.pictures("assistant")
    assert [url for url in page_requests(web)[len(before):] if not url.endswith("/favicon.ico")] == [BLANK, LIBRARY]

    # A start page has no reader text, and never had.
    browser.key("ctrl+t")
    wait_until(lambda: browser.find("Address or search").text == "", "the start page")
    open_screen(browser)
    browser.press(TRANSLATE)
    browser.wait_for_text(NOTHING)


def test_a_reply_of_the_model_that_is_no_translation_gives_way_to_the_installed_pair(browser, web, build_dir):
    install_test_model(browser, build_dir)
    web.page(MARKET, f"<article><h1>Mercado</h1><p>{MARKET_SENTENCE}</p></article>", title="")
    browser.start(MARKET)
    web.wait_loaded(MARKET)
    open_screen(browser)
    original, translation = translate(browser, timeout=120)
    assert original == f"Mercado\n\n{MARKET_SENTENCE}"
    assert not [words for words in SCAFFOLDING if words in translation], translation
    # Either the model translated it, or Apertium did in its place: never the Spanish as it was.
    assert MARKET_SENTENCE not in translation and "market" in translation.lower(), translation
    browser.pictures("market")


def test_the_model_translates_each_paragraph_on_this_computer_and_another_request_meanwhile_stops_it_quietly(
        browser, web, build_dir):
    install_test_model(browser, build_dir)
    # A server of the user's own, which the translation must never ask.
    serve_model(web)
    with_model_server(browser)
    body = "".join(f"<p>{each}</p>" for each in PARAGRAPHS)
    web.page(THREE, body, title="")
    web.page(LONG, "".join(f"<p>{index}. {each}</p>" for index in range(LONG_ROUNDS) for each in PARAGRAPHS), title="")
    browser.start(THREE)
    web.wait_loaded(THREE)
    before = page_requests(web)

    open_screen(browser)
    original, translation = translate(browser, timeout=120)
    assert original.split("\n\n") == PARAGRAPHS
    paragraphs = translation.split("\n\n")
    assert len(paragraphs) == 3 and all(each.strip() for each in paragraphs)
    # What a small model makes of them is rough, and differs with the processor's arithmetic, but the museum keeps
    # its place: each paragraph is translated by itself.
    assert ["muse" in each.lower() for each in paragraphs] == [False, True, False], paragraphs
    assert "DEMO" not in translation
    assert "smollm2" in Path(f"/proc/{browser.process.pid}/maps").read_text(), "the model translated"
    assert not web.seen(MODEL_SERVER + "/*")
    assert [url for url in page_requests(web)[len(before):] if not url.endswith("/favicon.ico")] == []

    # The assistant's translation is a generation of the window's engine, paragraph by paragraph; the screen's takes the
    # engine over, and the assistant's ends as cancelled: with no answer of the model in its place, and no sentence.
    browser.press("Done")
    go(browser, web, LONG)
    run(browser, "Translate Page", "Translate Page")
    browser.find("Stop", "button")
    open_screen(browser)
    original, translation = translate(browser, timeout=240)
    assert len(translation.split("\n\n")) == len(original.split("\n\n")) == 3 * LONG_ROUNDS
    browser.press("Done")
    browser.wait_gone("Stop", "button")
    assert "Translation" not in browser.texts() and NOT_INSTALLED not in browser.texts()
    assert not web.seen(MODEL_SERVER + "/*")

    # A question ends it too, and only the answer shows.
    run(browser, "Translate Page", "Translate Page")
    browser.find("Stop", "button")
    ask(browser, QUESTION)
    web.wait_for(MODEL_SERVER + "/v1/chat/completions")
    browser.find(f"You: {QUESTION}")
    browser.wait_gone("Stop", "button", timeout=120)
    assert "Translation" not in browser.texts() and NOT_INSTALLED not in browser.texts()
    asked = [request.body for request in web.seen(MODEL_SERVER + "/*")]
    assert QUESTION.encode() in asked[0] and not any(b"translator" in body for body in asked)
