#include "Core/Page/TokenEstimate.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AI/Prompt/SystemPrompts.h"
#include "Features/Assistant/Answering/BoundedReply.h"
#include "Features/Assistant/Answering/GroundedPageActions.h"
#include "Features/Assistant/Answering/Routes.h"
#include "Features/Grounding/AnswerConsistency.h"
#include "Features/Grounding/ContextBudget.h"
#include "Features/Grounding/SearchDateAnswer.h"
#include "Features/Retrieval/RAGEngine.h"
#include "Features/Translation/PageTranslateService.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Localization.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

constexpr int smallestContext = 1024;
constexpr int largestHistoryBudget = 512;
constexpr int promptFramingTokens = 500;
constexpr std::size_t mostLibraryPassages = 3;
constexpr std::size_t mostPages = 8;
constexpr std::size_t longestAnswer = 24'000;

class FreeTextRoute {
public:
    explicit FreeTextRoute(const AnsweringContext& context)
        : context_(context), request_(context.request), pages_(request_.pages) {}

    Task<AssistantAnswer> answer() {
        co_await addLibraryPassages();
        fitIntoContext(co_await context_.llm.memoryContext(request_.isPrivate));
        if (request_.action && !request_.pages.empty()) {
            if (auto text = GroundedPageActions::directAnswer(*request_.action, request_.pages.front().content))
                co_return withSources(std::move(*text));
            if (auto text = co_await translated())
                co_return withSources(std::move(*text));
        }
        evidence_ = QuotationVerifier::evidence(pages_);
        co_return co_await (isAboutResultPage() ? selectSnippets() : writeAndCheck());
    }

private:
    /// The first page in the user's language, beside its original. When the translation fails, the model answers
    /// instead and nothing is shown of the failure; a cancellation ends the request.
    Task<std::optional<std::string>> translated() {
        if (request_.action != PageAIAction::translate || !context_.translator)
            co_return std::nullopt;
        try {
            const auto page =
                co_await context_.translator->translate(request_.pages.front().content, Calendar::languageCode());
            co_return fmt::format("Original\n\n{}\n\nTranslation\n\n{}\n\n{}", page.original, page.translated,
                                  page.note);
        } catch (const std::exception& error) {
            const auto* known = dynamic_cast<const HarnwickError*>(&error);
            if (known && known->kind() == HarnwickError::Kind::cancelled)
                throw;
        }
        co_return std::nullopt;
    }

    bool isAboutResultPage() const { return pages_.size() == 1 && pages_.front().content.isSearchResults(); }

    Task<> addLibraryPassages() {
        const auto& settings = context_.settings;
        if (request_.isPrivate || !settings.historyAccessForAI.get())
            co_return;
        auto hits =
            (co_await orNone(context_.rag.searchRanked(request_.question))).value_or(std::vector<RankedChunk>());
        if (!settings.downloadAccessForAI.get())
            std::erase_if(hits, [](const RankedChunk& hit) { return hit.chunk.kind == "download"; });
        for (const auto& [chunk, score] : firstOf(rerank(request_.question, std::move(hits)), mostLibraryPassages)) {
            if (const auto url = URL::parse(chunk.sourceURLString))
                pages_.push_back(
                    {{.title = chunk.pageTitle, .url = *url, .paragraphs = {chunk.text}, .readerText = chunk.text}});
        }
    }

    int tokensBesidesPages(std::string_view memories) const {
        const auto instructions =
            Text::join({SystemPrompts::assistant(), SystemPrompts::untrustedPreamble(), request_.question,
                        request_.action ? systemInstructionOf(*request_.action) : "", memories},
                       "");
        int tokens = TokenEstimate::of(instructions) + promptFramingTokens + context_.settings.maxResponseTokens.get();
        for (const auto& turn : history_)
            tokens += TokenEstimate::of(turn.text) + ContextBudget::turnOverheadTokens;
        return tokens + (isAboutResultPage() ? TokenEstimate::of(GroundedSearchAnswer::instruction()) : 0);
    }

    void fitIntoContext(std::string_view memories) {
        const int length = std::max(Routes::contextLength(context_.llm), smallestContext);
        history_ = ContextBudget::boundedConversation(request_.history, std::min(length / 8, largestHistoryBudget));
        const int budget = length - tokensBesidesPages(memories);
        pages_ = firstOf(ContextBudget::compress(std::move(pages_), budget), mostPages);
        if (pages_.empty() && !request_.pages.empty())
            throw Unanswerable("The page content does not fit the available context. Try a shorter selection or a "
                               "smaller response length.");
    }

    Task<AssistantAnswer> selectSnippets() {
        const auto& page = pages_.front();
        const auto prompt = [](std::string_view request) {
            return fmt::format("{}\n\n{}", GroundedSearchAnswer::instruction(), request);
        };
        auto selected = request_.action ? std::nullopt : SearchDateAnswer::answer(request_.question, page.content);
        if (!selected)
            selected = GroundedSearchAnswer::parse(co_await generate(prompt(request_.question)), page.content);
        if (!selected) {
            const auto retry = secondAttempt("The selection was invalid. Return only the requested JSON with valid "
                                             "result numbers. The app supplies the source passages.");
            selected = GroundedSearchAnswer::parse(co_await generate(prompt(retry)), page.content);
        }
        if (selected)
            co_return Routes::answerFromSnippets(std::move(*selected), page);
        co_return withSources(
            AnswerConsistency::sourceExcerpts(evidence_, tr("Here are the available source snippets:"))
                .value_or(tr("No relevant source snippets are available.")));
    }

    Task<AssistantAnswer> writeAndCheck() {
        auto draft = co_await generate(request_.question);
        if (const auto instruction = AnswerRecovery::instruction(draft, evidence_))
            draft = co_await generate(secondAttempt(*instruction));
        auto consistent = AnswerConsistency::checked(std::string(Text::trim(draft)), evidence_);
        co_return withSources(QuotationVerifier::checked(std::move(consistent), evidence_));
    }

    Task<std::string> generate(std::string prompt) {
        auto events = context_.llm.stream({
            .userText = std::move(prompt),
            .action = request_.action,
            .pages = mapped(pages_, &SourcePage::content),
            .conversation = history_,
            .isPrivate = request_.isPrivate,
            .requiresOnDevice = request_.requiresOnDevice,
            .answerID = context_.answerID,
        });
        BoundedReply reply(longestAnswer);
        while (!reply.isCut()) {
            const auto event = co_await events.next();
            if (!event)
                break;
            reply.apply(*event);
            if (evidence_.empty())
                context_.streamingText.set(std::string(AnswerEcho::stripped(reply.text(), request_.question)));
        }
        co_return reply.text();
    }

    std::string secondAttempt(std::string_view instruction) const {
        return fmt::format("{}\n\nOriginal request:\n{}", instruction, request_.question);
    }

    AssistantAnswer withSources(std::string text) const { return {std::move(text), Routes::sourcesOf(pages_)}; }

    const AnsweringContext& context_;
    const AssistantRequest& request_;
    /// What the model is shown.
    std::vector<SourcePage> pages_;
    std::vector<ChatTurn> history_;
    QuotationVerifier::EvidenceList evidence_;
};

} // namespace

Task<AssistantAnswer> Routes::answerFreely(const AnsweringContext& context) {
    FreeTextRoute route(context);
    co_return co_await route.answer();
}

} // namespace Harnwick
