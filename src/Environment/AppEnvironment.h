#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Environment/AppCommand.h"
#include "Environment/ProcessStore.h"
#include "Environment/WindowState.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Search/VeltroseSearchEngine.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/Tabs/TabManager.h"

namespace Harnwick {

/// The hub of one window: its services and the state that its views share. It lives as long as the window.
class AppEnvironment : public WindowState, Pinned {
public:
    /// Throws when the local store cannot be opened.
    explicit AppEnvironment(ProcessStore& process);

    const std::shared_ptr<RecordStore> container;
    SettingsStore& settings;
    ProcessStore& process;
    HistoryStore history{*container, settings};
    BookmarkStore bookmarks{*container};
    NoteStore notes{*container};
    TabSessionStore session{*container};
    PermissionManager permissions{*container, settings};
    NetworkTransparencyLog networkLog{*container};
    SearchService search;
    VeltroseSearchEngine veltroseSearch;
    ModelManager models;
    TabManager tabs;

    /// An address from outside that the window has yet to load.
    Observable<std::optional<URL>> requestedURL;

    /// Whether the selected tab, or the whole window, is private.
    bool isBrowsingPrivately() const;
    void togglePrivateBrowsing();

    /// A command that has nothing to act on does nothing.
    void perform(AppCommand);

    /// Closes the tabs, then erases the local store, the models and what sites keep. It stops at the first step
    /// that fails, and throws its error.
    Task<> deleteAllLocalData();

private:
    void connectSearch(KagiAuthService&);

    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

} // namespace Harnwick
