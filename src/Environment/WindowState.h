#pragma once

#include "Core/DeepLinks/AppDeepLink.h"
#include "Platform/Base/UUID.h"
#include "Platform/Observation/Observable.h"

#include <set>

namespace Harnwick {

/// What the second page of the two-page layout shows.
enum class DuoCompanion { none, assistant, tabs };

constexpr auto casesOf(DuoCompanion) {
    return std::to_array<Case<DuoCompanion>>({{DuoCompanion::none, "none", "Close"},
                                              {DuoCompanion::assistant, "assistant", "Ask AI"},
                                              {DuoCompanion::tabs, "tabs", "Tabs"}});
}

/// What the views of one window must agree on, so that a command, a link or a view can change what the window
/// shows without knowing who shows it. None of it is saved.
struct WindowState {
    // Each presents its screen while it is true. Closing the screen writes false.
    Observable<bool> showOnboarding;
    Observable<bool> showAssistant;
    Observable<bool> assistantFullscreen;
    Observable<bool> showTabs;
    Observable<bool> showSettings;
    Observable<bool> showPrivacyPresets;
    Observable<bool> showExitPrivateConfirmation;
    Observable<bool> showHistory;
    Observable<bool> showBookmarks;
    Observable<bool> showDownloads;
    Observable<bool> showNotes;
    Observable<bool> showSavedPages;
    Observable<bool> showCommandPalette;
    Observable<bool> showFindBar;
    Observable<bool> showTrackerShield;
    Observable<bool> showRecentlyClosed;
    Observable<bool> showCrashRestoreBanner;
    /// A restore of a backup that the last process did not finish, until this window is told of it.
    Observable<bool> showRestoreCutShortBanner;
    /// Site data that this start could not erase, until this window is told of it.
    Observable<bool> showUnerasedSiteDataBanner;
    Observable<bool> showWhatsNew;
    /// The window's copy of its lock's state; the gate covers it while this and the lock's setting are on.
    Observable<bool> isAppLocked;
    Observable<bool> showAgentTimeline;
    /// The agent's finished run whose dock the user put away.
    Observable<std::optional<UUID>> agentDockDismissedRunID;
    /// A challenge page has paused the agent: its banner shows until "I finished it".
    Observable<bool> challengePaused;
    /// A request for the tab switcher to group the open tabs.
    Observable<bool> organizeTabsRequested;
    Observable<bool> showSidebar{true};
    Observable<DuoCompanion> duoCompanion;

    // The layout writes these for the browser's header bar, which has the window's buttons at each end where no
    // column stands beside it.
    /// The page has little width, and no sidebar.
    Observable<bool> isCompact;
    Observable<bool> hasLeadingColumn;
    Observable<bool> hasTrailingColumn;
    /// The page is one of the two pages of a folding display.
    Observable<bool> duoInnerDisplay;

    Observable<std::string> addressText;
    Observable<bool> addressBarFocused;
    /// A request, which the address bar takes back once it has the focus.
    Observable<bool> focusAddressBar;
    /// A request, which the assistant's field takes back once it has the focus.
    Observable<bool> focusAssistant;
    /// For the tab switcher's search field, when it opens.
    Observable<std::string> tabSearchPrefill;
    /// Tabs that the user added to the assistant's context, besides the selected one.
    Observable<std::set<UUID>> assistantContextTabIDs;

    /// An address for another program, which the user is being asked about.
    Observable<std::optional<URL>> pendingExternalURL;
    /// A link from another program, which the user is being asked about.
    Observable<std::optional<AppDeepLink::Link>> pendingExternalAction;
};

} // namespace Harnwick
