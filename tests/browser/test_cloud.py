"""The opted-in cloud vendors, each played by the test web in the vendor's own streamed format, a byte at a time."""

import json
import re

import pytest

from harness import wait_until
from harness.web import Response
from test_assistant import BODY, REVIEW, ask

PAGE = "https://harbour.example/ferry"
MARKER = "zebra-4711"
CLOUD_BODY = BODY + f"<p>The ferry that crosses at dawn carries the call sign {MARKER} on its bow.</p>"
# Split anywhere, a character can reach the program in pieces.
CLAIM = "A crossing costs 4.5 euros — payé à bord 🙂."
DRAFT = json.dumps({"claims": [{"text": CLAIM, "evidence": [1]}]}, ensure_ascii=False)
# With spaces that must not reach the vendor, and characters that must be escaped in Gemini's query.
TYPED_KEY = "  sk-test+key&9/z  "
KEY = TYPED_KEY.strip()


def openai_stream(text):
    def chunk(delta, finish=None):
        event = {"id": "chatcmpl-7", "object": "chat.completion.chunk", "created": 1767000000, "model": "gpt-4o-mini",
                 "choices": [{"index": 0, "delta": delta, "logprobs": None, "finish_reason": finish}]}
        return f"data: {json.dumps(event, ensure_ascii=False)}\n\n"

    half = len(text) // 2
    return (chunk({"role": "assistant"}) + chunk({"content": text[:half]}) + chunk({"content": text[half:]})
            + chunk({}, "stop") + "data: [DONE]\n\n")


def anthropic_stream(text):
    def event(name, data):
        return f"event: {name}\ndata: {json.dumps(data, ensure_ascii=False)}\n\n"

    half = len(text) // 2
    message = {"id": "msg_01", "type": "message", "role": "assistant", "content": [],
               "model": "claude-3-5-haiku-latest", "stop_reason": None, "usage": {"input_tokens": 25, "output_tokens": 1}}
    return "".join([
        event("message_start", {"type": "message_start", "message": message}),
        event("content_block_start", {"type": "content_block_start", "index": 0,
                                      "content_block": {"type": "text", "text": ""}}),
        event("ping", {"type": "ping"}),
        *(event("content_block_delta", {"type": "content_block_delta", "index": 0,
                                        "delta": {"type": "text_delta", "text": piece}})
          for piece in (text[:half], text[half:])),
        event("content_block_stop", {"type": "content_block_stop", "index": 0}),
        event("message_delta", {"type": "message_delta", "delta": {"stop_reason": "end_turn", "stop_sequence": None},
                                "usage": {"output_tokens": 15}}),
        event("message_stop", {"type": "message_stop"}),
    ])


def gemini_stream(text):
    def chunk(piece, finish=None):
        candidate = {"content": {"parts": [{"text": piece}], "role": "model"}, "index": 0}
        if finish:
            candidate["finishReason"] = finish
        return f"data: {json.dumps({'candidates': [candidate], 'modelVersion': 'gemini-1.5-flash'}, ensure_ascii=False)}\r\n\r\n"

    half = len(text) // 2
    return chunk(text[:half]) + chunk(text[half:], "STOP")


STREAMS = {"openai": openai_stream, "anthropic": anthropic_stream, "gemini": gemini_stream, "custom": openai_stream}
PATHS = {"openai": "/base/v1/chat/completions", "anthropic": "/base/v1/messages",
         "gemini": "/base/v1beta/models/gemini-1.5-flash:streamGenerateContent", "custom": "/base/v1/chat/completions"}


def byte_by_byte(text, gate=None):
    if gate:
        gate.wait()
    data = text.encode()
    for index in range(len(data)):
        yield data[index:index + 1]


def serve_vendor(web, vendor, answer=lambda request: DRAFT, gate=None):
    """The vendor at https://VENDOR.cloud.example/base/, answering a review with REVIEW and anything else with
    `answer`."""
    base = f"https://{vendor}.cloud.example/base/"

    @web.route(base + "*")
    def reply(request):
        text = REVIEW if b"EVIDENCE_REVIEW_V1" in request.body else answer(request)
        return Response(byte_by_byte(STREAMS[vendor](text), gate), type="text/event-stream")

    return base


def open_cloud_screen(browser):
    browser.key("ctrl+comma")
    browser.press("Cloud AI")
    browser.find("Send a test prompt")


def authorize(browser, vendor_title, host, picture=None):
    browser.press("Authorize this session…")
    browser.find(f"Send AI requests to {vendor_title}?")
    browser.wait_for_text(f"will be sent to {vendor_title} at {host} and handled under")
    if picture:
        browser.picture(picture)
    browser.press("Allow for this session")
    browser.wait_for_text(f"Until Veltrose quits, AI requests may go to {vendor_title} ({host}).")


def store_key(browser, typed):
    browser.fill("API key (keyring)", typed)
    browser.press("Store key on this device")
    browser.wait_for_text("Key saved in the keyring.")


def send_test_prompt(browser):
    browser.press("Send a test prompt")


def files_holding(folder, secret):
    return [path for path in folder.rglob("*") if path.is_file() and secret.encode() in path.read_bytes()]


@pytest.mark.parametrize("vendor, title, scheme", [("openai", "OpenAI", "light"), ("anthropic", "Anthropic", "dark"),
                                                   ("gemini", "Gemini", "light")])
def test_each_vendor_answers_about_a_page_in_its_own_format_with_its_own_headers(browser, web, vendor, title, scheme):
    base = serve_vendor(web, vendor)
    web.page(PAGE, CLOUD_BODY, title="Harbour ferry")
    browser.seed({"hwkx.execution": "cloudWithConfirmation", "hwkx.cloud": "askEveryTime", "hwkx.cloudVendor": vendor,
                  "hwkx.cloudBaseURL": base, "hwkx.appearance": scheme})
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    open_cloud_screen(browser)
    store_key(browser, TYPED_KEY)
    authorize(browser, title, f"{vendor}.cloud.example", picture=f"cloud-dialog-{scheme}")
    browser.picture(f"cloud-screen-{scheme}")
    browser.press("Done")

    ask(browser, "What does a ferry ticket cost?")
    browser.wait_for_text(CLAIM)
    browser.find("AI mode CLOUD")
    browser.picture(f"cloud-answer-{scheme}")
    [draft, *_] = web.seen(base + "*")
    assert draft.path == PATHS[vendor] and draft.headers["Content-Type"] == "application/json"
    assert MARKER in draft.body.decode()
    headers = {name.lower() for name in draft.headers.keys()}
    if vendor == "openai":
        assert draft.headers["Authorization"] == f"Bearer {KEY}"
        assert draft.query == {}
    elif vendor == "anthropic":
        assert (draft.headers["x-api-key"], draft.headers["anthropic-version"]) == (KEY, "2023-06-01")
        assert "authorization" not in headers
    else:
        assert draft.query == {"alt": "sse", "key": KEY}
        assert not headers & {"authorization", "x-api-key"}
        assert [each["role"] for each in draft.json["contents"]][-1] == "user"

    # One entry for each request, named by the vendor; the key is in the keyring and nowhere else.
    browser.key("ctrl+comma")
    browser.press("Privacy")
    browser.press("Network log")
    browser.find(re.compile(r"^Confirmed cloud AI request · prompts\s"), "label")
    assert len(browser.find_all(vendor, "label")) == len(web.seen(base + "*")), browser.outline()
    assert not files_holding(browser.home, KEY)
    assert KEY not in browser.log


def test_the_test_prompt_is_refused_until_everything_allows_it_and_each_failure_says_so(browser, web, keyring):
    custom = "https://custom.cloud.example/base/"
    web.route("https://custom.cloud.example/base/*", Response(byte_by_byte(
        'data: {"choices":[{"delta":{"role":"assistant"}}]}\n\ndata: {"choices":[{"delta":{"content":"Hel"}}]}\n\n'
        'data: {"choices":[{"delta":{"content":"lo"}}]}\n\ndata: [DONE]\n\n'), type="text/event-stream"))
    openai = "https://openai.cloud.example/"
    browser.start()
    open_cloud_screen(browser)
    send_test_prompt(browser)
    browser.wait_for_text("Cloud AI is off. Nothing was sent off this device.")
    assert not web.seen("*.cloud.example/*") and not web.seen("api.openai.com/*")
    # With no session to revoke, revoking is not offered.
    assert not browser.find("Revoke session").enabled

    browser.choose("Vendor", "Custom HTTPS")
    browser.fill("HTTPS endpoint", custom)
    browser.choose("Cloud policy", "Ask Every Time")
    authorize(browser, "Custom HTTPS", "custom.cloud.example")
    send_test_prompt(browser)
    browser.wait_for_text("Hello")
    assert browser.find("Revoke session").enabled
    [sent] = web.seen(custom + "*")
    assert "authorization" not in {name.lower() for name in sent.headers.keys()}
    assert sent.json["messages"][-1]["content"].startswith("Reply with one short sentence")

    # Another address needs another grant; a plain one is refused even then.
    browser.fill("HTTPS endpoint", custom + "other/")
    send_test_prompt(browser)
    browser.wait_for_text("Cloud AI is off. Nothing was sent off this device.")
    assert not browser.has("Hello")
    browser.fill("HTTPS endpoint", "http://custom.cloud.example/base/")
    authorize(browser, "Custom HTTPS", "custom.cloud.example")
    send_test_prompt(browser)
    browser.wait_for_text("Cloud AI requires an HTTPS endpoint.")

    browser.choose("Vendor", "OpenAI")
    browser.fill("HTTPS endpoint", openai)
    authorize(browser, "OpenAI", "openai.cloud.example")
    send_test_prompt(browser)
    browser.wait_for_text("Add an API key in Keychain before sending a cloud request.")
    store_key(browser, "old-key")

    # A refusal by status or by redirect, or an error inside a successful stream, is a failure and shows no reply.
    web.route(openai + "v1/*", Response(byte_by_byte('{"error":{"message":"Bad key"}}'), status=401))
    send_test_prompt(browser)
    browser.wait_for_text("Cloud AI answered HTTP 401: the request wasn’t allowed. Check the API key.")
    assert "Bad key" not in "\n".join(browser.texts())
    assert web.seen(openai + "*")[-1].headers["Authorization"] == "Bearer old-key"
    web.redirect(openai + "v1/*", "https://elsewhere.cloud.example/v1/chat/completions", status=307)
    send_test_prompt(browser)
    browser.wait_for_text("Cloud AI answered HTTP 307: it sent the request on to "
                          "https://elsewhere.cloud.example/v1/chat/completions, where it wasn’t followed.")
    assert not browser.has(re.compile("isn’t available in this build"))
    web.route(openai + "v1/*", Response(byte_by_byte(
        'data: {"choices":[{"delta":{"content":"Half an ans"}}]}\n\n'
        'data: {"error":{"message":"The server had an error while processing your request."}}\n\n'),
        type="text/event-stream"))
    send_test_prompt(browser)
    browser.wait_for_text("Cloud AI answered with an error: The server had an error while processing your request.")
    assert not browser.has(re.compile("Half an ans"))

    # A store that fails keeps the key that was there.
    keyring.stop()
    browser.fill("API key (keyring)", "new-key")
    browser.press("Store key on this device")
    browser.wait_for_text("The keyring is locked or missing, so the secret could not be stored.")
    keyring.start()
    web.route(openai + "v1/*", Response(byte_by_byte('data: {"choices":[{"delta":{"content":"Still here"}}]}\n\n'),
                                        type="text/event-stream"))
    send_test_prompt(browser)
    browser.wait_for_text("Still here")
    browser.picture("cloud-reply")
    assert web.seen(openai + "*")[-1].headers["Authorization"] == "Bearer old-key"
    assert not web.seen("https://elsewhere.cloud.example/*")
    assert not files_holding(browser.home, "old-key")

    browser.key("ctrl+comma")
    browser.press("Privacy")
    browser.press("Network log")
    browser.find("Custom HTTPS local-model")
    assert len(browser.find_all("OpenAI gpt-4o-mini", "label")) == 4, browser.outline()
    assert len(browser.find_all(re.compile(r"^Confirmed cloud AI · prompts\s"), "label")) == 5


def test_stop_closes_the_vendors_connection_and_a_private_tab_leaves_no_entry(browser, web):
    gate = web.gate()
    base = serve_vendor(web, "custom", gate=gate)
    web.page(PAGE, CLOUD_BODY, title="Harbour ferry")
    browser.seed({"hwkx.execution": "cloudWithConfirmation", "hwkx.cloud": "cloudFirst", "hwkx.cloudVendor": "custom",
                  "hwkx.cloudBaseURL": base})
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    open_cloud_screen(browser)
    authorize(browser, "Custom HTTPS", "custom.cloud.example")
    browser.press("Done")

    ask(browser, "What does a ferry ticket cost?")
    web.wait_for(base + "*")
    browser.press("Stop")
    browser.wait_gone("Stop")
    gate.set()
    wait_until(lambda: web.seen(base + "*")[-1].abandoned, "the vendor to see the connection closed")
    assert not browser.has(CLAIM)

    browser.choose("Main menu", "New Private Tab")
    ask(browser, PAGE)
    web.wait_loaded(PAGE, count=2)
    ask(browser, "What does a ferry ticket cost?")
    browser.wait_for_text(CLAIM)
    browser.key("ctrl+comma")
    browser.press("Privacy")
    browser.press("Network log")
    browser.find(re.compile(r"^Confirmed cloud AI request · prompts\s"), "label")
    assert len(browser.find_all("custom", "label")) == 1, browser.outline()
