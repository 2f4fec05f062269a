#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// A privacy preset: a named set of settings that is applied in one step.
struct PrivacyProfile {
    std::string id;
    std::string name;
    /// By the names in `SettingsStore::profileControls()`. A setting that is missing here keeps its value.
    std::map<std::string, bool, std::less<>> controls;
    bool ephemeral = false;
    bool blockScripts = false;
    bool denySitePermissions = false;
    bool localAIOnly = false;
    bool fingerprintProtection = false;

    static const PrivacyProfile& everyday();
    static const PrivacyProfile& ghost();
    static const PrivacyProfile& fortress();
    static const PrivacyProfile& research();
    static const std::vector<PrivacyProfile>& builtIns();

    bool isBuiltIn() const;
    std::string_view subtitle() const;
    std::string_view detail() const;

    bool operator==(const PrivacyProfile&) const = default;
};

} // namespace Harnwick
