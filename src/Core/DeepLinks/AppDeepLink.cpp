#include "Core/DeepLinks/AppDeepLink.h"

#include "Platform/Text/Text.h"

namespace Harnwick::AppDeepLink {
namespace {

std::optional<Link> parseShare(const URL& link) {
    const auto page = URL::parse(link.queryValue("url").value_or(""));
    if (!page || !acceptsPage(*page))
        return std::nullopt;
    return Share{
        .url = *page,
        .title = link.queryValue("title").value_or(page->host()),
        .destination = link.queryValue("to") == "ask" ? ShareDestination::ask : ShareDestination::note,
    };
}

} // namespace

std::optional<Link> parse(const URL& url) {
    if (url.scheme() != scheme)
        return std::nullopt;
    if (url.host() == "search")
        return Search{url.queryValue("q")};
    if (url.host() == "private")
        return PrivateTab{};
    if (url.host() == "ask")
        return Ask{};
    return url.host() == "share" ? parseShare(url) : std::nullopt;
}

bool acceptsPage(const URL& url) {
    // The engine finds a host in "https:///path" too, where another program would see none.
    const auto afterScheme = std::string_view(url.string()).substr(url.scheme().size());
    return url.isWeb() && !url.userInfo() && Text::withoutPrefix(afterScheme, "://").starts_with(url.rawHost());
}

URL searchURL() {
    return URL("harnwick://search");
}

URL privateTabURL() {
    return URL("harnwick://private");
}

URL askURL() {
    return URL("harnwick://ask");
}

std::optional<URL> shareURL(const URL& url, std::string_view title, ShareDestination destination) {
    if (!acceptsPage(url))
        return std::nullopt;
    return URL("harnwick://share")
        .withQuery(Query::build(
            {{"url", url.string()}, {"title", std::string(title)}, {"to", std::string(rawValue(destination))}}));
}

} // namespace Harnwick::AppDeepLink
