#include "Features/Search/SearchRefinements.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

namespace Harnwick {
namespace {

constexpr SearchRegion regions[] = {
    {"", "Automatic", "", ""},
    {"all", "No region", "ALL", "wt-wt"},
    {"us", "United States", "US", "us-en"},
    {"gb", "United Kingdom", "GB", "uk-en"},
    {"ca", "Canada", "CA", "ca-en"},
    {"au", "Australia", "AU", "au-en"},
    {"in", "India", "IN", "in-en"},
    {"de", "Germany", "DE", "de-de"},
    {"fr", "France", "FR", "fr-fr"},
    {"es", "Spain", "ES", "es-es"},
    {"it", "Italy", "IT", "it-it"},
    {"nl", "Netherlands", "NL", "nl-nl"},
    {"mx", "Mexico", "MX", "mx-es"},
    {"br", "Brazil", "BR", "br-pt"},
    {"jp", "Japan", "JP", "jp-jp"},
};

std::optional<std::string> siteOfToken(std::string_view word) {
    static const StringMap<std::string> snaps = {
        {"r", "reddit.com"},
        {"reddit", "reddit.com"},
        {"w", "wikipedia.org"},
        {"wiki", "wikipedia.org"},
        {"gh", "github.com"},
        {"github", "github.com"},
        {"so", "stackoverflow.com"},
        {"hn", "news.ycombinator.com"},
        {"yt", "youtube.com"},
        {"arxiv", "arxiv.org"},
        {"mdn", "developer.mozilla.org"},
        {"apple", "developer.apple.com"},
        {"imdb", "imdb.com"},
        {"amz", "amazon.com"},
        {"a", "amazon.com"},
    };
    if (!word.starts_with('@'))
        return std::nullopt;
    const auto name = Text::lowercased(word.substr(1));
    if (const auto snap = snaps.find(name); snap != snaps.end())
        return snap->second;
    const bool isDomain =
        contains(name, '.') && !name.starts_with('.') && !name.ends_with('.') &&
        Text::consistsOf(name, [](char32_t c) { return Text::isAlphanumeric(c) || c == '.' || c == '-'; });
    return isDomain ? std::optional(std::string(Host::withoutWWW(name))) : std::nullopt;
}

std::optional<std::string> takeSite(std::vector<std::string_view>& words) {
    if (words.size() < 2)
        return std::nullopt;
    for (const auto word : {words.begin(), words.end() - 1}) {
        if (auto site = siteOfToken(*word)) {
            words.erase(word);
            return site;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> periodLetter(SearchFreshness freshness) {
    return freshness == SearchFreshness::any ? std::nullopt : std::optional(std::string(1, rawValue(freshness)[0]));
}

std::span<const SearchRegion> SearchRegion::all() {
    return regions;
}

SearchRegion SearchRegion::region(std::string_view id) {
    const auto* found = std::ranges::find(regions, id, &SearchRegion::id);
    return found == std::end(regions) ? regions[0] : *found;
}

ParsedSearchQuery SearchQueryParser::parse(std::string_view query) {
    query = Text::trim(query);
    auto words = Text::words(query, [](char32_t character) { return character == ' '; });
    const auto site = takeSite(words);
    const auto terms = Text::join(words, " ");
    return {.backendQuery = site ? "site:" + *site + " " + terms : terms,
            .terms = terms,
            .site = site,
            .wantsAnswer = query.size() > 1 && query.ends_with('?')};
}

std::optional<SearchKeyCommand> SearchKeys::command(std::string_view key, bool shift, bool otherModifiers) {
    using enum SearchKeyCommand;
    static const StringMap<SearchKeyCommand> commands = {
        {"j", next},        {"down", next},         {"k", previous}, {"up", previous}, {"return", open},
        {"kp_enter", open}, {"slash", focusSearch}, {"p", pin},      {"b", block},     {"escape", clear},
    };
    const auto found = commands.find(key);
    if (otherModifiers || found == commands.end())
        return std::nullopt;
    return found->second == open && shift ? openInNewTab : found->second;
}

std::optional<std::size_t> SearchKeys::move(SearchKeyCommand command, std::optional<std::size_t> from,
                                            std::size_t count) {
    using enum SearchKeyCommand;
    if (count == 0 || command == clear)
        return std::nullopt;
    if (!from)
        return command == next || command == previous ? std::optional<std::size_t>(0) : std::nullopt;
    if (command == next)
        ++*from;
    else if (command == previous && *from > 0)
        --*from;
    return std::min(*from, count - 1);
}

} // namespace Harnwick
