#include "Features/Tabs/WebViewCoordinator.h"

#include "Core/Page/PageContentExtractor.h"
#include "Core/Page/PageExtractorJavaScript.h"
#include "Core/Security/Hosts.h"
#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Security/ScriptMessagePolicy.h"
#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Navigation/DeAMP.h"
#include "Features/Privacy/FingerprintProtection.h"
#include "Features/Privacy/PermissionManager.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/RewritePolicy.h"
#include "Features/Privacy/SiteSettingsStore.h"
#include "Features/Privacy/WaybackService.h"
#include "Features/Tabs/PagePresentation.h"
#include "Features/Tabs/Resources.h"
#include "Features/Tabs/TabManager.h"
#include "Platform/Async/FreedMemory.h"
#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Localization.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

NavigationMethod methodOf(const NavigationAction& action) {
    return {.method = action.method, .isForm = action.isForm()};
}

std::string withPaymentTest(std::string_view function) {
    return fmt::format("({}\n)(() => {});", function, PaymentPagePrivacy::isProtectedJavaScript());
}

/// A document of such an address is of the site that made it, which its address need not tell.
bool isMadeByAnother(const URL& url) {
    const auto& scheme = url.scheme();
    return scheme == "about" || scheme == "blob" || scheme == "data";
}

/// How a stop names a main-frame navigation to the address: a blob: by its maker's site, data: by none.
AgentStop stopFor(const URL& url, AgentArrival arrival, std::string from) {
    AgentStop stop{.url = url, .arrival = arrival, .from = std::move(from)};
    const auto& scheme = url.scheme();
    if (scheme != "blob" && scheme != "data")
        return stop;
    stop.document = url;
    const auto maker = scheme == "blob" ? URL::parse(url.path()) : std::nullopt;
    if (maker && maker->isWeb() && !maker->host().empty())
        stop.url = URL(maker->origin() + "/");
    else
        stop.hasNoSite = true;
    return stop;
}

PermissionManager::Capture captureFor(WebPermission permission) {
    switch (permission) {
    case WebPermission::camera: return PermissionManager::Capture::camera;
    case WebPermission::microphone: return PermissionManager::Capture::microphone;
    case WebPermission::cameraAndMicrophone: return PermissionManager::Capture::cameraAndMicrophone;
    default: return PermissionManager::Capture::other;
    }
}

} // namespace

WebViewCoordinator::WebViewCoordinator(BrowserTab& tab, TabManager& manager, WebsiteDataStore store,
                                       const WebView* opener)
    : tab_(tab),
      manager_(manager),
      services_(manager.services()),
      bindings_(manager.bindings),
      view_({.dataStore = std::move(store), .blocksAutoplay = services_.settings.blockAutoplay.get(), .opener = opener},
            *this) {
    view_.setUserAgent(DesktopSiteService::userAgent(tab_.prefersDesktopSite.get()));
    addMessageHandlers();
    // A window's first document is its maker's, and may be filled without ever committing a load.
    tab_.documentSite.set({});
    if (opener)
        tasks_.spawn([](WebViewCoordinator& self) -> Task<> {
            co_await yield();
            co_await self.readDocumentSite();
        }(*this));
}

void WebViewCoordinator::load(const URL& url) {
    holdsAnotherPage_ = false;
    rewritten_.clear();
    view_.load(url);
}

void WebViewCoordinator::reload(bool fromOrigin) {
    if (holdsAnotherPage_ && tab_.url.get())
        load(URL(*tab_.url.get()));
    else if (fromOrigin)
        view_.reloadFromOrigin();
    else
        view_.reload();
}

// Navigation policy

Task<NavigationDecision> WebViewCoordinator::decideNavigation(NavigationAction action) {
    // Counted for every frame: a navigation of the main frame resets the count as it starts.
    if (bindings_.isTracker && action.url.host() != tab_.host() && bindings_.isTracker(action.url))
        tab_.trackerHits.set(tab_.trackerHits.get() + 1);
    if (!action.isRedirect && !action.asksForNewTab)
        tab_.navigationsAsked.update([](auto& count) { ++count; });
    if (refuses(action))
        co_return NavigationDecision::cancel();
    if (action.asksForNewTab) {
        openInNewTab(action);
        co_return NavigationDecision::cancel();
    }
    if (bindings_.agentRefuses) {
        // Only the main frame's navigation is the task's concern; the diversion never runs for a sub-frame. A
        // redirect is sent on by the address that redirects, anything else by the page that the frame shows.
        auto stop = stopFor(action.url,
                            action.method != "GET" ? AgentArrival::submission
                            : action.isRedirect    ? AgentArrival::redirect
                                                   : AgentArrival::navigation,
                            action.redirectedFrom ? action.redirectedFrom->host() : committedHost_);
        if (const auto asker = action.isRedirect ? std::nullopt : askedFromAnotherTab(action)) {
            stop.from = *asker;
            stop.fromAnotherTab = true;
        }
        bool stops = bindings_.agentRefuses(action.url, tab_.id);
        if (!stops && bindings_.agentPrivateAddress) {
            stop.privateAddress = co_await bindings_.agentPrivateAddress(action.url, tab_.id);
            stops = stop.privateAddress.has_value();
        }
        // The view's own address can lag behind the main frame's load while its sub-frames navigate, so the address
        // that redirects is the one at which the main frame stops, when that is another.
        if (stops) {
            co_return NavigationDecision::divertMainFrameAt([this, stop](const URL& stoppedAt) mutable {
                if (stop.arrival == AgentArrival::redirect && !stop.document &&
                    stoppedAt.withFragment(std::nullopt) != stop.url.withFragment(std::nullopt))
                    stop.from = stoppedAt.host();
                noteAgentStop(stop);
            });
        }
    }
    if (!action.isRedirect && action.hasUserGesture) {
        rewritten_.clear();
        tab_.upgradedHosts.clear();
    }
    co_await refreshRuleLists();
    co_return rewrite(action).value_or(NavigationDecision::allow());
}

WebView* WebViewCoordinator::didRequestNewWindow(const NavigationAction& action) {
    // Whatever asks, a link, a form or a script, the user asked only when they acted, and one act asks for one
    // window: a script's click at load, or the second window of one click, is a pop-up. For a script's `open()`,
    // click or submission the page's frame must have had the act of the last few seconds, also after a timer or a
    // network answer, or be above the frame that had it; the engine's own flag ends sooner and passes to any frame
    // that a message reaches. A link or a form that the person followed themselves has that flag.
    const bool isAct = action.isByAct.value_or(action.type != NavigationType::other && action.hasUserGesture);
    const bool isAsked = isAct && action.userInputs != windowInputs_;
    if (services_.settings.blockPopups.get() && !isAsked) {
        tab_.lastPopupBlocked.set(true);
        return nullptr;
    }
    // The window of `open()` without an address is about:blank, which its opener may fill or send on: its tab
    // holds every policy of a tab from the start.
    auto* window = mayOpenTab(action) ? manager_.openWindow(tab_, action.url) : nullptr;
    if (window)
        windowInputs_ = action.userInputs;
    return window;
}

void WebViewCoordinator::didRequestClose() {
    manager_.closeSoon(tab_);
}

void WebViewCoordinator::openInNewTab(const NavigationAction& action) {
    if (mayOpenTab(action))
        manager_.openTab(tab_, action.url);
}

bool WebViewCoordinator::mayOpenTab(const NavigationAction& action) {
    if (refuses(action))
        return false;
    // A task that works in this tab judges what it opens before a request of it leaves, as it does its own loads.
    if (bindings_.agentRefuses && bindings_.agentRefuses(action.url, tab_.id)) {
        noteAgentStop(stopFor(action.url, action.method != "GET" ? AgentArrival::submission : AgentArrival::newTab,
                              committedHost_));
        return false;
    }
    return true;
}

std::optional<std::string> WebViewCoordinator::askedFromAnotherTab(const NavigationAction& action) const {
    const auto& referrer = action.referrer;
    if (!referrer || !referrer->isWeb() || referrer->host().empty())
        return std::nullopt;
    const auto siteOf = [](const std::string& host) { return Hosts::registrableDomain(host).value_or(host); };
    const auto asker = siteOf(Hosts::normalized(referrer->host()));
    const auto& own = *tab_.documentSite;
    const auto ownHost = own.kind == DocumentSite::Kind::web ? own.host() : committedHost_;
    // A referrer is the asking document's own address or less of it, never another site's. One of the tab's own site
    // may be its own page; one that only another tab shows is that tab's page, or a frame that it put here.
    if (!ownHost.empty() && siteOf(Hosts::normalized(ownHost)) == asker)
        return std::nullopt;
    for (const auto& other : manager_.tabs()) {
        const auto& site = *other->documentSite;
        if (other->id != tab_.id && site.kind == DocumentSite::Kind::web && siteOf(site.host()) == asker)
            return referrer->host();
    }
    return std::nullopt;
}

void WebViewCoordinator::noteAgentStop(const AgentStop& stop) {
    if (!bindings_.onAgentRefusal)
        return;
    // A question about the address has nothing to show yet.
    if (auto sentence = bindings_.onAgentRefusal(tab_.id, stop); !sentence.empty())
        tab_.lastError.set(std::move(sentence));
}

bool WebViewCoordinator::refuses(const NavigationAction& action) {
    if (URLValidator::blocksInsecureSubmission(action.url, methodOf(action))) {
        tab_.lastError.set(tr("This form would send data over an unencrypted connection. Nothing was sent."));
        return true;
    }
    if (URLValidator::isAllowedNavigation(action.url))
        return false;
    // The desktop would really open a file that we have refused; the person is told why it is not opened instead,
    // or the page would seem not to react.
    if (action.url.isFile() && bindings_.onRefusedFile)
        bindings_.onRefusedFile(action.url);
    else if (action.url.scheme() != "javascript" && !action.url.isFile() && bindings_.onExternalURL)
        bindings_.onExternalURL(action.url);
    return true;
}

std::optional<NavigationDecision> WebViewCoordinator::rewrite(const NavigationAction& action) {
    if (!URLValidator::canRewriteNavigation(methodOf(action)))
        return std::nullopt;
    auto policy = rewritePolicy(services_.settings);
    const auto host = Hosts::normalized(action.url.host());
    if (tab_.upgradedHosts.contains(host))
        policy.httpsOnly = false;
    auto clean = PrivacyNavigation::sanitize(action.url, policy);
    if (auto shorter = policy.stripTracking && bindings_.cleanedURL ? bindings_.cleanedURL(clean.url) : std::nullopt) {
        clean.url = std::move(*shorter);
        clean.rewrites.push_back(PrivacyNavigation::Rewrite::trackingStripped);
    }
    if (clean.url == action.url)
        return std::nullopt;

    return NavigationDecision::divertMainFrame([this, original = action.url, clean, host] {
        constexpr std::size_t mostRewrites = 20;
        const bool isLooping = !rewritten_.insert(original).second || rewritten_.size() > mostRewrites;
        if (isLooping || !URLValidator::rewrittenGET(original, clean.url))
            return fail(tr("This link can’t be rewritten safely. Nothing was loaded."), original);
        services_.stats.count(clean);
        tab_.upgradedAddress = PageLoadFailure::upgradedAddress(clean);
        if (contains(clean.rewrites, PrivacyNavigation::Rewrite::upgradedToHTTPS))
            tab_.upgradedHosts.insert(host);
        view_.load(clean.url);
    });
}

// Protections and the page's messages

bool WebViewCoordinator::hasShields(std::string_view host) const {
    return !services_.siteSettings.settings(host).shieldsDown;
}

bool WebViewCoordinator::blocksScripts(std::string_view host) const {
    return services_.settings.blockAllScripts.get() || services_.siteSettings.settings(host).blockScripts;
}

Task<> WebViewCoordinator::refreshRuleLists() {
    view_.dataStore().setAcceptsThirdPartyCookies(!services_.settings.blockThirdPartyCookies.get());
    if (!bindings_.ruleLists)
        co_return;
    ruleLists_ = co_await bindings_.ruleLists();
    view_.setRuleLists(hasShields(tab_.host()) ? ruleLists_ : std::vector<ContentRuleList>());
}

void WebViewCoordinator::protect(const std::string& host) {
    view_.setRuleLists(hasShields(host) ? ruleLists_ : std::vector<ContentRuleList>());
    view_.setUserScripts(userScripts(host));
}

std::vector<UserScript> WebViewCoordinator::userScripts(const std::string& host) const {
    using enum UserScript::Time;
    using enum UserScript::Frames;
    const auto& settings = services_.settings;
    std::vector<UserScript> scripts;
    const auto add = [&](std::string_view source, ScriptWorld world, UserScript::Time time, UserScript::Frames frames) {
        scripts.push_back({std::string(source), world, time, frames});
    };
    // What a site's own setting or seed decides follows the site, so that a window's page never gets its opener's.
    const auto addForSite = [&](std::string_view source, ScriptWorld world) {
        scripts.push_back({.source = std::string(source), .world = world, .host = host});
    };

    if (blocksScripts(host))
        addForSite(Resources::BlockPageScripts_js(), ScriptWorld::client);
    if (settings.signalGlobalPrivacyControl.get())
        add(FingerprintReduction::globalPrivacyControlScript(), ScriptWorld::page, documentStart, all);
    add(FingerprintReduction::referrerPolicyScript(), ScriptWorld::page, documentStart, all);
    if (hasShields(host) && !settings.blockAllScripts.get()) {
        if (const auto noise = services_.fingerprint.userScript(host, isPrivate()))
            addForSite(*noise, ScriptWorld::page);
    }
    if (hasShields(host) && settings.blockAds.get() && bindings_.filterScripts)
        std::ranges::move(bindings_.filterScripts(host), std::back_inserter(scripts));
    if (settings.deAMPEnabled.get())
        add(DeAMP::userScript(), ScriptWorld::page, documentEnd, main);
    add(PageExtractorJavaScript::source(), ScriptWorld::client, documentEnd, main);
    add(withPaymentTest(Resources::PaymentSignal_js()), ScriptWorld::client, documentEnd, all);
    add(withPaymentTest(Resources::SelectionBridge_js()), ScriptWorld::client, documentEnd, main);
    add(Resources::ScrollReporter_js(), ScriptWorld::client, documentEnd, main);
    return scripts;
}

void WebViewCoordinator::addMessageHandlers() {
    const auto listen = [this](const char* name, ScriptWorld world, auto receive) {
        view_.addMessageHandler(name, world, [receive](const JSON& body) {
            receive(body);
            return JSON();
        });
    };
    const auto objectIn = [](const JSON& body) { return ScriptMessagePolicy::parseMessageBody(body).value_or(JSON()); };

    listen("hwkxPayment", ScriptWorld::client, [this](const JSON&) {
        tab_.invalidatePageContent();
        tab_.containsPaymentFields.set(true);
        tab_.previewJPEG.set(std::nullopt);
    });
    listen("hwkxScroll", ScriptWorld::client, [this](const JSON& offset) {
        if (!tab_.needsScrollRestore)
            tab_.scrollOffset = fromJSON<double>(offset).value_or(0);
    });
    listen("hwkxSelection", ScriptWorld::client, [=, this](const JSON& body) {
        tab_.selectedText.set(SelectionAI::normalized(memberAs<std::string>(objectIn(body), "text").value_or("")));
    });
    listen("hwkxPrivacy", ScriptWorld::page, [=, this](const JSON& body) { didReceivePrivacyReport(objectIn(body)); });
    view_.addMessageHandler("hwkxFilters", ScriptWorld::page, [=, this](const JSON& body) {
        const bool filters = bindings_.frameRules && services_.settings.blockAds.get() && hasShields(committedHost_);
        return filters ? bindings_.frameRules(objectIn(body)) : JSON();
    });
}

void WebViewCoordinator::didReceivePrivacyReport(const JSON& report) {
    const auto count = [&](std::string_view key, double most) {
        return static_cast<int>(std::clamp(memberAs<double>(report, key).value_or(0), 0.0, most));
    };
    const auto type = memberAs<std::string>(report, "type");
    if (type == "deamp") {
        services_.stats.increment(PrivacyCounter::ampPagesBypassed);
    } else if (type == "filters") {
        tab_.filterHiddenElements.set(count("hidden", 100'000));
        tab_.filterFixesApplied.set(count("fixes", 10'000));
    }
}

// The course of a load

void WebViewCoordinator::didStartLoad() {
    // Any other load that starts meanwhile makes the next empty page someone else's.
    ownBlank_ = ownBlank_ == OwnBlank::asked ? OwnBlank::started : OwnBlank::none;
    holdsAnotherPage_ = false;
    tab_.lastError.set(std::nullopt);
    tab_.unavailableStatus.set(std::nullopt);
    tab_.trackerHits.set(0);
    tab_.filterHiddenElements.set(0);
    tab_.filterFixesApplied.set(0);
    tab_.invalidatePageContent();
    tab_.loadsStarted.update([](auto& count) { ++count; });
    didChangeState();
}

void WebViewCoordinator::didReceiveResponse(const NavigationResponse& response) {
    protect(response.url.host());
    if (blocksScripts(response.url.host()))
        services_.stats.increment(PrivacyCounter::scriptBlockedPages);
    if (WaybackService::isUnavailableStatus(response.status))
        tab_.unavailableStatus.set(response.status);
}

void WebViewCoordinator::didCommitLoad() {
    ++tab_.pagesShown;
    noteDocument();
    const bool isOwnBlank =
        std::exchange(ownBlank_, OwnBlank::none) == OwnBlank::started && view_.url() == URL("about:blank");
    const auto from = committedHost_;
    followAgentTask();
    if (leavesStoppedDocument())
        return;
    tab_.showsStoppedPage = false;
    if (auto stop = std::exchange(returningFrom_, std::nullopt)) {
        // The card names the page that the tab is back on, not the one that it left.
        didChangeState();
        noteAgentStop(*stop);
    }
    committedHost_ = view_.url().value_or(URL()).host();
    rewritten_.clear();
    protect(committedHost_);
    if (!tab_.needsScrollRestore)
        tab_.scrollOffset = 0;
    // A private tab's own zoom is stored nowhere, so it stays.
    if (!committedHost_.empty() && !isPrivate())
        tab_.pageZoom.set(PageZoomService(services_.defaults).zoom(committedHost_));
    view_.setZoom(tab_.pageZoom.get());
    if (!isOwnBlank)
        judgeMadeDocument(from);
}

void WebViewCoordinator::noteDocument() {
    // A document keeps the origin that it was made with, however its page rewrites it or its address.
    auto site = DocumentSite::fromAddress(view_.url());
    const bool asks = site.kind == DocumentSite::Kind::unknown && view_.url();
    tab_.documentSite.set(std::move(site));
    if (asks)
        tasks_.spawn([](WebViewCoordinator& self) -> Task<> { co_await self.readDocumentSite(); }(*this));
}

Task<DocumentSite> WebViewCoordinator::readDocumentSite() {
    // This coordinator may be gone by the time the answer comes, so only the tab is touched afterwards.
    const auto tab = manager_.tab(tab_.id);
    const auto page = tab_.pagesShown;
    // Read in the browser's own world, where the page can change nothing of what it reads.
    const auto answer = co_await orNone(view_.evaluate("[self.origin, location.href]", ScriptWorld::client));
    if (!answer || !answer->is_array() || answer->size() != 2 || !(*answer)[0].is_string() || !(*answer)[1].is_string())
        co_return DocumentSite();
    auto site = DocumentSite::of((*answer)[0].get<std::string>(), URL::parse((*answer)[1].get<std::string>()));
    if (tab && tab->pagesShown == page)
        tab->documentSite.set(site);
    co_return site;
}

void WebViewCoordinator::followAgentTask() {
    // A page that the back-forward cache brought back would run before any stop could judge it: a task's tab loads
    // every step of its history anew, as a request that the task's stop sees first.
    view_.setUsesBackForwardCache(!bindings_.agentWatches || !bindings_.agentWatches(tab_.id));
}

void WebViewCoordinator::judgeMadeDocument(std::string from) {
    const auto url = view_.url();
    if (!url || !isMadeByAnother(*url) || !bindings_.agentWatches || !bindings_.agentWatches(tab_.id))
        return;
    // Its address says nothing of who made it, and another tab's page may fill it: nothing of it is read until the
    // engine has told whose document it is.
    tab_.showsStoppedPage = true;
    tab_.invalidatePageContent();
    tasks_.spawn(judgeOrigin(*url, std::move(from), tab_.pagesShown));
}

Task<> WebViewCoordinator::judgeOrigin(URL url, std::string from, std::uint64_t page) {
    const auto document = co_await readDocumentSite();
    if (tab_.pagesShown != page)
        co_return;
    const auto site = document.kind == DocumentSite::Kind::web ? document.origin : std::nullopt;
    const AgentStop stop{.url = site.value_or(url),
                         .arrival = AgentArrival::navigation,
                         .from = std::move(from),
                         .document = url,
                         .hasNoSite = !site};
    const bool stops = site ? bindings_.agentRefuses(*site, tab_.id) : bindings_.agentWatches(tab_.id);
    if (stops) {
        leave(stop);
        co_return;
    }
    tab_.showsStoppedPage = false;
    didChangeState();
    if (!view_.isLoading())
        tasks_.spawn(readLoadedPage());
}

bool WebViewCoordinator::leavesStoppedDocument() {
    // A page from the back-forward cache, or one that a step of the history brings back, makes no request that the
    // task's stop could catch: what the main frame shows is judged as well, before anything reads it.
    const auto url = view_.url();
    if (!url || !bindings_.agentRefuses || !bindings_.agentRefuses(*url, tab_.id))
        return false;
    leave(stopFor(*url, AgentArrival::navigation, committedHost_));
    return true;
}

void WebViewCoordinator::leave(AgentStop stop) {
    tab_.showsStoppedPage = true;
    tab_.invalidatePageContent();
    const auto previous = view_.previousDocument();
    const bool canReturn = previous && !bindings_.agentRefuses(*previous, tab_.id);
    // Out of the engine's call, which cannot start another load inside it.
    tasks_.spawn([](WebViewCoordinator& self, AgentStop stop, bool canReturn) -> Task<> {
        co_await yield();
        self.returningFrom_ = std::move(stop);
        if (!canReturn || !self.view_.returnToPreviousDocument()) {
            self.ownBlank_ = OwnBlank::asked;
            self.view_.loadHTML("", URL("about:blank"));
        }
    }(*this, std::move(stop), canReturn));
}

void WebViewCoordinator::didFinishLoad() {
    didChangeState();
    if (tab_.showsStoppedPage)
        return;
    tasks_.spawn(readLoadedPage());
}

Task<> WebViewCoordinator::readLoadedPage() {
    if (std::exchange(tab_.needsScrollRestore, false))
        co_await orNone(view_.evaluate(fmt::format("window.scrollTo(0, {})", tab_.scrollOffset)));
    if (co_await extractContent()) {
        manager_.recordHistoryIfNeeded(tab_);
        if (bindings_.onExtract)
            bindings_.onExtract(tab_);
    }
    manager_.persist();
    // A load frees much of what it took on the way, and the allocator would keep that for good.
    FreedMemory::releaseWhenQuiet();
}

Task<std::optional<PageContent>> WebViewCoordinator::extractContent() {
    // This coordinator may be gone by the time the answer comes, so only the tab is touched afterwards.
    const auto tab = manager_.tab(tab_.id);
    const auto revision = tab_.navigationRevision;
    const auto address = view_.url().value_or(URL());
    auto value = co_await orNone(view_.evaluate(std::string(PageExtractorJavaScript::invocation)));
    if (!value || !tab || tab->navigationRevision != revision || tab->containsPaymentFields.get())
        co_return std::nullopt;
    auto page = PageContentExtractor::parse(std::move(*value), address, tab->title.get());
    if (page)
        tab->extractedContent.set(page);
    co_return page;
}

void WebViewCoordinator::didFailLoad(const LoadError& error, const std::optional<URL>& address) {
    using enum LoadError::Kind;
    if (error.kind() == cancelled)
        return;
    const bool isFailedUpgrade =
        address && address == tab_.upgradedAddress && (error.kind() == secureConnection || error.kind() == refused);
    fail(isFailedUpgrade ? std::string(PageLoadFailure::failedUpgradeMessage) : PageLoadFailure::message(error),
         address);
}

void WebViewCoordinator::didLoseWebProcess() {
    tab_.invalidatePageContent();
    fail(tr("This page stopped unexpectedly."), std::nullopt);
}

void WebViewCoordinator::fail(std::string sentence, const std::optional<URL>& address) {
    holdsAnotherPage_ = true;
    rewritten_.clear();
    if (address) {
        tab_.url.set(address);
        tab_.title.set(address->host().empty() ? address->string() : address->host());
    }
    tab_.lastError.set(std::move(sentence));
    tab_.isLoading.set(false);
}

void WebViewCoordinator::didChangeState() {
    if (tab_.showsResults())
        return;
    if (const auto url = view_.url(); url && !holdsAnotherPage_ && !tab_.showsStoppedPage) {
        const auto title = view_.title();
        tab_.url.set(url);
        tab_.title.set(!title.empty() ? title : url->host().empty() ? url->string() : url->host());
    }
    tab_.isLoading.set(view_.isLoading());
    tab_.estimatedProgress.set(view_.estimatedProgress());
    tab_.canGoBack.set(view_.canGoBack() || tab_.resultsMark);
    tab_.canGoForward.set(view_.canGoForward());
    tab_.isFullScreen.set(view_.isFullScreen());
}

void WebViewCoordinator::didChangeIcon() {
    tab_.faviconData.set(view_.iconPNG());
}

// Hand-offs

void WebViewCoordinator::didStartDownload(WebDownload download) {
    if (bindings_.onDownload)
        bindings_.onDownload(std::move(download), isPrivate());
}

Task<bool> WebViewCoordinator::decidePermission(WebPermission permission) {
    auto& permissions = services_.permissions;
    const auto decision = permission == WebPermission::location
                              ? permissions.geolocationDecision(committedHost_, isPrivate())
                              : permissions.decision(captureFor(permission), committedHost_, isPrivate());
    if (decision == PermissionManager::Decision::prompt && bindings_.askPermission)
        co_return co_await bindings_.askPermission(permission, committedHost_);
    co_return decision == PermissionManager::Decision::grant;
}

std::vector<ContextMenuItem> WebViewCoordinator::contextMenuItems(const ContextMenuTarget& target) {
    std::vector<ContextMenuItem> items;
    if (const auto link = target.link) {
        items.push_back(
            {"Open Link in New Tab", [this, link] { openInNewTab({.url = *link, .type = NavigationType::link}); }});
        if (bindings_.onCopyLink)
            items.push_back({"Copy Link", [this, link] { bindings_.onCopyLink(*link); }});
        if (bindings_.onDownload && URLValidator::isWebAddress(*link))
            items.push_back({"Download Linked File", [this, link] { downloadLink(*link); }});
    }
    const auto text = tab_.selectedText.get();
    if (target.isSelection && text && bindings_.onAskSelection && services_.settings.selectionMenuAI.get()) {
        for (const auto item : allCases<SelectionMenuItem>())
            items.push_back({std::string(titleOf(item)), [=, this] { bindings_.onAskSelection(*text, item); }});
    }
    return items;
}

void WebViewCoordinator::downloadLink(const URL& link) {
    if (auto refusal = bindings_.downloadRefusal ? bindings_.downloadRefusal(link) : std::nullopt)
        tab_.lastError.set(std::move(refusal));
    else
        view_.download(PrivacyNavigation::sanitize(link, rewritePolicy(services_.settings)).url);
}

} // namespace Harnwick
