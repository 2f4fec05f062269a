#include "Environment/AppEnvironment.h"

#include "Core/Utilities/AppLog.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/Retrieval/OriginalPageRetriever.h"
#include "Features/SearchEngines/SearchCatalog.h"
#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/Observation/Effect.h"

namespace Harnwick {
namespace {

VeltroseSearchEngine::Services searchServices(NetworkTransparencyLog& log) {
    static constexpr auto session = PrivateHTTP::fixedEndpointSession();
    return {.record = [&log](auto destination, auto reason, auto data) { log.record({destination, reason, data}); },
            .send = [](HTTPRequest request) { return session.fetch(std::move(request)); },
            .downloadPage = OriginalPageRetriever::download};
}

bool searchesWithKagi(const SettingsStore& settings) {
    const auto url = SearchCatalog::provider(*settings.searchEngineID, *settings.customSearchTemplate).searchURL("");
    return url && KagiAuthService::accepts(*url);
}

} // namespace

AppEnvironment::AppEnvironment(ProcessStore& process)
    : container(process.container()),
      settings(process.settings),
      search(process.kagi),
      veltroseSearch(settings, process.searchPreferences, searchServices(networkLog)),
      tabs(settings.defaultPrivateMode.get(), {
                                                  .settings = settings,
                                                  .defaults = process.defaults,
                                                  .history = history,
                                                  .session = session,
                                                  .search = search,
                                                  .permissions = permissions,
                                                  .siteSettings = process.siteSettings,
                                                  .fingerprint = process.fingerprint,
                                                  .stats = process.stats,
                                              }) {
    tabs.bindings.onExternalURL = [this](const URL& url) {
        // A page must not change the address under the user's eyes.
        if (!*pendingExternalURL)
            pendingExternalURL.set(url);
    };
    connectSearch(process.kagi);
    connectLibrary();
    AppLog::launch.info("App environment ready");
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

void AppEnvironment::connectLibrary() {
    subscriptions_.push_back(tabs.onTabClosing.connect([this](const TabManager::Tab& tab) {
        try {
            closedTabs.record(*tab->url, *tab->title, tab->isPrivate || *tabs.isPrivateWindow);
        } catch (const std::exception&) {
            // Closing goes ahead without a trace.
        }
    }));
    // Pages shared while the browser was closed. Each is carried out at once, or it would wait for ever.
    try {
        for (const auto& item : inbox.importPendingFiles())
            inbox.consume(item, {tabs, showNotes, showAssistant});
    } catch (const std::exception&) {
        AppLog::general.error("Share inbox import failed");
    }
}

} // namespace Harnwick
