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
ASK = "Ask local AI about this PDF"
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


def shown_headings(browser):
    """The headings under "Headings", each with the number of its page."""
    texts = wait_until(lambda: "Headings" in browser.texts() and browser.texts(), "the headings")
    pairs = texts[texts.index("Headings") + 1:]
    headings = []
    while len(pairs) >= 2 and (page := re.fullmatch(r"Page (\d+)", pairs[1])):
        headings.append((pairs[0], int(page[1])))
        pairs = pairs[2:]
    return headings


def found_passage(browser, part):
    """The passage that a find shows, once it holds `part`: the text above the button that asks the assistant."""
    def shown():
        texts = browser.texts()
        found = texts[texts.index(ASK) - 1] if ASK in texts else ""
        return found if part in found else None
    return wait_until(shown, f"a passage with {part!r}")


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
    # Every page but the title page begins with the guide's running head, "User Guide", which heads none of them.
    headings = shown_headings(browser)
    assert headings[:3] == [("ReportLab PDF Library", 1), ("Table of contents", 2), ("Chapter 1 Introduction", 6)], \
        headings
    assert len(headings) == 8 and all(text.startswith("Chapter ") for text, _ in headings[2:]), headings
    preview = browser.wait_for_text("ReportLab PDF Library\nUser Guide\nReportLab Version 3.6.12")
    assert len(preview) == 800 and preview.startswith("ReportLab PDF Library\n"), preview

    # On page 3, in the guide's own letter case.
    browser.fill("Find a section", "exposing pdf special")
    browser.press("Find in PDF")
    excerpt = found_passage(browser, "Chapter 4 Exposing PDF Special Capabilities")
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
    found_passage(browser, "Chapter 4 Exposing PDF Special Capabilities")
    browser.pictures("pdf-found")

    browser.press(ASK)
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
    browser.press(ASK)
    browser.find(f"Source 1 — {PRIVATE_COPY}", "button")
    browser.stop()
    assert not stored(browser, PRIVATE_COPY)


def text_pdf(path, pages):
    """A PDF whose pages hold these lines of Latin-1 without parentheses, in a font that every reader knows."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for lines in pages:
        number = len(objects) + 1
        kids.append(f"{number} 0 R")
        drawing = "BT /F1 7 Tf 9 TL 20 770 Td " + " ".join(f"({line}) Tj T*" for line in lines) + " ET"
        objects += [f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                    f"/Contents {number + 1} 0 R >>",
                    f"<< /Length {len(drawing.encode('latin-1'))} >>\nstream\n".encode() + drawing.encode("latin-1")
                    + b"\nendstream"]
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(pages)} >>"
    return write_pdf(path, objects)


def write_pdf(path, objects):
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
    return write_pdf(path, objects)


NO_TEXT = ("This PDF has no text to read; its pages may be pictures of text. Ask About Screen can read the text that a "
           "page shows.")


# A manual's title page, its contents and its first chapter, each page under the manual's running head and with its
# own number, in roman figures in the front matter.
MANUAL = [
    ["Manual", "A small guide"],
    ["Manual", "i", "Table of Contents", "1 Introduction 3"],
    ["Manual", "1", "1 Introduction",
     "This manual is for the GNU library of version 4.19.0, which is a library for",
     "Abstract Syntax Notation One and Distinguished Encoding Rules manipulation, and for the tools",
     "that read and write them on this computer. Each structure is described once, in a file",
     "of its own, and every program that reads it agrees on the same bytes. Nothing is sent.",
     "The functions below return a code that says whether they succeeded, and a message",
     "that tells a person what went wrong, in plain words. The last line of this page holds",
     "one more sentence of ordinary text, which the passage leaves out."],
]


# A report that begins at its foreword, whose page of few words is no title page: it shows its number, "ii", beside
# the running head.
REPORT = [
    ["Annual Report 2025 \u00b7 ii", "Foreword", "We thank the city and the harbour's crews for a safe year."],
    ["Annual Report 2025 \u00b7 iii", "Contents", "Foreword ii", "1 The year 1"],
    ["Annual Report 2025 \u00b7 1", "1 The year", *MANUAL[2][3:]],
]


def test_headings_and_passages_are_the_documents_words_and_a_pdf_of_pictures_offers_nothing_to_find(browser):
    manual = text_pdf(browser.home / "manual.pdf", MANUAL)
    report = text_pdf(browser.home / "report.pdf", REPORT)
    scan = picture_pdf(browser.home / "scan.pdf")
    browser.start()
    open_screen(browser)
    open_pdf(browser, manual)
    browser.find("manual.pdf")
    assert shown_headings(browser) == [("Manual", 1), ("Table of Contents", 2), ("1 Introduction", 3)]
    browser.pictures("pdf-headings")
    browser.fill("Find a section", "distinguished encoding rules")
    browser.press("Find in PDF")
    # From the first whole word of the 120 characters before the match to the last whole word of the 400 after it.
    passage = found_passage(browser, "Abstract Syntax Notation One and Distinguished Encoding Rules manipulation")
    assert passage.startswith("This manual is for the GNU library") and passage.endswith("\none more sentence of"), \
        passage

    open_pdf(browser, report)
    browser.find("report.pdf")
    assert shown_headings(browser) == [("Foreword", 1), ("Contents", 2), ("1 The year", 3)]

    # What was found in the manual is not shown under the scan.
    open_pdf(browser, scan)
    browser.find("scan.pdf")
    browser.find("3")
    browser.find(NO_TEXT)
    assert not browser.has(passage)
    assert not browser.has("Find in PDF") and not browser.has(ASK)
    assert "Headings" not in browser.texts()
    browser.pictures("pdf-no-text")
