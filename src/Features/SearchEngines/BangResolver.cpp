#include "Features/SearchEngines/BangResolver.h"

#include "Features/SearchEngines/DuckDuckGoClient.h"
#include "Platform/Text/Text.h"

namespace Harnwick::BangResolver {
namespace {

std::optional<BangTarget> searchWithOwnEngine(std::string_view urlTemplate, std::string_view terms) {
    constexpr std::string_view searchPath = "/search?q=";
    if (terms.empty() || !urlTemplate.starts_with(searchPath))
        return std::nullopt;
    const auto items = urlTemplate.substr(searchPath.size());
    const auto escaped = Text::replaceAll(items.substr(0, items.find('&')), "+", " ");
    const auto query = Percent::decode(escaped).value_or(escaped);
    if (!Text::contains(query, Bang::placeholder))
        return std::nullopt;
    return std::string(Text::trim(Text::replaceAll(query, Bang::placeholder, terms), Text::isSpace));
}

std::optional<URL> fill(const Bang& bang, std::string_view encodedTerms) {
    return URL::parse(Text::replaceAll(bang.urlTemplate, Bang::placeholder, encodedTerms));
}

std::optional<URL> frontPage(const Bang& bang) {
    if (bang.flags.openSnapDomain && bang.snapDomain) {
        if (const auto url = URL::parse("https://" + *bang.snapDomain + "/"))
            return url;
    }
    const auto search = bang.flags.openBasePath ? fill(bang, "") : std::nullopt;
    return search ? search->resolve("/") : std::nullopt;
}

bool canStandInURL(std::string_view text) {
    return Percent::encode(text, "!#$%&'()*+,/:;=?@") == text;
}

std::optional<URL> searchPage(const Bang& bang, std::string_view terms) {
    const auto encoded = encode(terms, bang.flags);
    const auto url = canStandInURL(encoded) ? fill(bang, encoded) : std::nullopt;
    return url ? url : fill(bang, encode(terms, Bang::allFlags));
}

} // namespace

std::optional<Resolution> resolve(std::string_view query, const BangCatalog& catalog) {
    const auto words = Text::words(query);
    for (std::size_t index = 0; index < words.size(); ++index) {
        if (words[index].size() < 2 || !words[index].starts_with('!'))
            continue;
        const auto trigger = Text::lowercased(words[index].substr(1));
        auto others = words;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(index));
        const auto terms = Text::join(others, " ");

        if (const auto url = DuckDuckGoClient::builtInBangURL(trigger, terms))
            return Resolution{std::nullopt, terms, *url};
        const auto* bang = catalog.bang(trigger);
        if (const auto target = bang ? expand(*bang, terms) : std::nullopt)
            return Resolution{*bang, terms, *target};
    }
    return std::nullopt;
}

std::optional<BangTarget> expand(const Bang& bang, std::string_view terms) {
    if (bang.urlTemplate.starts_with('/'))
        return searchWithOwnEngine(bang.urlTemplate, terms);
    auto url = terms.empty() ? frontPage(bang) : std::nullopt;
    if (!url)
        url = searchPage(bang, terms);
    return url && url->isWeb() ? std::optional<BangTarget>(*url) : std::nullopt;
}

std::string encode(std::string_view terms, Bang::Flags flags) {
    if (!flags.encodePlaceholder)
        return std::string(terms);
    return flags.spaceToPlus ? Text::replaceAll(Percent::encode(terms, " "), " ", "+") : Percent::encode(terms);
}

} // namespace Harnwick::BangResolver
