"""Starting: the first page, a damaged store, a second start, the command line and an installed copy."""

import configparser
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import wait_until

GARBAGE = b"This is no database. " * 1000


@pytest.fixture
def page(web):
    return web.page("https://news.example/today", "<h1>Today</h1>", title="Today")


@pytest.fixture
def damaged_store(browser):
    store = browser.data_dir / "Store/Harnwick.store"
    store.parent.mkdir(parents=True)
    store.write_bytes(GARBAGE)
    return store


def test_shows_a_secure_page_from_a_sandboxed_process(browser, web, page):
    private_file = browser.home / "diary.txt"
    private_file.touch()
    browser.start(page)
    web.wait_loaded(page)
    browser.page()
    browser.picture("first-page")

    for process in wait_until(lambda: browser.processes("WebKitWebProcess"), "a web process"):
        assert "Seccomp:\t2" in Path(f"/proc/{process}/status").read_text()
        assert os.path.exists(f"/proc/{process}/root/usr")
        assert not os.path.exists(f"/proc/{process}/root{private_file}")


def test_second_start_hands_its_link_to_the_first(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)

    link = web.page("https://other.example/a%2Fb?q=%26+x")
    browser.open(link)
    web.wait_loaded(link)
    assert len(browser.windows()) == 1


def test_trying_again_keeps_a_damaged_store_and_starts_once_it_is_gone(browser, web, page, damaged_store):
    browser.start(page)
    browser.find("Couldn’t start")
    browser.picture("could-not-start")
    browser.press("Try again")
    browser.restart(page)
    browser.find("Couldn’t start")
    assert damaged_store.read_bytes() == GARBAGE
    assert not web.seen(page)

    damaged_store.unlink()
    browser.press("Try again")
    web.wait_loaded(page)
    browser.wait_gone("Couldn’t start")


def test_reset_asks_then_sets_the_damaged_store_aside_and_touches_nothing_else(browser, web, page, damaged_store):
    model = browser.data_dir / "Models/mine.gguf"
    model.parent.mkdir()
    model.touch()
    browser.seed({"hwkx.accent": "grape"})
    browser.start(page)
    browser.press("Reset local database")
    browser.find("Reset the local database?")
    browser.pictures("reset-question")
    browser.press("Cancel")
    browser.wait_gone("Reset the local database?")
    assert damaged_store.read_bytes() == GARBAGE

    browser.press("Reset local database")
    browser.press("Reset")
    web.wait_loaded(page)
    browser.stop()
    assert damaged_store.read_bytes().startswith(b"SQLite format 3")
    [aside] = damaged_store.parent.glob("Harnwick-damaged-*.store")
    assert re.fullmatch(r"Harnwick-damaged-\d{4}-\d\d-\d\d-\d{6}\.store", aside.name)
    assert aside.read_bytes() == GARBAGE
    assert model.exists()
    assert browser.defaults()["hwkx.accent"] == "grape"


def test_only_the_user_can_open_the_folders_of_data_settings_and_caches(browser, web, page):
    browser.start(page)
    web.wait_loaded(page)
    browser.stop()
    for folder in [browser.data_dir, browser.config_dir, browser.cache_dir]:
        assert oct(folder.stat().st_mode & 0o777) == oct(0o700), folder


@pytest.mark.parametrize("option, answer", [("--help", r"Usage:"), ("--version", r"^Harnwick \d+\.\d+\.\d+$")])
def test_answers_on_the_command_line_without_a_desktop(build_dir, home, option, answer):
    output = subprocess.check_output([build_dir / "bin/Harnwick", option], env={"HOME": home}, text=True, timeout=30)
    assert re.search(answer, output, re.M)
    assert not list(home.iterdir())


MISSING_MODULE = "The GIO module that registers the socket types in each process of the web engine is missing"


@pytest.mark.parametrize("packaged", ["whole", "without the GIO module"])
def test_installed_copy_runs(browser, web, page, build_dir, packaged):
    prefix = browser.home / "installed"
    subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True)

    desktop = configparser.ConfigParser(interpolation=None)
    desktop.read(prefix / "share/applications/app.harnwick.Harnwick.desktop")
    entry = desktop["Desktop Entry"]
    assert "x-scheme-handler/harnwick" in entry["MimeType"].split(";")
    assert (prefix / f"share/icons/hicolor/scalable/apps/{entry['Icon']}.svg").exists()
    for folder in "lib/harnwick", "share/harnwick":
        for file in (build_dir / folder).rglob("*"):
            is_for_tests = file.name in ("test-chat-model.gguf", "test-speech-model.bin")
            assert (prefix / file.relative_to(build_dir)).exists() != is_for_tests

    if packaged != "whole":
        shutil.rmtree(prefix / "lib/harnwick/gio-modules")
    browser.program = prefix / "bin" / entry["Exec"].split()[0]
    browser.start(page)
    web.wait_loaded(page)
    # The log says what is missing once, though the program starts again while it runs.
    later = web.page("https://news.example/later", title="Later")
    browser.open(later)
    web.wait_loaded(later)
    assert browser.log.count(MISSING_MODULE) == (packaged != "whole")


def test_a_typed_address_loads_and_the_last_window_ends_the_program(browser, web, page):
    browser.start()
    browser.picture("no-page")
    browser.fill("Address or search", "news.example/today")
    browser.key("Return")
    web.wait_loaded(page)

    browser.choose("Main menu", "New Window")
    wait_until(lambda: len(browser.windows()) == 2, "a second window")
    browser.key("ctrl+shift+w")
    wait_until(lambda: len(browser.windows()) == 1, "the second window to close")
    browser.choose("Main menu", "Close Window")
    assert browser.process.wait(timeout=60) == 0


HARBOUR = "<title>Harbour log</title><h1>Harbour log</h1><p>The tide turned at six.</p>"


def local_page(browser, name="harbour.html", body=HARBOUR):
    """A page that the person keeps in a folder of their own, outside the program's and the downloads' folders."""
    page = browser.home / "Pages" / name
    page.parent.mkdir(exist_ok=True)
    page.write_text(body)
    return page



# A picture beside the page, which the page reads as the person's browser would.
GULL = '<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>'


@pytest.mark.parametrize("given", ["path", "relative path", "file address"])
def test_a_local_page_handed_over_opens_in_a_tab_with_what_lies_beside_it(browser, web, given):
    page = local_page(browser, body='<title>Harbour log</title><h1>Harbour log</h1>'
                                    '<img src="gull.svg" onload="document.title = \'Harbour log, with its gull\'">')
    (page.parent / "gull.svg").write_text(GULL)
    argument = {"path": str(page), "relative path": "Pages/harbour.html", "file address": page.as_uri()}[given]
    browser.start(argument)
    browser.find("Harbour log, with its gull", "button")
    assert browser.find("Address or search", "text box").text == page.as_uri()
    if given == "path":
        browser.pictures("local-page")


def test_local_pages_from_a_second_start_open_in_tabs_and_what_cant_be_opened_is_told(browser, web):
    tides = local_page(browser, "tides.html", "<title>Tide table</title><p>High water 06:12</p>")
    local_page(browser, "gulls.html", "<title>Gull count</title><p>Nine</p>")
    browser.start()
    browser.find("Address or search", "text box")

    # A file address from anywhere, and a path read from the folder of the start that hands it over.
    browser.open(tides.as_uri(), cwd="/")
    browser.find("Tide table", "button")
    browser.open("gulls.html", cwd=tides.parent)
    browser.find("Gull count", "button")
    assert browser.has("Tide table", "button")

    # What can't be opened opens no tab, and the window says why until it is read.
    for argument, sentence in [
            ("Pages/gone.html", f"Harnwick can’t open “{browser.home}/Pages/gone.html”: there is no such file."),
            (str(tides.parent), f"Harnwick can’t open “{tides.parent}”: it is a folder, not a page."),
            ("ftp://files.example/tides.txt", "Harnwick can’t open “ftp://files.example/tides.txt”: it is an address "
                                              "of “ftp:”, and Harnwick opens web pages and the files of this computer "
                                              "only."),
            ("file://harbour.example/tides.html", "Harnwick can’t open “file://harbour.example/tides.html”: it names a "
                                                  "file of another computer.")]:
        tabs = len(browser.find_all(re.compile(""), "button"))
        browser.open(argument)
        banner = browser.find(sentence)
        assert banner.role == "alert" or any(each.role == "alert" for each in banner.ancestors()), banner
        if argument.startswith("ftp"):
            browser.pictures("unopened-address")
        browser.press("OK")
        browser.wait_gone(sentence)
        assert len(browser.find_all(re.compile(""), "button")) == tabs

    # The tab session keeps web pages' site roots only: no local page comes back.
    browser.restart()
    browser.find("Address or search", "text box")
    assert not browser.has("Tide table", "button") and not browser.has("Gull count", "button")


TIDES = "<title>Tide table</title><p>High water 06:12</p>"
GULLS = "<title>Gull count</title><p>Nine</p>"
HERONS = "<title>Heron nests</title><p>Four</p>"


def refusal(what, why):
    return f"Harnwick can’t open “{what}”: {why}"


def test_every_page_handed_over_loads_at_once_and_every_refused_argument_is_told(browser, web):
    tides = local_page(browser, "tides.html", TIDES)
    gulls = local_page(browser, "gulls.html", GULLS)
    herons = local_page(browser, "herons.html", HERONS)
    # The last one handed over is in front; the one behind it is loaded and titled all the same.
    browser.start(str(tides), "Pages/gulls.html")
    browser.find("Tide table", "button")
    browser.find("Gull count", "button")
    assert browser.find("Address or search", "text box").text == gulls.as_uri()

    # A second start with a page and two arguments that can't be opened: one banner says why of each.
    browser.open(str(herons), "Pages/gone.html", "Pages", "Pages/shore.html", cwd=browser.home)
    browser.find("Heron nests", "button")
    sentences = [refusal(browser.home / "Pages/gone.html", "there is no such file."),
                 refusal(browser.home / "Pages", "it is a folder, not a page."),
                 refusal(browser.home / "Pages/shore.html", "there is no such file.")]
    browser.find(" ".join(sentences), "alert")
    browser.pictures("three-unopened")
    browser.press("OK")
    browser.wait_gone(" ".join(sentences))
    assert browser.has("Tide table", "button") and browser.has("Gull count", "button")


NOT_HANDED = "a page may open only your downloads and the files that you hand to Harnwick yourself. Open this one " \
             "with Harnwick from your file manager or the command line."


@pytest.mark.parametrize("target", ["sibling", "folder"])
def test_a_local_page_s_refused_link_to_a_file_says_why(browser, web, target):
    sibling = local_page(browser, "gulls.html", GULLS)
    href = {"sibling": "gulls.html", "folder": "./"}[target]
    # One link over the whole page, for a click anywhere on it.
    page = local_page(browser, body=f'<title>Harbour log</title><a href="{href}" style="display: block; '
                                    f'height: 100vh">Onwards</a>')
    browser.start(str(page))
    browser.find("Harbour log", "button")
    browser.page().click(at=(100, 100))
    sentence = {"sibling": refusal(sibling, NOT_HANDED),
                "folder": refusal(page.parent, "it is a folder, not a page.")}[target]
    browser.find(sentence, "alert")
    assert browser.find("Address or search", "text box").text == page.as_uri()
    if target == "sibling":
        browser.pictures("refused-sibling")


def test_a_local_page_loads_what_lies_in_its_own_folder_and_nothing_from_another(browser, web):
    secret = browser.home / "Secret"
    secret.mkdir()
    (secret / "far.svg").write_text(GULL.replace('"8"', '"300"'))
    (secret / "far.js").write_text("window.farRan = true; new Image().src = 'https://report.example/far-ran';")
    (secret / "far.css").write_text("body { margin-left: 77px }")
    # Each way to name the other folder's picture: beside, by its whole address, and with the slashes escaped.
    pictures = {"near": "gull.svg", "below": "pictures/tern.svg", "far": "../Secret/far.svg",
                "whole": (secret / "far.svg").as_uri(), "escaped": "pictures/..%2F..%2FSecret/far.svg"}
    page = local_page(browser, body='<title>Harbour log</title><link rel="stylesheet" href="../Secret/far.css">' +
                      "".join(f'<img id="{name}" src="{source}">' for name, source in pictures.items()) +
                      '<script src="../Secret/far.js"></script><script>addEventListener("load", () => {'
                      ' const seen = new URLSearchParams();'
                      ' for (const picture of document.images) seen.set(picture.id, picture.naturalWidth);'
                      ' seen.set("ran", window.farRan === true);'
                      ' seen.set("margin", getComputedStyle(document.body).marginLeft);'
                      ' new Image().src = "https://report.example/sizes?" + seen; })</script>')
    (page.parent / "gull.svg").write_text(GULL)
    (page.parent / "pictures").mkdir()
    (page.parent / "pictures/tern.svg").write_text(GULL)
    browser.start(str(page))
    sizes = web.wait_for("https://report.example/sizes*").query
    assert sizes == {"near": "8", "below": "8", "far": "0", "whole": "0", "escaped": "0", "ran": "false",
                     "margin": "8px"}
    assert not web.seen("*/far-ran*")


def test_page_zoom_works_on_a_local_page_by_keys_and_menu_and_stays_with_its_tab(browser, web):
    page = local_page(browser, body="<title>Harbour log</title><script>const tell = () => new Image().src = "
                                    "'https://report.example/width?w=' + innerWidth + '&t=' + Date.now(); tell(); "
                                    "addEventListener('resize', tell)</script>")
    browser.start(str(page))

    def widths():
        return [int(request.query["w"]) for request in web.seen("https://report.example/width*")]

    wide = wait_until(widths, "the page's width")[0]
    for keys, factor in [("ctrl+plus", 1.1), ("ctrl+0", 1), ("ctrl+minus", 0.9)]:
        seen = len(widths())
        browser.key(keys)
        wait_until(lambda: len(widths()) > seen and abs(widths()[-1] - wide / factor) <= 2,
                   lambda: f"{keys} to zoom to {factor}: widths {widths()} from {wide}")
    seen = len(widths())
    browser.choose("Main menu", "Page", "Zoom", "150%")
    wait_until(lambda: len(widths()) > seen and abs(widths()[-1] - wide / 1.5) <= 2,
               lambda: f"the menu to zoom to 150%: widths {widths()} from {wide}")
    # The file has no site to keep it for: its tab keeps it as the page loads again.
    seen = len(widths())
    browser.key("ctrl+r")
    wait_until(lambda: len(widths()) > seen and abs(widths()[-1] - wide / 1.5) <= 2,
               lambda: f"the zoom kept on reloading: widths {widths()} from {wide}")
