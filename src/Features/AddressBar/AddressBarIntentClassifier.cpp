#include "Features/AddressBar/AddressBarIntentClassifier.h"

#include "Core/Security/URLValidator.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::AddressBarIntentClassifier {

namespace {

constexpr std::size_t longestSearchInBytes = 16'384;

constexpr std::string_view aiVerbs[] = {
    "summarize",     "summarise",
    "explain",       "compare these",
    "compare tabs",  "what is the author",
    "key points",    "translate this",
    "ask about",     "find contradictions",
    "make a table",  "which is cheapest",
    "what do these", "eli5",
    "tl;dr",         "tl dr",
};
constexpr std::string_view questionOpenings[] = {"what ", "why ", "how does", "who is arguing"};

bool isQuestion(std::string_view text) {
    const std::string lowercased = Text::lowercased(text);
    return std::ranges::any_of(aiVerbs, [&](auto verb) { return Text::contains(lowercased, verb); }) ||
           std::ranges::any_of(questionOpenings, [&](auto opening) { return lowercased.starts_with(opening); });
}

/// A bare "name@host" passes, since it is more likely a mail address.
bool holdsCredentials(std::string_view text) {
    const auto schemeAndTail = Text::splitOnce(text, "://");
    const std::string_view tail = schemeAndTail ? schemeAndTail->second : text;
    const std::string_view authority = tail.substr(0, tail.find_first_of("/?#"));
    return Text::contains(authority, "@") && (schemeAndTail || Text::contains(authority, ":"));
}

bool isRefusedWebAddress(std::string_view text) {
    return (Text::startsWithIgnoringASCIICase(text, "http:") || Text::startsWithIgnoringASCIICase(text, "https:")) &&
           !URLValidator::url(text);
}

bool passesLuhnCheck(std::string_view number) {
    int sum = 0;
    bool doubles = false;
    for (auto character = number.rbegin(); character != number.rend(); ++character) {
        if (*character == ' ' || *character == '-')
            continue;
        const int value = (*character - '0') * (doubles ? 2 : 1);
        sum += value > 9 ? value - 9 : value;
        doubles = !doubles;
    }
    return sum % 10 == 0;
}

bool holdsCardNumber(std::string_view text) {
    static const Regex cardCandidate("(?<![0-9])(?:[0-9][ -]?){12,18}[0-9](?![0-9])");
    return std::ranges::any_of(cardCandidate.allMatches(text), passesLuhnCheck, &Regex::Match::text);
}

} // namespace

AddressBarIntent classify(std::string_view text) {
    text = Text::trim(text);
    if (auto url = URLValidator::url(text))
        return Intent::Navigate{std::move(*url)};
    if (unsafeForSearch(text))
        return Intent::BlockedSensitiveInput{};
    if (isQuestion(text))
        return Intent::AIQuery{std::string(text)};
    return Intent::Search{std::string(text)};
}

bool unsafeForSearch(std::string_view text) {
    text = Text::trim(text);
    return text.size() > longestSearchInBytes || holdsCredentials(text) || isRefusedWebAddress(text) ||
           holdsCardNumber(text);
}

} // namespace Harnwick::AddressBarIntentClassifier
