#include "Features/SearchEngines/BraveSuggestClient.h"

#include "Platform/Base/Containers.h"
#include "Platform/HTTP/HTTP.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::BraveSuggestClient {
namespace {

constexpr std::size_t longestText = 80;
constexpr std::size_t longestWord = 18;
constexpr std::size_t maximumSuggestions = 8;

bool beginsWithLetter(std::string_view character) {
    std::size_t offset = 0;
    return Text::isLetter(Text::nextCodePoint(character, offset));
}

bool isHarmlessWord(std::string_view word) {
    constexpr std::string_view credentialWords[] = {"bearer", "password", "passphrase", "token",
                                                    "otp",    "secret",   "credential", "pin"};
    return !Text::isLongerThan(word, longestWord) && !contains(credentialWords, Text::lowercased(word)) &&
           std::ranges::all_of(Text::characters(word), beginsWithLetter);
}

std::optional<Suggestion> suggestionOf(const JSON& item) {
    const auto query = item.is_string() ? fromJSON<std::string>(item) : memberAs<std::string>(item, "q");
    if (!query)
        return std::nullopt;
    return Suggestion{.query = *query,
                      .name = memberAs<std::string>(item, "name"),
                      .description = memberAs<std::string>(item, "desc"),
                      .isEntity = memberAs<bool>(item, "is_entity").value_or(false)};
}

} // namespace

bool permitsTypeahead(std::string_view text) {
    if (Text::isLongerThan(text, longestText))
        return false;
    const auto words = Text::words(text, [](char32_t character) { return character == ' '; });
    return words.size() >= 2 && std::ranges::all_of(words, isHarmlessWord);
}

HTTPRequest request(std::string_view prefix) {
    return {.url = URL(fmt::format("https://{}/api/suggest?q={}&rich=true", host, Percent::encode(prefix))),
            .headers = {{"Accept", "application/json"}},
            .totalTimeout = 6s};
}

std::vector<Suggestion> parse(std::string_view body) {
    const auto answer = parseJSON(body).value_or(JSON());
    if (!answer.is_array() || answer.size() < 2 || !answer[1].is_array())
        return {};
    std::vector<Suggestion> suggestions;
    for (std::size_t index = 0; index < std::min(answer[1].size(), maximumSuggestions); ++index) {
        if (auto suggestion = suggestionOf(answer[1][index]))
            suggestions.push_back(std::move(*suggestion));
    }
    return suggestions;
}

Task<std::vector<Suggestion>> suggestions(std::string text) {
    const auto prefix = Text::trim(text);
    if (!permitsTypeahead(prefix))
        co_return {};
    co_return parse((co_await HTTP::fetch(request(prefix))).body);
}

} // namespace Harnwick::BraveSuggestClient
