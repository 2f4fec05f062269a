"""PDF AI: a PDF of this computer, read on the device, searched, and handed to the assistant."""

import re
import shutil
import subprocess
from pathlib import Path

import pytest

from harness import wait_until
from test_assistant import MODEL_SERVER, serve_model, stored, with_model_server
from test_import import choose_file

# A manual of 134 pages that Debian installs with its documentation package.
GUIDE = Path("/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf")
UNSUPPORTED = "This file type isn’t supported: "
QUESTION = "Summarize this PDF using only the extracted text."
PRIVATE_COPY = "private-copy.pdf"
# The assistant reads a page in passages of its own making, of which the guide's first lines are too short to be one.
FIRST_PASSAGE = b"Passage 1 | Page 1 | reportlab-userguide.pdf | open page\\n1.1 About this document"


@pytest.fixture
def documents(browser):
    """The guide, and three files that cannot be read as PDFs: text, a truncated PDF and one locked by a password."""
    if not GUIDE.exists():
        pytest.skip("the ReportLab user guide is not installed (python-reportlab-doc)")
    if not shutil.which("qpdf"):
        pytest.skip("qpdf, which locks a copy of the guide with a password, is not installed")
    folder = browser.home / "Documents"
    folder.mkdir()
    guide = folder / GUIDE.name
    shutil.copyfile(GUIDE, guide)
    shutil.copyfile(GUIDE, folder / PRIVATE_COPY)
    (folder / "x.pdf").write_text("Only a few words of plain text.\n")
    (folder / "truncated.pdf").write_bytes(GUIDE.read_bytes()[:GUIDE.stat().st_size // 2])
    subprocess.run(["qpdf", "--encrypt", "secret", "owner", "256", "--", guide, folder / "locked.pdf"], check=True)
    return folder


def open_pdf(browser, path):
    choose_file(browser, path, button="Open PDF", title="Open PDF")


def open_screen(browser):
    browser.key("ctrl+comma")
    browser.find("Done")
    browser.press("PDF AI")
    browser.find("Open PDF", "button")


def model_requests(web):
    return b"".join(request.body for request in web.seen(MODEL_SERVER + "/*"))


def test_a_pdf_is_read_searched_and_summarised_and_a_private_tab_adds_nothing_to_the_chat(browser, web, documents):
    serve_model(web)
    with_model_server(browser)
    browser.start()
    open_screen(browser)
    browser.pictures("pdf-empty")
    open_pdf(browser, documents / "x.pdf")
    browser.find(UNSUPPORTED + "x.pdf")
    assert not browser.has("Find in PDF")
    browser.pictures("pdf-error")

    open_pdf(browser, documents / GUIDE.name)
    browser.find(GUIDE.name)
    browser.find("134")
    browser.wait_gone(UNSUPPORTED + "x.pdf")
    headings = browser.wait_for_text("p1: ReportLab PDF Library").split("\n")
    assert len(headings) == 8 and all(re.fullmatch(r"p\d+: .+", line) for line in headings), headings
    assert headings[0] == "p1: ReportLab PDF Library"
    preview = browser.wait_for_text("ReportLab PDF Library\nUser Guide\nReportLab Version 3.6.12")
    assert len(preview) == 800 and preview.startswith("ReportLab PDF Library\n"), preview

    # On page 3, in the guide's own letter case.
    browser.fill("Find a section", "exposing pdf special")
    browser.press("Find in PDF")
    excerpt = browser.wait_for_text("Chapter 4 Exposing PDF Special Capabilities")
    assert "4.1 Forms" in excerpt and len(excerpt) <= 120 + len("exposing pdf special") + 400
    browser.fill("Find a section", "Zzzz")
    browser.press("Find in PDF")
    browser.find("“Zzzz” was not found in this PDF.")
    browser.pictures("pdf-not-found")
    browser.fill("Find a section", "")
    browser.press("Find in PDF")
    browser.find("Enter a heading or phrase to find.")

    for name in ("truncated.pdf", "locked.pdf", "x.pdf"):
        open_pdf(browser, documents / name)
        browser.find(UNSUPPORTED + name)
        # The guide stays.
        assert browser.has(GUIDE.name) and browser.has("134")

    browser.fill("Find a section", "exposing pdf special")
    browser.press("Find in PDF")
    browser.wait_for_text("Chapter 4 Exposing PDF Special Capabilities")
    browser.pictures("pdf-found")

    browser.press("Ask local AI about this PDF")
    browser.find(f"You: {QUESTION}")
    wait_until(lambda: FIRST_PASSAGE in model_requests(web), "the PDF's text at the model server")
    browser.find(f"Source 1 — {GUIDE.name}", "button")
    wait_until(lambda: stored(browser, GUIDE.name), "the chat in the store")
    browser.press("Done")
    browser.pictures("pdf-asked")

    # With a private tab selected, neither question nor answer joins the chat that is open.
    browser.key("ctrl+shift+n")
    browser.find("Veltrose, Private Mode")
    open_screen(browser)
    open_pdf(browser, documents / PRIVATE_COPY)
    browser.press("Ask local AI about this PDF")
    browser.find(f"Source 1 — {PRIVATE_COPY}", "button")
    browser.stop()
    assert not stored(browser, PRIVATE_COPY)


def picture_pdf(path, pages=3):
    """A PDF whose pages are only pictures, as a scanner makes them: there is no text in it to extract."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [{}] /Count {} >>".format(
                   " ".join(f"{3 + 3 * page} 0 R" for page in range(pages)), pages)]
    for page in range(pages):
        first = 3 + 3 * page
        pixels = bytes([40 + 60 * page]) * 64
        objects += [f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents {first + 1} 0 R "
                    f"/Resources << /XObject << /Im0 {first + 2} 0 R >> >> >>",
                    "<< /Length 30 >>\nstream\nq 200 0 0 200 0 0 cm /Im0 Do Q\nendstream",
                    f"<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                    f"/BitsPerComponent 8 /Length {len(pixels)} >>\nstream\n".encode("latin-1") + pixels
                    + b"\nendstream"]
    data, offsets = b"%PDF-1.4\n", []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += f"{number} 0 obj\n".encode() + (body if isinstance(body, bytes) else body.encode()) + b"\nendobj\n"
    table = len(data)
    data += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    data += b"".join(f"{offset:010} 00000 n \n".encode() for offset in offsets)
    data += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{table}\n%%EOF\n".encode()
    path.write_bytes(data)
    return path


NO_TEXT = ("This PDF has no text to read; its pages may be pictures of text. Ask About Screen can read the text that a "
           "page shows.")


def test_a_pdf_of_pictures_says_that_it_has_no_text_and_offers_nothing_to_find_or_ask(browser):
    scan = picture_pdf(browser.home / "scan.pdf")
    browser.start()
    open_screen(browser)
    open_pdf(browser, scan)
    browser.find("scan.pdf")
    browser.find("3")
    browser.find(NO_TEXT)
    assert not browser.has("Find in PDF") and not browser.has("Ask local AI about this PDF")
    browser.pictures("pdf-no-text")
