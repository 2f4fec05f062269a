#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Environment/AppCommand.h"
#include "Environment/ProcessStore.h"
#include "Environment/WindowState.h"
#include "Features/AddressBar/PrivateSuggestionService.h"
#include "Features/Library/RecentlyClosedService.h"
#include "Features/Library/ShareInboxService.h"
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
    HistoryStore history{*container, settings};
    BookmarkStore bookmarks{*container};
    NoteStore notes{*container};
    TabSessionStore session{*container};
    PermissionManager permissions{*container, settings};
    NetworkTransparencyLog networkLog{*container};
    SearchService search;
    VeltroseSearchEngine veltroseSearch;
    TabManager tabs;
    PrivateSuggestionService suggestions{history, bookmarks};
    RecentlyClosedService closedTabs{*container};
    ShareInboxService inbox{*container, notes};

    /// An address from outside that the window has yet to load.
    Observable<std::optional<URL>> requestedURL;

    /// Whether the selected tab, or the whole window, is private.
    bool isBrowsingPrivately() const;
    void togglePrivateBrowsing();

    /// A command that has nothing to act on does nothing.
    void perform(AppCommand);

private:
    void connectSearch(KagiAuthService&);
    void connectLibrary();

    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

} // namespace Harnwick
