#include "Core/Settings/PrivacyProfile.h"

#include <algorithm>

namespace Harnwick {

namespace {

struct Kind {
    bool ephemeral = false;
    bool strict = false;
};

PrivacyProfile make(std::string id, std::string name, Kind kind) {
    return {
        .id = std::move(id),
        .name = std::move(name),
        .controls =
            {
                {"saveHistory", false},
                {"saveAIChats", false},
                {"indexHistory", false},
                {"storeEmbeddings", false},
                {"allowMemory", false},
                {"blockTrackers", true},
                {"blockAds", true},
                {"blockThirdPartyCookies", true},
                {"blockPopups", true},
                {"httpsOnlyMode", true},
                {"stripTrackingParameters", true},
                {"debounceTrackingRedirects", true},
                {"deAMPEnabled", true},
                {"blockAutoplay", true},
                {"signalGlobalPrivacyControl", true},
                {"hideAppSwitcherContent", kind.ephemeral || kind.strict},
                {"forgetSitesByDefault", kind.strict},
                {"shredHistoryWithSiteData", true},
                {"braveSearchSuggestions", false},
                {"historyAccessForAI", false},
                {"downloadAccessForAI", false},
                {"websiteInteraction", false},
                {"crossTabAccess", !kind.strict},
                {"duckDuckGoInPrivateMode", true},
                {"duckDuckGoHTMLSearch", kind.strict},
                {"closePrivateTabsOnExit", true},
                {"defaultPrivateMode", kind.ephemeral},
                {"clearSiteDataOnExit", false},
                {"agentAuditLogEnabled", !kind.ephemeral},
            },
        .ephemeral = kind.ephemeral,
        .blockScripts = kind.strict,
        .denySitePermissions = kind.strict,
        .localAIOnly = true,
        .fingerprintProtection = true,
    };
}

struct Description {
    std::string_view subtitle;
    std::string_view detail;
};

Description describe(std::string_view id) {
    if (id == "everyday")
        return {"Default mode · Balanced protection",
                "Blocks known trackers and third-party cookies while keeping scripts and first-party sign-ins "
                "available. Bookmarks stay saved; history and chat saving are off."};
    if (id == "ghost")
        return {"Ephemeral browsing · No saved session",
                "Temporary cookies and tabs, no saved history or restored session. Close the session to discard its "
                "browsing data. Files and items you explicitly save remain."};
    if (id == "fortress")
        return {"Maximum restrictions · Some websites may break",
                "Blocks website scripts, known trackers, pop-ups and website camera, microphone and location requests. "
                "Randomizes supported fingerprinting values. Some websites will break."};
    if (id == "research")
        return {"Private productivity · Local AI",
                "A separate temporary browsing session with on-device AI. Save useful pages and notes explicitly to "
                "your local library; unsaved browsing data is discarded."};
    return {"Personalized rules · Reusable profile",
            "Your reusable privacy controls. Applying this profile starts a fresh browsing session."};
}

} // namespace

const PrivacyProfile& PrivacyProfile::everyday() {
    return builtIns()[0];
}

const PrivacyProfile& PrivacyProfile::ghost() {
    return builtIns()[1];
}

const PrivacyProfile& PrivacyProfile::fortress() {
    return builtIns()[2];
}

const PrivacyProfile& PrivacyProfile::research() {
    return builtIns()[3];
}

const std::vector<PrivacyProfile>& PrivacyProfile::builtIns() {
    static const std::vector profiles{
        make("everyday", "Everyday Private", {}),
        make("ghost", "Ghost Mode", {.ephemeral = true}),
        make("fortress", "Fortress Mode", {.strict = true}),
        make("research", "Research Mode", {.ephemeral = true}),
    };
    return profiles;
}

bool PrivacyProfile::isBuiltIn() const {
    return std::ranges::count(builtIns(), id, &PrivacyProfile::id) > 0;
}

std::string_view PrivacyProfile::subtitle() const {
    return describe(id).subtitle;
}

std::string_view PrivacyProfile::detail() const {
    return describe(id).detail;
}

} // namespace Harnwick
