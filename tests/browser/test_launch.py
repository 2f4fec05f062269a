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
