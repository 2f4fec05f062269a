#include "Core/Page/TokenEstimate.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Assistant/Answering/Routes.h"
#include "Features/Assistant/Answering/WholePageSummary.h"
#include "Features/Grounding/AnswerConsistency.h"
#include "Features/Grounding/SearchDateAnswer.h"
#include "Features/Retrieval/OriginalPageRetriever.h"
#include "Platform/Base/Containers.h"
#include "Platform/HTTP/HTTPMessage.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace EvidenceAnswer;
using enum PageAIAction;

namespace {

constexpr int evidencePromptFramingTokens = 550;
/// The passages travel as one page, of which the model is shown no more than 12,000 characters.
constexpr int largestPassageBudget = TokenEstimate::ofCharacters(12'000);
constexpr std::size_t mostSnippetsQuoted = 3;

std::string_view previousQuestion(const std::vector<ChatTurn>& history) {
    const auto found = std::ranges::find(history.rbegin(), history.rend(), ChatTurn::Role::user, &ChatTurn::role);
    return found == history.rend() ? std::string_view() : found->text;
}

class EvidenceRoute {
public:
    explicit EvidenceRoute(const AnsweringContext& context)
        : context_(context),
          action_(context.request.action),
          question_(resolvedQuestion(context.request.question, previousQuestion(context.request.history))),
          // A typed question is also about the tabs that were attached to it.
          scope_(firstOf(context.request.pages, !action_ || readsSeveralTabs(action_) ? mostPages : 1)) {}

    Task<AssistantAnswer> answer() {
        if (readsSeveralTabs(action_)) {
            requireDistinctPages();
        } else if (firstPage().content.isSearchResults()) {
            if (auto times = answerFromTimestamps())
                co_return std::move(*times);
            if (!co_await readOriginalPages() && scope_.size() == 1)
                co_return quoteSnippets();
        }

        const auto chosen = readsWholePages() ? orderedPassages(scope_) : passages(scope_, question_, passageBudget());
        if (chosen.empty()) {
            co_return withNotices({tr("No readable source passages are available for this request. Let the page "
                                      "finish loading, or select a passage and ask again.")});
        }
        if (isComparing())
            requireEvidenceFromEveryPage(chosen);
        try {
            co_return withNotices(co_await (readsWholePages() ? summarizeWhole(chosen) : writeClaims(chosen)));
        } catch (const HarnwickError& error) {
            if (error.kind() == HarnwickError::Kind::cancelled)
                throw;
            co_return withoutModel(chosen, error.what());
        } catch (const HTTPError& error) {
            co_return withoutModel(chosen, error.what());
        } catch (const std::exception&) {
            co_return withoutModel(chosen, "");
        }
    }

private:
    const SourcePage& firstPage() const { return context_.request.pages.front(); }
    bool isComparing() const { return action_ == compare || action_ == findContradictions; }

    bool readsWholePages() const {
        const bool isAboutPage = action_ == summarize || action_ == explain || action_ == explainSimply;
        return action_ == summarizeTabs ||
               (isAboutPage && scope_.size() == 1 && !scope_.front().content.isSearchResults());
    }

    int passageBudget() const {
        const int budget = Routes::contextLength(context_.llm, isComparing()) -
                           context_.settings.maxResponseTokens.get() -
                           TokenEstimate::of(std::string(instruction()) + question_) - evidencePromptFramingTokens;
        return std::clamp(budget, 0, largestPassageBudget);
    }

    void requireDistinctPages() const {
        if (std::ranges::all_of(scope_, [&](const auto& page) { return page.content.url == firstPage().content.url; }))
            throw Unanswerable(tr("Open at least two readable tabs in this browsing session to compare them."));
    }

    void requireEvidenceFromEveryPage(const Passages& chosen) const {
        for (std::size_t index = 0; index < scope_.size(); ++index) {
            if (std::ranges::find(chosen, index, &Passage::pageIndex) == chosen.end())
                throw Unanswerable("Not every comparison tab has readable evidence in the available context. Try "
                                   "comparing fewer tabs.");
        }
    }

    std::optional<AssistantAnswer> answerFromTimestamps() const {
        auto times = action_ ? std::nullopt : SearchDateAnswer::answer(question_, firstPage().content);
        if (!times)
            return std::nullopt;
        auto answer = Routes::answerFromSnippets(std::move(*times), firstPage());
        answer.notices = {tr("Time conversion uses the displayed search snippets.")};
        return answer;
    }

    /// Puts the pages behind the results in the place of the result page, if any can be read.
    Task<bool> readOriginalPages() {
        context_.progressLabel.set("Reading original source pages…");
        auto result =
            co_await context_.originalPages.retrieve(firstPage().content, question_, context_.request.isPrivate);
        if (result.pages.empty()) {
            notices_ = {
                tr("Original pages couldn’t be read. These are search snippets, not independently checked articles.")};
            co_return false;
        }

        scope_.erase(scope_.begin());
        const auto originals = mapped(firstOf(std::move(result.pages), mostPages - scope_.size()),
                                      [](const PageContent& page) { return SourcePage{page}; });
        scope_.insert(scope_.begin(), originals.begin(), originals.end());
        const auto read = static_cast<std::int64_t>(originals.size());
        notices_ = {tr(Plural{"Read {} original page.", "Read {} original pages.", read}, Text::grouped(read))};
        if (const auto failed = static_cast<std::int64_t>(result.failed); failed > 0)
            notices_.push_back(
                tr(Plural{"{} selected source couldn’t be read.", "{} selected sources couldn’t be read.", failed},
                   Text::grouped(failed)));
        co_return true;
    }

    AssistantAnswer quoteSnippets() const {
        SourcePage page{firstPage().content};
        auto rows = context_.originalPages.candidates(page.content, question_);
        if (rows.empty())
            rows = firstOf(page.content.searchResults.value_or(rows), mostSnippetsQuoted);
        page.content.setSearchContext(std::move(rows));
        const auto excerpts =
            AnswerConsistency::sourceExcerpts(QuotationVerifier::evidence({&page, 1}),
                                              tr("The original pages weren’t readable. Available search snippets:"));
        return withNotices(
            {excerpts.value_or(tr("No readable source evidence is available.")), Routes::sourcesOf({&page, 1})});
    }

    Task<AssistantAnswer> summarizeWhole(Passages chosen) {
        WholePageSummary summary(context_, question_, passageBudget());
        co_return co_await summary.write(scope_, std::move(chosen));
    }

    Task<AssistantAnswer> writeClaims(Passages chosen) {
        ClaimWriter writer(context_, question_, isComparing());
        auto claims = co_await writer.draftAndReview(
            chosen, std::string(action_ ? systemInstructionOf(*action_) : "Answer using the evidence."),
            isComparing() ? tr("Comparing source passages…") : tr("Writing a sourced explanation…"));

        auto [text, sources] = claims.empty() ? fallback(chosen) : render(std::move(claims), chosen);
        AssistantAnswer answer{std::move(text), std::move(sources)};
        if (writer.hasOmittedClaims())
            answer.notices.emplace_back(tr(omittedClaimsNotice));
        if (writer.hasUnreviewedClaims())
            answer.notices.emplace_back(
                tr("The automatic claim check didn’t complete; compare each claim with its cited passage."));
        answer.notices.emplace_back(tr("Click a citation to inspect the supporting passage."));
        co_return answer;
    }

    /// `why` is the failure in a sentence for the user, or empty when it has none.
    AssistantAnswer withoutModel(const Passages& chosen, std::string_view why) const {
        if (action_ == summarize) {
            return Routes::recap(
                firstPage(),
                why.empty()
                    ? tr("The model summary couldn’t finish. This recap uses selected source sentences.")
                    : tr("The model summary couldn’t finish. {} This recap uses selected source sentences.", why),
                tr("No readable source sentences are available."));
        }
        auto [text, sources] = fallback(chosen);
        return {std::move(text),
                std::move(sources),
                {why.empty()
                     ? tr("The explanation couldn’t finish. Showing captured source passages instead.")
                     : tr("The explanation couldn’t finish. {} Showing captured source passages instead.", why)}};
    }

    AssistantAnswer withNotices(AssistantAnswer answer) const {
        answer.notices.insert(answer.notices.begin(), notices_.begin(), notices_.end());
        return answer;
    }

    const AnsweringContext& context_;
    std::optional<PageAIAction> action_;
    std::string question_;
    std::vector<SourcePage> scope_;
    /// On how the pages in scope were come by.
    std::vector<std::string> notices_;
};

} // namespace

Task<AssistantAnswer> Routes::answerFromEvidence(const AnsweringContext& context) {
    EvidenceRoute route(context);
    co_return co_await route.answer();
}

} // namespace Harnwick
