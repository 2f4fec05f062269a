#include "Features/Grounding/AnswerConsistency.h"
#include "Features/Grounding/ClaimNames.h"
#include "Features/Grounding/EvidenceAnswer.h"
#include "Features/Grounding/Resources.h"
#include "Features/Grounding/Wording.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <set>

namespace Harnwick::EvidenceAnswer {

namespace {

constexpr std::size_t mostClaimsRead = 8;
constexpr std::size_t mostClaimsKept = 4;
constexpr std::size_t mostCitationsOfClaim = 4;
constexpr std::size_t shortestClaim = 15;
constexpr std::size_t longestClaim = 550;
constexpr std::size_t mostPassagesQuoted = 4;

/// The outermost balanced objects in a text that may also hold prose.
std::vector<std::string_view> jsonObjects(std::string_view text) {
    std::vector<std::string_view> objects;
    std::size_t start = 0;
    std::size_t depth = 0;
    bool isInString = false;
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        const char character = text[offset];
        if (isInString && character == '\\')
            ++offset;
        else if (character == '"')
            isInString = !isInString && depth > 0;
        else if (!isInString && character == '{' && depth++ == 0)
            start = offset;
        else if (!isInString && character == '}' && depth > 0 && --depth == 0)
            objects.push_back(text.substr(start, offset + 1 - start));
    }
    return objects;
}

/// Models wrap their JSON in prose and fences, and correct themselves: the last object that `read` accepts counts.
template <typename Read>
std::invoke_result_t<Read, const JSON&> decode(std::string_view reply, Read read) {
    for (auto objects = jsonObjects(reply); !objects.empty(); objects.pop_back()) {
        if (auto value = read(parseJSON(objects.back()).value_or(JSON())))
            return value;
    }
    return std::nullopt;
}

/// None unless `read` accepts every element.
template <typename Element, typename Read>
std::optional<std::vector<Element>> listOf(const JSON& list, Read read) {
    if (!list.is_array())
        return std::nullopt;
    std::vector<Element> elements;
    for (const auto& value : list) {
        auto element = read(value);
        if (!element)
            return std::nullopt;
        elements.push_back(std::move(*element));
    }
    return elements;
}

std::optional<Claim> readClaim(const JSON& object) {
    auto text = memberAs<std::string>(object, "text");
    auto evidence = listOf<int>(memberOf(object, "evidence"), fromJSON<int>);
    if (!text || !evidence)
        return std::nullopt;
    return Claim{std::move(*text), std::move(*evidence)};
}

std::optional<Claims> readDraft(const JSON& object) {
    return listOf<Claim>(memberOf(object, "claims"), readClaim);
}

std::optional<std::vector<int>> readReview(const JSON& object) {
    return listOf<int>(memberOf(object, "supported"), fromJSON<int>);
}

const Passage* findPassage(const Passages& passages, int id) {
    const auto found = std::ranges::find(passages, id, &Passage::id);
    return found == passages.end() ? nullptr : &*found;
}

bool isPlainStatement(std::string_view text) {
    const auto length = Text::count(text);
    const bool echoesInstruction =
        text == "One short explanatory claim." ||
        Wording::containsAny(Text::caseFolded(text), {"passage numbers", "cited passage ids"});
    return length >= shortestClaim && length <= longestClaim && !echoesInstruction &&
           !Wording::containsAny(text, {"\n", "](", "http", "<"});
}

bool numbersOccurIn(std::string_view text, const QuotationVerifier::EvidenceList& evidence) {
    static const Regex number(R"(\b\d+(?:[.,:]\d+)*\b)");
    std::set<std::string_view> known;
    for (const auto& item : evidence) {
        for (const auto& match : number.allMatches(item.text))
            known.insert(match.text());
    }
    return std::ranges::all_of(number.allMatches(text),
                               [&](const auto& match) { return known.contains(match.text()); });
}

std::optional<Claim> checked(const Claim& claim, const Passages& passages) {
    const auto text = Text::trim(claim.text);
    const std::set<int> ids(claim.evidence.begin(), claim.evidence.end());
    if (!isPlainStatement(text) || ids.empty() || ids.size() > mostCitationsOfClaim)
        return std::nullopt;

    QuotationVerifier::EvidenceList cited;
    for (const int id : ids) {
        const auto* passage = findPassage(passages, id);
        if (!passage)
            return std::nullopt;
        cited.push_back({passage->title, passage->text});
    }
    if (QuotationVerifier::requiresCorrection(text, cited) || AnswerConsistency::issue(text) ||
        !numbersOccurIn(text, cited) || !ClaimNames::missingNames(text, cited).empty())
        return std::nullopt;
    return Claim{std::string(text), {ids.begin(), ids.end()}};
}

std::set<int> citedIDs(const Claims& claims) {
    std::set<int> ids;
    for (const auto& claim : claims)
        ids.insert(claim.evidence.begin(), claim.evidence.end());
    return ids;
}

Claims supportedClaims(const Claims& draft, const std::set<int>& numbers) {
    const auto namesClaim = [&](int number) { return number >= 1 && number <= std::ssize(draft); };
    const auto claimsNamed = [&] {
        Claims named;
        for (const int number : numbers) {
            if (namesClaim(number))
                named.push_back(draft[number - 1]);
        }
        return named;
    };
    if (std::ranges::all_of(numbers, namesClaim))
        return claimsNamed();

    // Small models often list the passages that hold up, in place of the claims.
    if (std::ranges::includes(citedIDs(draft), numbers)) {
        return filtered(draft, [&](const Claim& claim) {
            return std::ranges::all_of(claim.evidence, [&](int id) { return numbers.contains(id); });
        });
    }
    // Or they copy the instruction's example, [1,2], for a draft of one claim: what names no claim is left aside.
    return claimsNamed();
}

bool citesEveryPage(const Claims& claims, const Passages& passages) {
    const auto ids = citedIDs(claims);
    std::set<std::size_t> pages;
    std::set<std::size_t> citedPages;
    for (const auto& passage : passages) {
        pages.insert(passage.pageIndex);
        if (ids.contains(passage.id))
            citedPages.insert(passage.pageIndex);
    }
    return pages == citedPages;
}

/// Adds the passage to the answer's sources and returns the link to it.
std::string cite(const Passage& passage, std::vector<AnswerSource>& sources) {
    sources.push_back({
        .id = UUID::generate().string(),
        .title = passage.title,
        .url = passage.url,
        .tabID = passage.tabID,
        .excerpt = passage.text,
    });
    return fmt::format("[[{}]]({}://{})", sources.size(), citationScheme, sources.back().id);
}

} // namespace

std::string_view instruction() {
    return Text::trimEnd(Resources::DraftInstruction_txt());
}

std::string_view reviewInstruction() {
    return Text::trimEnd(Resources::ReviewInstruction_txt());
}

std::optional<Claims> draft(std::string_view reply, const Passages& passages) {
    Claims passed;
    for (const auto& claim : firstOf(decode(reply, readDraft).value_or(Claims()), mostClaimsRead)) {
        if (auto sound = checked(claim, passages))
            passed.push_back(std::move(*sound));
    }
    if (passed.empty())
        return std::nullopt;
    return firstOf(std::move(passed), mostClaimsKept);
}

bool isReadableReview(std::string_view reply) {
    return decode(reply, readReview).has_value();
}

std::optional<Claims> reviewed(std::string_view reply, const Claims& draft, const Passages& passages, bool comparing) {
    const auto supported = decode(reply, readReview).value_or(std::vector<int>());
    const std::set<int> numbers(supported.begin(), supported.end());
    if (numbers.empty() || numbers.size() != supported.size())
        return std::nullopt;
    auto kept = supportedClaims(draft, numbers);
    if (kept.empty() || (comparing && !citesEveryPage(kept, passages)))
        return std::nullopt;
    return kept;
}

Rendered renderGrouped(const std::vector<ClaimGroup>& groups, const Passages& passages, Layout layout) {
    std::set<int> ids;
    for (const auto& group : groups)
        ids.merge(citedIDs(group.claims));

    std::vector<AnswerSource> sources;
    std::map<int, std::string> links;
    for (const int id : ids) {
        if (const auto* passage = findPassage(passages, id))
            links[id] = cite(*passage, sources);
    }
    const auto withCitations = [&](const Claim& claim) {
        const auto known = filtered(claim.evidence, [&](int id) { return links.contains(id); });
        return claim.text + " " + Text::join(mapped(known, [&](int id) { return links[id]; }), " ");
    };

    std::vector<std::string> blocks;
    for (const auto& [heading, claims] : groups) {
        if (claims.empty())
            continue;
        if (heading)
            blocks.push_back(fmt::format("**{}**", Wording::withoutLinks(*heading)));
        blocks.push_back(Text::join(mapped(claims, withCitations), layout == Layout::compact ? " " : "\n\n"));
    }
    return {Text::join(blocks, "\n\n"), std::move(sources)};
}

Rendered render(Claims claims, const Passages& passages) {
    return renderGrouped({{std::nullopt, std::move(claims)}}, passages, Layout::paragraphPerClaim);
}

Rendered fallback(const Passages& passages) {
    std::vector<AnswerSource> sources;
    const auto quotes = mapped(firstOf(passages, mostPassagesQuoted), [&](const Passage& passage) {
        return fmt::format("“{}” {}", Wording::withoutLinks(passage.text), cite(passage, sources));
    });
    return {"I found these relevant passages, but couldn’t produce a sufficiently supported explanation:\n\n" +
                Text::join(quotes, "\n\n"),
            std::move(sources)};
}

std::optional<AnswerSource> citedSource(const URL& link, const std::vector<AnswerSource>& sources) {
    if (link.scheme() != citationScheme)
        return std::nullopt;
    const auto found = std::ranges::find_if(
        sources, [&](const AnswerSource& source) { return Text::equalsIgnoringASCIICase(source.id, link.rawHost()); });
    return found == sources.end() ? std::nullopt : std::optional(*found);
}

} // namespace Harnwick::EvidenceAnswer
