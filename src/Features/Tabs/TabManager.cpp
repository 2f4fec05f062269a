#include "Features/Tabs/TabManager.h"

#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Security/Hosts.h"
#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/RewritePolicy.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Features/Tabs/PagePresentation.h"
#include "Features/Tabs/RecentlyClosedService.h"
#include "Features/Tabs/WebViewCoordinator.h"
#include "Platform/Async/FreedMemory.h"
#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

namespace {

using Tab = TabManager::Tab;

SessionTab savedFormOf(const Tab& tab) {
    return {.id = tab->id,
            .url = tab->url.get(),
            .title = tab->title.get(),
            .isPrivate = tab->isPrivate,
            .isPinned = tab->isPinned.get(),
            .scrollOffset = tab->scrollOffset,
            .workspaceID = tab->workspaceID.get(),
            .groupName = tab->groupName.get()};
}

Tab sleepingTabFrom(const SessionTab& saved) {
    return Tab(new BrowserTab{.id = saved.id,
                              .url = saved.url,
                              .title = saved.title,
                              .isPinned = saved.isPinned,
                              .isSleeping = true,
                              .groupName = saved.groupName,
                              .workspaceID = saved.workspaceID,
                              .scrollOffset = saved.scrollOffset});
}

std::ptrdiff_t indexOf(const Tab& tab, const std::vector<Tab>& tabs) {
    return std::ranges::find(tabs, tab) - tabs.begin();
}

/// Gives the page's own text of the words of `query`, whatever white space stands between them there, such as a line
/// break and an indent in preformatted text: the engine's find matches white space only as the page writes it.
constexpr std::string_view spellingOnPage = R"js(
const words = query.trim().split(/\s+/).map((word) => word.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"));
const match = new RegExp(words.join("\\s+"), "iu").exec(document.body ? document.body.innerText : "");
return match ? match[0] : null;)js";

} // namespace

TabManager::TabManager(bool isPrivate, TabServices services)
    : isPrivateWindow(isPrivate || services.settings.ephemeralBrowsing.get()), services_(services) {
    if (isPrivateWindow.get() || !restoreSession())
        newTab();
}

TabManager::~TabManager() = default;

bool TabManager::restoreSession() {
    const auto session = services_.session.restore();
    if (!session)
        return false;
    tabs_.set(mapped(session->tabs, sleepingTabFrom));
    selectedID_.set(tab(session->selectedID) ? session->selectedID : tabs().back()->id);
    selectedTab()->wake();
    return true;
}

std::vector<Tab> TabManager::visibleTabs() const {
    return filtered(tabs(), [&current = currentWorkspaceID.get()](const Tab& tab) {
        const auto& workspace = tab->workspaceID.get();
        return !current || tab->isPinned.get() || tab->isPrivate || !workspace || workspace == current;
    });
}

std::set<std::string> TabManager::duplicateTitles() const {
    std::set<std::string> seen;
    std::set<std::string> duplicates;
    for (const auto& tab : visibleTabs()) {
        if (const auto& title = tab->title.get(); !tab->isHome() && !title.empty() && !seen.insert(title).second)
            duplicates.insert(title);
    }
    return duplicates;
}

Tab TabManager::tab(const UUID& id) const {
    const auto found = std::ranges::find(tabs(), id, &BrowserTab::id);
    return found == tabs().end() ? nullptr : *found;
}

// Web views

WebViewCoordinator* TabManager::coordinator(const BrowserTab& tab) const {
    const auto found = std::ranges::find(live_, tab.id, &LiveTab::id);
    return found == live_.end() ? nullptr : found->coordinator.get();
}

WebView* TabManager::view(const BrowserTab& tab) const {
    auto* page = tab.showsResults() ? nullptr : coordinator(tab);
    return page ? &page->view() : nullptr;
}

void TabManager::download(const URL& link, const BrowserTab& tab) {
    if (view(tab))
        coordinator(tab)->downloadLink(link);
}

WebViewCoordinator* TabManager::selectedPage() const {
    const auto tab = selectedTab();
    return tab && view(*tab) ? coordinator(*tab) : nullptr;
}

WebView& TabManager::show(BrowserTab& tab) {
    // A window can turn private while its tabs have views.
    if (auto* page = coordinator(tab); page && page->view().dataStore().isPersistent() != isPrivate(tab))
        return page->view();
    dropView(tab);
    if (isPrivate(tab) && !privateStore_)
        privateStore_ = WebsiteDataStore::ephemeral();

    tab.wake();
    sleepDownTo(std::max<std::size_t>(liveWebViewCap.get(), 1) - 1, true);
    auto store = isPrivate(tab) ? *privateStore_ : WebsiteDataStore::persistent();
    auto& page = *live_.emplace_back(tab.id, std::make_unique<WebViewCoordinator>(tab, *this, store)).coordinator;
    if (const auto url = tab.url.get(); url && !tab.showsResults())
        page.load(*url);
    return page.view();
}

void TabManager::wakeView(BrowserTab& tab) {
    if (!coordinator(tab) && tab.url.get() && !tab.showsResults())
        show(tab);
}

void TabManager::dropView(const BrowserTab& tab) {
    live_.remove_if([&](const LiveTab& live) { return live.id == tab.id; });
}

void TabManager::sleepDownTo(std::size_t viewCount, bool sparesPlayback, const BrowserTab* spared) {
    sparesPlayback = sparesPlayback && services_.settings.backgroundPlayback.get();
    for (auto live = live_.begin(); live != live_.end() && live_.size() > viewCount;) {
        const auto tab = this->tab(live->id);
        if (tab == selectedTab() || tab.get() == spared || tab->isPinned.get() ||
            (sparesPlayback && live->coordinator->view().isPlayingAudio())) {
            ++live;
            continue;
        }
        live = live_.erase(live);
        tab->isSleeping.set(true);
        tab->isLoading.set(false);
        tab->resultsMark.reset();
    }
}

void TabManager::sleepInactive() {
    sleepDownTo(0, true);
}

void TabManager::relieveMemoryPressure() {
    liveWebViewCap.set(2);
    sleepDownTo(0, false);
}

void TabManager::resetPrivateStore() {
    privateStore_.reset();
    services_.fingerprint.rotate(true);
}

// The list of tabs

Tab TabManager::newTab(std::optional<bool> isPrivate, std::optional<URL> url) {
    makeRoomForTab();
    const bool isUnscoped = isPrivate.value_or(false) || isPrivateWindow.get();
    const Tab tab(new BrowserTab{
        .isPrivate = services_.settings.ephemeralBrowsing.get() || isPrivate.value_or(isPrivateWindow.get()),
        .workspaceID = isUnscoped ? std::nullopt : currentWorkspaceID.get(),
    });
    tabs_.update([&](auto& tabs) { tabs.push_back(tab); });
    select(tab);
    if (url)
        load(*url, tab);
    return tab;
}

Tab TabManager::openTab(const BrowserTab& opener, const URL& url) {
    const auto tab = newTab(opener.isPrivate);
    if (bindings.onTabOpened)
        bindings.onTabOpened(opener.id, tab->id);
    load(url, tab);
    return tab;
}

WebView* TabManager::openWindow(const BrowserTab& opener, const URL& url) {
    const UUID openerID = opener.id;
    makeRoomForTab();
    const auto from = tab(openerID);
    auto* page = from ? coordinator(*from) : nullptr;
    if (!page)
        return nullptr;
    const bool isUnscoped = from->isPrivate || isPrivateWindow.get();
    const Tab tab(new BrowserTab{
        .isPrivate = from->isPrivate,
        .workspaceID = isUnscoped ? std::nullopt : currentWorkspaceID.get(),
    });
    // What the tab is to show: its view cleans the address before the request leaves.
    tab->url.set(PrivacyNavigation::sanitize(url, rewritePolicy(services_.settings)).url);
    tabs_.update([&](auto& tabs) { tabs.push_back(tab); });
    if (bindings.onTabOpened)
        bindings.onTabOpened(openerID, tab->id);
    // The opener is selected, or has just asked for the window, so it keeps its view.
    sleepDownTo(std::max<std::size_t>(liveWebViewCap.get(), 1) - 1, true, from.get());
    const auto store = page->view().dataStore();
    auto& window = *live_.emplace_back(tab->id, std::make_unique<WebViewCoordinator>(*tab, *this, store, &page->view()))
                        .coordinator;
    select(tab);
    return &window.view();
}

void TabManager::makeRoomForTab() {
    while (tabs().size() >= mostTabs) {
        const auto others = filtered(tabs(), [&](const Tab& tab) { return tab->id != selectedID_.get(); });
        const auto unpinned = std::ranges::find_if(others, [](const Tab& tab) { return !tab->isPinned.get(); });
        close(unpinned != others.end() ? *unpinned : others.front());
    }
}

void TabManager::select(Tab tab) {
    if (!contains(tabs(), tab))
        return;
    if (const auto previous = selectedTab(); previous && previous != tab) {
        tasks_.spawn(capturePreview(previous));
        if (previous->isHome() && !previous->isPinned.get())
            previous->isSleeping.set(true);
    }
    tab->wake();
    selectedID_.set(tab->id);
    if (const auto live = std::ranges::find(live_, tab->id, &LiveTab::id); live != live_.end())
        live_.splice(live_.end(), live_, live);
    sleepDownTo(liveWebViewCap.get(), true);
    persist();
}

void TabManager::selectAdjacent(int offset) {
    const auto visible = visibleTabs();
    if (const auto count = std::ssize(visible); count > 0)
        select(visible[((indexOf(selectedTab(), visible) + offset) % count + count) % count]);
}

void TabManager::selectTab(int number) {
    const auto visible = visibleTabs();
    if (number >= 9 && !visible.empty())
        select(visible.back());
    else if (number >= 1 && number <= std::ssize(visible))
        select(visible[number - 1]);
}

void TabManager::remove(const Tab& tab) {
    tab->invalidatePageContent();
    dropView(*tab);
    tabs_.update([&](auto& tabs) { std::erase(tabs, tab); });
    onTabClosed.emit(tab->id);
}

void TabManager::close(Tab tab) {
    if (!contains(tabs(), tab))
        return;
    if (recentlyClosed) {
        try {
            recentlyClosed->record(tab->url.get(), isPrivate(*tab));
        } catch (const std::exception&) {
            // Closing goes on without it.
        }
    }
    onTabClosing.emit(tab);
    remove(tab);
    FreedMemory::releaseWhenQuiet();
    if (isPrivate(*tab) && std::ranges::none_of(tabs(), [&](const Tab& other) { return isPrivate(*other); }))
        resetPrivateStore();
    if (tabs().empty())
        newTab();
    else if (!selectedTab())
        select(tabs().back());
    else
        persist();
}

void TabManager::closeSoon(const BrowserTab& tab) {
    tasks_.spawn([this, id = tab.id]() -> Task<> {
        co_await yield();
        if (const auto tab = this->tab(id))
            close(tab);
    });
}

void TabManager::move(Tab tab, int offset) {
    if (!contains(tabs(), tab))
        return;
    tabs_.update([&](auto& tabs) {
        const auto target = std::clamp<std::ptrdiff_t>(indexOf(tab, tabs) + offset, 0, std::ssize(tabs) - 1);
        std::erase(tabs, tab);
        tabs.insert(tabs.begin() + target, tab);
    });
    persist();
}

void TabManager::togglePin(Tab tab) {
    const int wholeList = static_cast<int>(tabs().size());
    tab->isPinned.set(!tab->isPinned.get());
    if (tab->isPinned.get())
        tab->wake();
    move(tab, tab->isPinned.get() ? -wholeList : wholeList);
}

void TabManager::switchWorkspace(std::optional<UUID> workspaceID) {
    currentWorkspaceID.set(workspaceID);
    const auto visible = visibleTabs();
    if (visible.empty())
        newTab();
    else
        select(contains(visible, selectedTab()) ? selectedTab() : visible.back());
}

void TabManager::assignUnscopedTabs(const UUID& workspaceID) {
    for (const auto& tab : tabs()) {
        if (!tab->isPrivate && !tab->workspaceID.get())
            tab->workspaceID.set(workspaceID);
    }
    persist();
}

void TabManager::closePrivateSession() {
    for (const auto& tab : filtered(tabs(), [](const Tab& tab) { return tab->isPrivate; }))
        close(tab);
    resetPrivateStore();
}

void TabManager::restartPrivacySession() {
    isPrivateWindow.set(services_.settings.defaultPrivateMode.get() || services_.settings.ephemeralBrowsing.get());
    for (const auto& tab : std::vector(tabs()))
        remove(tab);
    resetPrivateStore();
    newTab();
}

void TabManager::persist() {
    // All windows share one saved session, which a private window must not erase.
    if (services_.settings.ephemeralBrowsing.get())
        services_.session.save({});
    else if (!isPrivateWindow.get())
        services_.session.save(mapped(tabs(), savedFormOf));
}

// Pages

void TabManager::load(const URL& url, Tab tab) {
    if (!tab && !(tab = selectedTab()))
        return;
    tab->unavailableStatus.set(std::nullopt);
    if (VeltroseSearchURL::isSearch(url))
        return loadInternal(url, tab);

    const auto clean = PrivacyNavigation::sanitize(url, rewritePolicy(services_.settings));
    services_.stats.count(clean);
    tab->upgradedAddress = PageLoadFailure::upgradedAddress(clean);
    tab->upgradedHosts.clear();
    if (contains(clean.rewrites, PrivacyNavigation::Rewrite::upgradedToHTTPS))
        tab->upgradedHosts.insert(Hosts::normalized(clean.url.host()));
    auto* page = coordinator(*tab);
    if (tab->showsResults())
        tab->resultsMark = {*tab->url.get(), (page ? page->view().historyDepth() : 0) + 1};
    // A jump within the page loads nothing, so what is known of the page stays true.
    if (!clean.url.fragment() || clean.url.withFragment({}) != tab->url->value_or(URL()).withFragment({}))
        tab->invalidatePageContent();
    tab->scrollOffset = 0;
    tab->needsScrollRestore = false;
    tab->wake();
    tab->url.set(clean.url);
    tab->isLoading.set(tab == selectedTab());
    if (page)
        page->load(clean.url);
    persist();
}

void TabManager::loadInternal(const URL& url, const Tab& tab) {
    tab->url.set(url);
    tab->title.set(VeltroseSearchURL::query(url).value_or(""));
    tab->invalidatePageContent();
    ++tab->pagesShown;
    tab->resultsMark.reset();
    tab->lastError.set(std::nullopt);
    tab->faviconData.set(std::nullopt);
    tab->isLoading.set(false);
    if (auto* page = coordinator(*tab))
        page->view().stopLoading();
    onInternalPage.emit(tab);
}

void TabManager::submitAddress(std::string_view text, bool forceSearch) {
    std::visit(Overloaded{
                   [&](const Intent::Navigate& intent) { load(intent.url); },
                   [&](const Intent::Search& intent) { search(intent.query); },
                   [&](const Intent::AIQuery& intent) {
                       if (forceSearch)
                           search(intent.question);
                   },
                   [&](const Intent::BlockedSensitiveInput&) { showSensitiveAddressNotice.set(true); },
               },
               AddressBarIntentClassifier::classify(text));
}

void TabManager::search(std::string_view query) {
    const auto& settings = services_.settings;
    const auto tab = selectedTab();
    const bool inPrivate = tab && isPrivate(*tab);
    const SearchOptions options{
        .engineID = inPrivate && settings.duckDuckGoInPrivateMode.get() ? "duckduckgo" : settings.searchEngineID.get(),
        .customTemplate = settings.customSearchTemplate.get(),
        .htmlLite = settings.duckDuckGoHTMLSearch.get(),
        .isPrivate = inPrivate,
    };
    if (const auto url = services_.search.url(query, options))
        load(*url);
}

void TabManager::goBack() {
    const auto tab = selectedTab();
    if (!tab)
        return;
    auto* page = view(*tab);
    const auto mark = tab->resultsMark;
    if (page && page->canGoBack() && (!mark || page->historyDepth() > mark->historyDepth))
        page->goBack();
    else if (mark)
        loadInternal(mark->url, tab);
}

std::optional<URL> TabManager::historyURL(bool back) const {
    const auto tab = selectedTab();
    auto* page = tab ? view(*tab) : nullptr;
    if (!back)
        return page && page->canGoForward() ? page->historyURL(1) : std::nullopt;
    const auto& mark = tab ? tab->resultsMark : std::nullopt;
    if (page && page->canGoBack() && (!mark || page->historyDepth() > mark->historyDepth))
        return page->historyURL(-1);
    return mark ? std::optional(mark->url) : std::nullopt;
}

void TabManager::goForward() {
    if (auto* page = selectedPage())
        page->view().goForward();
}

void TabManager::reload(bool fromOrigin) {
    if (auto* page = selectedPage())
        page->reload(fromOrigin);
    else if (const auto tab = selectedTab(); tab && tab->showsResults())
        onInternalPage.emit(tab);
}

void TabManager::setZoom(double factor, BrowserTab& tab) {
    tab.pageZoom.set(PageZoomService::clamped(factor));
    if (!isPrivate(tab) && !tab.showsResults() && !tab.host().empty())
        PageZoomService(services_.defaults).setZoom(factor, tab.host());
    if (auto* page = view(tab))
        page->setZoom(tab.pageZoom.get());
}

void TabManager::recordHistoryIfNeeded(const BrowserTab& tab) {
    if (const auto& url = tab.url.get())
        services_.history.recordVisit(*url, isPrivate(tab));
}

void TabManager::applyShields() {
    for (const auto& live : live_)
        live.coordinator->applyShields();
}

void TabManager::noteAgentTasksChanged() {
    for (const auto& live : live_)
        live.coordinator->followAgentTask();
}

Task<std::optional<PageContent>> TabManager::extractContent(Tab tab) {
    if (!view(*tab) || tab->isLoading.get())
        co_return std::nullopt;
    co_return co_await coordinator(*tab)->extractContent();
}

Task<DocumentSite> TabManager::documentSiteNow(Tab tab) {
    auto* page = tab ? coordinator(*tab) : nullptr;
    if (!page)
        co_return tab ? DocumentSite::fromAddress(*tab->url) : DocumentSite();
    co_return co_await page->readDocumentSite();
}

Task<JSON> TabManager::evaluateBundledJavaScript(std::string script, ScriptUse use) {
    auto* page = selectedPage();
    if (!page)
        throw HarnwickError::extractionFailed();
    if (use == ScriptUse::actsForUser)
        page->view().countUserInput();
    co_return co_await page->view().evaluate(PaymentPagePrivacy::guardingAutomation(script));
}

Task<JSON> TabManager::evaluateBundledJavaScriptThenSettle(std::string expression) {
    auto* page = selectedPage();
    if (!page)
        throw HarnwickError::extractionFailed();
    // A timer queued now runs after those that the expression queued, among them the engine's own for a change of
    // address or a submission.
    const auto body = PaymentPagePrivacy::guardingAutomation(
        "const answer = " + expression + ";\nawait new Promise(settle => setTimeout(settle));\nreturn answer;");
    page->view().countUserInput();
    co_return co_await page->view().callFunction(body, JSON::object());
}

Task<> TabManager::findOnPage(std::string query, bool backwards) {
    findQuery.set(query);
    auto* page = Text::isBlank(query) ? nullptr : selectedPage();
    auto spelled = query;
    if (page && Text::containsAny(Text::trim(query), Text::isWhitespace)) {
        const auto answer =
            co_await orNone(page->view().callFunction(spellingOnPage, JSON::object({{"query", query}})));
        if (answer && answer->is_string())
            spelled = answer->get<std::string>();
        // The tab may have closed or another come forward meanwhile.
        if (page != selectedPage())
            co_return;
    }
    bool found = page && co_await page->view().find(spelled, backwards);
    if (page && !found && spelled != query && page == selectedPage())
        found = co_await page->view().find(query, backwards);
    findHadMatch.set(found);
}

Task<std::optional<std::string>> TabManager::currentBarSelection(std::string text) {
    const auto tab = selectedTab();
    if (!selectedPage() || tab->isLoading.get())
        co_return std::nullopt;
    const auto revision = tab->navigationRevision;
    const auto value = co_await orNone(view(*tab)->evaluate("window.hwkxSelectedText()"));
    const auto selection = SelectionAI::normalized(fromJSON<std::string>(value.value_or(JSON())).value_or(""));
    const bool isSamePage = tab == selectedTab() && tab->navigationRevision == revision && !tab->isLoading.get();
    co_return isSamePage&& selection == text ? selection : std::nullopt;
}

// Pictures

Task<std::optional<Bytes>> TabManager::captureIf(std::string condition, Tab tab, Picture kind) {
    constexpr int width = 420;
    constexpr double quality = 0.55;
    const auto revision = tab->navigationRevision;
    const auto showsSamePage = [&] {
        return view(*tab) && tab->navigationRevision == revision && !tab->containsPaymentFields.get();
    };
    if (!showsSamePage())
        co_return std::nullopt;
    const auto answer = co_await orNone(view(*tab)->evaluate(condition));
    if (!fromJSON<bool>(answer.value_or(JSON())).value_or(false) || !showsSamePage())
        co_return std::nullopt;
    std::optional<Bytes> picture;
    if (kind == Picture::thumbnail)
        picture = (co_await orNone(view(*tab)->previewJPEG(width, quality))).value_or(std::nullopt);
    else
        picture = co_await orNone(kind == Picture::preview ? view(*tab)->snapshotJPEG(width, quality)
                                                           : view(*tab)->snapshotPNG());
    co_return showsSamePage() ? std::move(picture) : std::nullopt;
}

Task<std::optional<Bytes>> TabManager::captureJPEG(Tab tab) {
    return captureIf("!" + PaymentPagePrivacy::isProtectedJavaScript(), std::move(tab));
}

Task<std::optional<Bytes>> TabManager::capturePNG(Tab tab) {
    return captureIf("!" + PaymentPagePrivacy::isProtectedJavaScript(), std::move(tab), Picture::fullSize);
}

Task<> TabManager::capturePreview(Tab tab) {
    if (auto picture = co_await captureIf(PaymentPagePrivacy::allowsSnapshotJavaScript(), tab, Picture::thumbnail))
        tab->previewJPEG.set(std::move(picture));
}

Task<> TabManager::captureVisiblePreviews() {
    constexpr std::size_t mostPreviews = 8;
    const auto live = firstOf(filtered(tabs(), [&](const Tab& tab) { return view(*tab) != nullptr; }), mostPreviews);
    for (const auto& tab : live)
        co_await capturePreview(tab);
}

} // namespace Harnwick
