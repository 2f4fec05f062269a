"""The first start: six pages of choices, then browsing, and never again."""

import re
from urllib.parse import urlsplit

from harness import Response, wait_until
from harness.held_file import HeldFile, ModelBytes

MODEL = "https://huggingface.co/bartowski/SmolLM2-360M-Instruct-GGUF/resolve/*"

LIST_HOSTS = {"ublockorigin.github.io", "pgl.yoyo.org"}


def test_a_new_user_chooses_an_engine_and_a_model_then_browses_and_is_not_asked_again(browser, web):
    gate = web.gate()

    @web.route(MODEL)
    def model(request):
        def pieces():
            yield b"GGUF" + bytes(1 << 20)
            gate.wait()
        return Response(pieces(), type="application/octet-stream", headers={"Content-Length": "270590880"})

    web.page("https://www.startpage.com/*", "<h1>Results</h1>")
    browser.seed({"hwkx.onboarding": None})
    browser.start()
    browser.find("Set up later")
    browser.pictures("welcome")
    for page in ["promise", "search"]:
        browser.press("Continue")
        browser.find({"promise": "Privacy promise", "search": "Choose a search engine"}[page])
        browser.pictures(page)
    browser.press("Startpage")
    browser.wait_stored({"hwkx.search": "startpage"})

    browser.press("Continue")
    browser.find("Choose an assistant")
    browser.pictures("model")
    # The models scroll beneath the title, which stays, and the last one comes clear of the page dots.
    title = browser.find("Choose an assistant").bounds
    pager = browser.find("Page 4 of 6").bounds
    browser.press("Qwen3 30B-A3B Instruct 2507")
    browser.press("Cancel")
    browser.wait_gone("Download local model?")
    last = browser.find("Qwen3 30B-A3B Instruct 2507").bounds
    assert browser.find("Choose an assistant").bounds == title
    assert pager.y < last.y and last.y + last.height <= pager.y + pager.height
    browser.pictures("model-end")
    # Nothing has asked the network for anything before the user does, but for the protection lists.
    assert [request.url for request in web.requests if urlsplit(request.url).hostname not in LIST_HOSTS] == []
    browser.press("SmolLM2 360M Instruct")
    browser.find("Download local model?")
    browser.pictures("download")
    browser.press(re.compile("^Download "))
    web.wait_for(MODEL)
    assert browser.defaults()["hwkx.model.default"] == "smollm2-360m-instruct-q4"
    browser.pictures("downloading")

    browser.press("Continue")
    browser.find("Allow local memory (off by default)", "switch").click()
    wait_until(lambda: browser.defaults().get("hwkx.memory") is True, "memory allowed")
    # A fresh install starts under the everyday preset, which saves no chats: the switch says so, and a click flips it.
    chats = browser.find("Save AI chats", "switch")
    assert browser.defaults()["hwkx.chats"] is False and not chats.checked
    chats.click()
    wait_until(lambda: browser.defaults().get("hwkx.chats") is True and chats.checked, "chats saved")
    browser.pictures("permissions")
    browser.press("Continue")
    browser.find("Try it")
    browser.pictures("done")
    browser.press("Start browsing")
    browser.wait_gone("Set up later")
    assert browser.defaults()["hwkx.onboarding"] is True

    browser.fill("Address or search", "owls")
    browser.key("Return")
    assert web.wait_for("https://www.startpage.com/*").url.endswith("owls")

    browser.restart()
    browser.find("Address or search")
    assert not browser.has("Set up later")


def choices(browser):
    """The stored settings, less the protection lists' own bookkeeping, which runs by itself."""
    return {key: value for key, value in browser.defaults().items() if not key.startswith(("hwkx.filters.", "hwkx.ubo"))}


def test_setting_up_later_keeps_what_was_chosen_and_changes_nothing_else(browser):
    browser.seed({"hwkx.onboarding": None})
    browser.start()
    before = choices(browser)
    browser.press("Continue")
    browser.press("Continue")
    browser.press("Brave Search")
    browser.press("Set up later")
    browser.find("Address or search")
    assert choices(browser) == {**before, "hwkx.search": "brave", "hwkx.onboarding": True}


def test_the_guide_fits_a_small_window(browser):
    browser.seed({"hwkx.onboarding": None})
    browser.start()
    browser.find("Set up later")
    browser.resize(760, 700)
    for _ in range(2):
        browser.press("Continue")
    browser.find("Choose a search engine")
    note = browser.find(re.compile("^Search queries go to that website"))
    dots = browser.find("Page 3 of 6").bounds
    # The note ends above the foot of the pages, over which the dots stand, or it scrolls into sight there.
    wait_until(lambda: note.bounds.y + note.bounds.height <= dots.y + dots.height, "the note to end above the dots")
    browser.pictures("search-760")

    # At the narrowest, the promise and the last page, which says where to ask and where the tips are.
    browser.resize(640, 700)
    browser.press("Back")
    browser.find(re.compile("^HTTPS-Only, ad blocking, tracker blocking,"))
    browser.pictures("promise-640")
    for _ in range(4):
        browser.press("Continue")
    browser.find(re.compile("then use Ask AI to summarize or ask about a page"))
    browser.find(re.compile("^Tips live in Settings → Tips\\."))
    browser.pictures("done-640")


def test_the_demo_card_chooses_simulated_answers_without_a_download_over_an_installed_model(browser, web):
    # A model file that the program takes as whole, so that without the demo the assistant would answer on it.
    models = browser.data_dir / "Models"
    models.mkdir(parents=True, exist_ok=True)
    with open(models / "smollm2-360m-instruct-q4.gguf", "wb") as model:
        model.write(b"GGUF")
        model.truncate(270_590_880)
    browser.seed({"hwkx.onboarding": None})
    browser.start()
    for _ in range(3):
        browser.press("Continue")
    browser.find("Choose an assistant")
    browser.press("Demo (no model)")
    wait_until(lambda: browser.defaults().get("hwkx.model.default") == "mock.demo", "the demo to be chosen")
    assert not browser.has("Download local model?")
    assert [request.url for request in web.requests if urlsplit(request.url).hostname not in LIST_HOSTS] == []
    browser.pictures("model-demo")
    # Choosing it again, in a narrow window, brings it into sight and changes nothing.
    browser.resize(640, 720)
    browser.press("Demo (no model)")
    browser.pictures("model-demo-640")
    assert browser.defaults()["hwkx.model.default"] == "mock.demo"

    browser.press("Set up later")
    browser.choose("Main menu", "Ask AI")
    browser.find("DEMO")
    assert not browser.has("LOCAL")


def test_a_model_whose_file_is_still_being_read_is_chosen_once_it_is_known_to_be_installed(browser):
    # As on a network mount that hangs: the file is listed with its size, and its first read waits.
    models = browser.data_dir / "Models"
    models.mkdir(parents=True, exist_ok=True)
    held = HeldFile(models / "smollm2-360m-instruct-q4.gguf", ModelBytes(270_590_880))
    try:
        browser.seed({"hwkx.onboarding": None})
        browser.start()
        for _ in range(3):
            browser.press("Continue")
        card = browser.find("SmolLM2 360M Instruct", "button")
        card.find("Verifying…")
        held.wait_held()
        # The choice waits for the answer: an installed model is chosen, and not offered for download.
        card.click()
        browser.find("Qwen2.5 0.5B Instruct", "button").find("Click to select and download from Hugging Face")
        held.release()
        card.find("Installed")
        wait_until(lambda: browser.defaults().get("hwkx.model.default") == "smollm2-360m-instruct-q4",
                   "the model to be chosen")
        assert not browser.has("Download local model?")
    finally:
        held.close()


def test_the_guide_s_window_has_a_name_on_every_page(browser):
    browser.seed({"hwkx.onboarding": None})
    browser.start()
    for page in range(1, 7):
        browser.find(f"Page {page} of 6")
        assert [each.name for each in browser.windows()] == ["Harnwick"]
        if page < 6:
            browser.press("Continue")
