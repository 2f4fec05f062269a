#include "Platform/TextRecognition/TextRecognition.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Platform/TextRecognition/Resources.h"

#include <fmt/format.h>

#include <span>

namespace Harnwick::TextRecognition {

namespace {

Regex datePattern() {
    constexpr auto month =
        R"((?:January|February|March|April|May|June|July|August|September|October|November|December|)"
        R"((?:Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sept?|Oct|Nov|Dec)\b\.?))";
    constexpr auto day = R"((?:3[01]|[12]\d|0?[1-9])(?:st|nd|rd|th)?)";
    constexpr auto year = R"([12]\d{3})";
    constexpr auto weekday = R"((?:(?:Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day,? )?)";
    constexpr auto inFigures = R"(\d{4}-[01]\d-[0-3]\d|[0-3]?\d/[0-3]?\d/(?:\d{4}|\d\d)|[0-3]?\d\.[01]?\d\.\d{4})";
    return Regex(fmt::format(R"(\b(?:{3}(?:{0} {1}|{1} (?:of )?{0})(?:,? {2})?|{0} {2}|{4})\b)", month, day, year,
                             weekday, inFigures));
}

std::unordered_set<std::string_view> wordList(std::string_view resource) {
    const auto words = Text::words(resource);
    return {words.begin(), words.end()};
}

bool isFollowedBySpeech(std::string_view rest) {
    static const Regex speech(R"(^,? (?:said|says|told|wrote|explained|added)\b)");
    return speech.isFoundIn(Text::prefix(rest, 16));
}

/// The name at the end of a run of capitalised words.
std::optional<std::string_view> nameIn(std::string_view run, bool speaks) {
    static const auto givenNames = wordList(Resources::GivenNames_txt());
    static const auto titles = wordList(Resources::Titles_txt());
    static const auto notInNames = wordList(Resources::NotInNames_txt());
    constexpr std::size_t mostWords = 4;

    const auto words = Text::words(run);
    const auto isTitle = [&](std::string_view word) { return titles.contains(Text::withoutSuffix(word, ".")); };
    auto first = std::find_if(words.rbegin(), words.rend(), isTitle).base();
    const bool followsTitle = first != words.begin();
    if (!followsTitle) {
        first = std::ranges::find_if(words, [&](auto word) { return givenNames.contains(word); });
        if (first == words.end() && speaks && words.size() > 1)
            first = words.begin();
    }

    const std::span name(first, words.end());
    if (name.size() < (followsTitle || speaks ? 1U : 2U) || name.size() > mostWords || name.back().ends_with('.') ||
        std::ranges::any_of(name, [&](auto word) { return notInNames.contains(word); }))
        return std::nullopt;
    return std::string_view(name.front().data(), run.data() + run.size());
}

} // namespace

std::vector<std::string_view> dates(std::string_view text) {
    static const Regex date = datePattern();
    return mapped(date.allMatches(text), &Regex::Match::text);
}

std::vector<std::string_view> personalNames(std::string_view text) {
    static const Regex capitalisedRun(fmt::format(
        R"(\b{0}(?: (?:(?:van|von|de|der|da|bin) ){{0,2}}{0}){{0,7}})",
        R"((?:(?:Mrs?|Ms|Dr|Prof|Sen|Gov|Rev|\p{Lu})\.|(?:O['’])?\p{Lu}\p{Ll}[\p{L}\p{M}]*+(?:-\p{L}++)?))"));
    std::vector<std::string_view> names;
    for (const auto& run : capitalisedRun.allMatches(text)) {
        if (const auto name = nameIn(run.text(), isFollowedBySpeech(text.substr(run.end()))))
            names.push_back(*name);
    }
    return names;
}

} // namespace Harnwick::TextRecognition
