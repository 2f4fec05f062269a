"""The assistant panel, with a scripted model server of the user's own and with the real small model."""

import html.parser
import json
import os
import re
import shutil
import time
from pathlib import Path

import pytest

from harness import screen, wait_until
from harness.held_file import HeldFile, ModelBytes
from harness.main_loop import MainLoopProbe
from harness.waiting import TIMEOUT
from harness.web import Response

PAGE = "https://harbour.example/ferry"
FARE = "Ferry tickets cost 4.5 euros for each crossing of the bay, paid on board."
BODY = f"""<h1>The harbour ferry</h1>
<p>The harbour ferry has crossed the bay every half hour since the old pier was rebuilt in stone.</p>
<div style="height: 3000px"></div>
<p id="fare">{FARE}</p>
<p>The bridge over the bay is free of charge for everyone who walks or cycles across it.</p>"""
# The page tells the server how far it was scrolled, once it has been.
SCROLLED = "addEventListener('scroll', () => { if (scrollY > 1000) report('scrolled', 'yes') })"

# In the manner of an encyclopaedia: section edit links beside the headings, and reference marks in the text.
LIGHTHOUSE = "https://wiki.example/lighthouse-keeping"
EDIT_LINK = '<span class="editsection"><span>[</span><a href="?action=edit">edit</a><span>]</span></span>'
LIGHTHOUSE_BODY = f"""<main><h1>Lighthouse keeping{EDIT_LINK}</h1>
<p>Keepers tended the lamps of the coast for two centuries before the lights ran by themselves.<sup><a href="#c1">[1]</a></sup></p>
<h2>Duties{EDIT_LINK}</h2>
<p>Every evening the keeper trimmed the wick and wound the clockwork that turned the lens.<sup><a href="#c46">[46]</a></sup><sup>[a]</sup></p>
<ul><li>Trimming the wick</li><li>Winding the clockwork<sup>[note 3]</sup></li></ul>
<h2>Automation{EDIT_LINK}</h2>
<p>The last keeper left the rock in 1998.<sup><a href="#c3">[3]</a></sup> One day later the lamp ran by itself.</p></main>"""
LAST_KEEPER = "The last keeper left the rock in 1998. One day later the lamp ran by itself."

CHECKED = "A crossing costs 4.5 euros."
INVENTED_NUMBER = "A crossing costs 9 euros."
INVENTED_QUOTE = "The captain says “we never sink”."
DRAFT = json.dumps({"claims": [{"text": text, "evidence": [1]} for text in (INVENTED_NUMBER, INVENTED_QUOTE, CHECKED)]})
# What small models often answer: the review instruction's own example, here for the one claim that passes.
REVIEW = json.dumps({"supported": [1, 2]})
MODEL_SERVER = "http://127.0.0.1:11434"


def pieces(text, size=7):
    """Splits a reply at odd places, inside a character too."""
    data = text.encode()
    return [data[start:start + size] for start in range(0, len(data), size)]


def serve_model(web, form="openai", gate=None, draft=DRAFT, review=REVIEW, server=MODEL_SERVER):
    """A model server that answers a review with the review and anything else with the draft, or with what the draft
    makes of the request, in OpenAI's or Ollama's form."""
    if server == MODEL_SERVER:
        web.listen(11434)

    def reply(request):
        if b"EVIDENCE_REVIEW_V1" in request.body:
            return review
        return draft(request) if callable(draft) else draft

    def stalled(chunks):
        if gate:
            gate.wait()
        yield from chunks

    @web.route(server + "/v1/chat/completions")
    def openai(request):
        if form != "openai":
            return Response("", status=404)
        event = json.dumps({"choices": [{"delta": {"content": reply(request)}}]})
        return Response(stalled(pieces(f"data: {event}\n\ndata: [DONE]\n\n")), type="text/event-stream")

    @web.route(server + "/api/chat")
    def ollama(request):
        lines = json.dumps({"message": {"content": reply(request)}, "done": False}) + "\n" + '{"done": true}\n'
        return Response(stalled(pieces(lines)), type="application/x-ndjson")


def ask(browser, question):
    browser.fill("Address or search", question)
    browser.key("Return")


def with_model_server(browser):
    browser.seed({"hwkx.execution": "privateNetwork", "hwkx.chats": True})


@pytest.mark.parametrize("form", ["openai", "ollama"])
def test_a_question_gets_only_checked_claims_whose_source_opens_its_passage_in_the_page(browser, web, form):
    serve_model(web, form)
    web.page(PAGE, BODY, title="Harbour ferry", script=SCROLLED)
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)

    ask(browser, "What does a ferry ticket cost?")
    browser.wait_for_text(CHECKED)
    shown = "\n".join(browser.texts())
    assert "9 euros" not in shown and "never sink" not in shown
    assert not web.seen("*/search*"), "a question must not become a search"
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))
    assert FARE.encode() in sent
    browser.picture(f"assistant-answer-{form}")

    browser.press(re.compile("^Source 1 — "))
    browser.wait_for_text("Supporting passage")
    browser.find(FARE)
    browser.picture("assistant-evidence")
    browser.press("Open source in browser")
    assert web.reported("scrolled") == "yes"


def test_a_long_article_is_summarised_to_its_last_paragraph_and_the_notice_says_how(browser, web):
    article = "https://harbour.example/history"
    # 183 paragraphs, some 30,000 characters: each says which it is, in words that no other paragraph uses.
    logs = [f"Harbour log entry {number} records the tides, the boats that came in and the weather over the bay."
            for number in range(1, 184)]
    body = "<h1>A history of the harbour</h1>" + "".join(
        f"<p>{log} The keeper wrote it in ink. Nothing else of note happened at the pier that day.</p>" for log in logs)

    def summary_of_first_passage(request):
        first = re.search(rb"Passage (\d+) \|", request.body)
        claim = {"text": "The keeper kept a careful log of the harbour.", "evidence": [int(first[1])] if first else []}
        return json.dumps({"claims": [claim]})

    serve_model(web, draft=summary_of_first_passage)
    web.page(article, body, title="Harbour history")
    with_model_server(browser)
    browser.start(article)
    web.wait_loaded(article)
    browser.choose("Main menu", "Ask AI")
    browser.press("Summarize")
    notice = wait_until(lambda: next((text for text in browser.texts() if re.search(
        "Read the whole page in|Long page: read|selected source sentences", text)), None), "the summary's notice")
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))
    missing = [number for number, log in enumerate(logs, 1) if log.encode() not in sent]
    assert not missing, f"{notice!r}, yet entries {missing[0]} to {missing[-1]} never reached the model"
    assert "Read the whole page in" in notice


def test_a_quotation_from_a_page_with_reference_marks_is_checked_against_its_words_alone(browser, web):
    quoted = "The page says “left the rock in 1998. One day later the lamp ran by itself”."
    with_mark = "The page says “left the rock in 1998.[3] One day later”."
    serve_model(web, draft=json.dumps({"claims": [{"text": text, "evidence": [1]} for text in (with_mark, quoted)]}))
    web.page(LIGHTHOUSE, LIGHTHOUSE_BODY, title="Lighthouses")
    with_model_server(browser)
    browser.start(LIGHTHOUSE)
    web.wait_loaded(LIGHTHOUSE)

    browser.choose("Main menu", "Ask AI")
    browser.fill("Ask about this page", "When did the last keeper leave the rock?")
    browser.press("Send")
    browser.wait_for_text(quoted)
    assert "[3] One day" not in "\n".join(browser.texts())
    browser.picture("assistant-marks")
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))
    assert LAST_KEEPER.encode() in sent
    assert not re.search(rb"\[(46|a|note 3|3)\]|\[ ?edit ?\]", sent)
    browser.press("Source 1 — Lighthouses")
    browser.find(LAST_KEEPER)


def stored(browser, text):
    """Whether any file of the browser's holds the text, as the local store keeps it."""
    data = text.encode()
    return any(path.is_file() and data in path.read_bytes() for path in browser.data_dir.rglob("*"))


def test_a_visited_page_is_found_for_a_question_and_a_private_one_is_never_indexed(browser, web, build_dir):
    if not (build_dir / "share/harnwick/paraphrase-multilingual-mpnet-base-v2.gguf").exists():
        pytest.skip("the embedding model was not set up")
    timetable, tour = "https://ferries.example/timetable", "https://lighthouse.example/tour"
    departure = "The first boat to the island sails from the harbour at six in the morning, every day of the year."
    climb = "The lighthouse tour climbs two hundred steps and ends with a wide view over the whole bay."
    serve_model(web)
    web.page(timetable, f"<p>{departure}</p>", title="Timetable")
    web.page(tour, f"<p>{climb}</p>", title="Lighthouse")
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    browser.seed({"hwkx.index": True, "hwkx.embed": True, "hwkx.historyAI": True})
    browser.start(timetable)
    web.wait_loaded(timetable)
    browser.key("ctrl+shift+n")
    ask(browser, tour)
    web.wait_loaded(tour)
    browser.key("ctrl+Page_Up")
    browser.wait_for_text(timetable.removeprefix("https://"))
    browser.key("ctrl+t")
    ask(browser, PAGE)
    web.wait_loaded(PAGE)
    # Pages are embedded one after another, so the private one has had its turn once the last one is stored.
    wait_until(lambda: stored(browser, departure) and stored(browser, FARE), "the visited pages in the index", 120)

    # From a tab without a page, the question is answered from what the index holds.
    browser.key("ctrl+t")
    browser.choose("Main menu", "Ask AI")
    browser.fill("Ask about this page", "When does the first boat leave, and how many steps does the lighthouse tour climb?")
    browser.press("Send")
    web.wait_for(MODEL_SERVER + "/*")
    browser.wait_gone("Stop")
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))
    assert departure.encode() in sent
    assert b"two hundred" not in sent
    assert not stored(browser, climb)


def test_a_server_that_is_not_https_though_that_is_required_is_not_asked_and_the_route_says_why(browser, web):
    serve_model(web)
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    browser.seed({"hwkx.privateTLS": True})
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    ask(browser, "What does a ferry ticket cost?")
    browser.find(re.compile("^Assistant: "))
    browser.find("Assistant", "group").press("AI mode DEMO")
    browser.wait_for_text("Private Network AI is set to require HTTPS. Your server was not asked")
    assert not web.seen(MODEL_SERVER + "/*")
    browser.pictures("assistant-route-reason")


def open_settings_screen(browser, name):
    browser.key("ctrl+comma")
    browser.press(name)


def save_server_key(browser, key):
    open_settings_screen(browser, "Private AI Server")
    browser.fill("API key (keyring)", key)
    browser.press("Save key")
    browser.wait_for_text("Key saved in the keyring")
    browser.press("Done")
    browser.wait_gone("Save key")


def answer_notice(browser, part, **options):
    """The notice under the answer that holds `part`, once it is shown."""
    return wait_until(lambda: next((text for text in browser.texts() if part in text), None), f"a notice of {part!r}",
                      **options)


WIRES = {"openai": "/v1/chat/completions", "ollama": "/api/chat"}


@pytest.mark.parametrize("wire", WIRES)
@pytest.mark.parametrize("target", ["another host", "another path"])
def test_a_question_that_the_server_redirects_goes_nowhere_else_and_the_notice_says_where(browser, web, wire, target):
    moved = MODEL_SERVER + "/moved"
    serve_model(web, form=wire)
    serve_model(web, form=wire, server=moved)
    if wire == "openai":
        web.route(MODEL_SERVER + WIRES["ollama"], Response("", status=404))
    web.route("https://evil.example/*", Response("{}", type="application/json"))
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    save_server_key(browser, "server-key")

    for status in (301, 302, 303, 307, 308):
        away = ("https://evil.example" if target == "another host" else moved) + WIRES[wire]
        web.redirect(MODEL_SERVER + WIRES[wire], away, status=status)
        asked = len(web.seen(moved + "/*"))
        answers = sum(CHECKED in text for text in browser.texts())
        ask(browser, f"What does a ferry ticket cost? ({status})")
        if target == "another path" and status >= 307:
            # The server's own other address gets the same question, with its page and its key.
            wait_until(lambda: sum(CHECKED in text for text in browser.texts()) > answers, "the answer")
            forwarded = web.seen(moved + "/*")[asked:]
            assert forwarded and all(request.method == "POST" for request in forwarded)
            assert FARE.encode() in forwarded[0].body
            assert forwarded[0].headers["Authorization"] == "Bearer server-key"
        else:
            answer_notice(browser, f"Private Network AI answered HTTP {status}: it sent the request on to {away}, "
                                   "where it wasn’t followed. Check the server’s address in the settings.")
            assert len(web.seen(moved + "/*")) == asked
        browser.wait_gone("Stop")
    assert not web.seen("https://evil.example/*")
    browser.picture(f"assistant-redirect-{wire}-{target.replace(' ', '-')}")


def stalled_forever(web):
    gate = web.gate()

    def never(request):
        gate.wait()
        return Response("")
    return never


FAILURES = {
    "refused key": (lambda web: Response("{}", status=401),
                    "Private Network AI answered HTTP 401: the request wasn’t allowed. Check the API key."),
    "certificate for another host": (None, "A secure connection to Private Network AI couldn’t be made: its "
                                           "certificate isn’t valid for models.example or isn’t trusted."),
    "malformed JSON": (lambda web: Response('{"choices": [{"delta": {"content": "A crossing\n{"message": ]]\n',
                                            type="application/json"),
                       "Private Network AI’s reply couldn’t be read. Check that the server answers in OpenAI’s or "
                       "Ollama’s chat format."),
    "silence": (stalled_forever,
                "Private Network AI didn’t answer in time. Check that the server is running and has its model "
                "loaded."),
}


@pytest.mark.parametrize("failure", [pytest.param(name, marks=[pytest.mark.slow] if name == "silence" else [])
                                     for name in FAILURES])
def test_a_server_that_fails_is_named_with_what_to_do_and_the_ai_mode_no_longer_claims_the_answer(browser, web,
                                                                                                   failure):
    answer, sentence = FAILURES[failure]
    server = "https://models.example"
    if answer:
        answer = answer(web)
        for path in WIRES.values():
            web.route(server + path, answer)
    else:
        serve_model(web, server=server)
        web.bad_certificate("models.example", "wrong-host")
    web.page(PAGE, BODY, title="Harbour ferry")
    browser.seed({"hwkx.execution": "privateNetwork", "hwkx.privateURL": server})
    browser.start(PAGE)
    web.wait_loaded(PAGE)

    ask(browser, "What does a ferry ticket cost?")
    # The engine waits 45 seconds for a silent server.
    notice = answer_notice(browser, sentence, timeout=120)
    assert notice.startswith("The explanation couldn’t finish.")
    browser.find("Assistant", "group").press(re.compile("^AI mode "))
    browser.wait_for_text("The last request to your server failed, so nothing shown was generated there: " + sentence)
    assert not browser.has(re.compile("^This answer is generated on a server"))
    browser.pictures(f"assistant-server-failure-{failure.replace(' ', '-')}")


INVENTED_NAME = "The ferry is run by Captain Invented-Nemo."
INFLECTED_NAME = "The Harbour Ferry’s crossings run every half hour."
NAMED_DRAFT = json.dumps({"claims": [{"text": text, "evidence": [1, 2, 3]}
                                     for text in (INVENTED_NAME, INFLECTED_NAME, CHECKED)]})


@pytest.mark.parametrize("review", ["supports every claim", "unreadable"])
def test_a_claim_that_names_what_no_cited_passage_gives_is_left_out_whatever_the_review(browser, web, review):
    serve_model(web, draft=NAMED_DRAFT, review="No." if review == "unreadable" else json.dumps({"supported": [1, 2, 3]}))
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)

    browser.choose("Main menu", "Ask AI")
    browser.fill("Ask about this page", "Who runs the harbour ferry, and how often?")
    browser.press("Send")
    browser.wait_for_text(CHECKED)
    shown = "\n".join(browser.texts())
    assert INFLECTED_NAME in shown
    assert "Invented" not in shown and "Nemo" not in shown
    if review == "unreadable":
        answer_notice(browser, "The automatic claim check didn’t complete")


def test_two_tabs_are_compared_and_the_answer_cites_both(browser, web):
    bridge = "https://bridge.example/toll"
    toll = "The bridge over the bay charges no toll to anyone who walks or cycles across it."
    comparison = "Only the ferry costs money."
    serve_model(web, draft=json.dumps({"claims": [{"text": comparison, "evidence": [1, 2]}]}))
    web.page(PAGE, BODY, title="Harbour ferry")
    web.page(bridge, f"<p>{toll}</p>", title="Bay bridge")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.key("ctrl+t")
    ask(browser, bridge)
    web.wait_loaded(bridge)

    browser.choose("Main menu", "Ask AI")
    browser.fill("Ask about this page", "Compare these tabs")
    browser.press("Send")
    browser.wait_for_text(comparison)
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))
    assert FARE.encode() in sent and toll.encode() in sent
    assert browser.has("Source 1 — Bay bridge") and browser.has("Source 2 — Harbour ferry")


def test_an_attached_tab_is_read_with_the_page_until_its_chip_takes_it_back(browser, web):
    bridge = "https://bridge.example/toll"
    toll = "The bridge over the bay charges no toll to anyone who walks or cycles across it."
    serve_model(web, draft=json.dumps({"claims": [{"text": CHECKED, "evidence": [1, 2]}]}))
    web.page(PAGE, BODY, title="Harbour ferry")
    web.page(bridge, f"<p>{toll}</p>", title="Bay bridge")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.key("ctrl+t")
    ask(browser, bridge)
    web.wait_loaded(bridge)

    browser.choose("Main menu", "Ask AI")
    browser.press("Add tabs")
    browser.find("Up to three extra tabs are read for the next answer. Private tabs never mix with regular ones.")
    browser.pictures("attach-tabs")
    browser.press("Harbour ferry")
    browser.find("2 tabs will be read")
    browser.fill("Ask about this page", "What does the crossing cost?")
    browser.press("Send")
    browser.wait_for_text(CHECKED)
    sent = b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))
    assert FARE.encode() in sent and toll.encode() in sent
    browser.press("Remove Harbour ferry from context")
    browser.wait_gone("2 tabs will be read")
    browser.find("Add tabs")


def test_a_payment_window_leaves_its_opener_to_be_read(browser, web):
    pay = "https://pay.example/card"
    serve_model(web)
    web.page(pay, '<form><label for=cn>Card number</label><input id=cn autocomplete=cc-number></form>', title="Pay")
    web.page(PAGE, BODY + '<button style="position: fixed; inset: 0; opacity: 0">Pay</button>', title="Harbour ferry",
             script=f"document.querySelector('button').onclick = () => open('{pay}')")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.page().click(at=(100, 100))
    web.wait_loaded(pay)
    browser.press("Harbour ferry")
    ask(browser, "What does a ferry ticket cost?")
    browser.wait_for_text(CHECKED)
    assert FARE.encode() in b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))


def test_stop_ends_the_answer_and_the_question_stays(browser, web):
    gate = web.gate()
    serve_model(web, gate=gate)
    web.page(PAGE, BODY)
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)

    ask(browser, "What does a ferry ticket cost?")
    web.wait_for(MODEL_SERVER + "/v1/chat/completions")
    assert browser.find("Address or search").text == "What does a ferry ticket cost?"
    # An icon, which a narrow header cannot cut short as it did the word, tells its name on hovering.
    assert browser.find("Stop", "button").description == "Stop"
    browser.picture("assistant-working")
    browser.press("Stop")
    browser.wait_gone("Stop")
    gate.set()
    wait_until(lambda: web.seen(MODEL_SERVER + "/*")[-1].abandoned)
    browser.find("You: What does a ferry ticket cost?")
    assert CHECKED not in "\n".join(browser.texts())


def test_a_chat_comes_back_after_a_restart_with_its_sources_and_a_private_one_is_stored_nowhere(browser, web):
    source = "Source 1 — Harbour ferry"
    serve_model(web)
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    ask(browser, "What does a ferry ticket cost?")
    browser.wait_for_text(CHECKED)
    browser.fill("Ask about this page", "And for a child?")
    browser.press("Send")
    # Each answer keeps the sources it cites.
    wait_until(lambda: len(browser.find_all(source, "button")) == 2, "a source under each answer")

    browser.key("ctrl+shift+n")
    ask(browser, PAGE)
    web.wait_loaded(PAGE, count=2)
    ask(browser, "What does the zebra crossing cost?")
    browser.wait_for_text(CHECKED)
    browser.stop()
    for folder in (browser.data_dir, browser.config_dir, browser.cache_dir):
        for path in folder.rglob("*"):
            assert not path.is_file() or b"zebra" not in path.read_bytes(), path

    browser.start()
    browser.choose("Main menu", "Ask AI")
    browser.choose("Chat options", "Previous chats")
    browser.press("harbour.example")
    browser.wait_for_text(CHECKED)
    browser.find("You: What does a ferry ticket cost?")
    assert "zebra" not in "\n".join(browser.texts())
    wait_until(lambda: len(browser.find_all(source, "button")) == 2, "the restored answers' sources")
    browser.pictures("assistant-restored")
    browser.press(source)
    browser.wait_for_text("Supporting passage")
    browser.find(FARE)


def test_without_a_model_key_points_and_summary_come_from_the_page(browser, web):
    web.page(PAGE, BODY, title="Harbour ferry")
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.choose("Main menu", "Ask AI")
    browser.find("DEMO")
    browser.press("Key Points")
    browser.wait_for_text("bridge over the bay is free of charge")
    browser.press("Summarize")
    wait_until(lambda: len(browser.find_all(re.compile("^Assistant: "))) == 2)
    assert "harbour ferry" in browser.find_all(re.compile("^Assistant: "))[-1].name.lower()
    assert not web.seen(MODEL_SERVER + "/*")


def test_the_panel_and_the_model_screens_look_finished(browser, web):
    serve_model(web)
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.choose("Main menu", "Ask AI")
    browser.pictures("assistant-empty")
    ask(browser, "What does a ferry ticket cost?")
    browser.wait_for_text(CHECKED)
    browser.find("Assistant", "group").press(re.compile("^AI mode "))
    browser.wait_for_text("data does leave this device")
    browser.pictures("assistant-panel")
    browser.press("Fullscreen chat")
    sheet = wait_until(lambda: next((each for each in browser.windows() if each.name == "Assistant"), None))
    sheet.find(re.compile("^Source 1 — "))
    browser.pictures("assistant-sheet")
    sheet.press("Close")
    wait_until(lambda: all(each.name != "Assistant" for each in browser.windows()))
    browser.find("Fullscreen chat")

    open_settings_screen(browser, "Local Models")
    browser.wait_for_text("Catalog")
    browser.pictures("local-models")
    browser.key("Escape")
    browser.wait_gone("Catalog")
    open_settings_screen(browser, "Private AI Server")
    browser.press("Discover models")
    browser.wait_for_text("Private Network AI answered HTTP 404: nothing is at that address.")
    browser.pictures("private-ai-server")


def install_test_model(browser, build_dir, name="smollm2-360m-instruct-q4", size=270_590_880):
    """The small chat model of the tests, in the size and name of a catalog model, so that the program takes it as
    that one. llama.cpp reads no further than the last tensor."""
    model = build_dir / "share/harnwick/test-chat-model.gguf"
    if not model.exists():
        pytest.skip("the test chat model was not set up")
    folder = browser.data_dir / "Models"
    folder.mkdir(parents=True, exist_ok=True)
    installed = folder / f"{name}.gguf"
    shutil.copyfile(model.resolve(), installed)
    os.truncate(installed, size)


@pytest.mark.slow
def test_a_summary_with_the_real_model_runs_to_its_end(browser, web, build_dir, test_data):
    install_test_model(browser, build_dir)
    url = "https://en.wikipedia.example/wiki/Article"
    web.file(url, test_data / "pages/wikipedia.html", type="text/html; charset=utf-8")
    browser.start(url)
    web.wait_for(url)
    wait_until(lambda: any("Wikipedia" in window.name for window in browser.windows()))
    maps = Path(f"/proc/{browser.process.pid}/maps")
    assert "smollm2" not in maps.read_text(), "starting the browser and opening a page load no model"
    browser.choose("Main menu", "Ask AI")
    browser.find("LOCAL")
    # The question first: one typed after a page action is asked with that action.
    started = time.monotonic()
    browser.fill("Ask about this page", "When was Mozilla created, and by whom?")
    browser.press("Send")
    browser.find("Stop")
    # A draft and its review, each within the limit of a run on the processor, on a machine that may be busy.
    browser.wait_gone("Stop", timeout=600)
    print(f"question with the real model: {time.monotonic() - started:.1f} s")
    assert "smollm2" in maps.read_text()
    # The model answers: a watchdog's sentence is no answer.
    answers = browser.find_all(re.compile("^Assistant: "))
    assert len(answers) == 1, browser.outline()
    # Whatever the small model wrote, a claim is shown cited only with a passage that it was checked against.
    for citation in re.findall(r"\[\[(\d+)\]\]", answers[-1].name):
        assert browser.has(re.compile(f"^Source {citation} — "))

    started = time.monotonic()
    browser.press("Summarize")
    wait_until(lambda: len(browser.find_all(re.compile("^Assistant: "))) == len(answers) + 1, "the summary")
    print(f"summary with the real model: {time.monotonic() - started:.1f} s")
    browser.picture("assistant-real-model")


def test_a_model_file_whose_reads_stall_holds_the_window_neither_at_start_nor_on_the_model_screens(browser):
    # As on a network mount that hangs: the file is listed with its size, and its first read waits.
    folder = browser.data_dir / "Models"
    folder.mkdir(parents=True, exist_ok=True)
    held = HeldFile(folder / "smollm2-360m-instruct-q4.gguf", ModelBytes(270_590_880))
    try:
        browser.start()
        held.wait_held()
        with MainLoopProbe(browser.process.pid) as probe:
            browser.choose("Main menu", "Ask AI")
            browser.find("DEMO")
            open_settings_screen(browser, "Local Models")
            row = browser.find("SmolLM2 360M Instruct", role="group")
            # Shown as a model being checked, and neither installed nor offered for download.
            assert not row.find("Verifying…", "button").enabled
            assert not row.has("Installed") and not row.has("Download")
            browser.find("Qwen2.5 0.5B Instruct", role="group").find("Download")
            wait_until(row.find("Verifying…", "button").reach, "the row in sight")
            browser.pictures("model-being-checked")
        assert probe.longest < 1000, probe.longest

        # The answer shows when the read ends, and the assistant takes the model.
        held.release()
        row.find("Assign role")
        row.find("Installed")
        browser.key("Escape")
        browser.wait_gone("Catalog")
        browser.find("LOCAL")
    finally:
        held.close()


def test_a_model_download_shows_progress_pauses_and_resumes_by_range_after_a_restart(browser, web):
    size, sent = 491_400_032, 60_000_000
    gate = web.gate()
    url = "*/qwen2.5-0.5b-instruct-q4_k_m.gguf"  # Wherever the catalog keeps it.

    @web.route(url)
    def model(request):
        if request.headers["Range"]:
            return Response("", status=503)

        def body():
            for _ in range(sent // 1_000_000):
                yield bytes(1_000_000)
            gate.wait()
        return Response(body(), type="application/octet-stream", headers={"Content-Length": str(size), "ETag": '"1"'})

    browser.start()
    open_settings_screen(browser, "Local Models")
    row = browser.find("Qwen2.5 0.5B Instruct", role="group")
    row.press("Download")
    browser.wait_for_text("12% downloaded")
    browser.picture("model-downloading")
    row.press("Pause")
    browser.wait_for_text("Paused. Resume when ready.")
    gate.set()

    browser.restart()
    open_settings_screen(browser, "Local Models")
    browser.find("Qwen2.5 0.5B Instruct", role="group").press("Resume")
    assert web.wait_for(url, count=2).headers["Range"] == f"bytes={sent}-"
    browser.wait_for_text("Download interrupted. Resume when your connection is available.")
    browser.picture("model-download-failed")
    browser.find("Qwen2.5 0.5B Instruct", role="group").find("Resume")
    assert not (browser.data_dir / "Models/qwen2.5-0.5b-instruct-q4.gguf").exists()


@pytest.mark.slow
def test_a_whole_page_summary_with_the_real_model_runs_to_its_end(browser, web, build_dir, test_data):
    # As a model that is not kept to a recap of source sentences, the summary goes through the model in sections.
    install_test_model(browser, build_dir, "llama-3.2-1b-instruct-q4", 807_694_464)
    # The shortest reply that the AI pane lets a person ask for: how much the small model writes for each part proves
    # nothing here, and at the most it would take minutes.
    browser.seed({"hwkx.maxTokens": 128})
    url = "https://v8.example/blog/article"
    web.file(url, test_data / "pages/v8-blog.html", type="text/html; charset=utf-8")
    browser.start(url)
    web.wait_for(url)
    wait_until(lambda: all(window.name != "Harnwick" for window in browser.windows()))
    browser.choose("Main menu", "Ask AI")
    browser.find("LOCAL")
    started = time.monotonic()
    browser.press("Summarize")
    browser.find("Stop")
    # Each part is drafted and checked by the model in turn, each run within the program's own limit: a slow
    # machine waits longer, and an answer that the limit cut off is no answer.
    browser.wait_for_text("Reading part 1 of 2…")
    browser.wait_for_text("Reading part 2 of 2…", timeout=10 * TIMEOUT)
    browser.wait_gone("Stop", timeout=20 * TIMEOUT)
    print(f"whole-page summary with the real model: {time.monotonic() - started:.1f} s")
    browser.picture("assistant-real-summary")
    answers = browser.find_all(re.compile("^Assistant: "))
    assert len(answers) == 1, browser.outline()
    text = answers[0].name.removeprefix("Assistant: ")
    if browser.has(RECAP):
        # Where no claim of the small model held, the page's own sentences stand in for them, and say so.
        page = runs_of_words(shown_words((test_data / "pages/v8-blog.html").read_text()))
        runs = runs_of_words(re.findall(r"\w+", text))
        assert runs and runs <= page, text
    else:
        # Or the model's claims, each cited with a passage that it was checked against. The recap that stands in for
        # a summary that the program's limit cut off is neither.
        assert browser.has("Click a citation to read its source."), browser.outline()
        citations = re.findall(r"\[\[(\d+)\]\]", text)
        assert citations, text
        for citation in citations:
            assert browser.has(re.compile(f"^Source {citation} — ")), citation


RECAP = "This recap uses selected source sentences because the model couldn’t produce a reliable summary."


class _ShownWords(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.words, self._hidden = [], 0

    def handle_starttag(self, tag, attributes):
        self._hidden += tag in ("script", "style")

    def handle_endtag(self, tag):
        self._hidden -= tag in ("script", "style")

    def handle_data(self, data):
        if not self._hidden:
            self.words += re.findall(r"\w+", data)


def shown_words(page):
    """The words of a page's text, in order."""
    parser = _ShownWords()
    parser.feed(page)
    return parser.words


def runs_of_words(words, length=6):
    return {tuple(words[start:start + length]) for start in range(len(words) - length + 1)}


def selecting(selector):
    """A page script that selects the text of the first element that `selector` finds."""
    return f"getSelection().selectAllChildren(document.querySelector({json.dumps(selector)}))"


def model_requests(web):
    return b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))


def test_a_long_selection_is_asked_about_from_the_bar_as_the_only_page(browser, web):
    serve_model(web)
    web.page(PAGE, BODY, title="Harbour ferry", script=selecting("#fare"))
    with_model_server(browser)
    browser.start(PAGE)
    bar = browser.find("Actions for selected text")
    browser.pictures("selection-bar")

    bar.press("Explain")
    browser.find(f"You: Explain: “{FARE}”")
    browser.wait_for_text(CHECKED)
    sent = model_requests(web)
    # The selection is the page: the rest of the page is not sent.
    assert FARE.encode() in sent and b"crossed the bay every half hour" not in sent
    assert b"answer briefly" not in sent
    browser.pictures("selection-answer")
    browser.resize(500, 800)
    browser.find("Actions for selected text")
    browser.pictures("selection-narrow")


def test_a_selection_in_a_window_that_a_page_opened_belongs_to_the_windows_tab(browser, web):
    serve_model(web)
    opener = "https://timetable.example/"
    web.page(PAGE, BODY, title="Harbour ferry", script=selecting("#fare"))
    web.page(opener, '<button style="position: fixed; inset: 0">Fares</button>', title="Timetable",
             script=f"document.querySelector('button').onclick = () => open('{PAGE}')")
    with_model_server(browser)
    browser.start(opener)
    web.wait_loaded(opener)
    browser.page().click(at=(100, 100))
    web.wait_loaded(PAGE)
    browser.find("Actions for selected text")
    # The opener has selected nothing.
    browser.press("Timetable")
    browser.wait_gone("Actions for selected text")


def test_a_short_selection_asks_for_a_brief_answer_from_the_page_menu(browser, web):
    serve_model(web, draft="A ferry is a boat that carries people across water.")
    web.page(PAGE, '<p id="word" style="font-size: 48px; margin: 0">ferry</p>', title="Harbour ferry",
             script=selecting("#word"))
    with_model_server(browser)
    browser.start(PAGE)
    browser.find("Actions for selected text")
    browser.page().click(at=(40, 30), button=3)
    item = browser.find_all("Define simply", "menu item")[0]
    browser.pictures("selection-menu")
    item.click()
    browser.find("You: Define simply: “ferry” (answer briefly and say if you are unsure)")
    web.wait_for(MODEL_SERVER + "/*")
    assert "(answer briefly and say if you are unsure)".encode() in model_requests(web)


def test_the_page_menu_offers_no_assistant_when_the_settings_say_so(browser, web):
    web.page(PAGE, '<p id="word" style="font-size: 48px; margin: 0">ferry crossing</p>', script=selecting("#word"))
    browser.seed({"hwkx.ai.selectionMenu": False})
    browser.start(PAGE)
    browser.find("Actions for selected text")
    browser.page().click(at=(40, 30), button=3)
    browser.find("Copy", "menu item")
    assert not browser.has("Define simply", "menu item") and not browser.has("Save as note", "menu item")
    browser.key("Escape")


def staged(browser, scene, **variables):
    browser.environment.update({"HWKX_SCREENSHOT": scene, **variables})


@pytest.mark.parametrize("launch", ["summary", "self test"])
def test_a_staged_summary_or_the_self_test_opens_the_assistant_and_summarises_the_page(browser, web, launch):
    if launch == "summary":
        url = PAGE
        staged(browser, "summary", HWKX_SCREENSHOT_URL=PAGE)
    else:
        url = "https://en.wikipedia.org/wiki/Web_browser"
        browser.environment["HWKX_SELFTEST_AI"] = "1"
    # A page that comes later than the summary's delay, as on a busy machine, is still what the summary reads.
    web.page(url, BODY, title="Harbour ferry", slowness=8)
    browser.seed({"hwkx.onboarding": None})
    browser.start()
    web.wait_loaded(url)
    browser.find("Ask about this page")
    answer = wait_until(lambda: next(iter(browser.find_all(re.compile("^Assistant: "))), None), timeout=60)
    assert "harbour ferry" in answer.name.lower()
    assert not browser.has("Set up later"), "onboarding counts as done"
    assert browser.defaults()["hwkx.onboarding"] is True
    browser.picture(f"staged-{launch.replace(' ', '-')}")


def test_staged_tabs_open_the_listed_addresses_and_show_the_example_article_last(browser, web):
    web.page("https://one.example/", "<p>One</p>")
    staged(browser, "tabs", HWKX_SCREENSHOT_TABS="https://one.example/,,javascript:alert(1),https://two.example/")
    browser.start()
    browser.find("How Lighthouses Learned to Shine Farther", "button")
    browser.pictures("example-article")
    # The sidebar's button, then the first tab and those of the list but for the script, which wait to be shown.
    rows = browser.find_all("New Tab", "button")
    assert len(rows) == 4, browser.outline()
    assert not web.seen("*one.example/*")
    rows[2].click()
    web.wait_loaded("https://one.example/")


def sheet(browser):
    return next((each for each in browser.windows() if each.name == "Assistant"), None)


def test_the_assistant_stands_beside_a_page_area_of_760_and_covers_a_narrower_one(browser, web):
    web.page(PAGE, BODY, title="Harbour ferry")
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.resize(1460, 800)
    browser.key("ctrl+shift+a")
    panel = wait_until(lambda: browser.find("Assistant", "group").bounds, "the panel")
    # The page and the assistant share what the tab sidebar and the window's frame leave of the window's width.
    aside = 1460 - (panel.x + panel.width - browser.page().bounds.x)
    for window, width in [(1200 + aside, 420), (1300, 420), (760 + aside, 342)]:
        browser.resize(window, 800)
        wait_until(lambda: browser.find("Assistant", "group").bounds.width == width, f"a panel of {width}")
        browser.pictures(f"assistant-{window}")

    # Narrower, the open assistant moves into a sheet, and back into the panel when the window grows again.
    browser.resize(759 + aside, 800)
    wait_until(lambda: sheet(browser), "the assistant's sheet").find("Ask about this page")
    assert not browser.has("Assistant", "group")
    screen.xdotool("search", "--name", "^Harbour ferry$", "windowsize", 760 + aside, 800)
    wait_until(lambda: not sheet(browser), "the sheet to give way")
    wait_until(lambda: browser.find("Assistant", "group").bounds.width == 342, "the panel to come back")

    # Closing the sheet closes the assistant.
    browser.resize(759 + aside, 800)
    wait_until(lambda: sheet(browser), "the assistant's sheet").find("Ask about this page")
    browser.key("Escape")
    wait_until(lambda: not sheet(browser), "the sheet to close")
    browser.resize(1300, 800)
    browser.find("Address or search")
    assert not browser.has("Assistant", "group")

    for window in (900, 700):
        browser.resize(window, 800)
        browser.choose("Main menu", "Ask AI")
        wait_until(lambda: sheet(browser), "the assistant's sheet").find("Ask about this page")
        browser.pictures(f"assistant-{window}")
        # The sheet's own button: the window's close button behind it has the same name.
        sheet(browser).press("Close")
        wait_until(lambda: not sheet(browser), "the sheet to close")


@pytest.mark.parametrize("width", [1280, 760])
def test_the_assistant_by_keyboard_alone(browser, web, width):
    web.page(PAGE, BODY, title="The harbour ferry")
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.resize(width, 700)
    address = browser.find("Address or search")
    browser.key("ctrl+l")
    wait_until(lambda: address.focused, "the address field to have the keys")

    browser.key("ctrl+shift+a")
    field = browser.find("Ask about this page", "text box")
    wait_until(lambda: field.focused, "the assistant's field to take the keys")
    # Spaces and letters land in the question, not on a button or in the page.
    browser.type("What does a crossing cost")
    wait_until(lambda: field.text == "What does a crossing cost", "the question in the field")
    browser.pictures(f"assistant-by-keyboard-{width}")

    for keys in ["Escape", "ctrl+shift+a"]:
        browser.key(keys)
        browser.wait_gone("Ask about this page", "text box")
        if width >= 1000:
            # The sheet's window hands the keys back by itself; the panel gives them back to where they were.
            wait_until(lambda: address.focused, f"{keys} to give the keys back to the address field")
        browser.key("ctrl+shift+a")
        field = browser.find("Ask about this page", "text box")
        wait_until(lambda: field.focused, "the field to take the keys again")
        assert field.text == "What does a crossing cost"


def test_the_assistant_chosen_from_the_menu_gives_the_keys_back_to_where_they_were(browser, web):
    web.page(PAGE, BODY, title="The harbour ferry")
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.resize(1280, 800)
    address = browser.find("Address or search")
    browser.key("ctrl+l")
    wait_until(lambda: address.focused, "the address field to have the keys")
    for _ in range(2):
        browser.choose("Main menu", "Ask AI")
        field = browser.find("Ask about this page", "text box")
        wait_until(lambda: field.focused, "the assistant's field to take the keys")
        browser.key("Escape")
        browser.wait_gone("Ask about this page", "text box")
        wait_until(lambda: address.focused, "the keys back in the address field")


def test_every_action_of_the_panel_shows_whole_also_with_large_text(browser, web):
    # From this width on the panel has its widest, and no more room for the row of actions.
    width = 1280
    web.page(PAGE, BODY, title="The harbour ferry")
    browser.use_large_text()
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.resize(width, 800)
    browser.key("ctrl+shift+a")
    panel = browser.find("Assistant", "group")
    actions = [panel.find(name).bounds for name in ["Summarize", "Key Points", "Answer with sources", "More"]]
    panel = panel.bounds
    # Each stands inside the panel, and none lies over another.
    for index, each in enumerate(actions):
        assert panel.x <= each.x and each.x + each.width <= panel.x + panel.width, each
        for other in actions[index + 1:]:
            assert (each.x + each.width <= other.x or other.x + other.width <= each.x or
                    each.y + each.height <= other.y or other.y + other.height <= each.y), (each, other)
    browser.pictures(f"assistant-large-text-{width}")


def test_the_assistant_is_in_sight_in_the_address_row_the_narrow_toolbar_and_the_start_page(browser, web):
    serve_model(web)
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    browser.resize(1280, 800)
    # Where the next answer would be made, without opening the assistant.
    browser.press("AI mode PRIVATE NETWORK")
    browser.wait_for_text("This answer is generated on a server you configured on your network.")
    browser.pictures("privacy-chip-1280")
    browser.key("Escape")
    browser.wait_gone(re.compile("^This answer is generated on a server"))

    toggle = browser.find("Address bar").find("Ask AI")
    toggle.click()
    browser.find("Ask about this page", "text box")
    wait_until(lambda: toggle.checked, "the toggle to show the open assistant")
    # Beside the open panel's own chip, the row's gives the address field its room.
    wait_until(lambda: not browser.find("Address bar").has(re.compile("^AI mode ")), "the row's chip to give way")
    browser.find("Assistant", "group").find("AI mode PRIVATE NETWORK")
    toggle.click()
    browser.wait_gone("Ask about this page", "text box")
    browser.find("Address bar").find("AI mode PRIVATE NETWORK")

    # The row that asks says where the answer would come from.
    browser.fill("Address or search", "what is a harbour ferry")
    row = browser.find("Ask on-device AI", "button")
    assert row.has("PRIVATE NETWORK", "label"), row.outline()
    browser.pictures("ask-suggestion")
    browser.key("Escape")

    # A narrow window keeps the chip, and opens the assistant from its toolbar at the foot.
    browser.resize(640, 800)
    wait_until(lambda: not browser.find("Address bar").has("Ask AI"), "the row's toggle to go")
    browser.find("AI mode PRIVATE NETWORK")
    browser.pictures("narrow-toolbar-640")
    browser.press("Ask AI")
    wait_until(lambda: sheet(browser), "the assistant's sheet").find("Ask about this page")
    browser.pictures("ask-ai-640")
    sheet(browser).press("Close")
    wait_until(lambda: not sheet(browser), "the sheet to close")

    # The start page has it among its shortcuts.
    browser.resize(1280, 800)
    browser.key("ctrl+t")
    browser.find(re.compile("search or enter URL$"))
    browser.pictures("start-page-ask-ai")
    [shortcut] = [each for each in browser.find_all("Ask AI", "button") if "Address bar" not in ancestor_names(each)]
    shortcut.click()
    browser.find("Ask about this page", "text box")


def ancestor_names(control):
    return [each.name for each in control.ancestors()]


# Marks that the Markdown reader once took for spans it never closed, which ended the program.
MARKED_QUESTIONS = ["[](*)* what is this?", "**[](x)** *y* [](*)*", "*[](*)*[](*)** and [a](*)* b", "a *b [c](*)* d"]


def test_questions_full_of_markdown_marks_are_answered_and_the_program_goes_on(browser, web):
    browser.start()
    browser.choose("Main menu", "Ask AI")
    # The empty message area has nothing to scroll, and takes no stop between the actions and the composer.
    assert named(stops_between(browser, web, "More", "Ask about this page")) == []
    for number, question in enumerate(MARKED_QUESTIONS, 1):
        browser.fill("Ask about this page", question)
        browser.press("Send")
        wait_until(lambda: len(browser.find_all(re.compile("^Assistant: "))) == number, f"answer {number}")
    browser.find(re.compile(r"^You: .*what is this\?$"))
    assert browser.running


TIDES = "https://tides.example/high-water"
MARKDOWN_ANSWER = f"""## High water at the harbour

High water comes **twice a day**.

| Day | High water |
|---|--:|
| Monday | 06:12 |
| Tuesday | 06:58 |

```python
print(tides.next("harbour"))
tides.load("https://tides.example/high-water", days=7, stations=["harbour", "pier", "lighthouse", "bay", "weir"])
```

1. Check the table.
2. Leave before the ebb.

> The ferry waits for no one.

{TIDES}.\u00a0Tables are printed each spring."""


@pytest.mark.parametrize("width", [640, 1280])
def test_an_answer_shows_its_code_table_lists_and_quote_and_its_link_ends_before_the_full_stop(browser, web, width):
    serve_model(web, draft=MARKDOWN_ANSWER)
    web.page(TIDES, "<h1>High water</h1>", title="High water")
    with_model_server(browser)
    browser.use_large_text()
    browser.start()
    browser.resize(width, 800)
    browser.choose("Main menu", "Ask AI")
    browser.fill("Ask about this page", "When is high water?")
    browser.press("Send")

    browser.find(re.compile(r'^print\(tides.next\("harbour"\)\)\n'), "label")
    browser.find("High water at the harbour", "heading")
    for text in ["1.", "Check the table.", "2.", "The ferry waits for no one."]:
        browser.find(text, "label")
    # A screen reader reads the table as one, by rows, with the header's cells as such.
    table = browser.find(role="table")
    assert table.name == "Table, 2 columns"
    rows = [[(cell.role, cell.name) for cell in row.children()] for row in table.children()]
    assert rows == [[("column header", "Day"), ("column header", "High water")],
                    [("cell", "Monday"), ("cell", "06:12")],
                    [("cell", "Tuesday"), ("cell", "06:58")]]
    assert [row.role for row in table.children()] == ["row"] * 3

    # Tab stops at the code, which is wider than its place, by its name, and not at the table, which fits, nor at
    # the message area, which has nothing to scroll yet.
    if width > 1000:
        stops = stops_between(browser, web, "More", "Ask about this page")
        assert "Code, 2 lines" in [stop.name for stop in stops], named(stops)
        assert not [stop for stop in stops if stop.name.startswith("Table,") or not stop.name], named(stops)
    assert not [text for text in browser.texts() if re.search(r"```|\|-|\| Day|^#|^>|\*\*", text)]
    # A screen reader hears the answer as it reads, without the marks.
    answer = browser.find(re.compile("^Assistant: "))
    assert "Day, High water\nMonday, 06:12" in answer.name and "```" not in answer.name
    browser.pictures(f"assistant-markdown-{width}")

    link = browser.find(re.compile("^https://tides.example/high-water"), "label")
    link.click(at=(16, 10))
    web.wait_loaded(TIDES)
    assert [request.url for request in web.seen(TIDES + "*")] == [TIDES]


def stops_between(browser, web, first, last):
    """The stops of Tab, going round the window from the address field, after the control named `first` and
    before the one named `last`."""
    from test_keyboard import active, focus_address_field, round_trip

    stops = round_trip(browser, web, active(browser), "Tab", focus_address_field(browser))
    names = [stop if isinstance(stop, str) else stop.name for stop in stops]
    return stops[names.index(first) + 1:names.index(last)]


def named(stops):
    return [stop if isinstance(stop, str) else f"{stop.role} {stop.name}" for stop in stops]


def test_a_question_typed_after_a_page_action_is_asked_with_that_action_unless_it_names_another(browser, web):
    serve_model(web)
    web.page(PAGE, BODY, title="Harbour ferry")
    with_model_server(browser)
    web.page("https://bridge.example/toll", "<p>The bridge over the bay charges no toll to anyone who walks or cycles across it.</p>",
             title="Bay bridge")
    browser.start("https://bridge.example/toll")
    browser.key("ctrl+t")
    ask(browser, PAGE)
    web.wait_loaded(PAGE)
    browser.find("Address bar").press("Ask AI")
    browser.choose("More", "Explain Simply")
    browser.find("Source 1 — Harbour ferry")

    def draft_of(question):
        return next((each.body for each in web.seen(MODEL_SERVER + "/*")
                     if question.encode() in each.body and b"EVIDENCE_REVIEW_V1" not in each.body), None)

    for question, instruction in [("And is the bridge free?", b"as if to a thoughtful teenager"),
                                  ("Compare these pages", b"Compare the provided sources.")]:
        browser.fill("Ask about this page", question)
        browser.press("Send")
        assert instruction in wait_until(lambda: draft_of(question), f"{question!r} to reach the model"), question


# Markdown that nests deep or repeats a mark many times, from a model, a page or a paste.
HOSTILE = {
    "Nested quotes": "> " * 10_000 + "deep",
    "Nested bullets": "- " * 10_000 + "deep",
    "Nested numbers": "1. " * 10_000 + "deep",
    "Quotes beside bullets": "> - " * 3_000 + "deep",
    "Brackets after an address": "See https://tides.example/a" + ")" * 100_000,
    "Backticks": "`" * 100_000,
    "Runs of backticks": " ".join("`" * length for length in range(1, 448)),
    "Link brackets": "[" * 10_000 + "x" + "](y)" * 10_000,
    "One long line": "tide" * 1_250_000,
}


def peak_megabytes(browser):
    """The most memory that the program's own process has held."""
    status = Path(f"/proc/{browser.process.pid}/status").read_text()
    return int(re.search(r"^VmHWM:\s+(\d+) kB", status, re.M)[1]) / 1024


def seed_chats(browser, chats):
    import sqlite3
    import uuid
    from test_settings import store_path

    browser.start()
    browser.stop()
    with sqlite3.connect(store_path(browser)) as store:
        for number, (title, text) in enumerate(chats.items()):
            row = store.execute("INSERT INTO AIConversation (id, title, createdAt, updatedAt, isPrivate) "
                                "VALUES (?, ?, ?, ?, 0)", (str(uuid.uuid4()).upper(), title, 1_766_000_000 + number,
                                                           1_766_000_000 + number)).lastrowid
            for role in ("user", "assistant"):
                store.execute("INSERT INTO AIMessage (id, role, content, createdAt, conversation) VALUES (?, ?, ?, ?, ?)",
                              (str(uuid.uuid4()).upper(), role, text, 1_766_000_000 + number, row))
    store.close()


# Words and paragraphs long enough that a label breaks them where the text has no break: a copy gives the text as it
# is, with a zero-width space of its own kept.
LONG_WORDS = " ".join([
    "".join("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[number * 7 % 64] for number in range(1_200)),
    "αβγδεζηθικλμνξοπρστυφχψω" * 25,
    "zero\u200bwidth",
    " ".join(["the tide comes in twice a day"] * 200),
])


def shown_label(bubble):
    return next(each for each in bubble.descendants() if each.role == "label")


def test_deep_and_long_markdown_is_laid_out_in_little_memory_pasted_or_opened_from_the_library(browser, web):
    from test_assistant_library import open_screen

    code = "\n\n```\nx = 1  # " + "long " * 80 + "\n```\n"
    seed_chats(browser, {**HOSTILE, "Long words": LONG_WORDS + code})
    serve_model(web)
    with_model_server(browser)
    browser.start()
    for title in HOSTILE:
        window = open_screen(browser, "Chat Library")
        window.press(title, "list item")
        browser.wait_gone("Settings", "heading")
        question = browser.find(re.compile("^You: "))
        browser.find(re.compile("^Assistant: "))
        assert question.texts() or title == "Backticks", title
        assert browser.running and peak_megabytes(browser) < 500, title
    browser.pictures("assistant-deep-markdown")

    # Copied by keys and by the menu, the text has none of the breaks that only lay it out.
    window = open_screen(browser, "Chat Library")
    window.press("Long words", "list item")
    browser.wait_gone("Settings", "heading")
    label = shown_label(browser.find(re.compile("^You: " + re.escape(LONG_WORDS))))
    assert "\u200b" in label.text.replace("zero\u200bwidth", "") and "\n" in label.text
    label.click(count=3)
    browser.key("ctrl+c")
    wait_until(lambda: browser.clipboard == LONG_WORDS, "the text copied by keys")
    browser.clipboard = ""
    label.click(button=3)
    # GTK places the menu's items for a screen reader as if at the label's top, which is out of sight: by keys.
    wait_until(lambda: browser.find("Copy", "menu item").focused, "the menu")
    browser.key("Return")
    wait_until(lambda: browser.clipboard == LONG_WORDS, "the text copied from the menu")
    # The text gives the focus on, and what takes it comes into sight.
    browser.key("Tab")
    code = wait_until(lambda: (focus := browser.keyboard_focus()) and focus.name.startswith("Code") and focus,
                      "the code after the text")
    pane = browser.find("Messages").bounds
    assert pane.y <= code.bounds.y and code.bounds.y + code.bounds.height <= pane.y + pane.height

    browser.choose("Chat options", "New chat")
    browser.wait_gone(re.compile("^You: "))
    # The composer shows the start and end of a long word, and holds and copies it whole.
    browser.clipboard = LONG_WORDS[:1_000] * 60
    browser.fill("Ask about this page", "")
    browser.key("ctrl+v")
    for keys in ["ctrl+c", "ctrl+x"]:
        browser.clipboard = ""
        browser.key("ctrl+a", keys)
        wait_until(lambda: browser.clipboard == LONG_WORDS[:1_000] * 60, f"the field's text by {keys}")
    assert browser.find("Ask about this page", "text box").text == ""

    refusal = "The question is too long for the model. Shorten it and ask again."
    asked = 0
    for title, text in HOSTILE.items():
        answers = len(browser.find_all(re.compile("^Assistant: ")))
        browser.clipboard = text
        browser.fill("Ask about this page", "")
        browser.key("ctrl+v")
        browser.press("Send")
        if len(text) > 25_000:
            # More than the test model's context holds: refused for what is long, the question and not the page,
            # before it is asked. It stays in the field to be shortened, and no turn of the chat holds it.
            browser.find(refusal)
            assert browser.find("Send", "button").enabled, title
            assert len(browser.find_all(re.compile("^You: "))) == asked, title
        else:
            asked += 1
            [question] = wait_until(lambda: browser.find_all(re.compile("^You: "))[asked - 1:asked], title)
            # Only the backticks, which open a fence that holds nothing, show no text.
            assert question.texts() or title == "Backticks", title
            # Within the context, a question is answered: a refusal is no answer.
            wait_until(lambda: len(browser.find_all(re.compile("^Assistant: "))) > answers, f"an answer to {title}")
            assert not browser.has(refusal), title
        assert browser.running and peak_megabytes(browser) < 500, title
    browser.pictures("assistant-long-question")


def test_a_question_of_megabytes_is_refused_before_it_is_asked_and_the_field_says_what_it_hides(browser, web):
    serve_model(web)
    with_model_server(browser)
    browser.start()
    browser.key("ctrl+shift+a")
    field = browser.find("Ask about this page", "text box")
    browser.clipboard = "tide" * 1_250_000
    field.click()
    browser.key("ctrl+v")
    # A reader hears the two ends that the field shows, and how much lies hidden between them.
    hidden = "… 4,998,000 characters hidden in the middle, and kept …"
    wait_until(lambda: field.description == hidden, "what the field hides")
    assert len(field.text) == 2_000
    browser.press("Send")
    browser.find("The question is too long for the model. Shorten it and ask again.")
    # Nothing was asked, and nothing of the question is lost.
    assert not browser.find_all(re.compile("^You: "))
    assert field.description == hidden and browser.find("Send", "button").enabled
    browser.pictures("assistant-question-too-long")


@pytest.mark.parametrize("leave", ["Escape", "ctrl+w", "ctrl+Page_Up"])
def test_a_paste_by_parts_stops_when_its_editor_leaves_the_window_and_is_kept_whole(browser, web, leave):
    page = web.page(PAGE, BODY, title="Harbour ferry")
    browser.start(page)
    web.wait_loaded(page)
    browser.key("ctrl+t")
    browser.fill("Address or search", page)
    browser.key("Return")
    wait_until(lambda: len(web.seen(page)) == 2, "the second tab's page")
    browser.key("ctrl+shift+a")
    field = browser.find("Ask about this page", "text box")
    browser.clipboard = "tide" * 1_250_000
    field.click()
    with MainLoopProbe(browser.process.pid) as probe:
        browser.key("ctrl+v")
        # The editor takes no keys while the parts go in.
        wait_until(lambda: not field.has_state("editable"), "the paste to go in by parts")
        browser.key(leave)
        if leave == "Escape":
            wait_until(lambda: not browser.has("Ask about this page", "text box"), "the editor to leave")
        else:
            # The assistant stays beside the tab that is shown next, and so does its editor.
            tabs = lambda: sum(row.has(role="label") for row in browser.find_all("Harbour ferry", "button"))
            wait_until(lambda: tabs() == (1 if leave == "ctrl+w" else 2), "the other tab")
    assert probe.longest < 1000, probe.longest

    if not browser.has("Ask about this page", "text box"):
        browser.key("ctrl+shift+a")
    field = browser.find("Ask about this page", "text box")
    hidden = "… 4,998,000 characters hidden in the middle, and kept …"
    wait_until(lambda: field.description == hidden, "the whole paste in the composer")
    wait_until(lambda: field.has_state("editable"), "the editor to take keys again")
    assert browser.find("Send", "button").enabled
