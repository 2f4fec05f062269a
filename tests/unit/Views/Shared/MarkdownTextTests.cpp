#include "Platform/Observation/Effect.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Widget.h"
#include "Views/Shared/MarkdownText.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

void collectLabels(GtkWidget* widget, std::vector<GtkWidget*>& labels) {
    if (GTK_IS_LABEL(widget))
        labels.push_back(widget);
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        collectLabels(child, labels);
}

std::vector<GtkWidget*> labelsIn(const UI::View& view) {
    std::vector<GtkWidget*> labels;
    collectLabels(view.widget(), labels);
    return labels;
}

std::string shownText(const UI::View& view) {
    std::vector<std::string> shown;
    for (auto* label : labelsIn(view)) {
        if (gtk_widget_get_visible(label))
            shown.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
    }
    return Text::join(shown, "\n");
}

TEST(MarkdownText, AGrowingAnswerKeepsTheViewsOfItsFinishedBlocksAndTheLabelItGrowsIn) {
    adw_init();
    Observable<std::string> answer;
    const auto view = MarkdownText([&] { return *answer; }, {});
    std::vector<std::string> paragraphs;
    for (int paragraph = 0; paragraph < 20; ++paragraph) {
        paragraphs.push_back("Paragraph " + std::to_string(paragraph) + " of the answer,\nwhich goes on for a while.");
        answer.set(Text::join(paragraphs, "\n\n"));
        flushEffects();
    }
    const auto labels = labelsIn(view);
    ASSERT_EQ(labels.size(), 20u);
    EXPECT_EQ(shownText(view), Text::join(paragraphs, "\n"));

    answer.update([](std::string& text) { text += " More."; });
    flushEffects();
    EXPECT_EQ(labelsIn(view), labels);
    EXPECT_TRUE(std::string_view(gtk_label_get_text(GTK_LABEL(labels.back()))).ends_with("while. More."));

    // A new block adds its view and leaves the others as they were, the one that grows too.
    answer.update([](std::string& text) { text += "\n\n- first\n- sec"; });
    flushEffects();
    answer.update([](std::string& text) { text += "ond"; });
    flushEffects();
    const auto grown = labelsIn(view);
    ASSERT_EQ(grown.size(), labels.size() + 4); // Each item's marker and text.
    EXPECT_TRUE(std::equal(labels.begin(), labels.end() - 1, grown.begin()));
    EXPECT_TRUE(std::string_view(gtk_label_get_text(GTK_LABEL(grown.back()))) == "second");
}

TEST(MarkdownText, AnAnswerThatChangesBeforeItsEndIsShownAsItNowIs) {
    adw_init();
    std::string original(400, 'a');
    for (std::size_t at = 100; at < original.size(); at += 100)
        original[at] = '\n';
    Observable<std::string> answer(original);
    const auto view = MarkdownText([&] { return *answer; }, {});
    ASSERT_EQ(shownText(view), original);
    const std::vector<std::string> changes{"b" + original.substr(1), "Short", original + "\n" + original, ""};
    for (const auto& changed : changes) {
        answer.set(changed);
        flushEffects();
        EXPECT_EQ(shownText(view), changed);
    }
}

bool isMonospace(GtkWidget* label) {
    auto* attributes = pango_layout_get_attributes(gtk_label_get_layout(GTK_LABEL(label)));
    auto* iterator = pango_attr_list_get_iterator(attributes);
    const auto* family = reinterpret_cast<PangoAttrString*>(pango_attr_iterator_get(iterator, PANGO_ATTR_FAMILY));
    const bool isMonospace = family && Text::equalsIgnoringASCIICase(family->value, "monospace");
    pango_attr_iterator_destroy(iterator);
    return isMonospace;
}

TEST(MarkdownText, ADocumentShowsEachPartOnceAndNoMarks) {
    adw_init();
    const auto view = MarkdownText(std::string("## Changes\n> Quoted\n\n| A | B |\n|---|---|\n| 1 | 2 |\n"
                                               "| Kettle | Steel | $3 |\n\n```sh\nls -l\n```\n1. one"));
    // A bar that a cell's text holds, unescaped, stays in the first cell of its row.
    EXPECT_EQ(shownText(view), "Changes\nQuoted\nA\nB\n1\n2\nKettle | Steel\n$3\nls -l\n1.\none");
    const auto labels = labelsIn(view);
    const auto code = std::ranges::find_if(
        labels, [](GtkWidget* label) { return std::string_view(gtk_label_get_text(GTK_LABEL(label))) == "ls -l"; });
    ASSERT_NE(code, labels.end());
    EXPECT_TRUE(isMonospace(*code));
    EXPECT_FALSE(isMonospace(labels.front()));
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(labels.front())), GTK_ACCESSIBLE_ROLE_HEADING);
}

int depthOf(GtkWidget* widget) {
    int deepest = 0;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t count = 0; count < times; ++count)
        result += text;
    return result;
}

/// The most characters in a row that a label holds with no place to break a line.
std::size_t longestUnbroken(std::string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (const auto character : Text::characters(text)) {
        const bool breaks = character == "\u200B" || Text::containsAny(character, Text::isWhitespace);
        run = breaks ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(MarkdownText, ADeepOrLongTextIsLaidOutInFewViewsAndLabelsThatPangoShapesQuickly) {
    adw_init();
    const std::vector<std::string> texts{
        repeated("- ", 17) + repeated("a ", 10'000) + "deep",
        repeated("tide ", 5'000),
        repeated("> ", 10'000) + "deep",
        repeated("- ", 10'000) + "deep",
        repeated("1. ", 10'000) + "deep",
        repeated("> - ", 3'000) + "deep",
        "See https://tides.example/a" + repeated(")", 100'000),
        repeated("`", 100'000),
        [] {
            std::string runs;
            for (std::size_t length = 1; length < 448; ++length)
                runs += repeated("`", length) + " ";
            return runs;
        }(),
        repeated("[", 10'000) + "x" + repeated("](y)", 10'000),
        repeated("tide", 5'000'000 / 4),
    };
    for (const auto& text : texts) {
        const auto view = MarkdownText(text, [](const std::string&) {});
        EXPECT_LT(depthOf(view.widget()), 120) << text.substr(0, 12);
        for (auto* label : labelsIn(view)) {
            const std::string_view shown = gtk_label_get_text(GTK_LABEL(label));
            // With a zero-width space within each long word.
            EXPECT_LE(Text::count(shown), gtk_label_get_wrap(GTK_LABEL(label)) ? 10'100u : 50'001u)
                << text.substr(0, 12);
            // With the ellipsis after a cut.
            EXPECT_LE(longestUnbroken(shown), 501u) << text.substr(0, 12);
        }
        // What is left out is said to be. The backticks open a fence, and hold no code.
        if (text.size() > 30'000 && !text.starts_with("```"))
            EXPECT_TRUE(shownText(view).ends_with("…")) << text.substr(0, 12);
        int minimum = 0;
        gtk_widget_measure(view.widget(), GTK_ORIENTATION_VERTICAL, 400, &minimum, nullptr, nullptr, nullptr);
        EXPECT_GT(minimum, 0);
    }
}

/// What Ctrl+C or the menu's Copy puts on the clipboard with the whole label selected.
std::string copied(GtkWidget* label) {
    gtk_label_select_region(GTK_LABEL(label), 0, -1);
    g_signal_emit_by_name(label, "copy-clipboard");
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    auto* content = gdk_clipboard_get_content(gtk_widget_get_clipboard(label));
    std::string text;
    if (content && gdk_content_provider_get_value(content, &value, nullptr))
        text = g_value_get_string(&value);
    g_value_unset(&value);
    // So that the selection, which GTK offers as the primary one, goes before the label.
    gtk_label_select_region(GTK_LABEL(label), 0, 0);
    return text;
}

TEST(MarkdownText, ACopyOfALabelHasTheTextWithoutTheBreaksThatLayItOut) {
    adw_init();
    // Plain paragraphs, so that the label holds the text itself: long words in several scripts, a zero-width space of
    // the text's own, a paragraph long enough to be broken at a space, and text too long to show whole.
    const std::vector<std::string> texts{
        repeated("0123456789abcdef", 75) + " " + repeated("αβγδεζηθ", 75) + " zero\u200Bwidth",
        repeated("潮汐", 700),
        repeated("the tide comes in twice a day ", 250) + repeated("é", 900),
        repeated("tide", 1'250'000),
        repeated("tide ", 5'000),
    };
    for (const auto& text : texts) {
        const auto view = MarkdownText(text, [](const std::string&) {});
        const auto labels = labelsIn(view);
        ASSERT_EQ(labels.size(), 1u) << text.substr(0, 12);
        const auto copy = copied(labels.front());
        const std::string_view shown = gtk_label_get_text(GTK_LABEL(labels.front()));
        // What the label shows of it, as the text has it, and the ellipsis of a cut.
        if (shown.ends_with("…")) {
            ASSERT_TRUE(copy.ends_with("…")) << text.substr(0, 12);
            const auto start = std::string_view(copy).substr(0, copy.size() - std::string_view("…").size());
            EXPECT_EQ(start, std::string_view(text).substr(0, start.size()));
            EXPECT_GT(copy.size(), 1'000u);
        } else {
            EXPECT_EQ(copy, text);
        }
    }
}

std::vector<GtkAccessibleRole> rolesIn(GtkWidget* widget) {
    std::vector<GtkAccessibleRole> roles{gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget))};
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        std::ranges::copy(rolesIn(child), std::back_inserter(roles));
    return roles;
}

TEST(MarkdownText, ATableIsOneToAScreenReaderWithARowOfColumnHeaders) {
    adw_init();
    const auto view =
        MarkdownText(std::string("| Day | High water |\n|---|--:|\n| Monday | 06:12 |\n| Tuesday | 06:58 |"));
    auto roles = rolesIn(view.widget());
    std::erase_if(roles, [](GtkAccessibleRole role) {
        return role != GTK_ACCESSIBLE_ROLE_TABLE && role != GTK_ACCESSIBLE_ROLE_ROW &&
               role != GTK_ACCESSIBLE_ROLE_CELL && role != GTK_ACCESSIBLE_ROLE_COLUMN_HEADER;
    });
    EXPECT_EQ(roles, (std::vector{GTK_ACCESSIBLE_ROLE_TABLE, GTK_ACCESSIBLE_ROLE_ROW, GTK_ACCESSIBLE_ROLE_COLUMN_HEADER,
                                  GTK_ACCESSIBLE_ROLE_COLUMN_HEADER, GTK_ACCESSIBLE_ROLE_ROW, GTK_ACCESSIBLE_ROLE_CELL,
                                  GTK_ACCESSIBLE_ROLE_CELL, GTK_ACCESSIBLE_ROLE_ROW, GTK_ACCESSIBLE_ROLE_CELL,
                                  GTK_ACCESSIBLE_ROLE_CELL}));
    EXPECT_EQ(shownText(view), "Day\nHigh water\nMonday\n06:12\nTuesday\n06:58");
}

} // namespace
} // namespace Harnwick
