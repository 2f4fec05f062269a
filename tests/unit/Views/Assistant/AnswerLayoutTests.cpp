#include "Environment/AppEnvironment.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/UserDefaults.h"
#include "Views/Assistant/AssistantPanel.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"

#include <adwaita.h>

namespace Harnwick {
namespace {

using Message = AssistantViewModel::Message;
using Role = ChatTurn::Role;

/// Answers as a model writes them, in several languages, with what Markdown gives: lists, a quote, code, a table
/// and links, and addresses with nowhere to break.
std::vector<Message> chat() {
    const std::vector<AnswerSource> sources{
        {.id = "S1",
         .title = "Tide tables for the harbour – Harbour Authority",
         .url = URL::parse("https://harbour.example/tides")},
        {.id = "S2", .title = "東京の天気予報・週間天気", .url = URL::parse("https://天気.テスト/")},
        {.id = "S3", .title = "x"}};
    return {
        {.role = Role::user, .text = "When is high water tomorrow, and where do I park?"},
        {.role = Role::assistant,
         .text = "High water is at **06:12** and *18:40* [1](veltrose-evidence://S1).\n\n"
                 "| Harbour | High water (morning) | High water (evening) | Height |\n|---|---|---|---|\n"
                 "| Salt marsh | 06:12 | 18:40 | 4.2 m |\n| Quay | 06:20 | 18:49 | 4.0 m |\n\n"
                 "- Park at the quay\n- or at https://parking.example/" +
                 std::string(200, 'p') +
                 "\n"
                 "  1. nested\n  2. items\n\n> A quotation that goes on for a while, longer than a line is wide.\n\n"
                 "```\nlet tide = harbour.next(\"high\");\nprint(tide)\n```",
         .sources = sources},
        {.role = Role::user, .text = "東京の天気は？"},
        {.role = Role::assistant,
         .text = "東京は明日晴れ、最高気温は十二度です [2](veltrose-evidence://S2)。例え.テスト から 天気.テスト へ。"},
        {.role = Role::user, .text = "ما هو الطقس في القاهرة؟"},
        {.role = Role::assistant,
         .text = "الطقس في القاهرة مشمس غداً، ودرجة الحرارة العليا ٢٤ درجة. "
                 "Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherungsanstalt."},
    };
}

class AnswerLayout : public testing::Test {
protected:
    void SetUp() override { adw_init(); }

    UserDefaults defaults;
    ProcessStore process{defaults};
    AppEnvironment env{process};
};

TEST_F(AnswerLayout, AChatMeasuresTheSameWidthForAnyHeight) {
    auto& assistant = env.ai.assistant;
    assistant.messages.set(chat());
    assistant.followUps.set({"When is low water?", "東京の週間天気は？", "Where can I park near the Salt marsh quay?"});
    for (const bool isLarge : {false, true}) {
        std::optional<LargeText> large;
        if (isLarge)
            large.emplace();
        const auto view = AssistantChatView(env);
        flushEffects();
        EXPECT_THAT(layoutFaultsInWindow(view.widget()), testing::IsEmpty()) << (isLarge ? "large text" : "");
    }
}

} // namespace
} // namespace Harnwick
