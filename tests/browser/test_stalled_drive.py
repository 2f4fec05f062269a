"""A file on a drive that stalls, as a network mount that hangs does, holds no screen that looks at it: each look runs
away from the window, which goes on answering, and the screen shows what it found once the drive answers."""

import os
import re

import pytest

from harness import Response, wait_until
from harness.held_file import HeldFile
from harness.main_loop import MainLoopProbe

MODEL = "smollm2-360m-instruct-q4"
START = "https://news.example/start"
# The longest that the window may go without answering while the drive is held: a few frames on a machine that other
# work keeps busy, where a wait on the drive lasts until the test ends it.
BUDGET_MS = 250


class DeletedModel:
    """The Delete of an installed model, whose partial download stands on the drive."""

    def prepare(self, browser, web):
        folder = browser.data_dir / "Models"
        folder.mkdir(parents=True, exist_ok=True)
        self.model = folder / f"{MODEL}.gguf"
        self.model.write_bytes(b"GGUF")
        os.truncate(self.model, 270_590_880)
        held = HeldFile(folder / f"{MODEL}.resume", b"part")
        browser.start()
        return held

    def open(self, browser):
        browser.key("ctrl+comma")
        browser.press("Local Models")
        self.row = browser.find("SmolLM2 360M Instruct", role="group")
        wait_until(lambda: self.row.find("Delete", "button").reach(), "the row in sight")

    def act(self, browser):
        self.row.press("Delete")

    def while_held(self, browser):
        # A second press would start a second delete.
        assert not self.row.find("Delete", "button").enabled
        assert self.row.has("Installed")

    def after(self, browser):
        self.row.find("Resume")
        assert not self.row.has("Installed")
        assert not self.model.exists()


class DeletedModels(DeletedModel):
    """Data & Storage's delete of every model, one of which has its partial download on the drive."""

    def open(self, browser):
        browser.key("ctrl+comma")
        browser.press("Data & Storage")
        browser.wait_for_text("270.6 MB")

    def act(self, browser):
        browser.press("Models")

    def while_held(self, browser):
        browser.wait_for_text("Deleting…")
        assert not browser.find("Models", "list item").enabled

    def after(self, browser):
        browser.wait_for_text("Models deleted.")
        assert not self.model.exists()


class SpeechModelNote:
    """The Voice screen's note of which speech models are on this computer."""

    def prepare(self, browser, web):
        folder = browser.data_dir / "Models"
        folder.mkdir(parents=True, exist_ok=True)
        held = HeldFile(folder / "whisper-small.bin", b"weights")
        browser.start()
        return held

    def open(self, browser):
        browser.key("ctrl+comma")
        browser.find("Done")

    def act(self, browser):
        browser.press("Voice")

    def while_held(self, browser):
        browser.wait_for_text("More accurate (whisper-small, 488 MB)")
        assert not [text for text in browser.texts() if "installed" in text], browser.texts()

    def after(self, browser):
        wait_until(lambda: any(re.search(r"(Both are|Only whisper-small is) installed", text)
                               for text in browser.texts()), "the installed model in the note")


class CompletedDownload:
    """The Downloads window's actions for a completed download, whose file was on the drive when the program started."""

    def prepare(self, browser, web):
        body = b"report " * 1000
        disposition = {"Content-Disposition": 'attachment; filename="report.pdf"'}
        web.route("https://files.example/report.pdf", Response(body, type="application/octet-stream",
                                                               headers=disposition))
        browser.allow("unable to send notifications")
        browser.start(web.page(START, '<a href="https://files.example/report.pdf" style="position: fixed; inset: 0">'
                                      "Get it</a>"))
        web.wait_loaded(START)
        browser.page().click(at=(100, 100))
        file = browser.home / "Downloads/report.pdf"
        wait_until(lambda: file.is_file() and file.stat().st_size == len(body), "the download")
        # The list is read, and its files looked at, as the program starts.
        browser.stop()
        held = HeldFile(file, body)
        held.hold_stat()
        browser.start()
        return held

    def open(self, browser):
        pass

    def act(self, browser):
        browser.choose("Main menu", "Library", "Downloads")

    def while_held(self, browser):
        browser.find("report.pdf")
        assert "completed" in browser.texts()
        assert not browser.has("Preview report.pdf", "button")

    def after(self, browser):
        browser.find("Preview report.pdf", "button")
        browser.find("Share or save report.pdf", "button")


@pytest.mark.parametrize("case", [DeletedModel(), DeletedModels(), SpeechModelNote(), CompletedDownload()],
                         ids=["model-delete", "every-model-delete", "speech-model-note", "completed-download"])
def test_a_file_on_a_drive_that_stalls_holds_the_window_on_no_screen_that_looks_at_it(browser, web, case):
    held = case.prepare(browser, web)
    try:
        case.open(browser)
        held.hold_stat()
        with MainLoopProbe(browser.process.pid) as probe:
            case.act(browser)
            held.wait_held()
            case.while_held(browser)
        print(f"longest wait of the window while held: {probe.longest:.0f} ms")
        assert probe.longest < BUDGET_MS, probe.longest
        browser.pictures(f"stalled-{type(case).__name__}")

        held.release()
        case.after(browser)
    finally:
        held.close()
