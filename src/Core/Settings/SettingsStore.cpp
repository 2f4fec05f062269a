#include "Core/Settings/SettingsStore.h"

#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

constexpr std::size_t profileNameLimit = 60;

constexpr SettingsStore::ProfileControl controls[] = {
    {"saveHistory", "Save browsing history", &SettingsStore::saveHistory},
    {"saveAIChats", "Save AI chats", &SettingsStore::saveAIChats},
    {"indexHistory", "Index history", &SettingsStore::indexHistory},
    {"storeEmbeddings", "Store embeddings", &SettingsStore::storeEmbeddings},
    {"allowMemory", "Allow AI memory", &SettingsStore::allowMemory},
    {"blockTrackers", "Block known trackers", &SettingsStore::blockTrackers},
    {"blockAds", "Block known ads", &SettingsStore::blockAds},
    {"blockThirdPartyCookies", "Block third-party cookies (WebKit rules)", &SettingsStore::blockThirdPartyCookies},
    {"blockPopups", "Block automatic pop-ups", &SettingsStore::blockPopups},
    {"httpsOnlyMode", "Upgrade HTTP to HTTPS", &SettingsStore::httpsOnlyMode},
    {"stripTrackingParameters", "Strip tracking parameters", &SettingsStore::stripTrackingParameters},
    {"debounceTrackingRedirects", "Skip tracking redirects", &SettingsStore::debounceTrackingRedirects},
    {"deAMPEnabled", "Open publisher pages instead of AMP", &SettingsStore::deAMPEnabled},
    {"blockAutoplay", "Require a click for media playback", &SettingsStore::blockAutoplay},
    {"signalGlobalPrivacyControl", "Signal Global Privacy Control", &SettingsStore::signalGlobalPrivacyControl},
    {"hideAppSwitcherContent", "Hide content when inactive", &SettingsStore::hideAppSwitcherContent},
    {"forgetSitesByDefault", "Forget site data after its last tab closes", &SettingsStore::forgetSitesByDefault},
    {"shredHistoryWithSiteData", "Remove history when forgetting a site", &SettingsStore::shredHistoryWithSiteData},
    {"braveSearchSuggestions", "Send search text for online suggestions", &SettingsStore::braveSearchSuggestions},
    {"historyAccessForAI", "Allow AI to access history", &SettingsStore::historyAccessForAI},
    {"downloadAccessForAI", "Allow AI to access downloads", &SettingsStore::downloadAccessForAI},
    {"websiteInteraction", "Allow website interaction", &SettingsStore::websiteInteraction},
    {"crossTabAccess", "Allow cross-tab AI context", &SettingsStore::crossTabAccess},
    {"duckDuckGoInPrivateMode", "DuckDuckGo in private sessions", &SettingsStore::duckDuckGoInPrivateMode},
    {"duckDuckGoHTMLSearch", "Use DuckDuckGo HTML search", &SettingsStore::duckDuckGoHTMLSearch},
    {"closePrivateTabsOnExit", "Close tabs when leaving Private Mode", &SettingsStore::closePrivateTabsOnExit},
    {"defaultPrivateMode", "Start with private tabs", &SettingsStore::defaultPrivateMode},
    {"clearSiteDataOnExit", "Clear normal site data on exit", &SettingsStore::clearSiteDataOnExit},
    {"agentAuditLogEnabled", "Save agent audit log", &SettingsStore::agentAuditLogEnabled},
};

} // namespace

SettingsStore::SettingsStore(UserDefaults& defaults) : file_{defaults} {
    // The program's own choice, which holds in this run even where the file can't take it, so that a first start on a
    // read-only folder still keeps no history.
    if (std::ranges::none_of(defaults.keys(), [](const std::string& key) { return key.starts_with("hwkx."); }))
        file_.isSaved.set(defaults.batch([&] { setProfileValues(PrivacyProfile::everyday()); }));
}

std::span<const SettingsStore::ProfileControl> SettingsStore::profileControls() {
    return controls;
}

void SettingsStore::applyPrivacyProfile(const PrivacyProfile& profile) {
    // One write, so that a crash cannot leave half a preset, and a full disk keeps the whole of the one before.
    const bool isKept = file_.defaults.changeAll([&] { setProfileValues(profile); });
    file_.noteSaved(isKept);
    if (isKept)
        privacySessionRestarts.emit();
}

void SettingsStore::setProfileValues(const PrivacyProfile& profile) {
    for (const auto& control : controls) {
        if (const auto held = profile.controls.find(control.name); held != profile.controls.end())
            (this->*control.setting).set(held->second);
    }
    ephemeralBrowsing.set(profile.ephemeral);
    blockAllScripts.set(profile.blockScripts);
    denyWebsitePermissions.set(profile.denySitePermissions);
    fingerprintProtection.set(profile.fingerprintProtection);
    if (profile.localAIOnly) {
        executionMode.set(AIExecutionMode::localOnly);
        cloudPolicy.set(CloudAIPolicy::never);
        computerLinkEnabled.set(false);
    }
    selectedPrivacyProfileID.set(profile.id);
}

PrivacyProfile SettingsStore::profileSnapshot(std::string id, std::string name) const {
    PrivacyProfile profile{
        .id = std::move(id),
        .name = std::move(name),
        .ephemeral = *ephemeralBrowsing,
        .blockScripts = *blockAllScripts,
        .denySitePermissions = *denyWebsitePermissions,
        .localAIOnly = *executionMode == AIExecutionMode::localOnly && *cloudPolicy == CloudAIPolicy::never &&
                       !*computerLinkEnabled,
        .fingerprintProtection = *fingerprintProtection,
    };
    for (const auto& control : controls)
        profile.controls.emplace(control.name, (this->*control.setting).get());
    return profile;
}

void SettingsStore::saveCustomPrivacyProfile(PrivacyProfile profile) {
    profile.name = std::string(Text::prefix(Text::trim(profile.name), profileNameLimit));
    if (profile.name.empty() || profile.isBuiltIn())
        return;
    auto profiles = *customPrivacyProfiles;
    std::erase_if(profiles, [&](const PrivacyProfile& stored) { return stored.id == profile.id; });
    profiles.push_back(std::move(profile));
    customPrivacyProfiles.set(std::move(profiles));
}

std::string SettingsStore::activePrivacyProfileName() const {
    for (const auto* profiles : {&PrivacyProfile::builtIns(), &*customPrivacyProfiles}) {
        const auto selected = std::ranges::find(*profiles, *selectedPrivacyProfileID, &PrivacyProfile::id);
        if (selected != profiles->end())
            return *selected == profileSnapshot(selected->id, selected->name) ? selected->name
                                                                              : "Custom Mode · Modified";
    }
    return "Custom Mode";
}

std::optional<std::string> SettingsStore::saveFailure() const {
    if (*file_.isSaved)
        return std::nullopt;
    return std::string(refusal);
}

} // namespace Harnwick
