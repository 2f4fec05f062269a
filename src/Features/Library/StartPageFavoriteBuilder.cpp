#include "Features/Library/StartPageFavoriteBuilder.h"

#include "Platform/Text/Text.h"

#include <set>

namespace Harnwick::StartPageFavoriteBuilder {

std::string normalizedHost(const URL& url) {
    const auto& source = url.host().empty() ? url.string() : url.host();
    return Text::replaceAll(Text::lowercased(source), "www.", "");
}

std::string displayName(std::string_view title, const URL& url) {
    const auto trimmed = Text::trim(title);
    const auto host = normalizedHost(url);
    std::string firstLabel = host;
    for (const auto piece : Text::split(host, "."))
        if (!piece.empty()) {
            firstLabel = piece;
            break;
        }
    const auto lowerTitle = Text::lowercased(trimmed);
    if (trimmed.empty() || lowerTitle == host || (!url.host().empty() && lowerTitle == Text::lowercased(url.host())))
        return Text::capitalized(firstLabel);
    if (!Text::isLongerThan(trimmed, 14))
        return std::string(trimmed);
    return std::string(Text::prefix(trimmed, 13)) + "…";
}

std::vector<StartPageFavoriteSlot> slots(const std::vector<StartPageSite>& bookmarks,
                                         const std::vector<StartPageSite>& frequent, int limit) {
    if (limit <= 0)
        return {};
    const auto wanted = static_cast<std::size_t>(limit);
    std::vector<StartPageFavoriteSlot> result;
    std::set<std::string> seen;
    for (const auto* list : {&bookmarks, &frequent})
        for (const auto& site : *list) {
            if (result.size() >= wanted)
                break;
            if (seen.insert(normalizedHost(site.url)).second)
                result.emplace_back(site);
        }
    for (int place = 0; result.size() < wanted; ++place)
        result.emplace_back(place);
    return result;
}

double hue(const URL& url) {
    std::uint64_t sum = 0;
    const auto host = normalizedHost(url);
    for (std::size_t offset = 0; offset < host.size();)
        sum += Text::nextCodePoint(host, offset);
    return static_cast<double>(sum % 360) / 360.0;
}

std::string initial(const StartPageSite& site) {
    const auto source = site.title.empty() ? normalizedHost(site.url) : site.title;
    return Text::uppercased(Text::prefix(source, 1));
}

} // namespace Harnwick::StartPageFavoriteBuilder
