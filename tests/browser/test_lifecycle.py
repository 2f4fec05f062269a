"""What ends or lightens the assistant's work: a preset's new privacy session, a memory warning, heat and a low
battery, each told to the program as the system tells it."""

import re
from pathlib import Path

from harness import wait_until
from harness.system_services import LowMemoryMonitor, UPower
from harness.thermal import ThermalZone
from test_assistant import BODY, MODEL_SERVER, PAGE, ask, install_test_model, serve_model, with_model_server
from test_cloud import CLOUD_BODY, authorize, open_cloud_screen, serve_vendor, store_key

QUESTION = "What does a ferry ticket cost?"
HOT = "On-device AI is using a lighter path because the device is hot."
LOW_BATTERY = "On-device AI is using a lighter path because the battery is under 20%."
COMPLETIONS = MODEL_SERVER + "/v1/chat/completions"


def stopped(browser, web, pattern, gate):
    """Waits until the running answer has stopped and its server has seen the connection go."""
    browser.wait_gone("Stop")
    gate.set()
    wait_until(lambda: web.seen(pattern)[-1].abandoned, "the model's connection to close")


def test_a_preset_restarts_the_session_from_the_menu_stopping_the_answer_and_forgetting_the_cloud(browser, web):
    gate = web.gate()
    base = serve_vendor(web, "custom", gate=gate)
    web.page(PAGE, CLOUD_BODY, title="Harbour ferry")
    browser.seed({"hwkx.execution": "cloudWithConfirmation", "hwkx.cloud": "askEveryTime", "hwkx.cloudVendor": "custom",
                  "hwkx.cloudBaseURL": base, "hwkx.preset.ephemeral": True})
    browser.start(PAGE)
    web.wait_loaded(PAGE)
    # In a narrow window the sheet comes from the toolbar's menu too, and Escape puts it away.
    browser.resize(640, 760)
    browser.choose("Main menu", "Privacy Presets")
    browser.find("Create named preset")
    browser.pictures("presets-sheet-640")
    browser.key("Escape")
    browser.wait_gone("Create named preset")
    browser.resize(1280, 800)

    open_cloud_screen(browser)
    store_key(browser, "sk-test")
    authorize(browser, "Custom HTTPS", "custom.cloud.example")
    browser.press("Done")
    ask(browser, QUESTION)
    web.wait_for(base + "*")

    browser.choose("Main menu", "Privacy Presets")
    browser.wait_for_text("clears the current assistant context")
    browser.pictures("presets-sheet")
    browser.press("End temporary session")
    browser.wait_for_text("Temporary cookies and the current chat context will be discarded.")
    browser.press(re.compile("^Apply .* and close tabs$"))
    stopped(browser, web, base + "*", gate)
    browser.press("Done")
    browser.wait_gone("End temporary session")
    # A new chat, on a new tab.
    assert f"You: {QUESTION}" not in browser.texts()
    assert browser.find("Address or search").text == ""

    # The next regime asks again before anything goes to the cloud.
    open_cloud_screen(browser)
    assert not browser.find("Revoke session", "button").enabled
    assert len(web.seen(base + "*")) == 1


def test_a_memory_warning_stops_the_answer_and_shortens_the_next_one(browser, web):
    monitor = LowMemoryMonitor()
    try:
        gate = web.gate()
        serve_model(web, gate=gate)
        web.page(PAGE, BODY)
        with_model_server(browser)
        browser.start(PAGE)
        web.wait_loaded(PAGE)
        ask(browser, QUESTION)
        assert web.wait_for(COMPLETIONS).json["max_tokens"] == 1024

        monitor.warn()
        stopped(browser, web, COMPLETIONS, gate)
        assert "Memory warning: slept inactive tabs, cancelled AI, and unloaded GGUF weights" in browser.log
        # Within the pressure's 20 seconds an answer is at most 384 tokens long.
        ask(browser, "What does a ticket for a child cost?")
        assert web.wait_for(COMPLETIONS, count=2).json["max_tokens"] == 384
    finally:
        monitor.close()


def test_a_memory_warning_frees_the_weights_of_the_model_on_this_computer(browser, web, build_dir):
    install_test_model(browser, build_dir)
    monitor = LowMemoryMonitor()
    try:
        web.page(PAGE, BODY)
        browser.start(PAGE)
        web.wait_loaded(PAGE)
        # The file of the weights is mapped into the program while they are loaded, and only then.
        maps = Path(f"/proc/{browser.process.pid}/maps")
        ask(browser, QUESTION)
        wait_until(lambda: "smollm2" in maps.read_text(), "the model to be loaded")
        monitor.warn()
        browser.wait_gone("Stop")
        wait_until(lambda: "smollm2" not in maps.read_text(), "the weights to be freed")
        assert not browser.has(re.compile("^Assistant: "))
    finally:
        monitor.close()


def test_a_low_battery_and_heat_show_why_the_assistant_is_lighter_and_heat_stops_the_answer(browser, web):
    zone = ThermalZone(degrees=45)
    battery = UPower(percentage=15, discharging=True)
    try:
        gate = web.gate()
        serve_model(web, gate=gate)
        web.page(PAGE, BODY)
        with_model_server(browser)
        browser.start(PAGE)
        web.wait_loaded(PAGE)
        browser.find(LOW_BATTERY)
        for width in (640, 1280):
            browser.resize(width, 760)
            browser.pictures(f"low-battery-{width}")
        # Plugged in, the battery is no reason any more.
        battery.set(percentage=15, discharging=False)
        browser.wait_gone(LOW_BATTERY)

        ask(browser, QUESTION)
        web.wait_for(COMPLETIONS)
        assert browser.has("Stop")
        zone.set(degrees=90)
        browser.find(HOT)
        stopped(browser, web, COMPLETIONS, gate)
        browser.pictures("hot")
        zone.set(degrees=45)
        browser.wait_gone(HOT)
    finally:
        battery.close()
        zone.close()


def test_heat_a_challenge_and_a_blocked_window_each_have_a_banner_in_that_order(browser, web):
    zone = ThermalZone(degrees=90)
    try:
        page = web.page("https://guarded.example/", "<p>Checking your browser before you go on.</p>",
                        title="Just a moment...", script="open('https://elsewhere.example/')")
        browser.start(page)
        web.wait_loaded(page)
        browser.wait_for_text("Popup blocked")
        banners = [browser.find(HOT), browser.find("CAPTCHA pause. Agent waiting for you."),
                   browser.find(re.compile("^Popup blocked"))]
        tops = [banner.bounds.y for banner in banners]
        assert tops == sorted(tops) and len(set(tops)) == 3, tops
        for width in (640, 1280):
            browser.resize(width, 760)
            browser.pictures(f"banners-{width}")
        # The challenge is the user's to finish; heat stays until the computer cools.
        browser.press("I finished it")
        browser.wait_gone("CAPTCHA pause. Agent waiting for you.")
        assert browser.has(HOT)
    finally:
        zone.close()
