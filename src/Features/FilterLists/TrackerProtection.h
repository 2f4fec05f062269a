#pragma once

#include "Features/FilterLists/RuleListStore.h"
#include "Platform/Web/UserScript.h"

namespace Harnwick {

/// The protection that needs no download: the `KnownHosts` are blocked, and third parties get no cookies.
class TrackerProtection {
public:
    // A list that is in the store is never compiled again: raise its version whenever its rules change.
    static constexpr const char* adsListID = "app.harnwick.ads.v2";
    static constexpr const char* trackerListID = "app.harnwick.trackers.v5";
    static constexpr const char* cookieIdentifier = "app.harnwick.thirdpartycookies.v1";

    explicit TrackerProtection(RuleListStore&);

    Task<std::optional<ContentRuleList>> adsList() { return ads_.get(); }
    Task<std::optional<ContentRuleList>> trackerList() { return trackers_.get(); }
    Task<std::optional<ContentRuleList>> cookieList() { return cookies_.get(); }

    /// Collapses the boxes that blocked advertisements leave behind.
    static UserScript cosmeticScript();

private:
    LazyRuleList ads_;
    LazyRuleList trackers_;
    LazyRuleList cookies_;
};

} // namespace Harnwick
