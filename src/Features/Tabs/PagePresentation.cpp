#include "Features/Tabs/PagePresentation.h"

#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Localization.h"

namespace Harnwick {

namespace {

constexpr std::string_view zoomKey = "hwkx.pageZoomByHost";
using ZoomTable = std::map<std::string, double>;

} // namespace

double PageZoomService::clamped(double factor) {
    return std::clamp(factor, 0.75, 3.0);
}

double PageZoomService::zoom(const std::string& host) const {
    return clamped(memberAs<double>(defaults_.value(zoomKey), host).value_or(1.0));
}

void PageZoomService::setZoom(double factor, const std::string& host) const {
    auto table = defaults_.get<ZoomTable>(zoomKey).value_or(ZoomTable());
    table[host] = clamped(factor);
    // The tab keeps its zoom either way; a refusal tells the user that the site's won't be remembered.
    defaults_.change(zoomKey, table);
}

std::string DesktopSiteService::userAgent(bool desktop) {
    return desktop ? "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                     "Version/18.0 Safari/605.1.15"
                   : "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                     "Version/18.0 Mobile/15E148 Safari/604.1";
}

std::string PageLoadFailure::message(const LoadError& error) {
    switch (error.kind()) {
    case LoadError::Kind::secureConnection:
        return tr("This site’s encrypted connection failed. The certificate may be invalid. "
                  "This app will not skip the warning.");
    case LoadError::Kind::offline: return tr("You appear to be offline. Check your connection and try again.");
    case LoadError::Kind::hostNotFound:
        return tr("This site can’t be found. Check the address for a typing mistake, or try again later.");
    case LoadError::Kind::badAddress: return tr("This address doesn’t look like a valid URL.");
    case LoadError::Kind::timedOut: return tr("The page took too long to load. Try again.");
    default: return error.what();
    }
}

std::optional<URL> PageLoadFailure::upgradedAddress(const PrivacyNavigation::SanitizedURL& clean) {
    if (std::ranges::find(clean.rewrites, PrivacyNavigation::Rewrite::upgradedToHTTPS) != clean.rewrites.end())
        return clean.url;
    return std::nullopt;
}

} // namespace Harnwick
