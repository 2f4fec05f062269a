#include "Features/Tabs/DocumentSite.h"

namespace Harnwick {
namespace {

std::optional<URL> webOrigin(const URL& url) {
    if (!url.isWeb() || url.host().empty())
        return std::nullopt;
    return URL::parse(url.origin() + "/");
}

} // namespace

DocumentSite DocumentSite::of(std::string_view engineOrigin, const std::optional<URL>& address) {
    const auto parsed = URL::parse(std::string(engineOrigin) + "/");
    if (auto origin = parsed ? webOrigin(*parsed) : std::nullopt)
        return {.kind = Kind::web, .origin = std::move(origin), .engineOrigin = std::string(engineOrigin)};
    if (auto served = address ? webOrigin(*address) : std::nullopt)
        return {.kind = Kind::web, .origin = std::move(served), .engineOrigin = std::string(engineOrigin)};
    return {.kind = address && address->isFile() ? Kind::local : Kind::none, .engineOrigin = std::string(engineOrigin)};
}

DocumentSite DocumentSite::fromAddress(const std::optional<URL>& address) {
    if (!address)
        return {};
    if (auto origin = webOrigin(*address))
        return {.kind = Kind::web, .origin = origin, .engineOrigin = address->origin()};
    const auto& scheme = address->scheme();
    if (scheme == "blob") {
        // A blob:'s address holds the origin of the page that made it, which no page can choose.
        const auto maker = URL::parse(address->path());
        if (auto origin = maker ? webOrigin(*maker) : std::nullopt)
            return {.kind = Kind::web, .origin = origin, .engineOrigin = maker->origin()};
        return {.kind = Kind::none, .engineOrigin = "null"};
    }
    if (scheme == "data")
        return {.kind = Kind::none, .engineOrigin = "null"};
    if (address->isFile())
        return {.kind = Kind::local, .engineOrigin = "file://"};
    return {};
}

} // namespace Harnwick
