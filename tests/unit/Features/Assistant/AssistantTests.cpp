#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/MemoryStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AI/LocalNetworkInferenceService.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/Assistant/AssistantViewModel.h"
#include "Features/Assistant/ChatLibraryService.h"
#include "Features/Assistant/SavedPromptService.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Retrieval/OriginalPageRetriever.h"
#include "Features/Retrieval/RAGEngine.h"
#include "Features/Translation/PageTranslateService.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using namespace testing;

SourcePage page(std::string_view address, std::string text) {
    return {{.title = "Harbour", .url = URL(address), .readerText = std::move(text)}};
}

const auto ferry = page("https://a.example/", "Ferry tickets cost 4.5 euros for each crossing of the bay.");
const auto bridge = page("https://b.example/", "The bridge over the bay is free of charge for everyone.");

/// An assistant whose model is a server that gives `draft` to every request but a review.
struct Assistant : Test {
    Assistant() {
        settings.saveAIChats.set(true);
        settings.executionMode.set(AIExecutionMode::privateNetwork);
        settings.privateNetworkBaseURL.set(server.url().origin());
    }

    void reply(const TestServer::Request& request, TestServer::Connection& connection) {
        const std::scoped_lock lock(scriptMutex);
        if (draft.empty())
            return connection.stall();
        const JSON delta = {{"content", Text::contains(request.body, "EVIDENCE_REVIEW_V1") ? review : draft}};
        connection.respond(200, R"(data: {"choices":[{"delta":)" + jsonText(delta) + "}]}\n\ndata: [DONE]\n\n",
                           "Content-Type: text/event-stream\r\n");
    }

    void script(std::string newDraft, std::string newReview = R"({"supported":[1]})") {
        const std::scoped_lock lock(scriptMutex);
        draft = std::move(newDraft);
        review = std::move(newReview);
    }

    AssistantViewModel::Message ask(std::string question, std::vector<SourcePage> pages,
                                    std::optional<PageAIAction> action = {}, bool isPrivate = false) {
        assistant.input.set(std::move(question));
        assistant.run(std::move(pages), isPrivate, action);
        runUntil([&] { return !assistant.isWorking.get(); });
        return assistant.messages->back();
    }

    std::string allSent() const { return Text::join(mapped(server.requests(), &TestServer::Request::body), ""); }

    std::mutex scriptMutex;
    std::string draft;
    std::string review;
    TestServer server{[this](const auto& request, auto& connection) { reply(request, connection); }};

    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore records;
    PrivacyManager privacy{settings, defaults};
    PrivacyStats stats{defaults};
    NetworkTransparencyLog networkLog{records};
    ModelManager models{settings, folder.path()};
    LocalNetworkInferenceService networkAI{settings, networkLog};
    LocalLLMEngine llm{{.privacy = privacy, .settings = settings, .modelManager = models, .networkAI = &networkAI}};
    ConversationStore conversations{records, settings};
    NoteStore notes{records};
    MemoryStore memory{records, settings};
    SavedPromptService prompts{records};
    OriginalPageRetriever originalPages{settings, stats, networkLog};
    VectorStore vectors{records};
    RAGEngine rag{vectors, sentenceEmbeddings(), settings};
    AssistantViewModel assistant{{llm, settings, conversations, notes, memory, prompts, originalPages, rag}};
};

TEST_F(Assistant, ShowsOnlyCheckedClaimsAndBringsThemBackWithTheChat) {
    script(R"({"claims":[{"text":"A crossing costs 9 euros.","evidence":[1]},
                         {"text":"A crossing costs 4.5 euros.","evidence":[1]},
                         {"text":"The ferry is never late.","evidence":[1]}]})");
    assistant.resetSession("Chat", std::nullopt, false);
    const auto answer = ask("What do tickets cost?", {ferry, bridge});
    ASSERT_THAT(answer.sources, ElementsAre(Field(&AnswerSource::excerpt, ferry.content.readerText)));
    EXPECT_EQ(answer.text, "A crossing costs 4.5 euros. [[1]](veltrose-evidence://" + answer.sources[0].id + ")");
    EXPECT_THAT(assistant.sourceNotice.get(), StartsWith("Some draft claims were omitted"));
    EXPECT_THAT(allSent(), HasSubstr("The bridge over the bay"));

    const auto shown = assistant.messages.get();
    assistant.resetSession("Another", std::nullopt, false);
    assistant.open(ChatLibraryService(conversations, defaults).conversations("TICKETS").at(0));
    EXPECT_EQ(assistant.messages.get(), shown);
}

TEST_F(Assistant, AllOfALongPageReachesTheModel) {
    script(R"({"claims":[{"text":"The page lists many piers.","evidence":[1]}]})");
    const auto line = [](int number) { return fmt::format("Pier {} {}ends here.", number, std::string(400, '-')); };
    auto longPage = ferry;
    for (int number = 0; number < 70; ++number)
        longPage.content.readerText += "\n" + line(number);
    ask("", {longPage}, PageAIAction::summarize);
    EXPECT_THAT(assistant.sourceNotice.get(), StartsWith("Read the whole page in 3 parts."));
    const auto sent = allSent();
    for (int number = 0; number < 70; ++number)
        EXPECT_TRUE(Text::contains(sent, line(number))) << number;
}

TEST_F(Assistant, AComparisonNeedsTwoPagesAndMustCiteBoth) {
    ask("", {ferry, ferry}, PageAIAction::compare);
    EXPECT_THAT(assistant.errorMessage.get(), StartsWith("Open at least two"));
    script(R"({"claims":[{"text":"Only the ferry costs money.","evidence":[1]}]})");
    EXPECT_THAT(ask("", {ferry, bridge}, PageAIAction::compare).text, StartsWith("I found these relevant passages"));
    script(R"({"claims":[{"text":"Only the ferry costs money.","evidence":[1,2]}]})");
    EXPECT_THAT(ask("", {ferry, bridge}, PageAIAction::compare).text, StartsWith("Only the ferry"));
}

TEST_F(Assistant, StopLeavesTheQuestionUnanswered) {
    assistant.input.set("Why?");
    assistant.run({ferry}, false);
    runUntil([&] { return !server.requests().empty(); });
    assistant.stop();
    runUntil([&] { return !llm.isGenerating.get(); });
    EXPECT_THAT(assistant.messages.get(), SizeIs(1));
    EXPECT_EQ(assistant.errorMessage.get(), "");
}

TEST_F(Assistant, WhatIsAskedInPrivateIsNeitherStoredNorSentAgain) {
    script("A secret answer.");
    settings.allowMemory.set(true);
    assistant.resetSession("Chat", std::nullopt, false);
    EXPECT_EQ(ask("A secret question", {}, {}, true).text, "A secret answer.");
    assistant.rememberLastAnswer(false);
    EXPECT_TRUE(records.table<AIMessage>().isEmpty());
    ask("Hello", {});
    EXPECT_THAT(server.requests().back().body, Not(HasSubstr("A secret")));
    EXPECT_THAT(memory.all(), IsEmpty());
}

TEST_F(Assistant, AnInventedQuotationGivesWayToTheSource) {
    script("It says “tickets are free”.");
    EXPECT_THAT(ask("", {ferry}, PageAIAction::extractFacts).text, StartsWith("I couldn't verify"));
    EXPECT_THAT(allSent(), HasSubstr("a quotation did not match"));
}

TEST_F(Assistant, RecapsAndExtractsWithoutAnyModel) {
    settings.executionMode.set(AIExecutionMode::localOnly);
    EXPECT_EQ(ask("", {ferry}, PageAIAction::summarize).text, ferry.content.readerText);
    EXPECT_EQ(ask("", {ferry}, PageAIAction::keyPoints).text, "- " + ferry.content.readerText);
    EXPECT_EQ(ask("", {page("https://c.example/", "$9 or $10 or $9")}, PageAIAction::extractPrices).text,
              "- $10\n- $9");
}

TEST_F(Assistant, TranslateShowsTheOriginalAboveTheTranslationOrElseTheModelAnswers) {
    script("Les billets de ferry coûtent 4,5 euros.");
    EXPECT_THAT(ask("", {ferry}, PageAIAction::translate).text, HasSubstr("billets"));
    ASSERT_EQ(server.requests().size(), 1);

    PageTranslateService translator(llm);
    assistant.translator = &translator;
    EXPECT_EQ(ask("", {ferry}, PageAIAction::translate).text,
              fmt::format("Original\n\n{0}\n\nTranslation\n\n{0}\n\nOn-device translation is skipped in tests. "
                          "Original text is unchanged and nothing was uploaded.",
                          ferry.content.readerText));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(Assistant, ASlashCallsUpASavedPrompt) {
    prompts.save("Q&A: notes", " Make notes. ");
    EXPECT_ANY_THROW(prompts.save("Empty", " \n"));
    assistant.input.set("/q");
    EXPECT_THAT(assistant.shortcutSuggestions(), ElementsAre("q-a-notes"));
    assistant.input.set(" /Q-a-notes  briefly ");
    assistant.expandShortcut();
    EXPECT_EQ(assistant.input.get(), "Make notes.\n\nbriefly");
}

} // namespace
} // namespace Harnwick
