#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/FilterLists/FilterListSettingsView.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View PrivacySettingsView(AppEnvironment& env) {
    auto& settings = env.settings;
    return Form(
        "Privacy",
        {Section("", {Link("Privacy Presets", [&env] { return PrivacyPresetsView(env); },
                           {.subtitle = [&settings] { return "Active: " + settings.activePrivacyProfileName(); }})}),
         Section(
             "What is kept",
             {Toggle("Save history", settings.saveHistory,
                     "History keeps website addresses only. Paths, searches and page titles are omitted."),
              Toggle("Save AI chats", settings.saveAIChats), Toggle("Index browsing history", settings.indexHistory),
              Toggle("Store embeddings", settings.storeEmbeddings), Toggle("Allow AI memory", settings.allowMemory)}),
         Section("Blocking",
                 {
                     Toggle("Block ads", settings.blockAds),
                     Toggle("Block trackers", settings.blockTrackers),
                     Toggle("Block third-party cookies (WebKit-limited)", settings.blockThirdPartyCookies),
                     Toggle("Block pop-up windows", settings.blockPopups),
                     Toggle("HTTPS-Only (upgrade http, skip localhost)", settings.httpsOnlyMode),
                     Toggle("Strip tracking parameters (utm, fbclid, gclid…)", settings.stripTrackingParameters),
                     Toggle("Skip tracking redirects (google.com/url, l.facebook.com…)",
                            settings.debounceTrackingRedirects),
                     Toggle("Open the publisher's page instead of AMP copies", settings.deAMPEnabled),
                     CookieNoticeToggle(env),
                     Toggle("Block autoplay until you click", settings.blockAutoplay),
                     Toggle("Play audio and video in the background", settings.backgroundPlayback,
                            "Tabs that play stay awake while other tabs sleep."),
                 }),
         Section("Forgetting sites",
                 {
                     Toggle("Forget every site when its last tab closes", settings.forgetSitesByDefault),
                     Toggle("Forgetting a site also removes its history", settings.shredHistoryWithSiteData),
                     Toggle("Offer the Wayback Machine on missing pages", settings.waybackPrompt),
                 }),
         Section("Private Mode searches",
                 {
                     Toggle("DuckDuckGo for Private Mode searches", settings.duckDuckGoInPrivateMode),
                     Toggle("DuckDuckGo HTML (no extra scripts on SERP)", settings.duckDuckGoHTMLSearch),
                 }),
         Section(
             "Signals",
             {
                 Toggle("Randomize fingerprinting values", settings.fingerprintProtection,
                        "Adds invisible changes to canvas, WebGL, audio and processor count readings so sites can't "
                        "recognize this device across sites or launches. Applies on the next page load."),
                 Toggle("Signal Global Privacy Control in pages", settings.signalGlobalPrivacyControl),
                 Toggle("Close Private tabs when leaving Private Mode", settings.closePrivateTabsOnExit),
                 Toggle("Hide inactive browser windows", settings.hideAppSwitcherContent),
             }),
         Section("", {Link("Page Zoom", [&env] { return PageZoomSettingsView(env); },
                           {.symbol = Symbol("textformat.size")}),
                      Link("Protection list updates", [&env] { return FilterListSettingsView(env); }),
                      Link("Privacy Dashboard", [&env] { return PrivacyDashboardView(env); }),
                      Link("Network log", [&env] { return NetworkLogView(env); }),
                      Link("AI Memory", [&env] { return MemoryView(env); }),
                      Link("Blocked page instructions", [&env] { return InjectionLogView(env); })}),
         Footnote("Ad and tracker blocking uses WebKit content rules built from a bundled host list and, when "
                  "downloaded filter lists are on, the uBlock Origin, EasyList and EasyPrivacy lists, plus hiding ad "
                  "elements. Some ads and trackers still get through. Automatic list updates can be disabled in "
                  "Protection list updates. Third-party cookie blocking uses WebKit's own mechanism and cannot isolate "
                  "like Firefox. This browser does not keep passwords. This app has no VPN or tunnel. Private Mode "
                  "only reduces what is stored on the device and does not hide your IP.")});
}

} // namespace Harnwick
