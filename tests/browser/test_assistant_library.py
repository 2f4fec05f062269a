"""What the assistant keeps for later, as the settings show it: prompts in the user's own words, and saved chats."""

import contextlib
import re
import sqlite3
import uuid

import pytest

from harness import wait_until
from test_assistant import BODY, serve_model, with_model_server
from test_settings import settings_window, store_path

BODY_FIELD = "Prompt body (your words, not webpage text)"
GLOSSARY = ["Explain each term of art on this page.", "Give one line to each.", "Keep the page's own words.",
            "Say where each is used.", "End with the three hardest."]
# Newest first, with a private one that is the newest of all.
CHATS = [("Secret harbour plans", 1_766_000_400, True, "Where do we hide the boat?"),
         ("Harbour ferry fares", 1_766_000_300, False, "What does a ferry ticket cost?"),
         ("Lighthouse keeping", 1_766_000_200, False, "Who trimmed the wick of the lamp?"),
         ("Tide tables", 1_766_000_100, False, "When is high water?")]
QUESTIONS = ["What does a ferry ticket cost?", "When does the first ferry leave?"]


def open_screen(browser, entry):
    browser.key("ctrl+comma")
    window = settings_window(browser)
    window.press(entry, "list item")
    window.find(entry, "heading")
    return window


def top_down(window, names):
    """The rows of these names that are shown, from the top."""
    rows = [row for name in names for row in window.find_all(name, "list item")]
    return [row.name for row in sorted(rows, key=lambda row: row.bounds.y)]


def type_lines(browser, lines):
    for index, line in enumerate(lines):
        if index:
            browser.key("Return")
        browser.type(line)


def test_prompts_are_saved_refused_when_blank_deleted_and_put_into_the_composer(browser):
    browser.start()
    window = open_screen(browser, "Saved Prompts")
    window.find("No saved prompts yet.")
    window.find("Prompts that you write and keep on this computer, to put into the assistant’s composer.")
    window.find("Saved prompts are authored by you. Webpage text is never stored here automatically.")
    browser.pictures("prompts-empty")

    # Spaces and line breaks are no prompt: nothing is stored, and what was typed stays.
    window.fill("Title", "Blank body")
    window.fill(BODY_FIELD, "   ")
    browser.key("Return")
    browser.type("  ")
    window.press("Save")
    window.find("Prompt body is empty")
    assert window.find("Title").text == "Blank body" and window.find(BODY_FIELD).text == "   \n  "

    # Without a title the prompt is named by its start; the error of the save before stays.
    window.fill("Title", "")
    window.fill(BODY_FIELD, "Summarise the page in three plain sentences for a child.")
    window.press("Save")
    window.find("Summarise the page in three plain senten", "list item")
    wait_until(lambda: not window.find("Title").text and not window.find(BODY_FIELD).text, "the fields to empty")
    assert window.has("Prompt body is empty")

    # By keyboard: from the body to Save. The newest heads the list.
    window.fill("Title", "Glossary")
    window.press(BODY_FIELD)
    type_lines(browser, GLOSSARY)
    browser.key("Tab")
    browser.key("Return")
    window.find("Glossary", "list item")
    assert top_down(window, ["Glossary", "Summarise the page in three plain senten"])[0] == "Glossary"
    browser.pictures("prompts")
    browser.resize(640, 720)
    browser.pictures("prompts-640")

    window.press("Delete Summarise the page in three plain senten")
    window.wait_gone("Summarise the page in three plain senten", "list item")
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        assert store.execute("SELECT title, body FROM SavedPrompt").fetchall() == [("Glossary", "\n".join(GLOSSARY))]

    # Used, the whole body follows what the composer held, and nothing is sent.
    window.press("Done")
    browser.wait_gone("Settings", "heading")
    browser.key("ctrl+shift+a")
    browser.fill("Ask about this page", "Keep this question")
    window = open_screen(browser, "Saved Prompts")
    window.press("Glossary", "list item")
    browser.wait_gone("Settings", "heading")
    composer = browser.find("Ask about this page")
    wait_until(lambda: composer.text == "Keep this question\n\n" + "\n".join(GLOSSARY), "the prompt in the composer")
    assert not browser.has("You: Keep this question")

    # In a narrow window the assistant comes as a sheet of its own, with the prompt added once more.
    browser.key("ctrl+shift+a")
    browser.wait_gone("Ask about this page")
    browser.resize(640, 800)
    window = open_screen(browser, "Saved Prompts")
    window.press("Glossary", "list item")
    browser.wait_gone("Settings", "heading")
    composer = browser.find("Ask about this page")
    wait_until(lambda: composer.text.endswith("\n".join(GLOSSARY) + "\n\n" + "\n".join(GLOSSARY)), "the prompt again")
    browser.pictures("prompt-used-640")


def seed_chats(browser):
    browser.start()
    browser.stop()
    ids = {}
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        for title, updated, private, question in CHATS:
            ids[title] = str(uuid.uuid4()).upper()
            row = store.execute("INSERT INTO AIConversation (id, title, createdAt, updatedAt, isPrivate) "
                                "VALUES (?, ?, ?, ?, ?)", (ids[title], title, updated, updated, private)).lastrowid
            store.execute("INSERT INTO AIMessage (id, role, content, createdAt, conversation) VALUES (?, 'user', ?, ?, ?)",
                          (str(uuid.uuid4()).upper(), question, updated, row))
    return ids


def test_saved_chats_are_searched_pinned_deleted_and_opened_and_a_private_one_never_listed(browser):
    ids = seed_chats(browser)
    public = [title for title, _, private, _ in CHATS if not private]
    browser.start()
    window = open_screen(browser, "Chat Library")
    window.find("Private chats will never be listed.")
    window.find("Browse, search, pin and delete your past conversations, kept on this computer.")
    wait_until(lambda: top_down(window, public) == public, "the chats, newest first")
    assert not window.has("Secret harbour plans", "list item")
    browser.pictures("chats")

    # A word of a message finds its chat, in any case; a private chat's title finds nothing, and spaces find all.
    window.fill("Search chats", "WICK")
    window.wait_gone("Harbour ferry fares", "list item")
    assert top_down(window, public) == ["Lighthouse keeping"]
    window.fill("Search chats", "secret")
    window.find("No saved chats. Private chats never appear.")
    browser.pictures("chats-none")
    window.fill("Search chats", "   ")
    wait_until(lambda: top_down(window, public) == public, "every chat again")

    # Pinned chats stand first, newest first among them.
    window.press("Pin Tide tables")
    window.find("Tide tables, pinned", "list item")
    window.press("Pin Lighthouse keeping")
    window.find("Lighthouse keeping, pinned", "list item")
    pinned = ["Lighthouse keeping, pinned", "Tide tables, pinned", "Harbour ferry fares"]
    wait_until(lambda: top_down(window, pinned) == pinned, "the pinned chats on top")
    assert set(browser.defaults()["hwkx.pinnedChats"]) == {ids["Tide tables"], ids["Lighthouse keeping"]}
    browser.resize(640, 720)
    browser.pictures("chats-pinned-640")
    window.press("Unpin Lighthouse keeping")
    window.find("Lighthouse keeping", "list item")

    # A deleted chat goes with its messages and its pin.
    window.press("Delete Tide tables")
    window.wait_gone("Tide tables, pinned", "list item")
    assert browser.defaults()["hwkx.pinnedChats"] == []
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        assert store.execute("SELECT COUNT(*) FROM AIMessage WHERE content = ?", (CHATS[3][3],)).fetchone() == (0,)

    # A store that cannot be read says why, and the rows stay.
    with contextlib.closing(sqlite3.connect(store_path(browser), isolation_level=None)) as store:
        store.execute("ALTER TABLE AIConversation RENAME TO AIConversationAway")
        window.fill("Search chats", "harbour")
        window.find("The local database failed: no such table: AIConversation.")
        assert window.has("Lighthouse keeping", "list item")
        store.execute("ALTER TABLE AIConversationAway RENAME TO AIConversation")
    browser.type(" ")
    window.wait_gone("The local database failed: no such table: AIConversation.")
    window.wait_gone("Lighthouse keeping", "list item")

    # By keyboard from the field, the chat opens in the assistant.
    browser.key("Tab")
    browser.key("Return")
    browser.wait_gone("Settings", "heading")
    browser.find("You: What does a ferry ticket cost?")



def tab_until(browser, window, name):
    """Presses Tab until the control of that name has the keys."""
    focus = window.keyboard_focus()
    for _ in range(20):
        browser.key("Tab")
        focus = wait_until(lambda: (now := window.keyboard_focus()) and now != focus and now, f"Tab to move on from {focus}")
        if focus.name == name:
            return focus
    raise AssertionError(f"Tab never reached {name}")


@pytest.mark.parametrize("width", [1280, 640])
def test_a_prompt_deleted_by_keys_hands_the_keys_to_the_next_row_and_the_last_to_the_title(browser, width):
    browser.start()
    browser.stop()
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store, store:
        for updated, title in enumerate(["Tides", "Ferries", "Gulls"]):
            store.execute("INSERT INTO SavedPrompt (id, title, body, updatedAt) VALUES (?, ?, ?, ?)",
                          (str(uuid.uuid4()).upper(), title, f"Tell me about {title.lower()}.", 1_766_000_000 + updated))
    if width < 1000:
        browser.use_large_text()
    browser.start()
    browser.resize(width, 800)
    window = open_screen(browser, "Saved Prompts")
    # Newest first: Gulls, Ferries, Tides. The first goes to the next row, the last row to the one before it.
    for deleted, then in [("Gulls", "Ferries"), ("Tides", "Ferries")]:
        window.press(BODY_FIELD)
        tab_until(browser, window, f"Delete {deleted}")
        browser.key("space")
        window.wait_gone(deleted, "list item")
        wait_until(lambda: (now := window.keyboard_focus()) and now.name == then, f"the keys on {then}")
    browser.pictures(f"prompt-deleted-by-keys-{width}")
    # The last row gone, the keys are in the first field, ready for a new prompt, and a reader hears that field.
    tab_until(browser, window, "Delete Ferries")
    browser.key("space")
    window.find("No saved prompts yet.")
    wait_until(lambda: (now := window.keyboard_focus()) and (now.role, now.name) == ("text box", "Title"),
               "the keys in the Title field")
    browser.type("Herons")
    wait_until(lambda: window.find("Title").text == "Herons", "what is typed next to land in the title")


def test_a_chat_is_kept_once_asked_and_chats_of_one_site_are_told_apart_by_their_questions(browser, web):
    serve_model(web)
    page = web.page("https://journal0.example/", BODY, title="Harbour journal")
    with_model_server(browser)
    browser.start(page)
    web.wait_loaded(page)
    # Opened and closed with nothing asked, the assistant keeps nothing.
    for _ in range(2):
        browser.key("ctrl+shift+a")
        browser.find("Ask about this page", "text box")
        browser.key("Escape")
        browser.wait_gone("Ask about this page", "text box")
    window = open_screen(browser, "Chat Library")
    window.find("No saved chats. Private chats never appear.")
    with contextlib.closing(sqlite3.connect(store_path(browser))) as store:
        assert store.execute("SELECT COUNT(*) FROM AIConversation").fetchone() == (0,)
    window.press("Done")
    browser.wait_gone("Settings", "heading")

    # Two chats on one site, one question each.
    for question in QUESTIONS:
        browser.key("ctrl+shift+a")
        browser.choose("Chat options", "New chat")
        browser.fill("Ask about this page", question)
        browser.key("Return")
        browser.find(f"You: {question}")
        browser.find(re.compile("^Assistant: "))
        browser.key("ctrl+shift+a")
        browser.wait_gone("Ask about this page", "text box")
    window = open_screen(browser, "Chat Library")
    names = [f"journal0.example, {question}" for question in reversed(QUESTIONS)]
    wait_until(lambda: top_down(window, names) == names, "a row for each chat, named by its question")
    window.press(f"Pin {names[1]}")
    window.find(f"{names[1]}, pinned", "list item")
    assert window.has(f"Pin {names[0]}") and window.has(f"Delete {names[0]}")
    browser.pictures("chats-of-one-site")
    browser.resize(640, 800)
    browser.pictures("chats-of-one-site-640")
