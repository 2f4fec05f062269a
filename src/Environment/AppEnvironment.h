#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Environment/AppCommand.h"
#include "Environment/AssistantServices.h"
#include "Environment/ProcessStore.h"
#include "Environment/WindowState.h"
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
    AssistantServices ai;

    /// An address from outside that the window has yet to load.
    Observable<std::optional<URL>> requestedURL;

    /// Whether the selected tab, or the whole window, is private.
    bool isBrowsingPrivately() const;
    void togglePrivateBrowsing();

    /// A command that has nothing to act on does nothing.
    void perform(AppCommand);

    /// Up to four pages that the assistant may read: the anchor's, then those of the attached tabs, then for a
    /// comparison those of the other tabs. Private and other pages never mix, and a site that refuses the assistant
    /// is not read; when the anchor's refuses, nothing is.
    Task<std::vector<SourcePage>> collectPages(TabManager::Tab anchor, bool compareTabs, std::set<UUID> extraTabIDs);
    /// Asks about the selected tab, in place of any question that is running. It does not show the panel.
    void askAssistant(std::string question, std::optional<PageAIAction> action = std::nullopt);
    /// For the selected tab, unless the open conversation has begun.
    void startConversationIfNone();
    void startNewChat();
    /// What the address field submits: a question goes to the assistant, and anything else to the tabs. Returns
    /// whether it was a question.
    bool submitAddress(std::string_view text);

private:
    void connectSearch(KagiAuthService&);

    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

} // namespace Harnwick
