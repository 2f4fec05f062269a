#include "Features/Search/SearchLens.h"

#include "Platform/Base/Containers.h"
#include "Platform/Base/UUID.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

namespace Harnwick {
namespace {

using Action = SearchLensRule::Action;

// A weight is the number of places by which a result moves.
constexpr int boostWeight = 10;
constexpr int buryWeight = 10;
constexpr int recencyWeight = 4;
constexpr int pinWeight = 1000;

std::vector<SearchLensRule> rulesOf(const SearchLens::Draft& draft) {
    std::vector<SearchLensRule> rules;
    const auto add = [&](Action action, std::string_view sites) {
        for (const auto site :
             Text::words(sites, [](char32_t c) { return c == ',' || c == ' ' || Text::isNewline(c); })) {
            if (!Text::isBlank(site))
                rules.push_back({action, Text::lowercased(Text::trim(site))});
        }
    };
    add(Action::boost, draft.boost);
    add(Action::bury, draft.bury);
    add(Action::drop, draft.drop);
    return rules;
}

/// None when the result is to be left out.
std::optional<int> lift(const VeltroseSearchResult& result, const SearchLens& lens,
                        const DomainPreferences& preferences, Date now, const SmallWebCatalog& smallWeb) {
    const auto host = result.host();
    const auto preference = preferenceFor(host, preferences);
    if (preference == DomainPreference::block)
        return std::nullopt;

    int score = 0;
    if (preference == DomainPreference::pin)
        score += pinWeight;
    else if (preference)
        score += preference == DomainPreference::raise ? boostWeight : -buryWeight;
    for (const auto& rule : lens.rules) {
        if (!rule.matches(host))
            continue;
        if (rule.action == Action::drop)
            return std::nullopt;
        score += rule.action == Action::boost ? boostWeight : -buryWeight;
    }
    if (lens.prefersRecent && result.publishedAt && now - *result.publishedAt < std::chrono::days(365))
        score += recencyWeight;
    if (lens.prefersSmallWeb == true && smallWeb.contains(result.url))
        score += boostWeight;
    return score;
}

} // namespace

bool SearchLensRule::matches(std::string_view host) const {
    const auto text = Text::lowercased(Text::trim(pattern, Text::isSpace));
    if (text.empty() || host.empty())
        return false;
    if (text.size() > 2 && text.starts_with('*') && text.ends_with('*'))
        return Text::contains(host, text.substr(1, text.size() - 2));
    return text.starts_with('.') ? host.ends_with(text) : Host::isWithin(host, text);
}

const std::vector<SearchLens>& SearchLens::builtIn() {
    static const std::vector<SearchLens> lenses = {
        {"none", "No lens", "Results as the engine ranked them."},
        {"forums", "Forums first", "Lift Reddit, Stack Exchange, Hacker News and community forums.",
         rulesOf({.boost = "reddit.com stackexchange.com stackoverflow.com news.ycombinator.com lemmy.world *forum* "
                           "*community.* discourse.group"})},
        {"independent", "Independent web", "Bury the biggest platforms so smaller sites surface.",
         rulesOf({.bury = "google.com facebook.com instagram.com amazon.com youtube.com pinterest.com tiktok.com "
                          "x.com twitter.com linkedin.com quora.com medium.com fandom.com"})},
        {"academic", "Academic", "Lift universities, journals and preprint servers.",
         rulesOf({.boost = ".edu .ac.uk arxiv.org doi.org nature.com science.org acm.org ieee.org springer.com "
                           "pubmed.ncbi.nlm.nih.gov jstor.org semanticscholar.org"})},
        {.id = "recent", .name = "Recent", .summary = "Lift pages published in the last year.", .prefersRecent = true},
        {.id = "smallweb",
         .name = "Small Web",
         .summary = "Lift independent personal sites and blogs from Kagi's open Small Web list.",
         .prefersSmallWeb = true},
        {"no-ads-sites", "No content farms", "Drop sites that mostly republish or scrape.",
         rulesOf({.drop = "pinterest.com fandom.com quora.com *.blogspot.* ehow.com wikihow.com"})},
    };
    return lenses;
}

SearchLens SearchLens::make(const Draft& draft) {
    return {.id = "custom-" + UUID::generate().string().substr(0, 8),
            .name = std::string(Text::isBlank(draft.name) ? "My lens" : Text::trim(draft.name)),
            .summary = "Your rules",
            .rules = rulesOf(draft),
            .isBuiltIn = false};
}

std::vector<VeltroseSearchResult> SearchLensRanker::apply(const SearchLens& lens,
                                                          std::vector<VeltroseSearchResult> results,
                                                          const DomainPreferences& preferences, Date now,
                                                          const SmallWebCatalog& smallWeb) {
    // The place that each result has earned, then the place that it had, which settles ties.
    std::vector<std::pair<int, std::size_t>> places;
    for (std::size_t index = 0; index < results.size(); ++index) {
        if (const auto score = lift(results[index], lens, preferences, now, smallWeb))
            places.emplace_back(static_cast<int>(index) - *score, index);
    }
    std::ranges::sort(places);
    return mapped(places, [&](const auto& place) { return std::move(results[place.second]); });
}

} // namespace Harnwick
