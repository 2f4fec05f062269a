#include "Platform/Observation/Effect.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Widget.h"
#include "Views/Shared/MarkdownText.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(MarkdownText, BlockMarkersBecomeTypography) {
    EXPECT_EQ(displayMarkdown("## Title\u00A0\n#  \n > > said\n>\n\t- one\n* two\n"),
              "**Title**\n\n“said”\n\n• one\n• two\n");
    const auto* untouched = "###\n#tag\n  -dash\n+ plus\n1. item\na > b";
    EXPECT_EQ(displayMarkdown(untouched), untouched);
}

TEST(MarkdownText, ADocumentKeepsItsTablesApartFromItsLines) {
    const auto blocks = markdownBlocks("# Prices\n\n| When | Price |\n|:---|--:|\n| Monday | £12 |\n\nNot a table:\n"
                                       "| one line |\n\n");
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0], (MarkdownBlock{"# Prices"}));
    EXPECT_EQ(blocks[1], (MarkdownBlock{"| When | Price |\n|:---|--:|\n| Monday | £12 |", true}));
    EXPECT_EQ(blocks[2], (MarkdownBlock{"Not a table:\n| one line |"}));
    EXPECT_TRUE(markdownBlocks(" \n\n").empty());
}

TEST(MarkdownText, TableCellsAreTrimmedAndAnEscapedBarStaysInItsCell) {
    EXPECT_EQ(tableCells("| Kettle \\| Steel | $1,299.99 |  |"),
              (std::vector<std::string>{"Kettle | Steel", "$1,299.99", ""}));
    EXPECT_EQ(tableCells("a | b"), (std::vector<std::string>{"a", "b"}));
    for (const auto* rule : {"|---|---|", " | :-- | --: |", "|-|"})
        EXPECT_TRUE(isTableRule(rule)) << rule;
    for (const auto* row : {"| a | b |", "| - | x |", "|  |", "| :: |"})
        EXPECT_FALSE(isTableRule(row)) << row;
}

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

TEST(MarkdownText, AGrowingAnswerShowsWholeAndKeepsTheLabelItGrowsIn) {
    adw_init();
    Observable<std::string> answer;
    const auto view = MarkdownText([&] { return *answer; }, {});
    std::vector<std::string> lines;
    for (int line = 0; line < 40; ++line) {
        lines.push_back("Line " + std::to_string(line) + " of the answer, which goes on for a while.");
        answer.set(Text::join(lines, "\n"));
        flushEffects();
    }
    const auto labels = labelsIn(view);
    ASSERT_GT(labels.size(), 2u);
    EXPECT_EQ(shownText(view), *answer);

    answer.update([](std::string& text) { text += " More."; });
    flushEffects();
    EXPECT_EQ(labelsIn(view), labels);
    EXPECT_TRUE(std::string_view(gtk_label_get_text(GTK_LABEL(labels.back()))).ends_with("while. More."));

    // Lines that finish a piece add a label and leave the others as they were: those of finished pieces, and the two
    // of the rest, the lines before its last and the one that grows.
    answer.update([](std::string& text) { text += std::string(3, '\n') + std::string(200, 'x') + "\nEnd"; });
    flushEffects();
    const auto grown = labelsIn(view);
    ASSERT_GT(grown.size(), labels.size());
    EXPECT_TRUE(std::equal(labels.begin(), labels.end() - 2, grown.begin()));
    EXPECT_EQ(grown.back(), labels.back());
    EXPECT_EQ(shownText(view), *answer);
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

TEST(MarkdownText, ADocumentShowsEachCellOnceAndNoMarkers) {
    adw_init();
    const auto view = MarkdownDocument(
        std::string("## Changes\n> Quoted\n\n| A | B |\n|---|---|\n| 1 | 2 |\n| Kettle | Steel | $3 |\n| 4 |"));
    // A bar that a cell's text holds, unescaped, stays in the first cell of its row.
    EXPECT_EQ(shownText(view), "Changes\n“Quoted”\nA\nB\n1\n2\nKettle | Steel\n$3\n4");
}

} // namespace
} // namespace Harnwick
