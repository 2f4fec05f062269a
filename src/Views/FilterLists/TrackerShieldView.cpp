#include "Views/FilterLists/TrackerShieldView.h"

#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/FilterLists/FilterListSettingsView.h"

namespace Harnwick {

using namespace UI;

namespace {

constexpr std::string_view about =
    "Tracker Shield blocks ad and tracker requests with WebKit content rules built from your filter lists, hide ad "
    "elements, and apply page fixes built into Veltrose to sites that need them. WebKit does not report individual "
    "blocked requests, so the counts above cover hidden elements, page fixes, and tracker pages stopped from opening. "
    "Reload after changing protection.";

std::string hostOf(const TabManager& tabs) {
    const auto& url = *tabs.selectedTab()->url;
    return url ? url->host() : std::string();
}

View PageSection(TabManager& tabs) {
    const auto count = [&tabs](Observable<int> BrowserTab::* counter) {
        return [&tabs, counter] { return std::to_string(*((*tabs.selectedTab()).*counter)); };
    };
    return Section("This page", {
                                    Value("Site",
                                          [&tabs] {
                                              const auto host = hostOf(tabs);
                                              return host.empty() ? "No page" : host;
                                          }),
                                    Value("Connection", [&tabs] { return connectionLabel(*tabs.selectedTab()->url); }),
                                    Value("Ads and page elements hidden", count(&BrowserTab::filterHiddenElements)),
                                    Value("Page fixes applied", count(&BrowserTab::filterFixesApplied)),
                                    Value("Tracker navigations stopped", count(&BrowserTab::trackerHits)),
                                });
}

/// Also empties the private store when the page is private, so that the reload does not bring the site back its
/// cookies. A failure is shown; the page is reloaded in any case.
View ShredRow(AppEnvironment& env, const std::string& domain, Binding<std::string> error) {
    const auto tasks = makeTasks();
    const auto shred = [&env, domain, error, tasks] {
        tasks->replace([](AppEnvironment& env, std::string domain, Binding<std::string> error) -> Task<> {
            const auto tab = env.tabs.selectedTab();
            std::optional<WebsiteDataStore> privateStore;
            if (tab && (tab->isPrivate || *env.tabs.isPrivateWindow))
                privateStore = env.tabs.privateStore();
            try {
                co_await env.siteData.forget(domain, *env.settings.shredHistoryWithSiteData, privateStore);
                error.set("");
            } catch (const std::exception& failure) {
                error.set(failure.what());
            }
            env.tabs.reload();
        }(env, domain, error));
    };
    return ButtonRow("Shred this site's data now", shred, Symbol("trash")).style("destructive").keep(tasks);
}

View SiteSection(AppEnvironment& env, const std::string& host, const std::string& domain) {
    auto& sites = env.tabs.services().siteSettings;
    auto& settings = env.settings;
    const auto shield = [&sites, host](bool SiteShieldSettings::* field, bool inverted, bool reloads,
                                       TabManager* tabs) {
        return Binding<bool>([&sites, host, field, inverted] { return sites.settings(host).*field != inverted; },
                             [&sites, host, field, inverted, reloads, tabs](bool isOn) {
                                 sites.update(host, [&](SiteShieldSettings& site) { site.*field = isOn != inverted; });
                                 if (reloads)
                                     tabs->reload();
                             });
    };
    const auto shredError = makeState<std::string>();
    const auto footer = [&settings, domain] {
        if (*settings.forgetSitesByDefault)
            return "Every site is forgotten when its last tab closes (Privacy settings). Shred removes " + domain +
                   "'s cookies, storage and caches" + (*settings.shredHistoryWithSiteData ? " and history" : "") +
                   " right now and reloads.";
        return "Turning protection off stops ad, tracker and cookie blocking for " + domain +
               " only. Block scripts loads the site without JavaScript; the assistant then reads a fetched copy of the "
               "page. Forget removes the site's cookies and storage when its last tab closes.";
    };
    return Section(
        "This site: " + domain,
        {
            Toggle("Protect this site", shield(&SiteShieldSettings::shieldsDown, true, true, &env.tabs)),
            Toggle("Block scripts on this site", shield(&SiteShieldSettings::blockScripts, false, true, &env.tabs)),
            Toggle("Forget me when I close this site",
                   shield(&SiteShieldSettings::forgetOnClose, false, false, &env.tabs))
                .enabled([&settings] { return !*settings.forgetSitesByDefault; }),
            ShredRow(env, domain, shredError),
            ErrorText(shredError),
        },
        footer);
}

} // namespace

std::string connectionLabel(const std::optional<URL>& url) {
    const auto scheme = url ? Text::lowercasedASCII(url->scheme()) : std::string();
    if (scheme.empty())
        return "Unknown";
    if (scheme == "https")
        return "HTTPS";
    if (scheme == "http")
        return "HTTP — not encrypted";
    if (scheme == "file")
        return "Local file";
    return Text::uppercased(scheme);
}

View TrackerShieldView(AppEnvironment& env) {
    auto& tabs = env.tabs;
    auto& stats = tabs.services().stats;
    auto& settings = env.settings;
    // Named as the entry that its switches change, which may be one kept from before for a whole suffix.
    const auto site = Switch(
        [&tabs] {
            const auto host = hostOf(tabs);
            return std::pair(host, host.empty() ? std::nullopt : tabs.services().siteSettings.entryName(host));
        },
        [&env](const auto& shown) { return shown.second ? SiteSection(env, shown.first, *shown.second) : View(); });
    Children counters;
    for (const auto counter : allCases<PrivacyCounter>())
        counters.push_back(
            Value(std::string(titleOf(counter)), [&stats, counter] { return Text::grouped(stats.value(counter)); }));
    return Form("Tracker Shield",
                {
                    PageSection(tabs),
                    VStack(0, {site}),
                    Section("Protection",
                            {Link("Protection list updates", [&env] { return FilterListSettingsView(env); }),
                             Toggle("Block ads", settings.blockAds), Toggle("Block trackers", settings.blockTrackers),
                             Toggle("Block third-party cookies", settings.blockThirdPartyCookies)}),
                    Section("Since you installed Veltrose", std::move(counters)),
                    Footnote(std::string(about)),
                });
}

} // namespace Harnwick
