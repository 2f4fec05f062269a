#pragma once

#include "Core/Utilities/HarnwickError.h"
#include "Features/Research/WebReading.h"
#include "Features/SearchEngines/DuckDuckGoClient.h"

#include <fmt/format.h>

#include <map>
#include <set>

namespace Harnwick {

/// DuckDuckGo's HTML results as the real page writes them: redirect links, and an advertisement first.
inline std::string resultsPage(const std::vector<std::string>& addresses) {
    std::string html =
        R"(<div class="result results_links results_links_deep result--ad"><h2 class="result__title">)"
        R"(<a class="result__a" href="https://duckduckgo.com/y.js?ad_domain=ads.example">Ad</a></h2></div>)";
    for (const auto& address : addresses) {
        html +=
            fmt::format(R"(<div class="result results_links results_links_deep web-result"><div class="links_main">)"
                        R"(<h2 class="result__title"><a rel="nofollow" class="result__a" )"
                        R"(href="//duckduckgo.com/l/?uddg={}&amp;rut=f00">Result</a></h2></div></div>)",
                        Percent::encode(address));
    }
    return html;
}

/// Results by query, pages by address; anything else fails as a download would.
struct FakeWeb {
    std::map<std::string, std::string> results;
    std::map<std::string, std::string> pages;
    /// Followed by `fetchPage`, as the real one follows a server's redirects.
    std::map<std::string, std::string> redirects;
    std::set<std::string> refused;
    std::vector<std::string> searched;
    std::vector<std::string> fetched;

    static std::string queryOf(const URL& url) {
        const auto query = url.string().substr(url.string().find("q=") + 2);
        return Percent::decode(query).value_or(query);
    }

    WebReading reading() {
        return {.fetchResults = [this](URL url) -> Task<std::string> {
                    searched.push_back(queryOf(url));
                    const auto found = results.find(searched.back());
                    if (found == results.end())
                        throw HarnwickError::extractionFailed();
                    co_return found->second;
                },
                .isReadable = [this](URL url) -> Task<bool> { co_return !refused.contains(url.string()); },
                .fetchPage = [this](URL url) -> Task<HTMLContentFetcher::FetchedPage> {
                    fetched.push_back(url.string());
                    for (auto next = redirects.find(url.string()); next != redirects.end();
                         next = redirects.find(url.string()))
                        url = URL(next->second);
                    const auto found = pages.find(url.string());
                    if (found == pages.end())
                        throw HarnwickError::extractionFailed();
                    co_return HTMLContentFetcher::FetchedPage{
                        .url = url,
                        .html = found->second,
                        .canonical = HTMLContentFetcher::canonicalAddress(found->second, url)};
                }};
    }
};

} // namespace Harnwick
