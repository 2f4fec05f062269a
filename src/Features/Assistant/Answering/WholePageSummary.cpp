#include "Features/Assistant/Answering/WholePageSummary.h"

#include "Core/Page/TokenEstimate.h"
#include "Features/Assistant/Answering/Routes.h"
#include "Features/Grounding/SectionedSummary.h"
#include "Platform/Base/Containers.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace EvidenceAnswer;
using enum PageAIAction;

namespace {

constexpr int passageOverheadTokens = 2;
constexpr std::size_t mostSectionsOfPage = 4;
constexpr std::size_t mostClaimsOfTab = 3;
constexpr std::size_t mostClaimsOfPage = 6;
constexpr std::size_t mostClaimsOfSummary = 4;
constexpr std::size_t longestHeading = 90;

std::vector<Passages> groupedByPage(const Passages& passages) {
    std::vector<Passages> pages;
    for (const auto& passage : passages) {
        if (pages.empty() || pages.back().front().pageIndex != passage.pageIndex)
            pages.emplace_back();
        pages.back().push_back(passage);
    }
    return pages;
}

std::string sectionTask(PageAIAction action, std::size_t part, std::size_t parts) {
    if (parts == 1)
        return std::string(systemInstructionOf(action));
    return fmt::format("{} This is part {} of {} of the page, in reading order; cover only this part's main points.",
                       systemInstructionOf(action), part, parts);
}

std::string sectionLabel(std::size_t part, std::size_t parts) {
    return parts == 1 ? "Writing a sourced summary…" : fmt::format("Reading part {} of {}…", part, parts);
}

} // namespace

WholePageSummary::WholePageSummary(const AnsweringContext& context, std::string question, int budgetTokens)
    : action_(context.request.action.value()), budgetTokens_(budgetTokens), writer_(context, std::move(question)) {}

Task<AssistantAnswer> WholePageSummary::write(std::span<const SourcePage> pages, Passages passages) {
    const auto passagesByPage = groupedByPage(passages);
    std::vector<ClaimGroup> groups;
    for (const auto& ofPage : passagesByPage) {
        auto& group = groups.emplace_back();
        std::optional<std::string> label;
        if (action_ == summarizeTabs) {
            group.heading = Text::prefix(ofPage.front().title, longestHeading);
            label = fmt::format("Reading tab {} of {}…", groups.size(), passagesByPage.size());
        }
        group.claims = co_await summarizePage(ofPage, label);
    }

    const bool hasClaims = std::ranges::any_of(groups, [](const ClaimGroup& group) { return !group.claims.empty(); });
    if (!hasClaims && action_ == summarize) {
        co_return Routes::recap(
            pages.front(),
            tr("This recap uses selected source sentences because the model couldn’t produce a reliable summary."),
            tr("No readable article text is available."));
    }
    addClosingNotices(hasClaims, passagesByPage.size());
    const auto layout = action_ == summarize ? Layout::compact : Layout::paragraphPerClaim;
    auto [text, sources] = hasClaims ? renderGrouped(groups, passages, layout) : fallback(passages);
    co_return {std::move(text), std::move(sources), std::move(notices_)};
}

Task<Claims> WholePageSummary::summarizePage(Passages passages, std::optional<std::string> progressLabel) {
    const bool isOneOfTabs = action_ == summarizeTabs;
    const auto plan =
        SectionedSummary::plan(mapped(passages, block), {.budgetTokens = budgetTokens_,
                                                         .maxSections = isOneOfTabs ? 1 : mostSectionsOfPage,
                                                         .overheadTokens = passageOverheadTokens});
    const auto parts = plan.sections.size();
    const std::size_t claimsPerSection = isOneOfTabs ? mostClaimsOfTab : parts <= 2 ? 4 : 2;

    Claims claims;
    for (std::size_t part = 1; part <= parts; ++part) {
        auto section = mapped(plan.sections[part - 1], [&](std::size_t position) { return passages[position]; });
        auto checked = co_await writer_.draftAndReview(std::move(section), sectionTask(action_, part, parts),
                                                       progressLabel.value_or(sectionLabel(part, parts)));
        hasFailedSection_ |= checked.empty();
        std::ranges::move(firstOf(std::move(checked), claimsPerSection), std::back_inserter(claims));
    }
    noteCoverage(parts, plan.coverage);

    claims = SectionedSummary::distinctClaims(claims, mostClaimsOfPage);
    if (action_ != summarize)
        co_return claims;
    if (parts > 1 && claims.size() > 1)
        claims = co_await combine(std::move(claims), std::move(passages));
    co_return SectionedSummary::distinctClaims(claims, mostClaimsOfSummary);
}

Task<Claims> WholePageSummary::combine(Claims claims, Passages passages) {
    auto cited = filtered(std::move(passages), [&](const Passage& passage) {
        return std::ranges::any_of(claims, [&](const Claim& claim) { return contains(claim.evidence, passage.id); });
    });
    int cost = 0;
    for (const auto& passage : cited)
        cost += TokenEstimate::of(block(passage)) + passageOverheadTokens;
    if (cost > budgetTokens_)
        co_return claims;

    auto task =
        fmt::format("{} These passages come from across the article. Combine overlapping ideas into one overall "
                    "recap; do not summarize each passage separately.",
                    systemInstructionOf(summarize));
    auto combined = co_await writer_.draftAndReview(std::move(cited), std::move(task), "Combining the main ideas…");
    co_return combined.empty() ? claims : combined;
}

void WholePageSummary::noteCoverage(std::size_t sections, double coverage) {
    if (action_ == summarizeTabs)
        sampledTabs_ += coverage < SectionedSummary::wholeCoverage ? 1 : 0;
    else if (auto notice = SectionedSummary::coverageNotice(sections, coverage))
        notices_.push_back(std::move(*notice));
}

void WholePageSummary::addClosingNotices(bool hasClaims, std::size_t readPages) {
    // Tabs are summarised only two or more at a time, but a page may have no text to read, as one still loading.
    if (action_ == summarizeTabs && readPages == 1)
        notices_.emplace_back(tr("Only this tab was readable. Turn on “Allow AI to use other open tabs” in Settings "
                                 "and keep other tabs open to include them."));
    if (sampledTabs_ > 0)
        notices_.push_back(tr(Plural{"{} long tab was sampled evenly to fit the on-device model.",
                                     "{} long tabs were sampled evenly to fit the on-device model.",
                                     static_cast<std::int64_t>(sampledTabs_)},
                              Text::grouped(sampledTabs_)));
    if (hasFailedSection_ && hasClaims)
        notices_.emplace_back(tr("Some sections could not be summarized reliably."));
    if (writer_.hasOmittedClaims())
        notices_.emplace_back(tr(omittedClaimsNotice));
    if (writer_.hasUnreviewedClaims())
        notices_.emplace_back(
            tr("The automatic claim check didn’t complete for every part; compare each claim with its cited passage."));
    if (hasClaims)
        notices_.emplace_back(tr("Click a citation to read its source."));
}

} // namespace Harnwick
