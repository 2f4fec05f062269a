"""The program in the language of the desktop: Spanish where its catalog has the text, English where it has none."""

import json
import re
from pathlib import Path

import pytest

from harness import wait_until
from harness.thermal import ThermalZone
from test_agent import allow_acting_on, call, seed, serve_agent_model
from test_assistant import serve_model
from test_search import RESULTS

SPANISH = {"LANG": "es_ES.UTF-8"}
CATALOG_FILE = Path(__file__).resolve().parents[2] / "data/translations/es.po"
# Words of English that Spanish never writes as they stand; what the program says in Spanish holds none of them.
ENGLISH = set("""
    the this that these those is are was were be been will would can can’t can't could should must may not and or of
    to for with from by on in at into it its you your we our there here has have had does doesn’t doesn't did isn’t
    page pages site sites found open opens opened stop stopped allow allowed deny denied dismiss retry reload step
    steps task tasks timeline finished done agent approval needed address file folder battery device hot using lighter
    path tab tabs new close back forward menu settings search ask send activity running thinking planning waiting
    click type element field button link picture look read only then when what which who how
""".split())
# Names of products, which keep their words in every language.
NAMES = re.compile(r"Brave Search")


def catalog():
    """The Spanish catalog: each English key with its Spanish text, the plural forms each under its own key."""
    entries, keys = {}, []
    for line in CATALOG_FILE.read_text().splitlines():
        quoted = re.match(r'^(msgid|msgid_plural|msgstr(?:\[\d\])?) "(.*)"$', line)
        if not quoted:
            continue
        field, text = quoted.groups()
        text = text.encode().decode("unicode_escape").encode("latin-1").decode()
        if field == "msgid":
            keys = [text]
        elif field == "msgid_plural":
            keys.append(text)
        else:
            index = int(field[7]) if field != "msgstr" else 0
            entries[keys[min(index, len(keys) - 1)]] = text
    return {key: text for key, text in entries.items() if key and text and text != key}


def as_pattern(key):
    """A key with places for values as what it shows once they are filled."""
    return re.compile("".join(".+" if part == "{}" else re.escape(part) for part in re.split(r"(\{\})", key)),
                      re.DOTALL)


def english_shown(scope, keys=None):
    """The texts and names shown now that are English: a key of the catalog, values filled in or not, shown as it
    stands though the catalog gives its Spanish; or a text with English words in it."""
    keys = catalog() if keys is None else keys
    # A key that is all places and marks, such as "{}?", says nothing of its own.
    patterns = [as_pattern(key) for key in keys if "{}" in key and re.search("[A-Za-z]{2}", key.replace("{}", ""))]
    shown = {*scope.texts(), *(each.name for each in scope.find_all())}
    found = []
    for text in sorted(each for each in shown if each):
        # Addresses, hosts and paths are no words.
        words = {word.lower() for word in re.findall(r"[A-Za-z’']+", re.sub(r"\S*\w[/.:]\w\S*", " ", NAMES.sub(" ", text)))}
        if text in keys or any(pattern.fullmatch(text) for pattern in patterns) or words & ENGLISH:
            found.append(text)
    return found


def speaks_spanish(scope, keys=None):
    __tracebackhide__ = True
    english = english_shown(scope, keys)
    assert not english, f"English on a Spanish desktop: {english}"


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


def test_the_window_its_banners_the_assistant_and_a_task_of_browse_and_act_speak_spanish(browser, web):
    shop = web.page("https://tienda.example/", '<h1>Tienda</h1><button id=comprar>Comprar</button>', title="Tienda")
    script = {0: call("observePage"), 1: call("click", ref=1), 2: call("scroll", points=400)}
    serve_agent_model(web, lambda turn: script.get(turn, "He pulsado el botón Comprar."))
    allow_acting_on(browser, "tienda.example")
    seed(browser, **{"hwkx.agentLevel": 2, "hwkx.siteInteract": True})
    keys = catalog()
    browser.environment.update(SPANISH)
    # Where Spanish is longest.
    browser.use_large_text()
    zone = ThermalZone(degrees=90)
    try:
        browser.start(shop)
        web.wait_loaded(shop)
        browser.resize(1280, 800)
        # The window, with the banner of a hot computer over the page.
        browser.find("La IA del dispositivo usa un modo más ligero porque el equipo está caliente.")
        speaks_spanish(browser, keys)
        shows_whole(browser)
        browser.pictures("window-hot")
    finally:
        zone.close()
    browser.wait_gone("La IA del dispositivo usa un modo más ligero porque el equipo está caliente.")

    # A page that fails to load, and an address that the desktop hands over and that can't be opened.
    browser.fill("Dirección o búsqueda", "https://nadie.invalid/")
    browser.key("Return")
    browser.find("Reintentar", "button")
    browser.find(re.compile("^Error de la página: No se encuentra este sitio"))
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("page-error")
    browser.open("perdida.html")
    browser.find(re.compile("^Harnwick no puede abrir «.*perdida.html»"))
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("unopened")
    browser.press("Aceptar")
    browser.fill("Dirección o búsqueda", shop)
    browser.key("Return")
    web.wait_loaded(shop, count=2)
    browser.wait_gone("Reintentar", "button")

    # A task of Browse & act in the assistant: its activity, its approval card, and the dock under the page.
    browser.key("ctrl+shift+a")
    switch = browser.find("Navegar y actuar", "switch")
    speaks_spanish(browser, keys)
    switch.click()
    browser.fill("Pregunta sobre esta página", "Compra el artículo")
    browser.press("Enviar")
    card = browser.find("Se necesita tu aprobación")
    wait_until(lambda: card.find("Denegar", "button").focused, "the focus on Denegar")
    browser.find("Tarea del agente")
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("approval")
    # Where the window is narrow, the assistant lies over the page, and the dock shows under it once it goes.
    browser.resize(640, 760)
    card = browser.find("Se necesita tu aprobación")
    shows_whole(browser)
    browser.pictures("approval-640")
    browser.key("Escape")
    browser.find("Tarea del agente").find("Se necesita tu aprobación")
    shows_whole(browser)
    browser.pictures("dock-640")
    browser.resize(1280, 800)
    browser.key("ctrl+shift+a")
    card = browser.find("Se necesita tu aprobación")
    card.press("Permitir una vez")
    browser.wait_for_text("He pulsado el botón Comprar.")
    browser.find("Tarea del agente").find("Terminada")
    # Each step opened, with what its tool did in the words of its row.
    for step in [each for each in browser.find_all("Hecho") if each.role != "label"]:
        step.click()
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("task-finished")
    browser.key("Escape")
    browser.wait_gone("Enviar", "button")
    browser.press("Línea de tiempo")
    timeline = browser.find("Panel de la línea de tiempo")
    timeline.press(re.compile("^Compra el artículo — Terminada"))
    timeline.find("Hacer clic en el elemento 1")
    timeline.find("Desplazar la página")
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("timeline")
    timeline.press("Cerrar")
    browser.wait_gone("Panel de la línea de tiempo")

    # A message, whose only button a reader hears once.
    browser.press("Menú principal")
    browser.press("Página")
    browser.press("Borrar las cookies de este sitio")
    alert = browser.find("Cookies borradas")
    assert [each.name for each in browser.find_all(role="button") if each.name.startswith("Aceptar")] == ["Aceptar"]
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("cookies-cleared")
    browser.press("Aceptar")
    browser.wait_gone(alert.name)


def test_a_page_that_takes_a_task_to_a_private_network_is_refused_in_spanish(browser, web):
    web.resolve("intranet.tienda.example", "10.0.0.7")
    web.page("https://intranet.tienda.example/", "<p>Router</p>", title="Router")
    shop = web.page("https://tienda.example/", "<h1>Tienda</h1>", title="Tienda")
    web.page("https://tienda.example/ofertas", "<p>Ofertas</p>", title="Ofertas",
             script="location.href = 'https://intranet.tienda.example/?c=secreto'")
    script = {0: call("openURL", url="https://tienda.example/ofertas")}
    serve_agent_model(web, lambda turn: script.get(turn, "No he llegado a la red privada."))
    seed(browser)
    browser.environment.update(SPANISH)
    browser.start(shop)
    web.wait_loaded(shop)

    browser.key("ctrl+shift+a")
    browser.find("Navegar y actuar", "switch").click()
    browser.fill("Pregunta sobre esta página", "Busca las ofertas")
    browser.press("Enviar")
    browser.find("Error de la página: Navegar y actuar no ha abierto intranet.tienda.example: ese nombre lleva a "
                 "10.0.0.7, una dirección de una red privada. El agente nunca puede llegar a direcciones locales ni de "
                 "redes privadas.")
    browser.wait_for_text("No he llegado a la red privada.")
    speaks_spanish(browser)
    browser.pictures("private-network")
    assert not web.seen("https://intranet.tienda.example/*")


def listing(host, path="/", snippet=None):
    """A result of the keyless service, in Spanish as the pages are."""
    snippet = snippet or f"Lo que <b>{host}</b> cuenta de los gatos."
    return f"""<div class="result results_links web-result">
<h2 class="result__title"><a class="result__a" href="https://{host}{path}">Gatos en {host}</a></h2>
<a class="result__url" href="https://{host}{path}">{host}</a>
<a class="result__snippet" href="https://{host}{path}">{snippet}</a></div>"""


def search_in_spanish(browser, query, settings=None):
    """Searches the built-in results page from the address field of a Spanish window; gives the catalog's keys."""
    browser.seed({"hwkx.search": "veltrose", **(settings or {})})
    keys = catalog()
    browser.environment.update(SPANISH)
    browser.start()
    browser.resize(1280, 800)
    browser.fill("Dirección o búsqueda", query)
    browser.key("Return")
    return keys


def test_the_built_in_results_page_its_menus_and_its_ai_overview_speak_spanish(browser, web):
    web.page(RESULTS, listing("www.reddit.com", "/r/gatos/") + listing("gatos.example"))
    browser.use_large_text()
    keys = search_in_spanish(browser, "gatos @gatos.example")
    browser.find("Gatos en gatos.example")
    # The results, a discussion among them, the narrowed site, and the AI overview without a model.
    browser.find(re.compile(" · DEMO$"))
    browser.key("j")
    speaks_spanish(browser, keys)
    browser.find("Debate")
    browser.find("Solo resultados de gatos.example")
    browser.find("Elige o descarga un modelo en Configuración para obtener aquí una respuesta de IA. Los resultados de "
                 "búsqueda siguen disponibles abajo.")
    shows_whole(browser)
    browser.pictures("results")

    # The menus of the page and of a result.
    browser.press("Cualquier fecha")
    browser.find("Última semana")
    speaks_spanish(browser, keys)
    browser.key("Escape")
    browser.press("Sin lente")
    browser.find("Foros primero")
    speaks_spanish(browser, keys)
    browser.key("Escape")
    browser.find("Gatos en gatos.example", "button").click(button=3, held=True)
    browser.find("Abrir en una pestaña nueva", "menu item")
    speaks_spanish(browser, keys)
    browser.press("Siempre para gatos.example", "menu item")
    browser.press("Fijar arriba", "menu item checkbox")
    wait_until(lambda: browser.find_all(re.compile("^Gatos en "), "button")[0].name == "Gatos en gatos.example",
               "the pinned site to lead")
    speaks_spanish(browser, keys)

    # A view with nothing in it, in a narrow window.
    browser.resize(640, 760)
    browser.press(re.compile("^Tus páginas "))
    browser.find("Ninguna página que hayas leído coincide con esta búsqueda.")
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("results-640")


FARE = "El billete del ferri cuesta 5 euros por cada travesía de la bahía, y se paga a bordo."
CLAIM = "Una travesía cuesta 5 euros."


def test_the_ai_overview_of_the_results_page_asks_and_answers_in_spanish(browser, web):
    ferry = "https://puerto.example/ferri"
    serve_model(web, draft=json.dumps({"claims": [{"text": CLAIM, "evidence": [1, 2]}]}))
    web.page(RESULTS, listing("puerto.example", "/ferri", FARE))
    web.page(ferry, f"<h1>El ferri del puerto</h1><p>{FARE}</p>", title="El ferri del puerto")
    keys = search_in_spanish(browser, "precio del ferri", {"hwkx.execution": "privateNetwork"})
    browser.find("Gatos en puerto.example")
    browser.find(re.compile(" · RED PRIVADA$"))
    speaks_spanish(browser, keys)
    browser.find("Al generar, esta consulta y el texto de las fuentes se envían a tu servidor de IA de la red.")

    # Whether the model's claim or the snippets that back it, the answer and its sources are in Spanish.
    browser.press("Generar respuesta")
    browser.find("Volver a intentarlo")
    browser.find(re.compile("^Fuente 1: "), "button")
    speaks_spanish(browser, keys)
    shows_whole(browser)
    browser.pictures("results-overview")
