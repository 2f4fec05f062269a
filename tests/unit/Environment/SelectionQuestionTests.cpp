#include "Environment/AppEnvironment.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

class SelectedText : public testing::Test {
protected:
    TabManager::Tab open(const std::string& address) {
        const auto tab = env.tabs.newTab(false, URL(address));
        env.tabs.select(tab);
        return tab;
    }

    /// What the assistant was asked, once it has finished.
    std::string asked(std::string_view selection, SelectionMenuItem item) {
        env.askAboutSelection(selection, item);
        runUntil([&] { return !*env.ai.assistant.isWorking; });
        const auto& messages = env.ai.assistant.messages.get();
        return messages.empty() ? "" : messages.front().text;
    }

    UserDefaults defaults;
    ProcessStore process{defaults};
    AppEnvironment env{process};
};

TEST_F(SelectedText, BecomesAQuestionThatQuotesAtMostTheFirst280Characters) {
    open("https://sky.example/quasars");
    // Forty characters once the white space is collapsed, and thirty-nine.
    const std::string forty = " A quasar  outshines its whole\ngalaxy now.  \n ";
    const std::string thirtyNine = "A quasar outshines its whole galaxy now";
    const auto long300 = std::string(279, 'x') + " " + std::string(20, 'y');
    for (const auto& [selection, item, question] : std::vector<std::tuple<std::string, SelectionMenuItem, std::string>>{
             {"Quasar", SelectionMenuItem::explain, "Explain: “Quasar” (answer briefly and say if you are unsure)"},
             {"Quasar", SelectionMenuItem::ask,
              "What does this mean: “Quasar” (answer briefly and say if you are unsure)"},
             {forty, SelectionMenuItem::define, "Define simply: “A quasar outshines its whole galaxy now.”"},
             {thirtyNine, SelectionMenuItem::define,
              "Define simply: “A quasar outshines its whole galaxy now” (answer briefly and say if you are unsure)"},
             // The cut falls on the space, which is trimmed.
             {long300, SelectionMenuItem::factCheck, "Fact check: “" + std::string(279, 'x') + "…”"},
         }) {
        env.startNewChat();
        EXPECT_EQ(asked(selection, item), question) << selection;
        EXPECT_TRUE(*env.showAssistant);
    }
}

TEST_F(SelectedText, TooShortToAskAboutDoesNothing) {
    open("https://sky.example/quasars");
    for (const auto* selection : {"ab", "  \n\t ", ""})
        EXPECT_EQ(asked(selection, SelectionMenuItem::explain), "");
    env.askAboutSelection("ab", SelectionMenuItem::saveNote);
    EXPECT_FALSE(*env.showAssistant);
    EXPECT_TRUE(env.notes.all().empty());
}

TEST_F(SelectedText, IsFiledAsAQuoteWithNoMoreOfItsPageThanTheSite) {
    for (const auto& [address, source] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"https://Sky.example:8443/quasars?id=7", "https://sky.example:8443/"},
             {"https://reader:secret@sky.example/quasars", std::nullopt},
             {"file:///tmp/quasars.html", std::nullopt},
         }) {
        open(address);
        env.askAboutSelection("A quasar   is bright.", SelectionMenuItem::saveNote);
        const auto notes = env.notes.all();
        ASSERT_EQ(notes.size(), 1U) << address;
        EXPECT_EQ(notes[0].title, "Quote");
        EXPECT_EQ(notes[0].markdown, "> A quasar is bright.");
        EXPECT_EQ(notes[0].quote, "A quasar is bright.");
        EXPECT_EQ(notes[0].sourceURLString, source) << address;
        EXPECT_EQ(notes[0].sourceTitle.has_value(), source.has_value());
        env.notes.remove(notes[0]);
        EXPECT_FALSE(*env.showAssistant);
    }
}

TEST_F(SelectedText, AskedAboutInAPrivateWindowIsKeptNowhereThoughItsTabIsNotPrivate) {
    const auto storedMessages = [this] {
        std::size_t count = 0;
        for (const auto& conversation : env.ai.conversations.recent())
            count += env.ai.conversations.messages(conversation).size();
        return count;
    };
    env.settings.saveAIChats.set(true);
    open("https://sky.example/quasars");
    env.tabs.isPrivateWindow.set(true);
    ASSERT_FALSE(env.tabs.selectedTab()->isPrivate);
    EXPECT_NE(asked("A quasar outshines its whole galaxy now.", SelectionMenuItem::explain), "");
    EXPECT_EQ(storedMessages(), 0U);

    env.tabs.isPrivateWindow.set(false);
    env.startNewChat();
    asked("A quasar outshines its whole galaxy now.", SelectionMenuItem::explain);
    EXPECT_GT(storedMessages(), 0U);
}

} // namespace
} // namespace Harnwick
