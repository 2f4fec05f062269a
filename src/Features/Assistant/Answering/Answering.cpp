#include "Features/Assistant/Answering/Answering.h"

#include "Core/Page/TokenEstimate.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/Assistant/Answering/GroundedPageActions.h"
#include "Features/Assistant/Answering/Routes.h"
#include "Features/Grounding/SectionedSummary.h"
#include "Features/Grounding/Wording.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

/// The size of request for which the engine is asked which model would answer.
constexpr int probeTokens = 512;
constexpr std::size_t recapSentences = 3;
constexpr std::string_view noArticleText =
    "No readable article text is available. Let the page load or select some text and try again.";

void requireResultRows(std::span<const SourcePage> pages) {
    if (pages.size() != 1)
        return;
    const auto& page = pages.front().content;
    if (!page.isSearchResults() || !page.resultRows().empty())
        return;
    if (page.mark(PageContent::searchStatusKey) == "blocked")
        throw Unanswerable(
            tr("Google is showing a consent or verification page. Complete it in the browser, then ask again."));
    throw Unanswerable(tr("No readable Google result snippets are available yet. Let the results load, or open a "
                          "result and ask about that page."));
}

bool callsForEvidence(std::optional<PageAIAction> action) {
    using enum PageAIAction;
    return !action || readsSeveralTabs(action) ||
           contains(std::array{summarize, explain, explainSimply, askAboutPage}, *action);
}

/// A question that leaves the model no room for an answer is refused as what is too long, before any page is read.
void requireRoomForQuestion(const AnsweringContext& context) {
    const auto length = Routes::contextLength(context.llm, readsSeveralTabs(context.request.action));
    if (!TokenEstimate::isUnder(context.request.question, length - context.settings.maxResponseTokens.get()))
        throw Unanswerable(tr(tooLongQuestion));
}

AssistantAnswer keyPoints(const SourcePage& page) {
    return {
        .text = GroundedPageActions::keyPoints(page.content).value_or(tr(noArticleText)),
        .sources = Routes::sourcesOf({&page, 1}),
        .notices = {tr("Key points are selected sentences from this page.")},
    };
}

} // namespace

bool leavesRoomForAnswer(LocalLLMEngine& llm, const SettingsStore& settings, std::string_view question) {
    const auto length = std::max(Routes::contextLength(llm, false), Routes::contextLength(llm, true));
    return TokenEstimate::isUnder(question, length - settings.maxResponseTokens.get());
}

bool readsSeveralTabs(std::optional<PageAIAction> action) {
    using enum PageAIAction;
    return action == compare || action == findContradictions || action == summarizeTabs;
}

Task<AssistantAnswer> answer(const AnsweringContext& context) {
    const auto& pages = context.request.pages;
    const auto action = context.request.action;
    requireRoomForQuestion(context);
    if (pages.empty())
        co_return co_await Routes::answerFreely(context);
    requireResultRows(pages);

    const auto model = context.llm.resolveProvider(AITaskKind::chat, probeTokens)->descriptor();
    const bool hasModel = model.location != InferenceLocation::demo;
    if (action == PageAIAction::keyPoints)
        co_return keyPoints(pages.front());
    if (action == PageAIAction::summarize && (!hasModel || SectionedSummary::prefersSourceRecap(model.id))) {
        co_return Routes::recap(
            pages.front(),
            hasModel ? tr("Quick recap uses selected source sentences. The lightweight model remains available for "
                          "questions.")
                     : tr("No local model is available. This recap uses selected source sentences."),
            tr(noArticleText));
    }
    if (hasModel && callsForEvidence(action))
        co_return co_await Routes::answerFromEvidence(context);
    co_return co_await Routes::answerFreely(context);
}

AssistantAnswer Routes::recap(const SourcePage& page, std::string notice, std::string_view emptyText) {
    const auto sentences = SectionedSummary::highlights(page.content, recapSentences);
    return {
        .text = sentences.empty() ? std::string(emptyText) : Wording::withoutLinks(Text::join(sentences, " ")),
        .sources = sourcesOf({&page, 1}),
        .notices = {std::move(notice)},
    };
}

AssistantAnswer Routes::answerFromSnippets(GroundedSearchAnswer::Answer answer, const SourcePage& resultPage) {
    const auto isUsed = [&](const AnswerSource& source) { return contains(answer.urls, source.url); };
    return {.text = std::move(answer.text), .sources = filtered(sourcesOf({&resultPage, 1}), isUsed)};
}

std::vector<AnswerSource> Routes::sourcesOf(std::span<const SourcePage> pages) {
    return LocalLLMEngine::sources(mapped(pages, &SourcePage::content), mapped(pages, &SourcePage::tabID));
}

int Routes::contextLength(LocalLLMEngine& llm, bool comparing) {
    const auto provider = llm.resolveProvider(comparing ? AITaskKind::compare : AITaskKind::chat, probeTokens);
    return static_cast<int>(provider->descriptor().contextLength);
}

} // namespace Harnwick
