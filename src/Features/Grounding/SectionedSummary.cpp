#include "Features/Grounding/SectionedSummary.h"

#include "Core/Page/TokenEstimate.h"
#include "Features/Grounding/Wording.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <cmath>
#include <numeric>
#include <set>

namespace Harnwick::SectionedSummary {

namespace {

/// A sample leaves this much of the capacity unused, since sections never pack perfectly.
constexpr double packingSlack = 0.1;
constexpr std::size_t shortestHighlight = 25;
constexpr std::size_t longestHighlight = 650;

/// `count` elements from the first to the last; at least the first.
template <typename Element>
std::vector<Element> evenSample(std::vector<Element> elements, std::size_t count) {
    if (count < 2 || count >= elements.size())
        return firstOf(std::move(elements), std::max<std::size_t>(count, 1));
    std::vector<Element> sample;
    for (std::size_t step = 0; step < count; ++step)
        sample.push_back(elements[std::lround(double(step * (elements.size() - 1)) / double(count - 1))]);
    return sample;
}

void appendSentenceGroups(std::vector<std::string>& units, std::string_view line, std::size_t maxCharacters) {
    std::string group;
    const auto closeGroup = [&] {
        if (!Text::isBlank(group))
            units.emplace_back(Text::trim(group));
        group.clear();
    };
    for (auto sentence : Text::sentences(line)) {
        if (Text::count(group) + Text::count(sentence) > maxCharacters)
            closeGroup();
        while (Text::isLongerThan(sentence, maxCharacters))
            sentence.remove_prefix(units.emplace_back(Text::prefix(sentence, maxCharacters)).size());
        group += sentence;
    }
    closeGroup();
}

/// The words of a sentence, for telling whether another says the same.
class Gist {
public:
    explicit Gist(std::string_view text) : words_(Wording::words(text)), distinct_(words_.begin(), words_.end()) {
        std::ranges::copy_if(distinct_, std::back_inserter(signals_), changesMeaning);
    }

    bool repeats(const Gist& earlier) const {
        if (words_ == earlier.words_)
            return true;
        if (signals_ != earlier.signals_ || distinct_.size() < 6)
            return false;
        const auto shared =
            std::ranges::count_if(distinct_, [&](auto& word) { return earlier.distinct_.contains(word); });
        return double(shared) / double(std::max(distinct_.size(), earlier.distinct_.size())) >= 0.88;
    }

private:
    static bool changesMeaning(const std::string& word) {
        static constexpr std::array<std::string_view, 10> signals = {
            "no", "not", "never", "without", "before", "after", "less", "more", "may", "must",
        };
        return contains(signals, word) || Text::containsAny(word, Text::isNumber);
    }

    std::vector<std::string> words_;
    std::set<std::string> distinct_;
    std::vector<std::string> signals_;
};

class RepeatFilter {
public:
    /// False for a text that repeats one admitted before.
    bool admit(std::string_view text) {
        Gist gist(text);
        if (std::ranges::any_of(admitted_, [&](const Gist& earlier) { return gist.repeats(earlier); }))
            return false;
        admitted_.push_back(std::move(gist));
        return true;
    }

private:
    std::vector<Gist> admitted_;
};

std::vector<std::string> highlightCandidates(const PageContent& page) {
    const auto text = page.selectedText.value_or("") != "" ? *page.selectedText
                      : page.paragraphs.empty()            ? page.readerText
                                                           : Text::join(page.paragraphs, "\n");
    std::vector<std::string> candidates;
    for (const auto line : Text::lines(text)) {
        for (auto& sentence : mapped(Text::sentences(line), Text::collapseWhitespace)) {
            if (const auto length = Text::count(sentence); length >= shortestHighlight && length <= longestHighlight)
                candidates.push_back(std::move(sentence));
        }
    }
    return candidates;
}

} // namespace

std::vector<std::string> units(std::string_view text, std::size_t maxCharacters) {
    std::vector<std::string> result;
    for (auto& line : mapped(Text::lines(text), Text::collapseWhitespace)) {
        if (Text::isLongerThan(line, maxCharacters))
            appendSentenceGroups(result, line, maxCharacters);
        else if (Text::isLongerThan(line, 2))
            result.push_back(std::move(line));
    }
    return result;
}

Plan plan(const std::vector<std::string>& units, Limits limits) {
    const auto lengths = mapped(units, Text::count);
    const auto total = std::reduce(lengths.begin(), lengths.end());
    const auto cost = [&](std::size_t unit) {
        return TokenEstimate::ofCharacters(lengths[unit]) + limits.overheadTokens;
    };

    std::vector<std::size_t> toRead;
    double needed = 0;
    for (std::size_t unit = 0; unit < units.size(); ++unit) {
        if (cost(unit) <= limits.budgetTokens) {
            toRead.push_back(unit);
            needed += cost(unit);
        }
    }
    if (toRead.empty() || total == 0)
        return {};
    if (const double capacity = double(limits.budgetTokens) * double(limits.maxSections); capacity < needed) {
        const auto fitting = static_cast<std::size_t>(capacity * double(toRead.size()) * (1 - packingSlack) / needed);
        toRead = evenSample(std::move(toRead), fitting);
    }

    Plan result;
    std::size_t covered = 0;
    int room = 0;
    for (const auto unit : toRead) {
        if (cost(unit) > room) {
            if (result.sections.size() == limits.maxSections)
                break;
            result.sections.emplace_back();
            room = limits.budgetTokens;
        }
        result.sections.back().push_back(unit);
        room -= cost(unit);
        covered += lengths[unit];
    }
    result.coverage = double(covered) / double(total);
    return result;
}

std::string sectionPrompt(std::size_t part, std::size_t total) {
    if (total < 2)
        return "Summarize the main points of this page in 4–6 short bullet points.";
    return fmt::format(
        "This is part {} of {} of the page. Summarize only this part's main points in 3 short bullet points.", part,
        total);
}

std::optional<std::string> coverageNotice(std::size_t sections, double coverage) {
    if (coverage < wholeCoverage)
        return fmt::format("Long page: read {} evenly spaced parts covering about {}% of its text.", sections,
                           std::lround(100 * coverage));
    if (sections > 1)
        return fmt::format("Read the whole page in {} parts.", sections);
    return std::nullopt;
}

EvidenceAnswer::Claims distinctClaims(const EvidenceAnswer::Claims& claims, std::size_t limit) {
    if (limit == 0)
        return {};
    RepeatFilter filter;
    EvidenceAnswer::Claims distinct;
    for (const auto& claim : claims) {
        if (filter.admit(claim.text))
            distinct.push_back(claim);
    }
    return evenSample(std::move(distinct), limit);
}

std::vector<std::string> highlights(const PageContent& page, std::size_t limit) {
    const auto candidates = highlightCandidates(page);
    const auto titleTerms = Wording::terms(page.title);

    // A page tends to say what it is about where it begins, where it ends, and in the words of its title.
    using Scored = std::pair<double, std::size_t>;
    std::vector<Scored> ranking;
    for (std::size_t position = 0; position < candidates.size(); ++position) {
        const double placeBonus =
            (position == 0 ? 2 : 0) + (position + 1 == candidates.size() ? 1.5 : 0) + 1 / double(position + 2);
        ranking.emplace_back(double(Wording::sharedTerms(candidates[position], titleTerms)) + placeBonus, position);
    }
    std::ranges::stable_sort(ranking, std::greater(), &Scored::first);

    RepeatFilter filter;
    std::set<std::size_t> picked;
    for (const auto& [score, position] : ranking) {
        if (picked.size() < limit && filter.admit(candidates[position]))
            picked.insert(position);
    }
    return mapped(picked, [&](std::size_t position) { return candidates[position]; });
}

bool prefersSourceRecap(std::string_view modelID) {
    return modelID == "qwen2.5-0.5b-instruct-q4" || modelID == "smollm2-360m-instruct-q4";
}

} // namespace Harnwick::SectionedSummary
