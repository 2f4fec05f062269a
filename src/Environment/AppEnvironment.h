#pragma once

#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Environment/ProcessStore.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Search/VeltroseSearchEngine.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/Tabs/TabManager.h"

namespace Harnwick {

/// The hub of one window: its services and the state that its views share. It lives as long as the window.
class AppEnvironment : Pinned {
public:
    /// Throws when the local store cannot be opened.
    explicit AppEnvironment(ProcessStore& process);

    const std::shared_ptr<RecordStore> container;
    SettingsStore& settings;
    HistoryStore history{*container, settings};
    TabSessionStore session{*container};
    PermissionManager permissions{*container, settings};
    NetworkTransparencyLog networkLog{*container};
    SearchService search;
    VeltroseSearchEngine veltroseSearch;
    TabManager tabs;

    /// An address from outside that the window has yet to load.
    Observable<std::optional<URL>> requestedURL;
    /// An address for another program, which the user is being asked about.
    Observable<std::optional<URL>> pendingExternalURL;

private:
    void connectSearch(KagiAuthService&);

    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

} // namespace Harnwick
