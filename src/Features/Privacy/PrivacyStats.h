#pragma once

#include "Features/Navigation/PrivacyNavigation.h"
#include "Platform/Base/Enumeration.h"
#include "Platform/Observation/Observable.h"

#include <cstdint>
#include <map>
#include <string>

namespace Harnwick {

class UserDefaults;

enum class PrivacyCounter {
    httpsUpgrades,
    trackingParametersStripped,
    redirectsDebounced,
    ampPagesBypassed,
    sitesForgotten,
    scriptBlockedPages,
    waybackRecoveries,
};

constexpr auto casesOf(PrivacyCounter) {
    using enum PrivacyCounter;
    return std::to_array<Case<PrivacyCounter>>({
        {httpsUpgrades, "httpsUpgrades", "Connections upgraded to HTTPS"},
        {trackingParametersStripped, "trackingParametersStripped", "Tracking parameters removed"},
        {redirectsDebounced, "redirectsDebounced", "Tracking redirects skipped"},
        {ampPagesBypassed, "ampPagesBypassed", "AMP pages replaced by the publisher's page"},
        {sitesForgotten, "sitesForgotten", "Sites forgotten"},
        {scriptBlockedPages, "scriptBlockedPages", "Pages loaded with scripts blocked"},
        {waybackRecoveries, "waybackRecoveries", "Pages recovered from the Wayback Machine"},
    });
}

/// Running totals of what the privacy features did. They hold numbers only, never a site. One for the process.
class PrivacyStats {
public:
    explicit PrivacyStats(UserDefaults& defaults);

    /// Observable.
    std::int64_t value(PrivacyCounter counter) const;

    void increment(PrivacyCounter counter, std::int64_t amount = 1);
    /// Counts each rewrite that led to a cleaned address.
    void count(const PrivacyNavigation::SanitizedURL& cleaned);
    void reset();

private:
    using Totals = std::map<std::string, std::int64_t, std::less<>>;

    UserDefaults& defaults_;
    Observable<Totals> totals_;
};

} // namespace Harnwick
