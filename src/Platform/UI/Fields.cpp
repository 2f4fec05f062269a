#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/Forms.h"
#include "Platform/UI/Widget.h"
#include "Platform/UI/WindowFrame.h"

#include <fmt/format.h>

#include <algorithm>

namespace Harnwick::UI {
namespace {

constexpr auto literalHints = static_cast<GtkInputHints>(GTK_INPUT_HINT_NO_SPELLCHECK | GTK_INPUT_HINT_PRIVATE);

/// Whatever its frame, a field keeps its text in a GtkText.
GtkWidget* textOf(const View& field) {
    return GTK_WIDGET(gtk_editable_get_delegate(GTK_EDITABLE(field.widget())));
}

/// The first click selects everything, unless it was a drag that chose a part.
void selectAllOnFirstClick(const View& field) {
    auto* text = textOf(field);
    auto* events = addController(field, gtk_event_controller_legacy_new());
    gtk_event_controller_set_propagation_phase(events, GTK_PHASE_CAPTURE);
    on(field, events, "event", [text, wasUnfocused = std::make_shared<bool>()](GdkEvent* event) -> gboolean {
        const auto type = gdk_event_get_event_type(event);
        if (type == GDK_BUTTON_PRESS)
            *wasUnfocused = !gtk_widget_is_focus(text);
        if (type == GDK_BUTTON_RELEASE && *wasUnfocused &&
            !gtk_editable_get_selection_bounds(GTK_EDITABLE(text), nullptr, nullptr))
            gtk_editable_select_region(GTK_EDITABLE(text), 0, -1);
        return FALSE;
    });
}

/// A GtkText scrolls only as far as its cursor needs: from the start, a place that fits needs no scrolling at all.
/// It scrolls again when its width changes, as when a panel opens beside it: then, once the end of the span has
/// pushed its start out of sight, the cursor moves back to the start, so that the span shows from its beginning.
void restWhileUnfocused(const View& field, std::function<TextSpan(std::string_view)> restsAt) {
    auto* editable = GTK_EDITABLE(field.widget());
    const auto offsets = [editable, restsAt = std::move(restsAt)] {
        const std::string_view text = gtk_editable_get_text(editable);
        const auto span = restsAt(text);
        const auto characters = [&](std::size_t offset) {
            offset = std::min(offset, text.size());
            return static_cast<int>(g_utf8_pointer_to_offset(text.data(), text.data() + offset));
        };
        return std::pair(characters(span.start), characters(span.end));
    };
    const auto rest = [editable, offsets] {
        gtk_editable_set_position(editable, 0);
        gtk_editable_set_position(editable, offsets().second);
    };
    auto* inner = textOf(field);
    on(field, editable, "notify::text", [rest, inner](GParamSpec*) {
        if (!gtk_widget_has_focus(inner))
            rest();
    });
    on(field, inner, "notify::scroll-offset", [editable, offsets, inner](GParamSpec*) {
        const auto [start, end] = offsets();
        if (!gtk_widget_has_focus(inner) && start < end && gtk_editable_get_position(editable) == end)
            gtk_editable_set_position(editable, start);
    });
    auto* focus = addController(field, gtk_event_controller_focus_new());
    on(field, focus, "leave", rest);
}

/// Set while the kit fills a field from its binding, which is no insertion of the user's.
bool isFillingField = false;

/// A field holds so many characters, and the toolkit keeps the beginning of a longer insertion without a word. What
/// the user put in past that is said in the field's window.
void saysWhatItCannotHold(const View& field) {
    auto* inner = textOf(field);
    on(field, inner, "insert-text", [inner](const char* text, int length, int*) {
        if (isFillingField)
            return;
        auto* buffer = gtk_text_get_buffer(GTK_TEXT(inner));
        const auto limit = gtk_entry_buffer_get_max_length(buffer);
        const auto most = static_cast<long>(limit > 0 ? limit : G_MAXUINT16);
        const auto inserted = g_utf8_strlen(text, length);
        if (static_cast<long>(gtk_entry_buffer_get_length(buffer)) + inserted <= most)
            return;
        if (auto* window = GTK_WINDOW(gtk_widget_get_root(inner)))
            WindowFrame::addToast(window, tr("The text is longer than this field holds: only its beginning went in."),
                                  "field-limit");
    });
}

View tiedField(const View& field, Binding<std::string> text, const FieldOptions& options) {
    auto* editable = GTK_EDITABLE(field.widget());
    tie(
        field, std::move(text), editable, "notify::text",
        [editable] { return std::string(gtk_editable_get_text(editable)); },
        [editable, inner = textOf(field)](const std::string& value) {
            isFillingField = true;
            gtk_editable_set_text(editable, Text::repaired(value).c_str());
            isFillingField = false;
            if (gtk_widget_is_focus(inner))
                gtk_editable_set_position(editable, -1);
        });
    saysWhatItCannotHold(field);
    on(field, textOf(field), "activate",
       [widget = field.widget(), submit = options.onSubmit] { perform(widget, submit); });
    if (options.isLiteral)
        gtk_text_set_input_hints(GTK_TEXT(textOf(field)), literalHints);
    if (options.selectsAllOnClick)
        selectAllOnFirstClick(field);
    if (options.restsAt)
        restWhileUnfocused(field, options.restsAt);
    gtk_editable_set_width_chars(editable, 4);
    gtk_editable_set_max_width_chars(editable, 24);
    return field;
}

LiveText spokenName(const LiveText& label, const FieldOptions& options) {
    return options.name.empty() ? label : LiveText(options.name);
}

/// Also tells screen readers which placeholder the field shows.
void showPlaceholder(GtkWidget* field, const char* placeholder) {
    gtk_text_set_placeholder_text(GTK_TEXT(gtk_editable_get_delegate(GTK_EDITABLE(field))), placeholder);
    gtk_accessible_update_property(GTK_ACCESSIBLE(field), GTK_ACCESSIBLE_PROPERTY_PLACEHOLDER, placeholder, -1);
}

/// Shows the placeholder `full` where the field's text has room for it, and else the first of the `shorter` forms,
/// longest first, that has room; the shortest where none has. A field gets its width only as a frame is laid out, so
/// the room is looked at after each frame that the field is drawn in; a change shows in the next one.
void shortensPlaceholder(const View& field, std::shared_ptr<const std::string> full, std::vector<std::string> shorter) {
    auto* text = GTK_TEXT(textOf(field));
    const auto last = std::make_shared<std::pair<std::string, int>>();
    const auto check = [field = field.widget(), text, full, last, shorter = std::move(shorter)] {
        // Most frames change neither the text nor the room.
        const int room = gtk_widget_get_width(GTK_WIDGET(text));
        if (full->empty() || (last->first == *full && last->second == room))
            return;
        *last = {*full, room};
        const auto fits = [text, room](const std::string& placeholder) {
            const auto layout = adopt(gtk_widget_create_pango_layout(GTK_WIDGET(text), placeholder.c_str()));
            int needed = 0;
            pango_layout_get_pixel_size(layout.get(), &needed, nullptr);
            return needed <= room;
        };
        const auto* wanted = full.get();
        for (auto each = shorter.begin(); each != shorter.end() && !fits(*wanted); ++each)
            wanted = &*each;
        if (const char* shown = gtk_text_get_placeholder_text(text); !shown || *wanted != shown)
            showPlaceholder(field, wanted->c_str());
    };
    const auto frames = std::make_shared<Subscription>();
    on(field, GTK_WIDGET(text), "map", [text, check, frames] {
        *frames = subscribe(gtk_widget_get_frame_clock(GTK_WIDGET(text)), "after-paint", check);
    });
    on(field, GTK_WIDGET(text), "unmap", [frames] { frames->reset(); });
    field.keep(frames);
}

View withPlaceholder(const View& field, LiveText placeholder, std::vector<std::string> shorter = {}) {
    const auto full = std::make_shared<std::string>();
    followText(field, std::move(placeholder), [widget = field.widget(), full](const char* value) {
        *full = value;
        showPlaceholder(widget, value);
    });
    if (!shorter.empty())
        shortensPlaceholder(field, full, std::move(shorter));
    return field;
}

/// Shows a secret field's text, or hides it again; named for what it does to which field.
View peekButton(const View& field, const std::string& title) {
    const View peek(gtk_button_new_from_icon_name("view-reveal-symbolic"));
    auto* text = GTK_TEXT(textOf(field));
    const auto show = [button = peek.widget(), text, title](GParamSpec*) {
        const bool isShown = gtk_text_get_visibility(text);
        gtk_button_set_icon_name(GTK_BUTTON(button), isShown ? "view-conceal-symbolic" : "view-reveal-symbolic");
        const auto spoken = (isShown ? "Hide " : "Show ") + title;
        gtk_widget_set_tooltip_text(button, spoken.c_str());
        gtk_accessible_update_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL, spoken.c_str(), -1);
    };
    show(nullptr);
    on(peek, text, "notify::visibility", show);
    on(peek, peek.widget(), "clicked", [text] { gtk_text_set_visibility(text, !gtk_text_get_visibility(text)); });
    return peek.style("flat").align(Align::fill, Align::center);
}

/// With what it hides.
std::string textOf(GtkTextBuffer* buffer) {
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    return takeString(gtk_text_buffer_get_text(buffer, &start, &end, TRUE));
}

/// Pango lays a paragraph out as one, and breaks a word too long for a line a character at a time, in time that grows
/// with the square of the word's length: a pasted line of megabytes would hold the window up for minutes. So an
/// editor shows the start and the end of a long word or paragraph, and hides its middle, which stays in its text.
struct ShownEnds {
    int longest;
    int start;
};
constexpr ShownEnds shownOfLongWord{2'000, 1'500};
constexpr ShownEnds longParagraph{20'000, 15'000};

/// The ranges of `text` that an editor hides, in characters from its start.
std::vector<std::pair<int, int>> hiddenMiddles(std::string_view text) {
    std::vector<std::pair<int, int>> hidden;
    const auto hide = [&hidden](int start, int end, ShownEnds ends) {
        if (end - start > ends.longest)
            hidden.emplace_back(start + ends.start, end - (ends.longest - ends.start));
    };
    int offset = 0;
    int word = 0;
    int paragraph = 0;
    for (const char byte : text) {
        // Within a character.
        if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80)
            continue;
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') {
            hide(word, offset, shownOfLongWord);
            word = offset + 1;
        }
        if (byte == '\n') {
            hide(paragraph, offset, longParagraph);
            paragraph = offset + 1;
        }
        ++offset;
    }
    hide(word, offset, shownOfLongWord);
    hide(paragraph, offset, longParagraph);
    return hidden;
}

/// Hides the middles anew after each change that moves them. Only what changes is laid out again. A screen reader
/// reads what is shown, and hears from the editor's description how much of the text is hidden.
void hidesLongMiddles(const View& editor, GtkTextBuffer* buffer) {
    auto* tag = gtk_text_buffer_create_tag(buffer, nullptr, "invisible", TRUE, nullptr);
    const auto shown = std::make_shared<std::vector<std::pair<int, int>>>();
    const auto describe = [accessible = GTK_ACCESSIBLE(editor.widget())](auto hidden) {
        // The middle of a long paragraph may lie within that of a long word, or overlap it.
        std::ranges::sort(hidden);
        std::int64_t characters = 0;
        int counted = 0;
        for (const auto& [from, to] : hidden) {
            characters += std::max(0, to - std::max(from, counted));
            counted = std::max(counted, to);
        }
        if (characters == 0) {
            gtk_accessible_reset_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
            return;
        }
        const auto description =
            fmt::format("… {} hidden in the middle, and kept …", Text::counted(characters, "character", "characters"));
        gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, description.c_str(), -1);
    };
    const auto apply = [buffer, tag, shown, describe] {
        auto hidden = hiddenMiddles(textOf(buffer));
        if (hidden == *shown)
            return;
        GtkTextIter start;
        GtkTextIter end;
        const auto tagEach = [&](const auto& ranges, auto change) {
            for (const auto& [from, to] : ranges) {
                gtk_text_buffer_get_iter_at_offset(buffer, &start, from);
                gtk_text_buffer_get_iter_at_offset(buffer, &end, to);
                change(buffer, tag, &start, &end);
            }
        };
        tagEach(*shown, gtk_text_buffer_remove_tag);
        tagEach(hidden, gtk_text_buffer_apply_tag);
        describe(hidden);
        *shown = std::move(hidden);
    };
    on(editor, buffer, "changed", apply);
}

/// What is selected is copied and cut whole, with what the editor hides of it.
void copiesWhole(const View& editor, GtkTextBuffer* buffer) {
    auto* widget = editor.widget();
    const auto copy = [buffer, widget](bool cuts) {
        GtkTextIter start;
        GtkTextIter end;
        if (!gtk_text_buffer_get_selection_bounds(buffer, &start, &end))
            return;
        const auto text = takeString(gtk_text_buffer_get_text(buffer, &start, &end, TRUE));
        gdk_clipboard_set_text(gtk_widget_get_clipboard(widget), text.c_str());
        g_signal_stop_emission_by_name(widget, cuts ? "cut-clipboard" : "copy-clipboard");
        if (!cuts)
            return;
        gtk_text_buffer_delete_selection(buffer, TRUE, gtk_text_view_get_editable(GTK_TEXT_VIEW(widget)));
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(widget), gtk_text_buffer_get_insert(buffer));
    };
    on(editor, widget, "copy-clipboard", [copy] { copy(false); });
    on(editor, widget, "cut-clipboard", [copy] { copy(true); });
}

/// A pasted text of more bytes than this goes in by parts, one a turn of the main loop, so that the window goes on
/// answering while megabytes go in: one insertion of 5 MB holds the toolkit for over a tenth of a second.
constexpr std::size_t pastedPart = 768 * 1024;

/// What is left of a paste that goes in by parts. The editor takes no keys until it is in, so the parts stand
/// together, and the whole undoes as one change. Its binding hears of the text once it is whole, so that nothing
/// reads or sends a part; a text that the binding gives the editor meanwhile ends the paste.
struct PasteInParts {
    GRef<GtkWidget> view;
    /// The editor's own buffer, which the editor does not show while the parts go in: it showed a paragraph of
    /// megabytes that the toolkit laid out anew whenever the window changed, as when the panel closed, which held the
    /// window for seconds. The editor shows a line that says what goes on instead, and the whole once it is in.
    GRef<GtkTextBuffer> buffer;
    std::string text;
    std::size_t done = 0;
    bool isEnded = false;
};
constexpr auto pasteKey = "harnwick-paste-in-parts";

PasteInParts* pasteInPartsOf(GtkTextBuffer* buffer) {
    return static_cast<PasteInParts*>(g_object_get_data(G_OBJECT(buffer), pasteKey));
}

/// The buffer that an editor edits, whichever it shows.
constexpr auto ownBufferKey = "harnwick-own-buffer";

/// Marks an editor that was taken off the screen. One that was during a paste has handed its binding the whole text
/// and keeps what had gone in; nothing more is written into it, since no one will see it.
constexpr auto handedOverKey = "harnwick-paste-handed-over";

bool isHandedOver(GtkTextBuffer* buffer) {
    return g_object_get_data(G_OBJECT(buffer), handedOverKey) != nullptr;
}

/// Shows the editor's own buffer again, unless the editor was taken off the screen.
void endPaste(PasteInParts& paste) {
    auto* textView = GTK_TEXT_VIEW(paste.view.get());
    auto* buffer = paste.buffer.get();
    paste.isEnded = true;
    g_object_set_data(G_OBJECT(buffer), pasteKey, nullptr);
    gtk_text_buffer_end_user_action(buffer);
    if (!isHandedOver(buffer))
        gtk_text_view_set_buffer(textView, buffer);
    gtk_text_view_set_editable(textView, TRUE);
}

/// The end of the part of `text` that starts at `from`: on a character's boundary, and never between the two
/// characters of a line break, which the toolkit would take for two.
std::size_t partEnd(std::string_view text, std::size_t from) {
    auto end = std::min(text.size(), from + pastedPart);
    while (end < text.size() && ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 || text[end - 1] == '\r'))
        ++end;
    return end;
}

gboolean pasteNextPart(gpointer data) {
    auto& paste = *static_cast<PasteInParts*>(data);
    if (paste.isEnded)
        return G_SOURCE_REMOVE;
    auto* textView = GTK_TEXT_VIEW(paste.view.get());
    auto* buffer = paste.buffer.get();
    const auto end = partEnd(paste.text, paste.done);
    const auto* part = paste.text.data() + paste.done;
    const auto length = static_cast<int>(end - paste.done);
    paste.done = end;
    // The binding hears of the last part, which makes the text whole.
    const bool isLast = paste.done == paste.text.size();
    if (isLast)
        g_object_set_data(G_OBJECT(buffer), pasteKey, nullptr);
    gtk_text_buffer_insert_at_cursor(buffer, part, length);
    if (!isLast)
        return G_SOURCE_CONTINUE;
    endPaste(paste);
    gtk_text_view_scroll_mark_onscreen(textView, gtk_text_buffer_get_insert(buffer));
    return G_SOURCE_REMOVE;
}

/// Gives the binding the editor's text with `pasted` in place of what is selected, and marks the editor handed over.
void handOver(GtkTextBuffer* buffer, const Binding<std::string>& text, std::string_view pasted) {
    GtkTextIter start;
    GtkTextIter from;
    GtkTextIter to;
    GtkTextIter end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gtk_text_buffer_get_selection_bounds(buffer, &from, &to);
    auto whole = takeString(gtk_text_buffer_get_text(buffer, &start, &from, TRUE));
    whole += pasted;
    whole += takeString(gtk_text_buffer_get_text(buffer, &to, &end, TRUE));
    g_object_set_data(G_OBJECT(buffer), handedOverKey, GINT_TO_POINTER(1));
    if (auto* paste = pasteInPartsOf(buffer))
        endPaste(*paste);
    text.set(std::move(whole));
}

/// Pastes text as one insertion, or by parts where it is long. The toolkit's own paste reads the clipboard into a
/// buffer of its own first and then walks it a character at a time, which for a line of megabytes holds the window up
/// for most of a second.
void pastesAsText(const View& editor, const Binding<std::string>& text) {
    auto* widget = editor.widget();
    // The editor's own buffer lives as long as the editor, also while it shows another.
    auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
    g_object_set_data_full(G_OBJECT(widget), ownBufferKey, g_object_ref(buffer), g_object_unref);
    // An editor taken off the screen, as its panel closes, takes no more parts of a paste, and its binding, which
    // outlives it, gets the whole text at once, as it gets any text that is whole.
    editor.keep(Subscription::endingWith([buffer, text] {
        if (auto* paste = pasteInPartsOf(buffer))
            handOver(buffer, text, std::string_view(paste->text).substr(paste->done));
        else
            g_object_set_data(G_OBJECT(buffer), handedOverKey, GINT_TO_POINTER(1));
    }));
    on(editor, widget, "paste-clipboard", [widget] {
        g_signal_stop_emission_by_name(widget, "paste-clipboard");
        auto* weak = new GWeakRef;
        g_weak_ref_init(weak, widget);
        gdk_clipboard_read_text_async(
            gtk_widget_get_clipboard(widget), nullptr,
            [](GObject* clipboard, GAsyncResult* result, gpointer data) {
                auto* weak = static_cast<GWeakRef*>(data);
                const auto view = adopt(static_cast<GtkWidget*>(g_weak_ref_get(weak)));
                g_weak_ref_clear(weak);
                delete weak;
                auto text = takeString(gdk_clipboard_read_text_finish(GDK_CLIPBOARD(clipboard), result, nullptr));
                if (!view || text.empty())
                    return;
                auto* textView = GTK_TEXT_VIEW(view.get());
                auto* buffer = static_cast<GtkTextBuffer*>(g_object_get_data(G_OBJECT(view.get()), ownBufferKey));
                const bool isEditable = gtk_text_view_get_editable(textView);
                // The clipboard answered after the editor was taken off the screen, whose binding it may outlive.
                if (isHandedOver(buffer))
                    return;
                if (text.size() <= pastedPart) {
                    gtk_text_buffer_begin_user_action(buffer);
                    gtk_text_buffer_delete_selection(buffer, TRUE, isEditable);
                    gtk_text_buffer_insert_interactive_at_cursor(buffer, text.data(), static_cast<int>(text.size()),
                                                                 isEditable);
                    gtk_text_buffer_end_user_action(buffer);
                    gtk_text_view_scroll_mark_onscreen(textView, gtk_text_buffer_get_insert(buffer));
                    return;
                }
                if (!isEditable)
                    return;
                auto* paste = new PasteInParts{.view = view, .buffer = GRef(buffer), .text = std::move(text)};
                g_object_set_data(G_OBJECT(buffer), pasteKey, paste);
                gtk_text_buffer_begin_user_action(buffer);
                gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
                gtk_text_view_set_editable(textView, FALSE);
                const auto shown = adopt(gtk_text_buffer_new(nullptr));
                gtk_text_buffer_set_text(shown.get(), tr("Pasting…").c_str(), -1);
                gtk_text_view_set_buffer(textView, shown.get());
                g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, pasteNextPart, paste,
                                [](gpointer data) { delete static_cast<PasteInParts*>(data); });
            },
            weak);
    });
}

} // namespace

View TextField(LiveText placeholder, Binding<std::string> text, FieldOptions options) {
    const View field(options.isSecret
                         ? GTK_WIDGET(g_object_new(GTK_TYPE_PASSWORD_ENTRY, "show-peek-icon", TRUE, nullptr))
                         : gtk_entry_new());
    return tiedField(withPlaceholder(field, placeholder, options.shorterPlaceholders), std::move(text), options)
        .spokenAs(spokenName(placeholder, options));
}

View SearchField(const std::string& placeholder, Binding<std::string> text, FieldOptions options) {
    const View field(gtk_search_entry_new());
    // The field takes Escape for itself: it empties first, and then closes the sheet that it is in.
    on(field, field.widget(), "stop-search", [widget = field.widget(), text] {
        auto* window = GTK_WINDOW(gtk_widget_get_root(widget));
        if (!text().empty())
            text.set({});
        else if (gtk_window_get_transient_for(window))
            gtk_window_close(window);
    });
    return tiedField(withPlaceholder(field, placeholder), std::move(text), options)
        .spokenAs(spokenName(placeholder, options));
}

/// A row of the toolkit's own that edits text keeps the keys in a text of its own, which screen readers are not shown,
/// and only a widget that has the keys itself is told to them as focused, so a reader heard nothing while such a row
/// was edited. A field row is a title beside an entry, which tells readers of the keys in its text as it should.
/// Wherever it stands, in a list or not, a click on its title puts the cursor in its field, as a click on the field
/// would.
View FieldRow(const std::string& title, Binding<std::string> text, FieldOptions options) {
    const View field(options.isSecret ? gtk_password_entry_new() : gtk_entry_new());
    tiedField(field, std::move(text), options).spokenAs(spokenName(title, options));
    std::vector<View> trailing{field.align(Align::fill, Align::center)};
    if (options.isSecret)
        trailing.push_back(peekButton(field, title));
    const auto row = RowWhenListed(title, {.trailing = std::move(trailing)});
    // The field and the button take their own clicks; this has those on the rest of the row.
    auto* click = addController(row, gtk_gesture_click_new());
    on(row, click, "released", [widget = field.widget()](int, double, double) {
        if (!hasFocusWithin(widget))
            gtk_widget_grab_focus(widget);
    });
    return row;
}

View TextEditor(const std::string& placeholder, Binding<std::string> text, int minimumLines, int maximumLines,
                FieldOptions options) {
    constexpr int lineHeight = 20;
    constexpr int inset = 8;
    const View editor(
        GTK_WIDGET(g_object_new(GTK_TYPE_TEXT_VIEW, "wrap-mode", GTK_WRAP_WORD_CHAR, "accepts-tab", FALSE, "top-margin",
                                inset, "bottom-margin", inset, "left-margin", inset, "right-margin", inset, nullptr)));
    auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(editor.widget()));
    hidesLongMiddles(editor, buffer);
    tie(
        editor, text, buffer, "changed",
        [buffer, text] { return pasteInPartsOf(buffer) || isHandedOver(buffer) ? text.get() : textOf(buffer); },
        [buffer](const std::string& value) {
            if (isHandedOver(buffer))
                return;
            if (auto* paste = pasteInPartsOf(buffer))
                endPaste(*paste);
            gtk_text_buffer_set_text(buffer, Text::repaired(value).c_str(), -1);
        });
    copiesWhole(editor, buffer);
    pastesAsText(editor, text);
    if (options.onSubmit) {
        editor.onKey([submit = options.onSubmit, buffer](const KeyPress& key) {
            const bool submits = key.name == "return" && !key.hasShift;
            // Nothing is sent while a paste goes in.
            if (submits && !pasteInPartsOf(buffer))
                submit();
            return submits;
        });
    }

    const auto scroll = Scroll(editor.spokenAs(options.name.empty() ? placeholder : options.name),
                               {.fitsContentUpTo = maximumLines * lineHeight + 2 * inset});
    // A scroll bar has a least length, which would make a one-line editor tall.
    g_object_set(scroll.widget(), "vscrollbar-policy", GTK_POLICY_EXTERNAL, "min-content-height",
                 minimumLines * lineHeight + 2 * inset - 2, nullptr);
    // The hint wraps rather than ends in an ellipsis, and the editor grows to its lines while it is shown. It asks
    // for no more width than its longest word, so that the editor is no wider for it.
    const auto hint = Label(placeholder).style("dim-label").margin(inset).align(Align::fill, Align::start);
    gtk_label_set_max_width_chars(GTK_LABEL(hint.widget()), 1);
    const auto editorWithHint =
        Overlay(scroll, {hint.passive().visible([text] { return text().empty(); })}).style("field editor");
    gtk_overlay_set_measure_overlay(GTK_OVERLAY(editorWithHint.widget()), hint.widget(), TRUE);
    return editorWithHint;
}

void selectAll(const View& field) {
    gtk_widget_grab_focus(field.widget());
    gtk_editable_select_region(GTK_EDITABLE(field.widget()), 0, -1);
}

} // namespace Harnwick::UI
