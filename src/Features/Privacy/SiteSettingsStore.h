#pragma once

#include "Platform/Observation/Observable.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace Harnwick {

class UserDefaults;

struct SiteShieldSettings {
    /// Content blocking is off.
    bool shieldsDown = false;
    bool blockScripts = false;
    /// The site's data is removed when its last tab closes.
    bool forgetOnClose = false;

    bool isDefault() const { return *this == SiteShieldSettings{}; }
    bool operator==(const SiteShieldSettings&) const = default;
};

/// The user's exceptions for single sites, by `Hosts::registrableDomain`. Observable. One for the process, since
/// the map is stored whole.
///
/// Entries stored when a site was reckoned by its last labels alone keep the hosts they had: an entry named
/// "github.io" still speaks for every host below it that has no entry of its own site, and a change made on such a
/// host changes it, as it did when it was made. Those entries are the ones that the first start of this reckoning
/// found; one made since speaks only for its own site, so that an exception made on "github.io" itself does not
/// reach every owner of a name under it.
class SiteSettingsStore {
public:
    using Sites = std::map<std::string, SiteShieldSettings>;

    explicit SiteSettingsStore(UserDefaults& defaults);

    /// Only the sites that differ from the default.
    const Sites& sites() const { return sites_.get(); }
    SiteShieldSettings settings(std::string_view host) const;
    /// The name of the entry that speaks for `host`, or would once it is set; none for a host without a site.
    std::optional<std::string> entryName(std::string_view host) const;

    void update(std::string_view host, const std::function<void(SiteShieldSettings&)>& change);
    void reset();

private:
    void save(Sites sites);

    UserDefaults& defaults_;
    Observable<Sites> sites_;
    /// The names of the entries stored by the former reckoning that are still there.
    std::set<std::string> formerEntries_;
};

} // namespace Harnwick
