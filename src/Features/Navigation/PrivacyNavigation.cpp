#include "Features/Navigation/PrivacyNavigation.h"

#include "Core/Security/Hosts.h"
#include "Features/Navigation/DeAMP.h"
#include "Features/Navigation/QueryFilter.h"
#include "Features/Navigation/RedirectDebouncer.h"
#include "Features/Navigation/Resources.h"
#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"

namespace Harnwick::PrivacyNavigation {

namespace {

/// On these, "si" names the person who shared the link. Elsewhere it may mean anything.
constexpr std::string_view shareIdentifierHosts[] = {"youtube.com", "www.youtube.com", "m.youtube.com", "youtu.be"};

bool isTrackingParameter(std::string_view name, const URL& url) {
    static const auto trackingKeys = Text::words(Resources::TrackingParameters_txt());
    const std::string key = Text::lowercasedASCII(name);
    return contains(trackingKeys, key) ||
           (key == "si" && contains(shareIdentifierHosts, Hosts::normalized(url.host())));
}

} // namespace

SanitizedURL sanitize(const URL& url, RewritePolicy policy) {
    SanitizedURL result{url, {}};
    const auto apply = [&](Rewrite rewrite, std::optional<URL> rewritten) {
        if (!rewritten || *rewritten == result.url)
            return;
        result.url = std::move(*rewritten);
        result.rewrites.push_back(rewrite);
    };

    if (policy.debounceRedirects)
        apply(Rewrite::redirectUnwrapped, RedirectDebouncer::unwrap(result.url));
    if (policy.deAMP)
        apply(Rewrite::ampBypassed, DeAMP::canonicalURL(result.url));
    if (policy.stripTracking)
        apply(Rewrite::trackingStripped, stripTrackingParameters(result.url));
    if (policy.httpsOnly)
        apply(Rewrite::upgradedToHTTPS, upgradedHTTPS(result.url));
    return result;
}

std::optional<URL> upgradedHTTPS(const URL& url) {
    if (url.scheme() != "http" || isLocalOrPrivateNetwork(url))
        return std::nullopt;
    return url.withScheme("https");
}

URL stripTrackingParameters(const URL& url) {
    // What follows a "?" in a data: or mailto: address is content.
    if (!url.isWeb())
        return url;
    return withoutQueryItems(url, [&](std::string_view name) { return isTrackingParameter(name, url); });
}

bool isLocalOrPrivateNetwork(const URL& url) {
    const std::string host = Hosts::normalized(url.host());
    return host == "localhost" || host == "::1" || host.ends_with(".local") || Hosts::isRFC1918(host);
}

} // namespace Harnwick::PrivacyNavigation
