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

std::vector<GtkWidget*> labelsIn(const UI::View& view) {
    std::vector<GtkWidget*> labels;
    for (auto* child = gtk_widget_get_first_child(view.widget()); child; child = gtk_widget_get_next_sibling(child))
        labels.push_back(child);
    return labels;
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
    std::vector<std::string> shown;
    for (auto* label : labels)
        shown.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
    EXPECT_EQ(Text::join(shown, "\n"), *answer);

    answer.update([](std::string& text) { text += " More."; });
    flushEffects();
    EXPECT_EQ(labelsIn(view), labels);
    EXPECT_TRUE(std::string_view(gtk_label_get_text(GTK_LABEL(labels.back()))).ends_with("while. More."));
}

} // namespace
} // namespace Harnwick
