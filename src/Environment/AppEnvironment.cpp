#include "Environment/AppEnvironment.h"

#include "Core/Persistence/AppDirectories.h"
#include "Core/Utilities/AppLaunch.h"
#include "Core/Utilities/AppLog.h"
#include "Features/Downloads/MediaDownloadPolicy.h"
#include "Features/Import/BrowserDataImport.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/Retrieval/OriginalPageRetriever.h"
#include "Features/SearchEngines/SearchCatalog.h"
#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/Observation/Effect.h"
#include "Platform/UI/Desktop.h"
#include "Platform/UI/Presentation.h"
#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick {
namespace {

using LibraryHits = std::vector<VeltroseSearchEngine::LibraryHit>;

VeltroseSearchEngine::Services searchServices(NetworkTransparencyLog& log,
                                              std::function<Task<LibraryHits>(std::string)> searchLibrary) {
    static constexpr auto session = PrivateHTTP::fixedEndpointSession();
    return {.record = [&log](auto destination, auto reason, auto data) { log.record({destination, reason, data}); },
            .send = [](HTTPRequest request) { return session.fetch(std::move(request)); },
            .downloadPage = OriginalPageRetriever::download,
            .searchLibrary = std::move(searchLibrary)};
}

bool searchesWithKagi(const SettingsStore& settings) {
    const auto url = SearchCatalog::provider(*settings.searchEngineID, *settings.customSearchTemplate).searchURL("");
    return url && KagiAuthService::accepts(*url);
}

std::vector<SiteDataForgetService::Tab> tabsOfAllWindows(const ProcessStore& process) {
    std::vector<SiteDataForgetService::Tab> all;
    for (const TabManager* window : process.windowTabs) {
        for (const auto& tab : window->tabs())
            all.push_back({tab->id, tab->url.get(), tab->isPrivate || *window->isPrivateWindow, window});
    }
    return all;
}

} // namespace

AppEnvironment::AppEnvironment(ProcessStore& process)
    : container(process.container()),
      settings(process.settings),
      process(process),
      downloads(*container, process.downloadReservations, AppDirectories::downloads()),
      search(process.kagi),
      veltroseSearch(settings, process.searchPreferences,
                     searchServices(networkLog, [this](std::string terms) { return searchLibrary(std::move(terms)); })),
      contentBlocking(process.contentBlocking),
      tabs(settings.defaultPrivateMode.get(),
           {
               .settings = settings,
               .defaults = process.defaults,
               .history = history,
               .session = session,
               .search = search,
               .permissions = permissions,
               .siteSettings = process.siteSettings,
               .fingerprint = process.fingerprint,
               .stats = process.stats,
           }),
      ai(*container, settings, process.defaults, process.stats, networkLog, notes, AppDirectories::models()),
      siteData(process.siteSettings, settings, *container, process.stats,
               [&process] { return tabsOfAllWindows(process); }) {
    showOnboarding.set(!*settings.hasCompletedOnboarding);
    tabs.bindings.onExternalURL = [this](const URL& url) {
        // A page must not change the address under the user's eyes.
        if (!*pendingExternalURL)
            pendingExternalURL.set(url);
    };
    tabs.bindings.onRefusedFile = [this](const URL& url) { tellUnopened(HandedAddress::refusedNavigation(url)); };
    tabs.bindings.onDownload = [this](WebDownload download, bool isPrivate) {
        downloads.receive(std::move(download), isPrivate);
    };
    tabs.bindings.downloadRefusal = MediaDownloadPolicy::refusalMessage;
    tabs.bindings.onAskSelection = [this](const std::string& text, SelectionMenuItem item) {
        askAboutSelection(text, item);
    };
    connectTabs();
    connectSearch(process.kagi);
    connectContentBlocking();
    subscriptions_.push_back(settings.privacySessionRestarts.connect([this] { restartPrivacySession(); }));
    tabs.liveWebViewCap.set(performance.liveWebViewCap());
    followDevice();
    takeStartUpSteps(process);
    connectLibrary();
    connectLockAndWhatsNew();
    applyScreenshotLaunchIfNeeded();
    applySelfTestLaunchIfNeeded();
    connectPageIndexing();
    connectAgent();
    AppLog::launch.info("App environment ready");
}

void AppEnvironment::takeStartUpSteps(ProcessStore& process) {
    // A second window must not read the marker of a run that is still going on.
    if (AppLaunch::isRunningUnitTests() || std::exchange(process.hasTakenStartUpSteps, true))
        return;
    const auto restoredPublicTabs =
        std::ranges::count_if(tabs.tabs(), [](const auto& tab) { return !tab->isPrivate && tab->url->has_value(); });
    process.crashRecovery.noteLaunch(static_cast<std::size_t>(restoredPublicTabs));
    // Copies of other browsers' databases that an import ended by a crash left behind.
    try {
        BrowserDataImport::removeLeftoverCopies();
    } catch (const std::exception&) {
        AppLog::persistence.failure("importCopyRemoval");
    }
    showCrashRestoreBanner.set(process.crashRecovery.restoreIfNeeded());
    showRestoreCutShortBanner.set(backupAndSync.backup.wasCutShort());
    showUnerasedSiteDataBanner.set(WebsiteDataStore::unerasedData().has_value());
    try {
        agent.audit.closeInterruptedTasks();
    } catch (const std::exception&) {
        AppLog::persistence.failure("agentInterruptedTasks");
    }
}

void AppEnvironment::connectTabs() {
    tabs.recentlyClosed = &closedTabs;
    process.windowTabs.push_back(&tabs);
    subscriptions_.push_back(Subscription::endingWith([this] { std::erase(process.windowTabs, &tabs); }));
    subscriptions_.push_back(tabs.onTabClosing.connect([this](const TabManager::Tab& tab) {
        siteData.tabClosing({tab->id, tab->url.get(), tab->isPrivate || *tabs.isPrivateWindow, &tabs});
    }));
    tabs.bindings.askPermission = [this](WebPermission permission, std::string host) {
        return askPermission(permission, std::move(host));
    };
    downloads.onProblem = [](const std::string& message) { UI::showToast(message); };
    downloads.onCompleted = [this](const std::string& filename) {
        if (settings.notifyDownloads.get())
            UI::Desktop::notify(UUID::generate().string(), "Download finished", filename);
    };
    try {
        const auto space = workspaces.defaultSpace();
        tabs.currentWorkspaceID.set(space.id);
        tabs.assignUnscopedTabs(space.id);
    } catch (const DatabaseError&) {
        // The window then shows all tabs.
    }
}

Task<bool> AppEnvironment::askPermission(WebPermission permission, std::string host) {
    // One question at a time: a newer one refuses the one before.
    answerPermission(false);
    static std::uint64_t questions = 0;
    pendingPermission.set(PermissionQuestion{++questions, permission, std::move(host)});
    try {
        co_return co_await suspend<bool>([this](const Continuation<bool>& answer) { permissionAnswer_ = answer; });
    } catch (const Abandoned&) {
        co_return false;
    }
}

void AppEnvironment::answerPermission(bool allows) {
    if (auto answer = std::exchange(permissionAnswer_, std::nullopt))
        answer->resume(allows);
    pendingPermission.set(std::nullopt);
}

void AppEnvironment::connectSearch(KagiAuthService& kagi) {
    subscriptions_.push_back(tabs.onInternalPage.connect([this](const TabManager::Tab& tab) {
        veltroseSearch.search({.query = VeltroseSearchURL::query(tab->url->value_or(URL())).value_or(""),
                               .tabID = tab->id,
                               .isPrivate = tab->isPrivate || *tabs.isPrivateWindow,
                               .force = true});
    }));
    subscriptions_.push_back(tabs.onTabClosed.connect([this](const UUID& id) { veltroseSearch.forget(id); }));
    // Signing an address cannot wait for the keyring, so the token is read as soon as it may be needed.
    subscriptions_.push_back(observe([this] { return searchesWithKagi(settings); },
                                     [this, &kagi](bool needsToken) {
                                         if (needsToken)
                                             tasks_.spawn([&kagi]() -> Task<> { co_await kagi.storedToken(); });
                                     }));
}

Task<LibraryHits> AppEnvironment::searchLibrary(std::string terms) {
    // The index goes before the search engine when the window closes, so the lookup runs among the window's own
    // tasks, which end first; a search still waiting for it is then abandoned.
    co_return co_await suspend<LibraryHits>([this, &terms](const Continuation<LibraryHits>& found) {
        tasks_.spawn([this, terms = std::move(terms), found]() -> Task<> {
            try {
                LibraryHits hits;
                for (auto& [chunk, score] : co_await ai.rag.searchRanked(terms))
                    hits.push_back({.address = std::move(chunk.sourceURLString),
                                    .title = std::move(chunk.pageTitle),
                                    .text = std::move(chunk.text),
                                    .createdAt = chunk.createdAt});
                found.resume(std::move(hits));
            } catch (const std::exception&) {
                found.fail(std::current_exception());
            }
        });
    });
}

void AppEnvironment::connectLibrary() {
    // Pages shared while the browser was closed. Each is carried out at once, or it would wait for ever.
    try {
        for (const auto& item : inbox.importPendingFiles())
            inbox.consume(item, {tabs, showNotes, showAssistant, ai.assistant.input});
    } catch (const std::exception&) {
        AppLog::general.error("Share inbox import failed");
    }
}

} // namespace Harnwick
