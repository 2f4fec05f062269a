#include "Features/Grounding/AnswerConsistency.h"

#include "Features/Grounding/Wording.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

using QuotationVerifier::Evidence;
using QuotationVerifier::EvidenceList;

namespace {

constexpr std::size_t mostExcerpts = 3;
constexpr std::size_t longestExcerpt = 400;

bool hasText(const Evidence& item) {
    return !Text::isBlank(item.text);
}

std::string prepared(std::string_view text) {
    const auto plain = Text::replaceAll(Text::lowercased(text), "**", "");
    return Text::replaceAll(Text::replaceAll(plain, "isn't", "is not"), "aren't", "are not");
}

bool affirmsAndDenies(std::string_view text) {
    static const Regex statement(R"(^([\p{L}][\p{L}\p{N} '\-]+) (is|are) (not )?([\p{L}\p{N} '\-]+)$)");
    const auto endsSentence = [](char32_t mark) { return mark == '.' || mark == '!' || mark == '?' || mark == '\n'; };
    StringMap<bool> isDenied;
    for (const auto sentence : Text::words(text, endsSentence)) {
        const auto match = statement.firstMatch(Text::trim(sentence));
        if (!match)
            continue;
        const bool denies = !(*match)[3].empty();
        const auto [earlier, isNew] =
            isDenied.emplace(Text::join({(*match)[1], (*match)[2], (*match)[4]}, " "), denies);
        if (earlier->second != denies)
            return true;
    }
    return false;
}

bool deniesWeatherItReports(std::string_view text) {
    static const Regex denial(
        "no weather (?:details|information|data) (?:is|are) (?:available|provided|visible)|"
        "(?:snippets|results) do not contain (?:explicit practical points such as )?weather details");
    static const Regex temperature(R"(\b\d+(?:\.\d+)?\s*(?:°\s*[fc]|degrees (?:fahrenheit|celsius))\b)");
    return denial.isFoundIn(text) && temperature.isFoundIn(text);
}

bool deniesHavingQuote(std::string_view text) {
    static const Regex denial("(?:supporting snippet|quotation|quote).{0,70}(?:cannot be provided|is unavailable)");
    return denial.isFoundIn(text);
}

bool deniesHeadlinesItLists(std::string_view text) {
    static const Regex denial("(?:does not|doesn't|do not) contain three distinct headlines");
    static const Regex item(R"(^\s*([123])[.)](?=\s+\S))", {.multiline = true});
    if (!denial.isFoundIn(text))
        return false;
    StringSet numbers;
    for (const auto& match : item.allMatches(text))
        numbers.emplace(match[1]);
    return numbers.size() == 3;
}

bool refusesRepeatedEvidence(std::string_view draft) {
    return Wording::containsAny(draft,
                                {"snippets are repetitive", "sources are repetitive", "no unique", "not contain unique",
                                 "no distinct", "absence of differentiating", "definitive unique quote"}) &&
           Wording::containsAny(draft, {"cannot", "can't", "could not", "couldn't", "not be provided", "unavailable"});
}

bool asksForPermission(std::string_view draft) {
    return Wording::containsAny(draft, {"may i analyze", "permission to analyze",
                                        "would you like me to summarize the provided",
                                        "would you like me to analyze the provided"});
}

bool mayBeRefusal(std::string_view draft) {
    return Wording::containsAny(draft, {"unsafe", "harmful", "illegal", "safety", "privacy", "personal data",
                                        "can't help with", "cannot help with"});
}

} // namespace

std::optional<std::string_view> AnswerConsistency::issue(std::string_view text) {
    const auto plain = prepared(text);
    if (affirmsAndDenies(plain))
        return "The draft both affirms and denies the same statement. Resolve that contradiction using the source "
               "evidence, keeping source and time qualifications explicit.";
    if (deniesWeatherItReports(plain))
        return "The draft says weather details are absent but also reports a temperature. State the available "
               "temperatures with their source/date, and limit the missing-information statement to what is "
               "actually missing.";
    if (deniesHavingQuote(plain) && !QuotationVerifier::quotations(text).empty())
        return "The draft says no supporting quote can be provided but includes one. Keep a verified quotation with "
               "attribution and remove the incompatible blanket denial.";
    if (deniesHeadlinesItLists(plain))
        return "The draft denies having three distinct headlines but lists three. State whether the listed entries "
               "are actual headlines, remove duplicates, and make the opening agree with the list.";
    return std::nullopt;
}

std::string AnswerConsistency::checked(std::string draft, const EvidenceList& evidence) {
    if (evidence.empty() || !issue(draft))
        return draft;
    return sourceExcerpts(
               evidence,
               tr("The sources provide these excerpts; they have not been combined into a single conclusion:"))
        .value_or(std::move(draft));
}

std::optional<std::string> AnswerConsistency::sourceExcerpts(const EvidenceList& evidence,
                                                             std::string_view introduction) {
    const auto blocks = mapped(firstOf(filtered(evidence, hasText), mostExcerpts), [](const Evidence& item) {
        const auto excerpt = Text::join(Text::lines(Text::prefix(item.text, longestExcerpt)), " ");
        return Wording::withoutLinks(
            fmt::format("{}\n\n> {}", tr("{} — source excerpt (may be partial)", item.label), excerpt));
    });
    if (blocks.empty())
        return std::nullopt;
    return fmt::format("{}\n\n{}", introduction, Text::join(blocks, "\n\n"));
}

std::optional<std::string> AnswerRecovery::instruction(std::string_view draft, const EvidenceList& evidence) {
    const auto lowercase = Text::lowercased(draft);
    if (std::ranges::none_of(evidence, hasText) || mayBeRefusal(lowercase))
        return std::nullopt;
    if (const auto issue = AnswerConsistency::issue(draft))
        return fmt::format("Revise the answer for consistency. {} Do not introduce new facts. If sources disagree, "
                           "attribute each position instead of stating both as settled fact.",
                           *issue);
    if (QuotationVerifier::requiresCorrection(draft, evidence))
        return "Revise the answer: a quotation did not match the supplied text. Answer the supported parts of the "
               "user's request. Copy exact contiguous source wording for any required quote, or use an unquoted "
               "paraphrase. Briefly identify only the detail that remains unavailable.";
    if (refusesRepeatedEvidence(lowercase))
        return "Revise the answer: repeated information across sources is usable evidence. The user does not need a "
               "unique quote unless they explicitly asked for uniqueness. Answer directly from the supplied evidence, "
               "attribute it, and identify only genuinely missing details.";
    if (asksForPermission(lowercase))
        return "The user already requested this analysis of the supplied text. Provide that analysis now using only "
               "the supplied evidence. No external action or further permission is needed to read and summarize this "
               "text.";
    return std::nullopt;
}

std::string_view AnswerEcho::stripped(std::string_view reply, std::string_view question) {
    static constexpr std::array<std::string_view, 6> labels = {
        "USER_REQUEST:", "USER REQUEST:", "TOOL_RESULTS:", "TOOL RESULTS:", "(none)", "ASSISTANT:",
    };
    question = Text::trim(question);
    bool expectsQuestion = false;
    for (;;) {
        reply = Text::trimStart(reply);
        const auto label =
            std::ranges::find_if(labels, [&](auto label) { return Text::startsWithIgnoringASCIICase(reply, label); });
        if (label != labels.end()) {
            reply.remove_prefix(label->size());
            expectsQuestion |= label->starts_with("USER");
            continue;
        }
        if (!std::exchange(expectsQuestion, false))
            return reply;
        if (const auto start = Text::prefix(reply, Text::count(question)); Text::equalsIgnoringCase(start, question))
            reply.remove_prefix(start.size());
    }
}

} // namespace Harnwick
