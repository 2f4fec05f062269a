#include "Features/SearchEngines/DuckDuckGoClient.h"

#include "Features/SearchEngines/SearchCatalog.h"
#include "Platform/Base/Containers.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <fmt/format.h>

namespace Harnwick::DuckDuckGoClient {
namespace {

constexpr std::string_view ownDomain = "duckduckgo.com";
constexpr std::size_t maximumHits = 8;

/// Collects the first hit of each address.
class Hits {
public:
    void add(std::string_view link, std::string_view title = "") {
        const auto url = URL::parse(link);
        if (!url || !url->isWeb() || Host::isWithin(url->host(), ownDomain))
            return;
        if (hits_.size() < maximumHits && std::ranges::find(hits_, *url, &DuckDuckGoHit::url) == hits_.end())
            hits_.push_back({std::string(title.empty() ? url->host() : title), *url});
    }

    bool isEmpty() const { return hits_.empty(); }
    std::vector<DuckDuckGoHit> take() { return std::move(hits_); }

private:
    std::vector<DuckDuckGoHit> hits_;
};

} // namespace

URL htmlSearchURL(std::string_view query) {
    return SearchCatalog::provider(SearchCatalog::duckDuckGoHTMLID).searchURL(query).value();
}

URL webSearchURL(std::string_view query) {
    return URL(SearchCatalog::provider(SearchCatalog::duckDuckGoID).searchURL(query).value().string() + "&ia=web");
}

std::optional<URL> builtInBangURL(std::string_view trigger, std::string_view terms) {
    const auto search = [&](fmt::format_string<std::string> address) {
        return URL(fmt::format(address, Percent::encode(terms)));
    };
    if (trigger == "w" || trigger == "wiki")
        return search("https://en.wikipedia.org/w/index.php?search={}");
    if (trigger == "gi" || trigger == "images")
        return search("https://duckduckgo.com/?q={}&iax=images&ia=images");
    if (trigger == "n" || trigger == "news")
        return search("https://duckduckgo.com/?q={}&iar=news&ia=news");
    if (trigger == "ddg" || trigger == "duckduckgo")
        return webSearchURL(terms);
    if (trigger == "ddgh" || trigger == "lite")
        return htmlSearchURL(terms);
    if (trigger == "g")
        return search("https://www.google.com/search?q={}");
    if (trigger == "b")
        return search("https://www.bing.com/search?q={}");
    if (trigger == "sp")
        return search("https://www.startpage.com/sp/search?query={}");
    if (trigger == "brave")
        return search("https://search.brave.com/search?q={}");
    return std::nullopt;
}

std::optional<URL> bangURL(std::string_view text) {
    if (!text.starts_with('!'))
        return std::nullopt;
    const auto [bang, terms] = Text::splitOnce(text, " ").value_or(std::pair(text, std::string_view()));
    return builtInBangURL(Text::lowercased(bang.substr(1)), terms).value_or(htmlSearchURL(text));
}

URL resolve(std::string_view query, bool htmlLite) {
    query = Text::trim(query);
    if (const auto url = bangURL(query))
        return *url;
    return htmlLite ? htmlSearchURL(query) : webSearchURL(query);
}

std::vector<DuckDuckGoHit> parseResultLinks(std::string_view html) {
    static const Regex redirect(R"(uddg=([^&"']+))");
    static const Regex anchor(R"re(class="result__a"[^>]*href="([^"]+)"[^>]*>([^<]+))re");

    Hits hits;
    for (const auto& match : redirect.allMatches(html))
        hits.add(Percent::decode(match[1]).value_or(""));
    if (hits.isEmpty()) {
        for (const auto& match : anchor.allMatches(html))
            hits.add(Text::replaceAll(match[1], "&amp;", "&"), Text::trim(match[2]));
    }
    return hits.take();
}

} // namespace Harnwick::DuckDuckGoClient
