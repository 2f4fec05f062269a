#pragma once

#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/RecordStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Features/SearchEngines/KagiAuthService.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/Tabs/TabManager.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

/// A window's tabs with every service they need, over a store and defaults of their own.
struct TabWorld {
    UserDefaults defaults;
    RecordStore store;
    SettingsStore settings{defaults};
    HistoryStore history{store, settings};
    TabSessionStore session{store};
    KagiAuthService kagi;
    SearchService search{kagi};
    PermissionManager permissions{store, settings};
    SiteSettingsStore sites{defaults};
    FingerprintProtection fingerprint{settings};
    PrivacyStats stats{defaults};
    TabServices services{settings, defaults, history, session, search, permissions, sites, fingerprint, stats};
    TabManager tabs{false, services};
};

} // namespace Harnwick
