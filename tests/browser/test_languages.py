"""The program in the language of the desktop: Spanish where its catalog has the text, English where it has none."""

import re

import pytest

SPANISH = {"LANG": "es_ES.UTF-8"}


@pytest.fixture
def page(web):
    return web.page("https://noticias.example/", "<h1>Hoy</h1><p>El puerto amaneció helado.</p>", title="Hoy")


def shows_whole(browser):
    """Nothing that is shown is cut short."""
    __tracebackhide__ = True
    cut = browser.cut_texts()
    assert not cut, f"cut: {cut}"


def test_the_chrome_is_spanish_on_a_spanish_desktop_and_nothing_is_cut(browser, web, page):
    browser.environment.update(SPANISH)
    browser.use_large_text()
    browser.start(page)
    web.wait_loaded(page)
    browser.resize(640, 700)

    # The address row and the toolbar of a narrow window.
    browser.find("Dirección o búsqueda", "text box")
    for button in ("Atrás", "Adelante", "Recargar", "Preguntar a la IA", "Menú principal"):
        browser.find(button, "button")
    browser.find("Escudo, bloqueo de anuncios activado, bloqueo de rastreadores activado. 0 navegaciones conocidas de "
                 "anuncios o rastreadores observadas. No es un recuento de peticiones bloqueadas.", "button")
    assert not browser.has("Address or search") and not browser.has("Main menu")
    shows_whole(browser)
    browser.pictures("page-640")

    browser.key("ctrl+shift+a")
    question = browser.find("Pregunta sobre esta página", "text box")
    send = browser.find("Enviar", "button")
    assert not send.enabled
    for button in ("Resumir", "Puntos clave", "Más", "Cerrar"):
        browser.find(button, "button")
    browser.find("Navegar y actuar", "switch")
    assert not browser.has("Send") and not browser.has("Ask about this page")
    shows_whole(browser)
    browser.pictures("assistant-640")
    question.click()
    browser.type("hola")
    assert send.enabled
    browser.key("Escape")
    browser.wait_gone("Enviar", "button")

    browser.press("Menú principal")
    for item in ("Nueva ventana", "Modo privado", "Configuración…", "Salir"):
        browser.find(item)
    shows_whole(browser)
    browser.pictures("main-menu-640")
    browser.press("Página")
    browser.find("Recargar la página")
    browser.find("Añadir a marcadores")
    shows_whole(browser)
    browser.pictures("page-menu-640")
    browser.key("Escape")
    browser.wait_gone("Recargar la página")

    browser.key("ctrl+f")
    browser.find("Buscar en la página")
    browser.find("Siguiente", "button")
    shows_whole(browser)
    browser.key("Escape")
    browser.wait_gone("Siguiente", "button")

    browser.press(re.compile("^Pestañas, "))
    browser.find("Ocultar las pestañas", "button")
    browser.find("Nueva pestaña", "button")
    shows_whole(browser)
    browser.pictures("tabs-640")
    browser.key("Escape")
    browser.wait_gone("Ocultar las pestañas", "button")

    browser.key("ctrl+t")
    browser.find("Busca con DuckDuckGo o escribe una URL", "text box")
    browser.find("Modo privado. No es una VPN y no oculta tu dirección IP.", "button")
    for shortcut in ("Preguntar a la IA", "Historial", "Favoritos"):
        browser.find(shortcut, "button")
    shows_whole(browser)
    browser.pictures("start-page-640")

    # A wide window has the tab list beside the page, and the assistant beside them, where the address field is at
    # its narrowest: on the start page, as on a page, its placeholder fits whole, as the English one does.
    browser.resize(1280, 800)
    browser.find("Mostrar la barra lateral")
    browser.find("Pestañas", "heading")
    browser.key("ctrl+shift+a")
    browser.find("Enviar", "button")
    assert browser.find("Dirección o búsqueda", "text box").text == ""
    shows_whole(browser)
    browser.pictures("start-page-1280")
    browser.press("Hoy")
    browser.find("Enviar", "button")
    shows_whole(browser)
    browser.pictures("window-1280")


SHIELD_SAYS = {
    ("en", 1): "Shield, ads on, trackers on. 1 known ad or tracker navigation observed. This is not a count of blocked "
               "requests.",
    ("en", 3): "Shield, ads on, trackers on. 3 known ad or tracker navigations observed. This is not a count of blocked "
               "requests.",
    ("es", 1): "Escudo, bloqueo de anuncios activado, bloqueo de rastreadores activado. 1 navegación conocida de anuncios "
               "o rastreadores observada. No es un recuento de peticiones bloqueadas.",
    ("es", 3): "Escudo, bloqueo de anuncios activado, bloqueo de rastreadores activado. 3 navegaciones conocidas de "
               "anuncios o rastreadores observadas. No es un recuento de peticiones bloqueadas.",
}


@pytest.mark.parametrize("language, hits", SHIELD_SAYS)
def test_the_shield_counts_in_the_singular_and_the_plural_of_each_language(browser, web, language, hits):
    # Frames of a known tracker host, each a navigation of its own.
    web.route("https://www.google-analytics.com/*", "")
    tracked = web.page("https://tienda.example/", "<h1>Tienda</h1>" + "".join(
        f'<iframe src="https://www.google-analytics.com/frame{number}"></iframe>' for number in range(hits)),
        title="Tienda")
    if language == "es":
        browser.environment.update(SPANISH)
    browser.start(tracked)
    web.wait_loaded(tracked)
    shield = browser.find(SHIELD_SAYS[language, hits], "button")
    assert shield.texts() == [str(hits)]
    if hits == 1:
        browser.press(shield.name)
        browser.find("Tracker navigations stopped")
        browser.pictures(f"shield-panel-{language}")
