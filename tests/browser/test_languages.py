"""The program in the language of the desktop: Spanish where its catalog has the text, English where it has none."""

import pytest

SPANISH = {"LANG": "es_ES.UTF-8"}


@pytest.fixture
def page(web):
    return web.page("https://noticias.example/", "<h1>Hoy</h1><p>El puerto amaneció helado.</p>", title="Hoy")


def test_the_chrome_is_spanish_on_a_spanish_desktop_and_nothing_is_cut(browser, web, page):
    browser.environment.update(SPANISH)
    browser.use_large_text()
    browser.start(page)
    web.wait_loaded(page)
    browser.resize(640, 700)

    browser.key("ctrl+shift+a")
    question = browser.find("Pregunta sobre esta página", "text box")
    send = browser.find("Enviar", "button")
    assert not send.enabled
    browser.find("Resumir", "button")
    browser.find("Más", "button")
    browser.find("Navegar y actuar", "switch")
    assert not browser.has("Send") and not browser.has("Ask about this page")
    assert not browser.cut_texts()
    browser.pictures("assistant-640")
    question.click()
    browser.type("hola")
    assert send.enabled
