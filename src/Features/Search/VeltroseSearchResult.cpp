#include "Features/Search/VeltroseSearchResult.h"

#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <algorithm>

namespace Harnwick {

std::string VeltroseSearchResult::host() const {
    return std::string(Host::withoutWWW(url.host()));
}

PageSearchResult VeltroseSearchResult::asPageSearchResult() const {
    auto text = snippet;
    for (const auto& extra : extraSnippets)
        text += " " + extra;
    return {title, url, text, siteName};
}

std::string_view attribution(VeltroseSearchBackend backend) {
    return backend == VeltroseSearchBackend::braveAPI
               ? "Results by Brave Search, fetched with your API key."
               : "Results by DuckDuckGo, fetched by this browser without an account.";
}

void VeltroseSearchResponse::add(VeltroseSearchResult result) {
    if (result.url.isWeb() && std::ranges::find(results, result.url, &VeltroseSearchResult::url) == results.end())
        results.push_back(std::move(result));
}

bool DiscussionsFilter::isDiscussion(const VeltroseSearchResult& result) {
    static const auto sites =
        Text::words("reddit.com stackexchange.com stackoverflow.com superuser.com serverfault.com askubuntu.com "
                    "news.ycombinator.com quora.com lemmy.world lemmy.ml discourse.group answers.microsoft.com "
                    "discussions.apple.com community.spotify.com forums.macrumors.com gitter.im");
    const auto host = result.host();
    if (std::ranges::any_of(sites, [&](auto site) { return Host::isWithin(host, site); }))
        return true;
    if (host.starts_with("forum.") || host.starts_with("forums.") || host.starts_with("community.") ||
        Text::contains(host, ".forum."))
        return true;
    const auto path = Text::lowercased(result.url.path());
    return path.starts_with("/t/") || std::ranges::any_of(std::array{"/forum", "/thread", "/comments/", "/discussion"},
                                                          [&](auto part) { return Text::contains(path, part); });
}

} // namespace Harnwick
