#include "Platform/Base/Handle.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/GLib/GRef.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Platform/UI/Widget.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"

extern "C" void harnwick_icons_register_resource();

namespace Harnwick::UI {
namespace {

using testing::ElementsAre;

class Kit : public testing::Test {
    void SetUp() override { adw_init(); }
};

std::vector<std::string> labelsIn(const View& box) {
    std::vector<std::string> texts;
    for (auto* child = gtk_widget_get_first_child(box.widget()); child; child = gtk_widget_get_next_sibling(child))
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(child)));
    return texts;
}

template <typename T>
Binding<T> readOnly(Observable<T>& value) {
    return {[&] { return *value; }, [](const T&) { ADD_FAILURE() << "written back"; }};
}

TEST_F(Kit, FillingAControlNeverWritesBack) {
    Observable<std::string> text = std::string("unknown \xFF");
    Observable<double> zoom = 3.0;
    Observable<bool> isOn = true;
    const auto form =
        Section("", {Picker("Engine", choicesOf<std::string>(readOnly(text), {"a", "b"}, std::identity())),
                     FieldRow("Text", readOnly(text)), TextEditor("Text", readOnly(text), 1, 2),
                     SliderRow("Zoom", readOnly(zoom), {0.75, 2, 0.05}), Toggle("On", readOnly(isOn))});
    for (const char* value : {"b", "other"}) {
        text.set(value);
        zoom.set(*zoom - 1.013);
        isOn.set(!*isOn);
        flushEffects();
    }
}

TEST_F(Kit, ARefusedChangeIsTakenBack) {
    const auto control =
        SwitchControl("Locked", {[] { return false; }, [](bool) { throw std::runtime_error("refused"); }});
    gtk_switch_set_active(GTK_SWITCH(control.widget()), TRUE);
    flushEffects();
    EXPECT_FALSE(gtk_switch_get_active(GTK_SWITCH(control.widget())));
}

TEST_F(Kit, RowsKeepTheirViewsWhenTheyMove) {
    Observable<std::vector<std::string>> items({"a", "<b>", "c"});
    int built = 0;
    const auto row = [&](const std::string& item) {
        ++built;
        return Label(item);
    };
    const auto stack = VStack(0, {Label("first"), ForEach([&] { return *items; }, row), Label("last")});
    items.set({"c", "d", "<b>"});
    flushEffects();
    EXPECT_THAT(labelsIn(stack), ElementsAre("first", "c", "d", "<b>", "last"));
    EXPECT_EQ(built, 4);
}

TEST_F(Kit, BindingsAndTasksEndWhenAViewIsTakenOff) {
    Observable<bool> isShown = true;
    Observable<int> shared;
    auto owner = std::make_unique<std::string>("owned");
    bool wasCancelled = false;
    const auto waiting = [&]() -> Task<> {
        const ScopeExit note([&] { wasCancelled = true; });
        co_await sleepFor(60s);
    };
    const auto stillHeld = Label([&, text = owner.get()] { return *text + std::to_string(*shared); }).task(waiting);
    const auto stack = VStack(0, {When(isShown, [&] { return VStack(0, {stillHeld}); })});

    isShown.set(false);
    flushEffects();
    owner.reset();
    shared.set(1);
    flushEffects();
    EXPECT_TRUE(wasCancelled);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(stillHeld.widget())), "owned0");
}

GtkWidget* descendantOf(GtkWidget* widget, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        return widget;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (auto* found = descendantOf(child, type))
            return found;
    }
    return nullptr;
}

GtkWidget* textViewIn(GtkWidget* widget) {
    return descendantOf(widget, GTK_TYPE_TEXT_VIEW);
}

/// The most characters that the text has in a row without one of `breaks`.
long longestRun(const std::string& text, std::string_view breaks) {
    long longest = 0;
    long run = 0;
    for (const char* at = text.c_str(); *at; at = g_utf8_next_char(at)) {
        run = breaks.find(*at) == std::string_view::npos ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t count = 0; count < times; ++count)
        text += part;
    return text;
}

// Pango takes time that grows with the square of a word's length to break it: an editor lays out the start and end of
// a long word or paragraph, and holds and gives on the whole.
TEST_F(Kit, AnEditorShowsTheEndsOfALongWordOrParagraphAndHoldsItWhole) {
    Observable<std::string> text;
    const auto editor = TextEditor("Question", Binding<std::string>(text), 1, 5);
    auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(textViewIn(editor.widget())));
    for (const auto& value :
         {repeated("tide", 1'250'000), repeated("tide ", 1'000'000),
          "A question.\n" + repeated("ωκεανός", 3'000) + " ends\nhere", repeated("a", 2'000), repeated("a ", 10'000)}) {
        text.set(value);
        flushEffects();
        GtkTextIter start;
        GtkTextIter end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        const auto shown = takeString(gtk_text_buffer_get_text(buffer, &start, &end, FALSE));
        EXPECT_LE(longestRun(shown, " \n"), 2'000) << value.substr(0, 20);
        EXPECT_LE(longestRun(shown, "\n"), 20'000) << value.substr(0, 20);
        EXPECT_TRUE(shown.starts_with(Text::prefix(value, 1'500))) << value.substr(0, 20);
        EXPECT_TRUE(shown.ends_with(Text::suffix(value, 500))) << value.substr(0, 20);
        // What is short enough is shown whole.
        if (value.size() <= 20'000 && longestRun(value, " ") <= 2'000)
            EXPECT_EQ(shown, value);
        gtk_text_buffer_insert(buffer, &end, "?", -1);
        flushEffects();
        EXPECT_EQ(*text, value + "?") << value.substr(0, 20);
    }
}

// A paste takes the place of what is selected, as one change, and the cursor stands after it.
TEST_F(Kit, APasteReplacesTheSelectionWithTheClipboardsText) {
    Observable<std::string> text = std::string("Where is high water today?");
    const auto editor = TextEditor("Question", Binding<std::string>(text), 1, 5);
    auto* view = textViewIn(editor.widget());
    auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start;
    GtkTextIter end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, 9);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, 19);
    gtk_text_buffer_select_range(buffer, &start, &end);
    gdk_clipboard_set_text(gtk_widget_get_clipboard(view), "low tide");
    g_signal_emit_by_name(view, "paste-clipboard");
    runUntil([&] { return *text != "Where is high water today?"; });
    EXPECT_EQ(*text, "Where is low tide today?");
    GtkTextIter cursor;
    gtk_text_buffer_get_iter_at_mark(buffer, &cursor, gtk_text_buffer_get_insert(buffer));
    EXPECT_EQ(gtk_text_iter_get_offset(&cursor), 17);
}

// A paste of megabytes goes in by parts, so that the window goes on answering; the editor takes no keys meanwhile, and
// its binding hears of the text only once it is whole.
TEST_F(Kit, ALongPasteGoesInByPartsAndItsBindingHearsOfItWhole) {
    Observable<std::string> text = std::string("Ask: ");
    bool submitted = false;
    const auto editor =
        TextEditor("Question", Binding<std::string>(text), 1, 5, {.onSubmit = [&submitted] { submitted = true; }});
    auto* view = textViewIn(editor.widget());
    auto* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_place_cursor(buffer, &end);
    // Line breaks of two characters and letters of two bytes, at every offset against the parts' edges.
    std::string pasted;
    while (pasted.size() < 1'500'000)
        pasted += "Gezeiten über der Bucht\r\n";
    gdk_clipboard_set_text(gtk_widget_get_clipboard(view), pasted.c_str());
    g_signal_emit_by_name(view, "paste-clipboard");
    runUntil([&] { return gtk_text_buffer_get_char_count(buffer) > 5; });
    // A part is in: the binding still holds what was there, and the editor takes no text.
    EXPECT_EQ(*text, "Ask: ");
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(view)));
    runUntil([&] { return *text != "Ask: "; });
    EXPECT_EQ(*text, "Ask: " + pasted);
    GtkTextIter start;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    char* held = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    EXPECT_EQ(std::string(held), "Ask: " + pasted);
    g_free(held);
    EXPECT_TRUE(gtk_text_view_get_editable(GTK_TEXT_VIEW(view)));
    EXPECT_FALSE(submitted);
}

// A row's action may close the window that the row is in, while the toolkit is still in the row's event; the window
// goes only once that event is over.
TEST_F(Kit, ARowThatClosesItsWindowActsOnceItsEventIsOver) {
    auto* window = GTK_WINDOW(gtk_window_new());
    GWeakRef gone;
    g_weak_ref_init(&gone, window);
    const ScopeExit clear([&] { g_weak_ref_clear(&gone); });
    const auto rows = Section("", {CustomRow("Open", Label("Open"), [window] { gtk_window_destroy(window); })});
    gtk_window_set_child(window, rows.widget());
    gtk_window_present(window);
    auto* list = descendantOf(rows.widget(), GTK_TYPE_LIST_BOX);
    ASSERT_TRUE(list);
    auto* row = GTK_WIDGET(gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0));
    // What the toolkit does after the row's own handlers, in the same event.
    bool wasInWindow = false;
    g_signal_connect_after(list, "row-activated", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow* row, bool* wasInWindow) {
                               *wasInWindow = GTK_IS_WINDOW(gtk_widget_get_root(GTK_WIDGET(row)));
                           }),
                           &wasInWindow);
    gtk_widget_activate(row);
    EXPECT_TRUE(wasInWindow);
    runUntil([&] {
        auto* held = g_weak_ref_get(&gone);
        if (held)
            g_object_unref(held);
        return held == nullptr;
    });
}

// At the sizes that a window shows at rest every icon of ours comes drawn, so that no SVG renderer is loaded for them;
// at other sizes they are drawn from their SVG.
TEST_F(Kit, IconsComeDrawnAtTheSizesOfButtonsAndOfTheWindow) {
    harnwick_icons_register_resource();
    const auto theme = adopt(gtk_icon_theme_new());
    gtk_icon_theme_set_theme_name(theme.get(), "Adwaita");
    gtk_icon_theme_add_resource_path(theme.get(), "/app/harnwick/Harnwick/icons");
    const auto fileOf = [&](const char* name, int size) {
        const auto icon = adopt(
            gtk_icon_theme_lookup_icon(theme.get(), name, nullptr, size, 1, GTK_TEXT_DIR_NONE, GtkIconLookupFlags()));
        const auto file = adopt(gtk_icon_paintable_get_file(icon.get()));
        return file ? takeString(g_file_get_uri(file.get())) : std::string();
    };

    const auto folder = "/app/harnwick/Harnwick/icons/scalable/actions";
    const Handle<char*, g_strfreev> names(
        g_resources_enumerate_children(folder, G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    ASSERT_TRUE(names);
    int symbolic = 0;
    for (auto** name = names.get(); *name; ++name) {
        std::string icon = *name;
        if (!icon.ends_with("-symbolic.svg"))
            continue;
        ++symbolic;
        icon.resize(icon.size() - 4);
        EXPECT_EQ(fileOf(icon.c_str(), 16),
                  "resource:///app/harnwick/Harnwick/icons/16x16/actions/" + icon + ".symbolic.png");
        EXPECT_EQ(fileOf(icon.c_str(), 32), "resource://" + std::string(folder) + "/" + icon + ".svg");
    }
    EXPECT_GT(symbolic, 50);
    EXPECT_EQ(fileOf("app.harnwick.Harnwick", 48),
              "resource:///app/harnwick/Harnwick/icons/48x48/apps/app.harnwick.Harnwick.png");
}

/// A column of text, the kit's plain and small texts and headings, as a card or an answer holds it, beside a row's
/// controls: the texts wrap in each of these scripts and at each width without needing more width for a height.
TEST_F(Kit, TextNeedsNoMoreWidthForAHeightThanForNoneInAnyScript) {
    const std::vector<std::string> texts{
        "例え.テスト sends this task on to 天気.テスト.",
        "Step 4 of 10 · 東京の天気予報・週間天気・一時間ごとの天気・雨雲レーダー・台風情報 · 例え.テスト",
        "الطقس في القاهرة مشمس غداً، ودرجة الحرارة العليا ٢٤ درجة.",
        "Go on to \u2066\u2068أخبار\u2069.\u2068إختبار\u2069\u2069?",
        "Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherungsanstalt und so weiter.",
        "deals.example sends this task on to evil.example.",
    };
    for (const bool isLarge : {false, true}) {
        std::optional<LargeText> large;
        if (isLarge)
            large.emplace();
        for (const auto& text : texts) {
            const auto column = VStack(6, {Heading(text), Label(text), Footnote(text),
                                           HStack(8, {Label(text).expandWidth(), Button("Stop", [] {})})});
            EXPECT_THAT(layoutFaultsInWindow(column.widget()), testing::IsEmpty())
                << text << (isLarge ? ", large text" : "");
        }
    }
}

} // namespace
} // namespace Harnwick::UI
