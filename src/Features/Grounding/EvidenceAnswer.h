#pragma once

#include "Core/Shared/AnswerSource.h"
#include "Features/Grounding/SourcePage.h"

#include <span>

/// Answers made of claims that cite numbered passages. Pages are cut into passages, a model drafts claims about
/// them, fixed rules and a second pass of the model weed the claims out, and we write the citations ourselves.
namespace Harnwick::EvidenceAnswer {

/// Further pages are not read.
inline constexpr std::size_t mostPages = 4;
/// The metadata entry that tells the model what kind of page a passage is from.
inline constexpr auto evidenceKindKey = "hwkx.evidenceKind";
/// The host of a citation link is the `id` of its source.
inline constexpr std::string_view citationScheme = "veltrose-evidence";

struct Passage {
    /// The number that the model cites, from 1.
    int id = 0;
    std::size_t pageIndex = 0;
    std::string title;
    URL url;
    std::optional<UUID> tabID;
    std::string text;
    std::string kind;
};
using Passages = std::vector<Passage>;

struct Claim {
    std::string text;
    /// The passages that support all of it.
    std::vector<int> evidence;

    bool operator==(const Claim&) const = default;
};
using Claims = std::vector<Claim>;

struct ClaimGroup {
    std::optional<std::string> heading;
    Claims claims;
};

/// Markdown, in which the links labelled n lead to the n-th source.
struct Rendered {
    std::string text;
    std::vector<AnswerSource> sources;
};

// Choosing evidence

/// The lines of the selection or the text that are worth citing, long ones by sentence, without repeats.
std::vector<std::string> units(const PageContent&);
/// Up to four passages of each page, those that share most words with the question, as far as the budget goes.
Passages passages(std::span<const SourcePage>, std::string_view question, int budgetTokens);
/// Every unit, in reading order.
Passages orderedPassages(std::span<const SourcePage>);

// Asking the model

/// The passage as the model sees it.
std::string block(const Passage&);
/// The passages packed into one page, to be sent as untrusted content; no page without passages.
std::vector<PageContent> context(const Passages&);
std::string_view instruction();
std::string_view reviewInstruction();

// Checking its replies

/// At most four claims that cite real passages and bring no number, quotation or link of their own.
std::optional<Claims> draft(std::string_view reply, const Passages&);
bool isReadableReview(std::string_view reply);
/// The claims that the review supports. None when it is unreadable or supports nothing, and in a comparison when
/// a page would be left uncited.
std::optional<Claims> reviewed(std::string_view reply, const Claims& draft, const Passages&, bool comparing);

// Writing the answer

enum class Layout { paragraphPerClaim, compact };

Rendered renderGrouped(const std::vector<ClaimGroup>&, const Passages&, Layout);
Rendered render(Claims, const Passages&);
/// Quotes the first passages, for when no claim holds.
Rendered fallback(const Passages&);
/// The source that a citation link leads to.
std::optional<AnswerSource> citedSource(const URL& link, const std::vector<AnswerSource>&);

// Reading the request

/// Completes a bare follow-up, such as "and the price?", with the question before it.
std::string resolvedQuestion(std::string_view question, std::string_view previous);
bool requestsTabComparison(std::string_view question);
bool requestsTabSummary(std::string_view question);

} // namespace Harnwick::EvidenceAnswer
