#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Security/HandedAddress.h"
#include "Environment/AgentServices.h"
#include "Environment/AppCommand.h"
#include "Environment/AppInformationServices.h"
#include "Environment/AssistantServices.h"
#include "Environment/BackupAndSyncServices.h"
#include "Environment/ComputerLinkServices.h"
#include "Environment/LibraryIndexServices.h"
#include "Environment/OrganisationServices.h"
#include "Environment/ProcessStore.h"
#include "Environment/ResearchServices.h"
#include "Environment/TranslationServices.h"
#include "Environment/VoiceServices.h"
#include "Environment/WindowState.h"
#include "Features/Downloads/DownloadManager.h"
#include "Features/Downloads/PrintPDFService.h"
#include "Features/Library/ShareInboxService.h"
#include "Features/Lifecycle/PerformanceBudgetService.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Search/VeltroseSearchEngine.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/SiteData/SiteDataForgetService.h"
#include "Features/Tabs/AddressSuggestions.h"
#include "Features/Tabs/RecentlyClosedService.h"
#include "Features/Tabs/TabManager.h"
#include "Features/Tabs/WorkspaceService.h"
#include "Platform/Async/Continuation.h"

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
    DownloadManager downloads;
    SearchService search;
    VeltroseSearchEngine veltroseSearch;
    ContentBlocking& contentBlocking;
    TabManager tabs;
    PerformanceBudgetService performance;
    RecentlyClosedService closedTabs{*container};
    WorkspaceService workspaces{*container};
    OrganisationServices organisation{*container, bookmarks};
    PrivateSuggestionService suggestions{history, bookmarks};
    PrintPDFService printPDF{downloads};
    AppInformationServices information{process.defaults};

    /// What a page asks for that the user has not decided for its site; the answer is not stored.
    struct PermissionQuestion {
        std::uint64_t number = 0;
        WebPermission permission{};
        std::string host;

        bool operator==(const PermissionQuestion&) const = default;
    };
    Observable<std::optional<PermissionQuestion>> pendingPermission;
    /// Answers the question, if one waits.
    void answerPermission(bool allows);
    ShareInboxService inbox{*container, notes};
    AssistantServices ai;
    ComputerLinkServices computerLink{process, networkLog, ai};
    /// Spoken searches and commands, and reading aloud.
    VoiceServices voice{settings};
    /// The saved traces of research, for every feature that reads them.
    ResearchEngine researchEngine{*container};
    LibraryIndexServices library{{.rag = ai.rag,
                                  .vectors = ai.vectors,
                                  .settings = settings,
                                  .bookmarks = bookmarks,
                                  .notes = notes,
                                  .conversations = ai.conversations,
                                  .downloads = downloads,
                                  .research = researchEngine}};
    /// Research, fact checks, product tables, and watched pages and prices.
    ResearchServices research{{.store = *container,
                               .research = researchEngine,
                               .notes = notes,
                               .networkLog = networkLog,
                               .background = process.backgroundTasks,
                               .tabs = tabs}};
    TranslationServices translation{ai.llm, ai.assistant};
    BackupAndSyncServices backupAndSync{{.store = *container,
                                         .defaults = process.defaults,
                                         .settings = settings,
                                         .bookmarks = bookmarks,
                                         .notes = notes,
                                         .conversations = ai.conversations,
                                         .research = researchEngine}};
    AgentServices agent{*container,
                        {.settings = settings,
                         .tabs = tabs,
                         .permissions = permissions,
                         .notes = notes,
                         .bookmarks = bookmarks,
                         .search = search,
                         .networkLog = networkLog,
                         .tabGroups = organisation.tabGroups,
                         .llm = ai.llm,
                         .assistant = ai.assistant}};
    /// Sees the normal tabs of every window, so that a site open elsewhere keeps its data.
    SiteDataForgetService siteData;

    /// Addresses from outside that the window has yet to open.
    Observable<std::vector<HandedAddress>> handedAddresses;
    /// Why each address that could not be opened was not, one sentence an address, until the person has read them:
    /// those from outside, and the files that a page would open.
    Observable<std::vector<std::string>> unopenedAddresses;
    /// Opens an address from outside in a tab: the start page's, or a new one, whose page loads at once also when
    /// another tab comes to the front after it. A file becomes one that tabs may read; one that can't be opened is
    /// told.
    void openHanded(const HandedAddress&);
    /// Adds the sentence to those shown, unless it is among them.
    void tellUnopened(std::string sentence);

    /// Whether the selected tab, or the whole window, is private.
    bool isBrowsingPrivately() const;
    void togglePrivateBrowsing();

    /// While the lock is on and this window is locked; the gate then covers the window and its sheets.
    bool isLockGateShown() const { return *isAppLocked && *settings.appLockEnabled; }
    /// A command that has nothing to act on does nothing.
    void perform(AppCommand);
    /// Saves the selected page among the downloads and shows them; a failure becomes the tab's error.
    void savePageAsPDF();
    /// Downloads the file of the page's first video, if it is a plain web file; else the tab's error says why not.
    void saveVideo();

    /// A "harnwick" link from another program. One that brings data waits in `pendingExternalAction` for the
    /// user's consent; while one waits, the next such link is dropped.
    void handleOpenURL(const URL&);
    void performExternalAction(const AppDeepLink::Link&);

    /// Empties the local store kind by kind, then removes what sites keep. Settings, secrets, files and the open tabs
    /// stay. The first failure ends it, and is thrown; what was deleted before it stays deleted.
    Task<> deleteAllLocalData();
    /// The store's part of it.
    void deleteAllRecords();

    /// Ends what could carry over from one privacy preset into the next.
    void restartPrivacySession();
    /// Removes what sites keep, when the settings ask for that on leaving. What the engine has not removed within a
    /// few seconds, the next start removes.
    Task<> clearSiteDataIfNeeded();
    void handleMemoryPressure();
    /// Downloads the protection lists that have fallen due, unless this window browses privately. The lists say
    /// when they are due, so that a check that finds nothing to do costs nothing, and every window shares them, so
    /// that two windows never fetch one list at once.
    void updateProtectionListsIfDue();
    /// Whether a picture of the window, as the desktop takes when it loses the focus, could show something private.
    bool needsCover() const;

    /// Up to four pages that the assistant may read: the anchor's, then those of the attached tabs, then for a
    /// comparison those of the other tabs. Private and other pages never mix, and a site that refuses the assistant
    /// is not read; when the anchor's refuses, nothing is.
    Task<std::vector<SourcePage>> collectPages(TabManager::Tab anchor, bool compareTabs, std::set<UUID> extraTabIDs);
    /// Asks about the selected tab, in place of any question that is running. It does not show the panel.
    void askAssistant(std::string question, std::optional<PageAIAction> action = std::nullopt);
    /// Summarises or compares the open tabs among `marked`, in the order of the tab strip, in the panel. Tabs of
    /// both browsing modes, or none still open, are refused with a sentence in the panel and read nothing.
    void askAboutTabs(const std::set<UUID>& marked, bool summarize);
    /// For the selected tab, unless the open conversation has begun.
    void startConversationIfNone();
    void startNewChat();
    /// Indexes a page that has loaded, for the assistant to find later, while the settings ask for that. Private
    /// pages, sites that refuse the assistant and, if the settings say so, a computer on battery index nothing.
    Task<> ingestIfNeeded(PageContent page, bool isPrivate);
    /// "I finished it" on the challenge banner: the agent may act again.
    void finishChallenge();

    /// What the address field submits: a question goes to the assistant, and anything else to the tabs. Returns
    /// whether it was a question.
    bool submitAddress(std::string_view text);
    /// What the page's selection menu and the selection bar offer: the selection filed as a quotation note, or a
    /// prepared question about it for the assistant, with the selection as its only page when it is long enough to
    /// be evidence. A selection too short to ask about, or a window without a tab, does nothing.
    void askAboutSelection(std::string_view text, SelectionMenuItem);

private:
    void connectSearch(KagiAuthService&);
    /// The user's own indexed pages that match, best first.
    Task<std::vector<VeltroseSearchEngine::LibraryHit>> searchLibrary(std::string terms);
    void connectContentBlocking();
    void takeStartUpSteps(ProcessStore&);
    void connectTabs();
    Task<bool> askPermission(WebPermission, std::string host);

    std::optional<Continuation<bool>> permissionAnswer_;
    void connectLibrary();
    // Launches that stage the window for pictures or for a test of the assistant. An ordinary one is left alone.
    void applyScreenshotLaunchIfNeeded();
    void applySelfTestLaunchIfNeeded();
    void summarizeSelectedTabAfter(Duration delay, bool startsChat);
    /// The address of `HWKX_SCREENSHOT_URL`, or else the example article, in the selected tab.
    void loadScreenshotPage();
    /// Does nothing where the program came without it.
    void loadExampleArticle();
    void connectPageIndexing();
    void connectAgent();
    /// A fresh conversation for the selected tab, keeping the attached tabs.
    void beginConversation();

    void connectLockAndWhatsNew();
    /// Shorter answers under memory pressure, and none going on while the computer is hot.
    void followDevice();

    std::vector<Subscription> subscriptions_;
    TaskScope tasks_;
};

} // namespace Harnwick
