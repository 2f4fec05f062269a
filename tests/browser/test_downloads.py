"""Downloads, as the files that arrive show them."""

import os

import pytest

from harness import CutChunk, Response, wait_until

START = "https://news.example/start"


@pytest.fixture(autouse=True)
def without_notices(browser):
    # The test desktop has no notification service, so the notice of a finished download goes nowhere.
    browser.allow("unable to send notifications")


def serve_file(web, url, body, filename):
    disposition = {"Content-Disposition": f'attachment; filename="{filename}"'}
    web.route(url, Response(body, type="application/octet-stream", headers=disposition))


def link_page(web, target):
    return web.page(START, f'<a href="{target}" style="position: fixed; inset: 0">Get it</a>')


def arrived(folder, name, body):
    path = folder / name
    wait_until(lambda: path.is_file() and path.stat().st_size == len(body), f"{name} to arrive")
    return path.read_bytes() == body


def test_a_download_arrives_whole_beside_a_file_of_the_same_name(browser, web):
    body = os.urandom(700_000)
    serve_file(web, "https://files.example/report.pdf", body, "report.pdf")
    folder = browser.home / "Downloads"
    folder.mkdir()
    (folder / "report.pdf").write_bytes(b"mine")
    browser.seed({"hwkx.appearance": "dark"})
    browser.start(link_page(web, "https://files.example/report.pdf"))
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))

    assert arrived(folder, "report-1.pdf", body)
    browser.page().click(at=(100, 100))
    assert arrived(folder, "report-2.pdf", body)
    assert (folder / "report.pdf").read_bytes() == b"mine"
    browser.choose("Main menu", "Library", "Downloads")
    browser.find("Preview report-1.pdf", "button")
    browser.find("Share or save report-1.pdf", "button")
    assert "completed" in browser.texts()
    browser.picture("downloads")

    browser.press("Share or save report-1.pdf")
    copy = browser.home / "copy.pdf"
    browser.find("Name:")  # The file chooser, whose name field has the focus.
    browser.key("ctrl+a")
    browser.type(str(copy))
    browser.key("Return")
    wait_until(lambda: copy.is_file() and copy.read_bytes() == body, "the copy")


@pytest.mark.parametrize("suggested", ["../../.profile", "..", "a/b/../../../escape.txt", "x" * 300 + ".txt"])
def test_a_hostile_suggested_name_stays_inside_the_folder(browser, web, suggested):
    body = b"payload " * 1000
    serve_file(web, "https://files.example/get", body, suggested)
    browser.start(link_page(web, "https://files.example/get"))
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))

    folder = browser.home / "Downloads"
    wait_until(lambda: [path for path in folder.glob("*") if path.stat().st_size == len(body)], "the file")
    (saved,) = folder.iterdir()
    assert saved.read_bytes() == body
    assert len(saved.name.encode()) <= 255
    outside = [path for path in browser.home.rglob("*") if path.is_file() and folder not in path.parents
               and path.stat().st_size == len(body)]
    assert not outside


def test_a_private_download_waits_for_the_user(browser, web):
    body = os.urandom(5000)
    serve_file(web, "https://files.example/secret.zip", body, "secret.zip")
    link_page(web, "https://files.example/secret.zip")
    browser.seed({"hwkx.appearance": "dark"})
    browser.start()
    browser.choose("Main menu", "New Private Tab")
    browser.fill("Address or search", START)
    browser.key("Return")
    web.wait_loaded(START)

    browser.page().click(at=(100, 100))
    browser.find("Download from a private tab?")
    browser.picture("private-question")
    browser.press("Cancel")
    browser.wait_gone("Download from a private tab?")

    browser.page().click(at=(100, 100))
    browser.press("Download")
    folder = browser.home / "Downloads"
    assert arrived(folder, "secret.zip", body)
    assert [path.name for path in folder.iterdir()] == ["secret.zip"]

    browser.choose("Main menu", "Library", "Downloads")
    browser.find("Preview secret.zip", "button")
    browser.stop()
    assert not [file for file in browser.data_dir.rglob("*")
                if file.is_file() and b"files.example" in file.read_bytes()]


def test_the_downloads_window_is_empty_at_first(browser):
    browser.start()
    browser.key("ctrl+shift+y")
    browser.find("No Downloads")
    browser.pictures("no-downloads")
    browser.press("Done")
    browser.wait_gone("No Downloads")


@pytest.mark.parametrize("target", ["https://files.example/clip.mp4", "https://m.youtube.com/watch?v=1"])
def test_a_linked_file_is_downloaded_unless_it_streams(browser, web, target):
    body = os.urandom(20_000)
    serve_file(web, "https://files.example/clip.mp4", body, "clip.mp4")
    browser.start(link_page(web, target))
    web.wait_loaded(START)
    browser.page().click(at=(100, 100), button=3)
    browser.find_all("Download Linked File", "menu item")[0].click()
    if "youtube" in target:
        browser.wait_for_text("Streaming video sites don’t provide a downloadable file.")
        assert not web.seen("*youtube.com/*")
    else:
        assert arrived(browser.home / "Downloads", "clip.mp4", body)


# Pages for "Save Video", which takes the first video's file or says why it takes none. None loads its videos.
VIDEO_PAGES = [
    ("https://news.example/film", "<video preload='none' src='https://files.example/clip.mp4'></video>"
                                  "<video preload='none' src='https://files.example/other.mp4'></video>", None),
    ("https://news.example/text", "<p>No film here.</p>", "No downloadable video file on this page."),
    ("https://news.example/stream", "<video preload='none' src='https://m.youtube.com/clip.mp4'></video>",
     "Streaming video sites don’t provide a downloadable file."),
    ("https://news.example/secret", "<video preload='none' src='https://viewer:secret@files.example/clip.mp4'></video>",
     "That video address isn’t allowed."),
]


def test_save_video_takes_the_first_video_of_the_page_or_says_why_not(browser, web):
    body = os.urandom(20_000)
    serve_file(web, "https://files.example/clip.mp4", body, "clip.mp4")
    browser.start()
    for url, page, refusal in VIDEO_PAGES:
        web.page(url, page)
        browser.fill("Address or search", url)
        browser.key("Return")
        web.wait_loaded(url)
        # The narrow window's menu has it too.
        narrow = url.endswith("/stream")
        if narrow:
            browser.resize(640, 760)
        browser.choose("Main menu", "Page", "Save Video")
        if refusal:
            browser.wait_for_text(refusal)
            if narrow or url.endswith("/text"):
                browser.pictures(f"refused-{640 if narrow else 1280}")
            browser.resize(1280, 800)
        else:
            assert arrived(browser.home / "Downloads", "clip.mp4", body)
    assert not web.seen("https://files.example/other.mp4") and not web.seen("*youtube.com/*")
    assert len(web.seen("https://files.example/clip.mp4")) == 1


def test_a_download_goes_on_after_its_tab_closes(browser, web):
    gate = web.gate()
    first, rest = os.urandom(100_000), os.urandom(100_000)

    def pieces():
        yield first
        gate.wait()
        yield rest

    web.route("https://files.example/big.bin",
              Response(pieces(), type="application/octet-stream",
                       headers={"Content-Disposition": 'attachment; filename="big.bin"',
                                "Content-Length": str(len(first) + len(rest))}))
    link_page(web, "https://files.example/big.bin")
    browser.start()
    browser.fill("Address or search", START)
    browser.key("Return")
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    folder = browser.home / "Downloads"
    wait_until(lambda: folder.is_dir() and any(folder.iterdir()), "the download to begin")
    browser.key("ctrl+w")
    wait_until(lambda: browser.windows()[0].name == "Harnwick", "the tab to close")
    gate.set()
    assert arrived(folder, "big.bin", first + rest)


def test_the_settings_count_the_files_switch_the_notice_and_clear_only_the_records(browser, web):
    body = os.urandom(700_000)
    serve_file(web, "https://files.example/report.pdf", body, "report.pdf")
    folder = browser.home / "Downloads"
    browser.start(link_page(web, "https://files.example/report.pdf"))
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    assert arrived(folder, "report.pdf", body)
    notices = wait_until(lambda: browser.log.count("unable to send notifications"), "a notice")

    browser.key("ctrl+comma")
    browser.press("Downloads")
    browser.find("700 KB")
    browser.find("Notify when a download finishes", "switch").click()
    wait_until(lambda: browser.defaults().get("hwkx.notifyDownloads") is False, "the notice switched off")
    browser.press("Done")
    browser.page().click(at=(100, 100))
    assert arrived(folder, "report-1.pdf", body)

    browser.key("ctrl+comma")
    browser.press("Downloads")
    browser.find("1.4 MB")
    browser.press("Clear download records")
    browser.find("0 KB")
    browser.press("Done")
    browser.choose("Main menu", "Library", "Downloads")
    browser.find("No Downloads")
    assert sorted(file.name for file in folder.iterdir()) == ["report-1.pdf", "report.pdf"]
    assert browser.log.count("unable to send notifications") == notices


def test_a_link_that_turns_into_a_download_on_another_site_leaves_no_web_process(browser, web):
    body = os.urandom(50_000)
    serve_file(web, "https://files.example/report.pdf", body, "report.pdf")
    browser.start(link_page(web, "https://files.example/report.pdf"))
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    assert arrived(browser.home / "Downloads", "report.pdf", body)
    # The engine starts a process for the other site before it learns that the answer is a download.
    wait_until(lambda: len(browser.processes("WebKitWebProcess")) == 1, "one web process, the page's")
    browser.key("ctrl+w")
    wait_until(lambda: not browser.processes("WebKitWebProcess"), "no web process")


def test_a_download_cut_off_by_a_crash_leaves_no_files_behind(browser, web):
    gate = web.gate()

    def pieces():
        yield os.urandom(100_000)
        gate.wait()

    web.route("https://files.example/big.bin",
              Response(pieces(), type="application/octet-stream",
                       headers={"Content-Disposition": 'attachment; filename="big.bin"', "Content-Length": "200000"}))
    browser.start(link_page(web, "https://files.example/big.bin"))
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    folder = browser.home / "Downloads"
    remains = lambda: sorted((each.name, each.stat().st_size) for each in folder.iterdir()) if folder.is_dir() else []
    # The first half, all that was sent, is written to the partial file, and the final name is held empty.
    wait_until(lambda: remains() == [("big.bin", 0), ("big.bin.wkdownload", 100_000)], "the first half to arrive")
    browser.kill()
    gate.set()
    assert remains() == [("big.bin", 0), ("big.bin.wkdownload", 100_000)]

    browser.start()
    wait_until(lambda: not any(folder.iterdir()), "the remains to go")
    browser.choose("Main menu", "Library", "Downloads")
    browser.find("big.bin")
    assert "failed" in browser.texts()


CUT_SHORT = [
    # What the server promised, how its body ends, and the reason a download cut short gives. The engine takes chunks
    # that stop at the end of one, without the last, as the whole body, and says no more of them than of a whole one,
    # over plain HTTP and TLS alike; a hang-up within a chunk it tells.
    pytest.param({"Content-Length": "400000"}, "hangs up", "The server stopped sending before the whole file arrived.",
                 id="short of its length"),
    pytest.param({}, "hangs up within a chunk", "The connection ended before the whole file arrived.",
                 id="within a chunk"),
    pytest.param({}, "whole", None, id="chunks to their end"),
]


@pytest.mark.parametrize("promised, ending, reason", CUT_SHORT)
def test_a_download_is_completed_only_when_all_that_was_promised_arrived(browser, web, promised, ending, reason):
    body = os.urandom(150_000 if ending == "hangs up" else 400_000)

    def pieces():
        yield body[:100_000]
        if ending == "hangs up within a chunk":
            yield CutChunk(body[100_000:])
            return
        yield body[100_000:]
        if ending == "hangs up":
            raise ConnectionAbortedError("the server hangs up")

    web.route("https://files.example/cut.bin",
              Response(pieces(), type="application/octet-stream",
                       headers={"Content-Disposition": 'attachment; filename="cut.bin"', **promised}))
    browser.start(link_page(web, "https://files.example/cut.bin"))
    web.wait_loaded(START)
    browser.page().click(at=(100, 100))
    browser.choose("Main menu", "Library", "Downloads")
    browser.find("cut.bin")
    folder = browser.home / "Downloads"
    if not reason:
        browser.find("Preview cut.bin", "button")
        assert "completed" in browser.texts()
        assert (folder / "cut.bin").read_bytes() == body
        return
    wait_until(lambda: "failed" in browser.texts(), "the download to fail")
    browser.wait_for_text(f"“cut.bin” couldn’t be downloaded. {reason}")
    browser.picture("cut-short")
    assert not browser.has("Preview cut.bin", "button")
    assert not any(folder.iterdir())
