#pragma once

#include "Platform/Observation/Observable.h"

#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

class SettingsStore;

/// Makes the script that adds noise to what a page can measure. A site gets the same noise throughout one launch,
/// and other noise than any other site, than in private, and than in any other launch. One for the process.
class FingerprintProtection {
public:
    explicit FingerprintProtection(const SettingsStore& settings);

    /// For every frame, at the start of the document, in the page's own world. None while protection is off.
    std::optional<std::string> userScript(std::string_view host, bool isPrivate) const;

    /// 32 hexadecimal digits.
    std::string seed(std::string_view host, bool isPrivate) const;

    /// Gives private tabs new seeds and, unless `privateOnly`, normal tabs too.
    void rotate(bool privateOnly);
    /// Grows with each rotation, after which scripts made earlier are stale.
    int generation() const { return generation_.get(); }

private:
    const SettingsStore& settings_;
    std::string sessionKey_;
    std::string privateSessionKey_;
    Observable<int> generation_;
};

/// Scripts for every frame, at the start of the document, in the page's own world.
namespace FingerprintReduction {

std::string_view globalPrivacyControlScript();
std::string_view referrerPolicyScript();

} // namespace FingerprintReduction

} // namespace Harnwick
