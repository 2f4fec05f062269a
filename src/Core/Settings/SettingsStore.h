#pragma once

#include "Core/Settings/PrivacyProfile.h"
#include "Core/Settings/Setting.h"
#include "Core/Settings/SettingChoices.h"
#include "Core/Utilities/Theme.h"
#include "Platform/Observation/Signal.h"

#include <span>

namespace Harnwick {

/// Every user setting, with its key and the value it has while that key is absent. The process has one, which
/// all windows share. Main thread only.
class SettingsStore : Pinned {
    // Declared first, since every setting is made from it.
    SettingsFile file_;

    /// Within a write of the caller's.
    void setProfileValues(const PrivacyProfile& profile);

public:
    /// A switch that presets set.
    struct ProfileControl {
        std::string_view name;
        std::string_view title;
        Setting<bool> SettingsStore::* setting;
    };

    /// On the first launch, when `defaults` holds none of our keys, the everyday preset is applied. So build this
    /// before anything else writes to them.
    explicit SettingsStore(UserDefaults& defaults);

    static std::span<const ProfileControl> profileControls();

    void applyPrivacyProfile(const PrivacyProfile& profile);
    /// The present settings as a preset.
    PrivacyProfile profileSnapshot(std::string id, std::string name) const;
    /// Adds or replaces a preset of the user's. One with a blank name or a built-in id is ignored.
    void saveCustomPrivacyProfile(PrivacyProfile profile);
    std::string activePrivacyProfileName() const;

    /// What to tell the user while changes cannot be written to the disk. Those changes did not happen.
    std::optional<std::string> saveFailure() const;
    /// What to tell the user of any change of theirs that the settings file refused, this store's or another's.
    static constexpr std::string_view refusal = "Settings couldn’t be saved. The disk may be full, or their folder "
                                                "read-only.";

    /// Emitted once a preset has been applied: each window then starts a fresh privacy session.
    Signal<> privacySessionRestarts;

    // What is kept
    Setting<bool> saveHistory{file_, "hwkx.history", true};
    Setting<bool> saveAIChats{file_, "hwkx.chats", true};
    Setting<bool> indexHistory{file_, "hwkx.index", false};
    Setting<bool> storeEmbeddings{file_, "hwkx.embed", false};
    Setting<bool> allowMemory{file_, "hwkx.memory", false};
    Setting<bool> forgetSitesByDefault{file_, "hwkx.privacy.forgetSites", false};
    Setting<bool> shredHistoryWithSiteData{file_, "hwkx.privacy.shredHistory", true};
    Setting<bool> clearSiteDataOnExit{file_, "hwkx.clearExit", false};

    // Protection
    Setting<bool> blockTrackers{file_, "hwkx.trackers", true};
    Setting<bool> blockAds{file_, "hwkx.ads", true};
    Setting<bool> blockThirdPartyCookies{file_, "hwkx.blockThirdPartyCookies", true};
    Setting<bool> blockPopups{file_, "hwkx.blockPopups", true};
    Setting<bool> httpsOnlyMode{file_, "hwkx.httpsOnly", true};
    Setting<bool> stripTrackingParameters{file_, "hwkx.stripTracking", true};
    Setting<bool> debounceTrackingRedirects{file_, "hwkx.privacy.debounce", true};
    Setting<bool> deAMPEnabled{file_, "hwkx.privacy.deamp", true};
    Setting<bool> blockAutoplay{file_, "hwkx.privacy.blockAutoplay", true};
    Setting<bool> signalGlobalPrivacyControl{file_, "hwkx.gpc", true};
    Setting<bool> fingerprintProtection{file_, "hwkx.privacy.fingerprintProtection", true};
    Setting<bool> blockAllScripts{file_, "hwkx.preset.scripts", false};
    Setting<bool> denyWebsitePermissions{file_, "hwkx.preset.permissions", false};
    Setting<bool> hideAppSwitcherContent{file_, "hwkx.switcher", false};
    Setting<bool> appLockEnabled{file_, "hwkx.appLock", false};
    Setting<AppLockTimeout> appLockTimeout{file_, "hwkx.appLockTimeout", AppLockTimeout::immediately};

    // Private browsing and presets
    Setting<bool> closePrivateTabsOnExit{file_, "hwkx.closePrivate", true};
    Setting<bool> defaultPrivateMode{file_, "hwkx.defaultPrivate", false};
    Setting<bool> ephemeralBrowsing{file_, "hwkx.preset.ephemeral", false};
    Setting<std::string> selectedPrivacyProfileID{file_, "hwkx.preset.selected", "custom"};
    Setting<std::vector<PrivacyProfile>> customPrivacyProfiles{file_, "hwkx.preset.custom"};

    // Search
    Setting<std::string> searchEngineID{file_, "hwkx.search", "duckduckgo"};
    Setting<std::string> customSearchTemplate{file_, "hwkx.customSearch", "https://duckduckgo.com/?q={query}"};
    Setting<bool> duckDuckGoInPrivateMode{file_, "hwkx.ddgPrivate", true};
    Setting<bool> duckDuckGoHTMLSearch{file_, "hwkx.ddgHTML", false};
    Setting<bool> braveSearchSuggestions{file_, "hwkx.search.braveSuggestions", false};
    Setting<bool> braveSearchAPIEnabled{file_, "hwkx.search.braveAPI", true};
    Setting<std::string> searchRegion{file_, "hwkx.search.region"};
    Setting<bool> searchAutoAnswer{file_, "hwkx.search.autoAnswer", true};

    // Assistant and agent
    Setting<bool> historyAccessForAI{file_, "hwkx.historyAI", false};
    Setting<bool> downloadAccessForAI{file_, "hwkx.downloadAI", false};
    Setting<bool> crossTabAccess{file_, "hwkx.crossTab", true};
    Setting<bool> selectionMenuAI{file_, "hwkx.ai.selectionMenu", true};
    Setting<bool> websiteInteraction{file_, "hwkx.siteInteract", false};
    Setting<AgentPermissionLevel> agentPermissionLevel{file_, "hwkx.agentLevel", AgentPermissionLevel::readOnly};
    Setting<AgentEgressScope> agentEgressScope{file_, "hwkx.agentScope", AgentEgressScope::anywhere};
    Setting<bool> agentAuditLogEnabled{file_, "hwkx.audit", true};

    // Models
    Setting<AIExecutionMode> executionMode{file_, "hwkx.execution", AIExecutionMode::localOnly};
    Setting<AIPerformanceMode> performanceMode{file_, "hwkx.perf", AIPerformanceMode::balanced};
    Setting<double> temperature{file_, "hwkx.temp", 0.4};
    Setting<int> maxResponseTokens{file_, "hwkx.maxTokens", 1024};
    Setting<std::optional<std::string>> defaultModelID{file_, "hwkx.model.default"};
    Setting<std::optional<std::string>> lightweightModelID{file_, "hwkx.model.light"};
    Setting<std::optional<std::string>> reasoningModelID{file_, "hwkx.model.reason"};
    Setting<std::optional<std::string>> embeddingModelID{file_, "hwkx.model.embed"};
    Setting<bool> pauseAIUnder20Percent{file_, "hwkx.pause20", true};
    Setting<bool> heavyAIOnlyWhileCharging{file_, "hwkx.heavyCharge", false};
    Setting<bool> disableIndexingOnBattery{file_, "hwkx.noIndexBatt", true};

    Setting<SpeechModelChoice> speechModel{file_, "hwkx.speechModel", SpeechModelChoice::accurate};

    // Models on other computers
    Setting<CloudAIPolicy> cloudPolicy{file_, "hwkx.cloud", CloudAIPolicy::never};
    Setting<std::string> cloudVendorID{file_, "hwkx.cloudVendor", "openai"};
    Setting<std::string> cloudBaseURL{file_, "hwkx.cloudBaseURL"};
    Setting<std::string> cloudModelID{file_, "hwkx.cloudModel"};
    Setting<std::string> privateNetworkBaseURL{file_, "hwkx.privateURL", "http://127.0.0.1:11434"};
    Setting<bool> privateNetworkUsesTLS{file_, "hwkx.privateTLS", false};
    Setting<bool> computerLinkEnabled{file_, "hwkx.computerLink.enabled", false};
    /// Whether this computer shares its models with the user's other computers.
    Setting<bool> computerLinkServing{file_, "hwkx.computerLink.serving", false};

    // Appearance
    Setting<AppearanceMode> appearance{file_, "hwkx.appearance", AppearanceMode::system};
    Setting<AccentChoice> accent{file_, "hwkx.accent", AccentChoice::teal};
    Setting<BackgroundChoice> backgroundChoice{file_, "hwkx.background", BackgroundChoice::standard};
    Setting<bool> reduceMotionOverride{file_, "hwkx.reduceMotion", false};

    // Reader
    Setting<double> readerTextSize{file_, "hwkx.reader.size", 20.0};
    Setting<double> readerSpacing{file_, "hwkx.reader.spacing", 8.0};
    Setting<bool> readerSerif{file_, "hwkx.reader.serif", true};

    // General
    Setting<bool> waybackPrompt{file_, "hwkx.privacy.wayback", true};
    Setting<bool> notifyDownloads{file_, "hwkx.notifyDownloads", true};
    Setting<bool> backgroundPlayback{file_, "hwkx.backgroundPlayback", false};
    Setting<bool> hasCompletedOnboarding{file_, "hwkx.onboarding", false};
    /// Set while a restore of a backup adds to the stores, so that a restore that the process did not outlive is
    /// told at the next start.
    Setting<bool> restoreUnderway{file_, "hwkx.backup.restoreUnderway", false};
};

} // namespace Harnwick
