#include "Environment/AppEnvironment.h"
#include "Platform/Inference/SentenceEmbedder.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::Field;

/// A window whose tabs hold what their pages said, as tabs that are not on screen do.
struct Window : testing::Test {
    TabManager::Tab open(const std::string& host) {
        const URL url("https://" + host + "/");
        const auto tab = env.tabs.newTab(false, url);
        tab->extractedContent.set(PageContent{.title = host, .url = url, .readerText = "About " + host + "."});
        return tab;
    }

    std::vector<std::string> collected(const TabManager::Tab& anchor, bool compare, std::set<UUID> extra = {}) {
        const auto pages = wait(env.collectPages(anchor, compare, std::move(extra)));
        return mapped(pages, [](const SourcePage& page) { return page.content.title; });
    }

    void refuse(const std::string& host) {
        env.permissions.aiMayRead(URL("https://" + host + "/"), false);
        for (const auto& record : env.permissions.all()) {
            if (record.host == host)
                env.permissions.update(record, [](PermissionRecord& site) { site.aiRead = PermissionChoice::never; });
        }
    }

    UserDefaults defaults;
    ProcessStore process{defaults};
    AppEnvironment env{process};
};

TEST_F(Window, AttachedTabsComeFirstAndNoMoreThanFourPagesAreRead) {
    const auto anchor = open("a.example");
    const auto b = open("b.example");
    open("c.example");
    const auto d = open("d.example");
    open("e.example");
    open("f.example");
    EXPECT_THAT(collected(anchor, false), ElementsAre("a.example"));
    EXPECT_THAT(collected(anchor, false, {d->id}), ElementsAre("a.example", "d.example"));
    EXPECT_THAT(collected(anchor, true, {d->id, b->id}),
                ElementsAre("a.example", "b.example", "d.example", "c.example"));
}

TEST_F(Window, ASiteThatRefusesTheAssistantIsNotRead) {
    const auto anchor = open("a.example");
    open("b.example");
    refuse("b.example");
    EXPECT_THAT(collected(anchor, true), ElementsAre("a.example"));
    refuse("a.example");
    EXPECT_THAT(collected(anchor, true), ElementsAre());
}

TEST_F(Window, AQuestionInTheAddressFieldGoesToTheAssistantAndLoadsNothing) {
    const auto anchor = open("a.example");
    EXPECT_TRUE(env.submitAddress("What is this page about?"));
    EXPECT_TRUE(*env.showAssistant);
    EXPECT_EQ(anchor->url.get(), URL("https://a.example/"));
    runUntil([&] { return !*env.ai.assistant.isWorking; });
    EXPECT_THAT(env.ai.assistant.messages.get(),
                ElementsAre(Field(&AssistantViewModel::Message::text, "What is this page about?"), testing::_));
    EXPECT_FALSE(env.submitAddress("cats"));
}

TEST_F(Window, AVisitedPageIsIndexedOnlyWhereTheSettingsAndTheSiteAllow) {
    if (!SentenceEmbedder::shared().isAvailable())
        GTEST_SKIP() << "The embedding model is not installed.";
    const auto visit = [&](const std::string& host, bool isPrivate) {
        const URL url("https://" + host + "/timetable");
        wait(env.ingestIfNeeded({.title = "Timetable", .url = url, .paragraphs = {"The ferry leaves at dawn."}},
                                isPrivate));
        return mapped(env.container->table<EmbeddingChunk>().all(), &EmbeddingChunk::sourceURLString);
    };
    env.settings.indexHistory.set(true);
    EXPECT_THAT(visit("a.example", false), ElementsAre());
    env.settings.storeEmbeddings.set(true);
    EXPECT_THAT(visit("a.example", true), ElementsAre());
    open("b.example");
    refuse("b.example");
    EXPECT_THAT(visit("b.example", false), ElementsAre());
    EXPECT_THAT(visit("c.example", false), ElementsAre("https://c.example/"));
    EXPECT_THAT(env.permissions.all(), testing::Not(testing::Contains(Field(&PermissionRecord::host, "c.example"))));
}

} // namespace
} // namespace Harnwick
