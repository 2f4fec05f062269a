#pragma once

#include "Platform/URL/URL.h"

#include <optional>
#include <vector>

/// Cleans an address before it is loaded. Needs neither the main thread nor the toolkit.
namespace Harnwick::PrivacyNavigation {

/// Which rewrites apply. `rewritePolicy(settings)` gives the user's choice.
struct RewritePolicy {
    bool debounceRedirects = true;
    bool deAMP = true;
    bool stripTracking = true;
    bool httpsOnly = true;

    bool operator==(const RewritePolicy&) const = default;
};

enum class Rewrite { redirectUnwrapped, ampBypassed, trackingStripped, upgradedToHTTPS };

struct SanitizedURL {
    URL url;
    /// What was done, in order. When it is empty, `url` is byte for byte the address that was given.
    std::vector<Rewrite> rewrites;
};

/// Applies each rewrite once, in the order of `Rewrite`. Counts nothing: hand the result to `PrivacyStats::count`
/// when the cleaned address is really loaded.
SanitizedURL sanitize(const URL& url, RewritePolicy policy);

/// The https form of an http address that is not on the local network.
std::optional<URL> upgradedHTTPS(const URL& url);

/// `url` without its tracking parameters. The other parameters keep their bytes and their order.
URL stripTrackingParameters(const URL& url);

/// Judged by the host as it is written; names are never resolved.
bool isLocalOrPrivateNetwork(const URL& url);

} // namespace Harnwick::PrivacyNavigation
