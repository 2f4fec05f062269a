#pragma once

#include "Platform/Base/Enumeration.h"
#include "Platform/Observation/Observable.h"

#include <map>
#include <string>

namespace Harnwick {

class UserDefaults;

enum class DomainPreference { pin, raise, lower, block };

constexpr auto casesOf(DomainPreference) {
    using enum DomainPreference;
    return std::to_array<Case<DomainPreference>>(
        {{pin, "pin", "Pin to top"}, {raise, "raise", "Raise"}, {lower, "lower", "Lower"}, {block, "block", "Block"}});
}

using DomainPreferences = std::map<std::string, DomainPreference, std::less<>>;

/// The preference of the host itself, or else of its nearest parent domain that has one.
std::optional<DomainPreference> preferenceFor(std::string_view host, const DomainPreferences&);

/// The sites that the user wants higher, lower or not at all. The process has one, which all windows share.
class DomainPreferenceStore {
public:
    explicit DomainPreferenceStore(UserDefaults&);

    /// Observable.
    const DomainPreferences& preferences() const { return preferences_.get(); }

    /// Sets the preference, or clears it when the host has that very one.
    void toggle(DomainPreference, std::string_view host);
    void remove(std::string_view host);

private:
    void save(DomainPreferences);

    UserDefaults& defaults_;
    Observable<DomainPreferences> preferences_;
};

} // namespace Harnwick
