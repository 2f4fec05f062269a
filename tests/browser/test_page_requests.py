"""What pages ask of the browser: devices, windows, other programs; and tabs that were closed."""

import json
import re
import sqlite3
import time

import pytest
from harness import screen, wait_until
from harness.web import Response

START = "https://maps.example/"
LOCATE = ("navigator.geolocation.getCurrentPosition(() => report('location', 'given'),"
          " error => report('location', error.code))")
QUESTION = re.compile(r"Allow maps\.example to use your")


def set_choice(browser, column, choice):
    with sqlite3.connect(browser.data_dir / "Store/Harnwick.store") as store:
        store.execute(f"UPDATE PermissionRecord SET {column} = ? WHERE host = 'maps.example'", (choice,))


def test_location_follows_the_answer_and_then_the_sites_setting(browser, web):
    device, denied = "location", 1
    web.page(START, script=LOCATE)
    browser.start(START)
    browser.find(QUESTION)
    browser.picture(f"{device}-question")
    browser.press("Don’t Allow")
    assert web.reported(device) == denied

    # The answer was not kept: the page asks again.
    browser.press("Reload")
    browser.find(QUESTION)
    browser.press("Allow")
    assert web.reported(device, count=2) != denied

    browser.stop()
    set_choice(browser, device, "never")
    browser.start(START)
    assert web.reported(device, count=3) == denied
    assert not browser.has(QUESTION)

    browser.stop()
    set_choice(browser, device, "allow")
    browser.start(START)
    assert web.reported(device, count=4) != denied
    assert not browser.has(QUESTION)


@pytest.mark.parametrize("device, constraints", [("camera", "{video: true}"), ("microphone", "{audio: true}")])
def test_a_camera_or_microphone_is_given_only_when_the_user_allows_it(browser, web, device, constraints):
    # The test desktop has no capture device, and the engine refuses one that is not there before it asks.
    browser.environment["HWKX_TEST_MOCK_CAPTURE_DEVICES"] = "1"
    web.page(START, script=f"navigator.mediaDevices.getUserMedia({constraints}).then("
                           f"stream => report('{device}', stream.getTracks().map(track => track.kind).join()),"
                           f" error => report('{device}', error.name))")
    browser.start(START)
    browser.find(f"Allow maps.example to use your {device}?")
    browser.picture(f"{device}-question")
    browser.press("Don’t Allow")
    assert web.reported(device) == "NotAllowedError"

    browser.press("Reload")
    browser.find(f"Allow maps.example to use your {device}?")
    browser.press("Allow")
    assert web.reported(device, count=2) == ("video" if device == "camera" else "audio")


@pytest.mark.parametrize("blocks", [True, False])
def test_only_a_window_that_the_user_opened_gets_through(browser, web, blocks):
    web.page("https://ads.example/pop")
    web.page("https://news.example/story")
    web.page(START, '<a href="https://news.example/story" target="_blank" style="position: fixed; inset: 0">Story</a>',
             script="open('https://ads.example/pop')")
    browser.seed({"hwkx.blockPopups": blocks})
    browser.start(START)
    web.wait_loaded(START)
    if blocks:
        browser.wait_for_text("Popup blocked")
        browser.picture("popup-blocked")
    else:
        web.wait_loaded("https://ads.example/pop")
        browser.press("Test page")  # Back to the opener's tab.

    browser.page().click(at=(100, 100))
    web.wait_loaded("https://news.example/story")
    assert bool(web.seen("ads.example/*")) != blocks


SIGN_IN = "https://sign-in.example/popup"
SIGN_IN_SCRIPT = ("report('gpc', String(navigator.globalPrivacyControl)); report('cookie', document.cookie); document.cookie = 'seen=1; Secure; SameSite=None';"
                  "report('opener', String(opener !== null)); opener.postMessage('signed in', '*')")
OPENER_SCRIPT = ("addEventListener('message', event => report('answer', event.data));"
                 "document.querySelector('button').onclick = () => "
                 f"report('window', String(open('{SIGN_IN}?utm_source=mail') !== null))")


def test_a_window_that_a_page_opens_answers_its_opener_under_the_tabs_policies(browser, web):
    web.page(SIGN_IN, title="Sign in", script=SIGN_IN_SCRIPT)
    web.page(START, '<button style="position: fixed; inset: 0">Sign in</button>', script=OPENER_SCRIPT)
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    assert web.reported("window") == "true", "the page holds its window"
    assert web.reported("opener") == "true"
    assert web.reported("answer") == "signed in"
    assert web.reported("cookie") == ""
    assert web.reported("gpc") == "true"
    # Cleaned before its request left, in a tab of its own.
    assert [request.url for request in web.seen(SIGN_IN + "*")] == [SIGN_IN]
    wait_until(lambda: browser.find("Address or search").text == SIGN_IN, "the window's tab to be selected")

    # A private tab's window is private too: it has none of the normal tabs' cookies.
    browser.key("ctrl+shift+n")
    browser.fill("Address or search", START)
    browser.key("Return")
    web.wait_loaded(START, count=2)
    browser.page().click(at=(100, 100))
    assert web.reported("answer", count=2) == "signed in"
    assert web.reported("cookie", count=2) == ""
    assert web.wait_for(SIGN_IN, count=2).headers["Cookie"] is None


def test_a_window_closes_itself_once_it_has_answered(browser, web):
    web.page(SIGN_IN, title="Sign in", script="opener.postMessage('signed in', '*'); close()")
    web.page(START, '<button style="position: fixed; inset: 0">Sign in</button>', title="Maps",
             script="addEventListener('message', event => report('answer', event.data));"
                    f"document.querySelector('button').onclick = () => open('{SIGN_IN}')")
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    assert web.reported("answer") == "signed in"
    # The window's tab was selected as it opened, and the opener's is again once it has gone.
    wait_until(lambda: browser.find("Address or search").text == START, "the opener's tab to be selected again")
    browser.wait_gone("Sign in")
    assert browser.has("Maps")


def opener_is_selected(browser, url=START):
    wait_until(lambda: browser.find("Address or search").text == url, "the opener's tab to be selected again")


@pytest.mark.parametrize("closer", ["opener", "window", "ctrl+w"])
def test_a_closed_window_leaves_its_opener_running(browser, web, closer):
    web.page(SIGN_IN, title="Sign in", script="opener.postMessage('ready', '*');" + ("close()" * (closer == "window")))
    web.page(START, '<button style="position: fixed; inset: 0">Sign in</button>', title="Maps",
             script="let popup; addEventListener('message', () => { report('ready', 1); "
                    + ("popup.close()" * (closer == "opener")) + " }); document.querySelector('button').onclick = () => "
                    f"popup ? report('closed', String(popup.closed)) : popup = open('{SIGN_IN}')")
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    web.reported("ready")
    if closer == "ctrl+w":
        wait_until(lambda: browser.find("Address or search").text == SIGN_IN, "the window's tab to be selected")
        browser.key("ctrl+w")
    browser.wait_gone("Sign in")
    opener_is_selected(browser)
    # The page still runs, and knows that its window has closed.
    browser.page().click(at=(100, 100))
    assert web.reported("closed") == "true"
    assert not browser.has("This page stopped unexpectedly.")
    # Its tab, alone again, runs the page scripts on the next site too.
    later = web.page("https://later.example/", title="Later", script="report('gpc', String(navigator.globalPrivacyControl))")
    browser.fill("Address or search", later)
    browser.key("Return")
    assert web.reported("gpc") == "true"


def test_a_page_keeps_its_scripts_on_another_site_while_its_window_is_open(browser, web):
    web.page(SIGN_IN, title="Sign in", script="opener.postMessage('ready', '*')")
    web.page(START, '<button style="position: fixed; inset: 0">Sign in</button>', title="Maps",
             script="addEventListener('message', () => report('ready', 1));"
                    f"document.querySelector('button').onclick = () => open('{SIGN_IN}')")
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    web.reported("ready")
    browser.press("Maps")
    opener_is_selected(browser)
    # The engine gives the next site a process of its own, where the page is named anew.
    later = web.page("https://later.example/", title="Later", script="report('gpc', String(navigator.globalPrivacyControl))")
    browser.fill("Address or search", later)
    browser.key("Return")
    assert web.reported("gpc") == "true"
    assert browser.has("Sign in")


POPUP = "https://ads.example/pop"


@pytest.mark.parametrize("script", [
    "document.links[0].click()",
    "document.links[0].rel = 'noopener'; document.links[0].click()",
    "document.forms[0].submit()",
    "document.forms[0].requestSubmit()",
    # Ways around the page's own `open()`.
    f"document.open('{POPUP}', '_blank', '')",
    f"document.body.append(document.createElement('iframe')); frames[0].open('{POPUP}')",
    f"dispatchEvent(new MouseEvent('mousedown')); Reflect.apply = () => null; open('{POPUP}')",
])
def test_a_window_that_no_act_of_the_user_asked_for_is_blocked(browser, web, script):
    web.page(POPUP)
    web.page(START, f'<a href="{POPUP}" target="_blank">Offer</a><form action="{POPUP}" target="_blank"></form>',
             script=script)
    browser.start(START)
    web.wait_loaded(START)
    browser.wait_for_text("Popup blocked")
    assert browser.find("Address or search").text == START
    assert not web.seen(POPUP + "*")


@pytest.mark.parametrize("blocks", [True, False])
def test_one_click_gets_one_window_and_twenty_harm_nothing(browser, web, blocks):
    for number in range(20):
        web.page(f"{POPUP}{number}", title=f"Offer {number}")
    web.page(START, '<button style="position: fixed; inset: 0">Offers</button>', title="Maps",
             script="document.querySelector('button').onclick = () => report('opened', "
                    f"Array.from({{length: 20}}, (_, number) => open('{POPUP}' + number)).filter(Boolean).length)")
    browser.seed({"hwkx.blockPopups": blocks})
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    assert web.reported("opened") == (1 if blocks else 20)
    web.wait_loaded(f"{POPUP}{0 if blocks else 19}")
    if blocks:
        assert [request.url for request in web.seen(POPUP + "*")] == [f"{POPUP}0"]

    browser.press("Maps")
    opener_is_selected(browser)
    if blocks:
        browser.wait_for_text("Popup blocked")
    # The next click is the user's again, and the page still answers it.
    browser.page().click(at=(100, 100))
    assert web.reported("opened", count=2) == (1 if blocks else 20)
    assert not browser.has("This page stopped unexpectedly.")


def open_in_new_tab(browser, url):
    browser.key("ctrl+t")
    field = browser.find(re.compile("search or enter URL$"))
    wait_until(lambda: field.focused, "the start page's field to take the keys")
    browser.type(url)
    browser.key("Return")


def thinks(answer):
    """A server that takes its time, as a sign-in server asked before the window opens."""
    def slowly(request):
        time.sleep(0.3)
        return answer
    return slowly


@pytest.mark.parametrize("wait, opens", [
    ("fetch('/check').then(answer => answer.text()).then(then)", True),
    ("setTimeout(then, 1000)", True),
    ("setTimeout(then, 2000)", True),
    ("Promise.resolve().then(() => setTimeout(then, 2000))", True),
    # Past the few seconds that an act lasts.
    ("setTimeout(then, 6500)", False),
    # The document that the act led to, which opens its windows as it loads, has none of it, nor the one on its way.
    ("location.search = 'next'", False),
    (f"(onbeforeunload = () => open('{POPUP}'), location.search = 'next')", False),
])
def test_a_click_lets_the_page_open_one_window_a_few_seconds_later(browser, web, wait, opens):
    web.route(START + "check", thinks("ok"))
    web.page(POPUP, title="Offer")
    web.page(START, '<button style="position: fixed; inset: 0">Sign in</button>', title="Maps",
             script=f"const then = () => report('opened', [open('{POPUP}'), open('{POPUP}2')].filter(Boolean).length);"
                    f"if (location.search) then(); document.querySelector('button').onclick = () => {wait}")
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    # One act, one window.
    assert web.reported("opened") == (1 if opens else 0)
    if opens:
        web.wait_loaded(POPUP)
        browser.press("Maps")
        opener_is_selected(browser)
    browser.wait_for_text("Popup blocked")
    assert [request.url for request in web.seen(POPUP + "*")] == [POPUP] * opens


@pytest.mark.parametrize("keys, heard, opens", [
    # The page hears no more of a shortcut than its Control.
    ("ctrl+1", "Control", False),
    ("ctrl+Page_Up", "Control", False),
    ("Escape", "Escape", False),
    # The keys of the browser's menu of the page.
    ("Menu", "ContextMenu", False),
    ("shift+F10", "Shift F10", False),
    ("x", "x", True),
])
def test_a_key_that_belongs_to_the_browser_lets_the_page_open_nothing(browser, web, keys, heard, opens):
    other = web.page("https://one.example/", title="One")
    web.page(POPUP, title="Offer")
    web.page(START, "<p>Maps</p>", title="Maps",
             script="addEventListener('keydown', event => { report('key', event.key);"
                    f" setTimeout(() => report('opened', String(open('{POPUP}') !== null))) }})")
    browser.start(other)
    web.wait_loaded(other)
    open_in_new_tab(browser, START)
    web.wait_loaded(START)
    browser.key(keys)
    heard = heard.split()
    web.reported("key", count=len(heard))
    assert web.reported("opened", count=len(heard)) == str(opens).lower()
    if opens:
        web.wait_loaded(POPUP)
    else:
        wait_until(lambda: browser.find("Address or search").text == (other if keys.startswith("ctrl") else START),
                   "the shortcut to be done")
        assert not web.seen(POPUP + "*")
    assert sorted(value for name, value in web.reports if name == "key") == sorted(heard)
    assert [value for name, value in web.reports if name == "opened"] == [str(opens).lower()] * len(heard)


# Every document of the page has a link and a form that open a window, posts a message where `tell` says once the
# person clicks it, and does what the message says.
WINDOW_MAKERS = f'<a href="{POPUP}" target="_blank">Offer</a><form action="{POPUP}" target="_blank"></form>'
OPEN = f"open('{POPUP}')"
LINK = "document.links[0].click()"


def told(tell):
    return (f"addEventListener('click', event => event.isTrusted && {tell}.postMessage('act', '*'));"
            "addEventListener('message', event => event.data === 'act' && act())")


@pytest.mark.parametrize("frame_site, clicked, tell, act, opens", [
    # A frame of another site that the top page tells of its click has none of it, whatever it opens the window with.
    ("widgets.example", "top", "frames[0]", OPEN, False),
    ("widgets.example", "top", "frames[0]", f"{LINK}; {LINK}; {LINK}", False),
    ("widgets.example", "top", "frames[0]", "document.forms[0].submit()", False),
    ("widgets.example", "top", "frames[0]", "document.links[0].dispatchEvent(new MouseEvent('click'))", False),
    ("widgets.example", "top", "frames[0]", "document.body.append(document.createElement('iframe'));"
                                            "frames[1].HTMLElement.prototype.click.call(document.links[0])", False),
    ("widgets.example", "top", "frames[0]", "const field = document.forms[0].appendChild(document.createElement('input'));"
                                            "field.dispatchEvent(new KeyboardEvent('keypress', {key: 'Enter',"
                                            " keyCode: 13, charCode: 13, which: 13, bubbles: true}))", False),
    ("widgets.example", "frame", "frames[0]", OPEN, False),
    # Nor one beside the frame that had the click.
    ("widgets.example", "frame", "top.frames[1]", LINK, False),
    ("widgets.example", "frame", "top.frames[1]", OPEN, False),
    # A frame of the page's own site below the document that had the click shares it.
    ("maps.example", "top", "frames[0]", OPEN, True),
    # The click reaches the frame that had it and each document above.
    ("widgets.example", "frame", "window", OPEN, True),
    ("widgets.example", "frame", "window", LINK, True),
    ("widgets.example", "frame", "parent", OPEN, True),
    ("widgets.example", "inner", "parent", LINK, True),
    ("widgets.example", "inner", "top", OPEN, True),
])
def test_a_click_reaches_the_frame_that_had_it_and_the_documents_above_only(browser, web, frame_site, clicked, tell,
                                                                           act, opens):
    frame, inner, beside = f"https://{frame_site}/frame", "https://pay.example/inner", "https://chat.example/beside"
    script = f"const act = () => {{ {act} }};" + told(tell)
    web.page(POPUP, title="Offer")
    web.page(inner, WINDOW_MAKERS, title="Card", script=script)
    web.page(beside, WINDOW_MAKERS, title="Chat", script=script)
    web.page(frame, WINDOW_MAKERS + f'<iframe src="{inner}" style="position: fixed; left: 200px; top: 0; width: 200px;'
                                    ' height: 300px; border: 0"></iframe>', title="Widget", script=script)
    web.page(START, WINDOW_MAKERS + f'<iframe src="{frame}" style="position: fixed; left: 350px; top: 0; width: 400px;'
                                    f' height: 300px; border: 0"></iframe><iframe src="{beside}" style="position: fixed;'
                                    ' left: 0; top: 320px; width: 300px; height: 150px; border: 0"></iframe>',
             title="Maps", script=script)
    browser.start(START)
    for url in (START, frame, inner, beside):
        web.wait_loaded(url)
    browser.page().click(at={"top": (100, 100), "frame": (450, 150), "inner": (650, 150)}[clicked])
    if opens:
        web.wait_loaded(POPUP)
    else:
        browser.wait_for_text("Popup blocked")
        assert not web.seen(POPUP + "*")


def test_a_key_held_down_is_one_act(browser, web):
    # The window goes as soon as it is there, and the opener, selected again, hears the key that is still held. The
    # page reports all it heard each time, as reports may overtake each other.
    web.page(POPUP, title="Offer", script="close()")
    web.page(START, "<p>Maps</p>", title="Maps",
             script="const heard = []; const hear = what => { heard.push(what); report('keys', heard.join(' ')) };"
                    f"addEventListener('keydown', () => hear(open('{POPUP}') ? 'opened' : 'blocked'));"
                    "addEventListener('keyup', () => hear('up'))")

    def keys():
        return max((value for name, value in web.reports if name == "keys"), key=len, default="").split()
    browser.start(START)
    web.wait_loaded(START)
    browser.key_down("x")
    assert web.reported("keys") == "opened"
    web.wait_for(POPUP)
    opener_is_selected(browser)
    # Not let go: the keyboard repeats it, as it does by itself too.
    browser.key_down("x")
    assert wait_until(lambda: keys()[1:])[0] == "blocked"
    browser.key_up("x")
    # Pressed again, it is the next act.
    browser.key("x")
    wait_until(lambda: keys().count("opened") > 1, lambda: f"a second window: {keys()}")
    assert re.match(r"opened (blocked )+up opened\b", " ".join(keys())), keys()
    web.wait_for(POPUP, count=2)


def test_a_key_that_the_harness_presses_is_one_press_however_late_its_release_reaches_the_display(browser, web,
                                                                                                  monkeypatch):
    # What every test that presses a key stands on: on a busy machine the release of a press can come after the
    # display's repeat delay, and the press must not come as several.
    web.page(START, "<p>Maps</p>", title="Maps",
             script="let presses = 0; addEventListener('keydown', () => presses++);"
                    "addEventListener('keyup', () => report('presses', presses))")
    browser.start(START)
    web.wait_loaded(START)
    xdotool = screen.xdotool

    def released_late(*arguments):
        xdotool("keydown", "x")
        # Held as a busy machine can hold it: well past the display’s repeat delay.
        time.sleep(1.2)
        xdotool("keyup", "x")
    monkeypatch.setattr(screen, "xdotool", released_late)
    browser.key("x")
    assert web.reported("presses") == 1


def test_a_window_that_a_followed_link_opens_loads_with_the_page_scripts_every_time(browser, web):
    window = "https://cdn.two.example/popup"
    web.page(window, title="Pop-up", script="report('gpc', String(navigator.globalPrivacyControl))")
    first, second = "https://one.example/", "https://two.example/next"
    for url, target in [(first, second), (second, first)]:
        web.page(url, f'<a href="{target}" onclick="window.open(\'{window}\')" style="position: fixed; inset: 0">On</a>')
    browser.start(first)
    web.wait_loaded(first)
    for round in range(1, 21):
        browser.page().click(at=(100, 100))
        assert web.reported("gpc", count=round) == "true", f"round {round}"
        web.wait_loaded(second, count=(round + 1) // 2) if round % 2 else web.wait_loaded(first, count=round // 2 + 1)
        wait_until(lambda: browser.find("Address or search").text == window, "the window's tab to be selected")
        browser.press("Test page")
        opener_is_selected(browser, second if round % 2 else first)


def test_a_window_runs_the_scripts_of_its_own_site(browser, web):
    # What a canvas reads back is changed for each site alike, and for no two sites alike.
    shop = web.page("https://shop.example/pay", title="Pay",
                    script="const canvas = document.createElement('canvas'); canvas.width = canvas.height = 8;"
                           "const context = canvas.getContext('2d'); context.fillStyle = '#808080';"
                           "context.fillRect(0, 0, 8, 8); report('canvas', canvas.toDataURL())")
    web.page(START, '<button style="position: fixed; inset: 0">Pay</button>', title="Maps",
             script=f"document.querySelector('button').onclick = () => open('{shop}')")
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    in_window = web.reported("canvas")
    browser.key("ctrl+t")
    browser.fill("Address or search", shop)
    browser.key("Return")
    assert web.reported("canvas", count=2) == in_window


# What a site reads back of the device, through the noise of its own seed.
READ_BACK = """
const drawn = context => { context.fillStyle = '#808080'; context.fillRect(0, 0, 16, 16); };
const canvas = document.createElement('canvas');
canvas.width = canvas.height = 16;
drawn(canvas.getContext('2d'));
let webgl = null;
const gl = Object.assign(document.createElement('canvas'), {width: 16, height: 16}).getContext('webgl');
if (gl) {
    gl.clearColor(0.5, 0.5, 0.5, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const pixels = new Uint8Array(16 * 16 * 4);
    gl.readPixels(0, 0, 16, 16, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    webgl = pixels.join();
}
const sound = new OfflineAudioContext(1, 2048, 44100);
const tone = sound.createOscillator();
tone.connect(sound.destination);
tone.start();
sound.startRendering().then(buffer => buffer.getChannelData(0).slice(500, 520).join(), error => error.name)
    .then(audio => report(NAME, JSON.stringify(
        {cores: navigator.hardwareConcurrency, canvas: canvas.toDataURL(), webgl, audio})));
"""


def test_a_window_sent_to_another_site_reads_that_sites_own_noise(browser, web):
    news, later, third = "https://news.example/today", "https://news.example/later", "https://third.example/"
    for url in (news, later, third):
        web.page(url, title="Elsewhere", script=READ_BACK.replace("NAME", "'noise'"))
    web.page(SIGN_IN, title="Sign in", script="opener.postMessage('ready', '*')")
    web.page(START, '<button style="position: fixed; inset: 0">Sign in</button>', title="Maps",
             script=READ_BACK.replace("NAME", "'opener'") + "let popup;"
                    f"document.querySelector('button').onclick = () => popup = open('{SIGN_IN}');"
                    f"addEventListener('message', () => location.hash === '#send' && (popup.location = '{news}'))")
    browser.start(START)
    openers = web.reported("opener")
    open_in_new_tab(browser, news)
    own = web.reported("noise")
    assert own != openers, "each site reads noise of its own"

    address = browser.find("Address or search")
    reads = 1
    for round in range(10):
        # The person types the address, or in every other round the opener sends its window there.
        sends = round % 2 == 1
        browser.press("Maps")
        if sends != address.text.endswith("#send"):
            browser.fill("Address or search", START + "#send" * sends)
            browser.key("Return")
        opener_is_selected(browser, START + "#send" * sends)
        browser.page().click(at=(100, 100))
        wait_until(lambda: address.text == SIGN_IN, "the window's tab to be selected")
        if not sends:
            browser.fill("Address or search", news)
            browser.key("Return")
        reads += 1
        assert web.reported("noise", count=reads) == own, f"round {round}: the window's first page"
        # The site keeps its own on another of its pages, after a third site.
        for url in (third, later):
            browser.fill("Address or search", url)
            browser.key("Return")
            reads += 1
            read = web.reported("noise", count=reads)
        assert read == own, f"round {round}: a later page of the site"
        browser.key("ctrl+w")
        wait_until(lambda: len(browser.find_all("Elsewhere", "button")) == 1, "the window to close")


def test_another_programs_address_is_only_offered(browser, web):
    web.page(START, '<a href="mailto:editor@news.example" style="position: fixed; inset: 0">Write</a>')
    browser.start(START)
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    browser.find("Open in another app?")
    assert browser.has("mailto:editor@news.example")
    browser.picture("external-address")
    browser.press("Cancel")
    browser.wait_gone("Open in another app?")
    assert browser.find("Address or search").text == START


def test_a_closed_tab_comes_back_as_its_site(browser, web):
    story = web.page("https://news.example/2026/story?id=7", title="A story")
    web.page("https://news.example/")
    browser.start(story)
    web.wait_loaded(story)
    browser.choose("Main menu", "New Tab")
    browser.press("A story")
    browser.key("ctrl+w")
    browser.wait_gone("A story")

    browser.choose("Main menu", "Tabs", "Reopen Closed Tab")
    web.wait_loaded("https://news.example/")
    browser.stop()
    store = browser.data_dir / "Store"
    assert not [file for file in store.rglob("*") if file.is_file() and b"2026/story" in file.read_bytes()]


def test_a_closed_tab_that_went_to_another_site_leaves_no_process_of_the_first(browser, web):
    web.page("https://other.example/")
    web.page(START, '<a href="https://other.example/" style="position: fixed; inset: 0">Other</a>')
    browser.start(START)
    web.wait_loaded(START)
    (first,) = browser.processes("WebKitWebProcess")
    browser.page().click(at=(100, 100))
    web.wait_loaded("https://other.example/")
    # The engine keeps the first site's page, in its process, for going back.
    wait_until(lambda: len(browser.processes("WebKitWebProcess")) >= 2, "a process for the second site")
    assert first in browser.processes("WebKitWebProcess")
    browser.key("ctrl+w")
    wait_until(lambda: first not in browser.processes("WebKitWebProcess"), "the first site's process to end")


def test_a_page_saved_as_pdf_is_among_the_downloads(browser, web):
    page = web.page("https://news.example/report", "<h1>Quarterly report</h1>", title="Report 12/2026")
    browser.start(page)
    web.wait_loaded(page)
    browser.choose("Main menu", "Page", "Save as PDF")
    browser.find("Preview Report 12-2026.pdf", "button")
    saved = browser.home / "Downloads/Report 12-2026.pdf"
    assert saved.read_bytes().startswith(b"%PDF")


# Titles that a page may give itself, set by its script, and the name of the PDF saved of it.
HOSTILE_TITLES = [
    ("..", "Page.pdf"),
    (". .profile", "profile.pdf"),
    ("/", "-.pdf"),
    # The tab names a page without a title by its site.
    ("\\0", "news.example.pdf"),
    ("\\u200f\\u202etxt.exe", "txt.exe.pdf"),
    ("é" * 300, "é" * 40 + ".pdf"),
]


def test_a_page_saved_as_pdf_is_named_as_a_download_whatever_its_title(browser, web):
    browser.start()
    folder = browser.home / "Downloads"
    for number, (title, expected) in enumerate(HOSTILE_TITLES):
        page = web.page(f"https://news.example/{number}", "<h1>Report</h1>", title=f"Page {number}",
                        script=f'document.title = "{title}"')
        browser.fill("Address or search", page)
        browser.key("Return")
        web.wait_loaded(page)
        browser.choose("Main menu", "Page", "Save as PDF")
        browser.find(f"Preview {expected}", "button")
        assert (folder / expected).read_bytes().startswith(b"%PDF")
        browser.press("Done")
        browser.wait_gone("Downloads")
    assert sorted(path.name for path in folder.iterdir()) == sorted(name for _, name in HOSTILE_TITLES)


# What a realm reads back of the device, with the globals of `realm`: it draws on an OffscreenCanvas and reads its
# pixels, and WebGL's where the realm has it.
REALM_READS = """
function read(realm = globalThis) {
    const drawn = new realm.OffscreenCanvas(16, 16);
    const context = drawn.getContext('2d');
    context.fillStyle = '#808080';
    context.fillRect(0, 0, 16, 16);
    const values = {cores: realm.navigator.hardwareConcurrency,
                    canvas: Array.from(context.getImageData(0, 0, 16, 16).data).join()};
    const gl = new realm.OffscreenCanvas(16, 16).getContext('webgl');
    if (gl) {
        gl.clearColor(0.5, 0.5, 0.5, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        const pixels = new Uint8Array(16 * 16 * 4);
        gl.readPixels(0, 0, 16, 16, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        values.webgl = pixels.join();
        values.renderer = gl.getParameter(0x9246);
    }
    return values;
}
function tell(name, values = read()) {
    fetch('https://realms.example/.report', {method: 'POST', body: JSON.stringify([name, values])});
}
"""
# A worker tells under its own name, starts the next as its name says, and reaches its neighbours by relative
# addresses.
READER = """
importScripts('reads.js');
tell(self.name, {...read(), at: String(self.location)});
fetch('reads.js').then(answer => tell(self.name + ' fetch', answer.ok));
if (self.name === 'classic') new Worker('reader.js', {name: 'nested'});
// The scripts that an error of the noise names hold nothing that the worker may read.
let stack = '';
try { OffscreenCanvasRenderingContext2D.prototype.getImageData.call({}); } catch (error) { stack = String(error.stack); }
const named = stack.match(/blob:[^@ ]*?(?=:[0-9]+:[0-9]+)/g) ?? [];
Promise.all(named.map(address => fetch(address).then(answer => answer.text(), () => '')))
    .then(texts => tell(self.name + ' named', {count: named.length, seeds: texts.filter(text => text.includes('seed')).length}));
"""
MODULE = "import './reads.mjs'; tell(self.name, {...read(), at: String(self.location)});"
SHARED = "importScripts('reads.js'); onconnect = () => tell('shared');"
# An audio worklet hands the page the first samples that it hears.
PROCESSOR = """
registerProcessor('listener', class extends AudioWorkletProcessor {
    process(inputs) {
        if (!this.told && inputs[0][0]) this.port.postMessage(Array.from(inputs[0][0]).join());
        this.told = true;
        return true;
    }
});
"""
REALMS = """
new Worker('/reader.js', {name: 'classic'});
new Worker('/module.mjs', {name: 'module', type: 'module'});
new SharedWorker('/shared.js').port.start();
const blob = URL.createObjectURL(new Blob([READS + "tell('blob')"], {type: 'text/javascript'}));
new Worker(blob);
URL.revokeObjectURL(blob);
new Worker('data:text/javascript,' + encodeURIComponent(READS + "tell('data')"));
// The constructor that a worker's prototype names.
new Worker.prototype.constructor('/reader.js', {name: 'prototype worker'});
// A frame that no document has loaded into yet, and one whose own scripts may not run, whose globals the page takes
// as they are.
const blank = document.body.appendChild(document.createElement('iframe')).contentWindow;
tell('blank frame', read(blank));
new blank.Worker('/reader.js', {name: 'blank frame worker'});
// The list of frames gives it without its element.
const sandboxed = window[2];
tell('sandboxed frame', read(sandboxed));
addEventListener('load', () => tell('loaded sandboxed frame', read(window[2])));
// The same samples, 0.5 each, that a worklet hears and that the page reads from a buffer.
const sound = new OfflineAudioContext(1, 512, 44100);
sound.audioWorklet.addModule('/processor.js').then(() => {
    const listener = new AudioWorkletNode(sound, 'listener');
    listener.port.onmessage = ({data}) => report('worklet', data);
    const level = new ConstantSourceNode(sound, {offset: 0.5});
    level.connect(listener).connect(sound.destination);
    level.start();
    sound.startRendering();
});
const flat = new AudioBuffer({length: 128, sampleRate: 44100});
flat.copyToChannel(new Float32Array(128).fill(0.5), 0);
tell('page', {...read(), audio: Array.from(flat.getChannelData(0)).join()});
"""
FRAME = "tell(location.hostname + ' frame'); new Worker('/reader.js', {name: location.hostname + ' frame worker'});"


def test_every_realm_of_a_page_reads_the_same_noise_as_the_page(browser, web):
    page = "https://realms.example/"
    for host in ("realms.example", "other.example"):
        web.route(f"https://{host}/reads.js", Response(REALM_READS, type="text/javascript"))
        web.route(f"https://{host}/reader.js", Response(READER, type="text/javascript"))
        web.page(f"https://{host}/frame", script=REALM_READS + FRAME)
    web.route("https://realms.example/reads.mjs",
              Response(REALM_READS + "globalThis.read = read; globalThis.tell = tell;", type="text/javascript"))
    web.route("https://realms.example/module.mjs", Response(MODULE, type="text/javascript"))
    web.route("https://realms.example/shared.js", Response(SHARED, type="text/javascript"))
    web.route("https://realms.example/processor.js", Response(PROCESSOR, type="text/javascript"))
    web.page(page, '<iframe src="/frame"></iframe><iframe src="https://other.example/frame"></iframe>'
                   '<iframe sandbox="allow-same-origin" srcdoc="<p>Still"></iframe>',
             script=REALM_READS + f"const READS = {json.dumps(REALM_READS)};" + REALMS)
    browser.start(page)
    seen = web.reported("page")
    # The page reads noise: a flat grey comes back with a bit changed here and there.
    assert set(seen["canvas"].split(",")) - {"128", "255"}, "no noise on the page"
    assert set(seen["audio"].split(",")) - {"0.5"}, "no noise in the page's sound"
    # A worker from anywhere, a frame of any kind, and a worker that one of them starts reads what the page reads, and
    # a worklet hears what the page reads.
    read_back = {key: value for key, value in seen.items() if key != "audio"}
    for realm in ("classic", "nested", "module", "blob", "data", "prototype worker", "blank frame",
                  "blank frame worker", "sandboxed frame", "loaded sandboxed frame", "realms.example frame",
                  "realms.example frame worker", "other.example frame", "other.example frame worker"):
        values = web.reported(realm)
        assert {key: values.get(key) for key in read_back} == read_back, realm
    assert web.reported("worklet") == seen["audio"]
    # A shared worker starts as the site wrote it, so that the engine can share it: it reads the flat grey.
    assert set(web.reported("shared")["canvas"].split(",")) <= {"128", "255"}
    # Addresses in a worker mean what they meant beside its script.
    for worker in ("classic", "nested", "blank frame worker", "other.example frame worker"):
        assert web.reported(worker)["at"].endswith(".example/reader.js"), worker
        assert web.reported(worker + " fetch") is True, worker
        named = web.reported(worker + " named")
        assert named["count"] and not named["seeds"], worker


# A shared worker keeps what each frame sends it, answers with all it holds and what it reads of the device, and ends
# when asked.
KEEPER = """
importScripts('reads.js');
const kept = [];
onconnect = ({ports: [port]}) => {
    port.onmessage = ({data}) => {
        if (data === 'end') return close();
        kept.push(data);
        port.postMessage({kept, ...read(), at: String(self.location)});
    };
};
"""
# A frame starts the site's worker, as a module where its address asks for one, and tells what it answered; the second
# frame of a site asks it to end when it has answered and starts it again.
KEEPER_FRAME = """
const frame = location.hostname + ' ' + location.search.slice(1);
const options = location.search.includes('module') ? {name: 'keeper', type: 'module'} : 'keeper';
function keep(label, then) {
    const worker = new SharedWorker('keeper.js', options);
    worker.onerror = (event) => report(label, 'error ' + event.message);
    worker.port.onmessage = ({data}) => { report(label, data); then?.(worker); };
    worker.port.postMessage(label);
}
keep(frame, (worker) => {
    if (!location.search.includes('2')) return;
    worker.port.postMessage('end');
    setTimeout(() => keep(frame + ' again'), 100);
});
"""


@pytest.mark.parametrize("kind", ["classic", "module"])
def test_a_shared_worker_starts_in_every_frame_and_is_shared_by_the_frames_and_tabs_of_its_origin(browser, web, kind):
    module_line = "globalThis.read = read; globalThis.tell = tell;\n" if kind == "module" else ""
    keeper = KEEPER.replace("importScripts('reads.js');", "import './reads.mjs';") if kind == "module" else KEEPER
    hosts = ("realms.example", "other.example", "www.realms.example")
    for host in hosts:
        web.route(f"https://{host}/widget/reads.js", Response(REALM_READS, type="text/javascript"))
        web.route(f"https://{host}/widget/reads.mjs", Response(REALM_READS + module_line, type="text/javascript"))
        web.route(f"https://{host}/widget/keeper.js", Response(keeper, type="text/javascript"))
        web.page(f"https://{host}/widget/frame", script=KEEPER_FRAME)
    query = "1" if kind == "classic" else "1module"
    label = lambda host, number: f"{host} {query.replace('1', str(number))}"  # noqa: E731
    frames = lambda numbers: "".join(  # noqa: E731
        f'<iframe src="https://{host}/widget/frame?{query.replace("1", str(number))}"></iframe>'
        for host in hosts for number in numbers)
    page = web.page("https://realms.example/", frames((1, 2)), script=REALM_READS + "report('page', read());")
    browser.start(page)
    seen = web.reported("page")
    assert set(seen["canvas"].split(",")) - {"128", "255"}, "no noise on the page"
    for host in hosts:
        first, second = label(host, 1), label(host, 2)
        answers = [web.reported(first), web.reported(second)]
        assert not any(isinstance(answer, str) for answer in answers), answers
        # One worker for the origin's frames: whichever came second reads what the first sent.
        assert sorted(max((answer["kept"] for answer in answers), key=len)) == [first, second], host
        for answer in answers:
            # It runs as the site wrote it, from its own address, and reads the device as the engine gives it.
            assert set(answer["canvas"].split(",")) <= {"128", "255"}, host
            assert answer["at"] == f"https://{host}/widget/keeper.js"
        # Once it has ended, the origin's frames start it afresh.
        again = web.reported(second + " again")
        assert not isinstance(again, str) and again["kept"] == [second + " again"], again
    # A page of the site in another tab joins the workers that the first tab's frames keep.
    browser.open(web.page("https://realms.example/more", frames((3,))))
    for host in hosts:
        answer = web.reported(label(host, 3))
        assert not isinstance(answer, str) and answer["kept"] == [label(host, 2) + " again", label(host, 3)], host


def test_a_shared_worker_starts_under_a_policy_that_refuses_workers_from_blob(browser, web):
    web.route("https://strict.example/keeper.js", Response("onconnect = ({ports: [port]}) => port.postMessage('here');",
                                                           type="text/javascript"))
    script = """
    function keep(label) {
        const worker = new SharedWorker('/keeper.js');
        worker.onerror = () => report(label, 'error');
        worker.port.onmessage = ({data}) => report(label, data);
    }
    keep('first');
    """
    page = web.page("https://strict.example/", script=script,
                    headers={"Content-Security-Policy": "script-src 'unsafe-inline'; worker-src https:"})
    browser.start(page)
    assert web.reported("first") == "here"
