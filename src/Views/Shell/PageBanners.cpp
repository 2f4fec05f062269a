#include "Views/Shell/PageBanners.h"

#include "Core/Security/HighRiskSitePolicy.h"
#include "Features/Lifecycle/CrashRecoveryService.h"
#include "Features/Privacy/PhishingHeuristics.h"
#include "Features/Privacy/WaybackOffer.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Platform/Web/WebsiteDataStore.h"

namespace Harnwick {

using namespace UI;

namespace {

/// One line of text with a button at its end, on a tint that names its kind: "info", "warning" or "error". A screen
/// reader reads it out as it appears, by `name`, or else by its text.
View Banner(const std::string& kind, LiveText text, const std::string& actionTitle, Action action, Live<bool> isShown,
            LiveText name = {}) {
    const bool hasName = !name.isConstant() || !name().empty();
    return Notice(HStack(12, {Label(text).expandWidth().style("banner-text"),
                              Button(actionTitle, std::move(action)).style("flat banner-button")})
                      .style("banner banner-" + kind))
        .visible(std::move(isShown))
        .spokenAs(hasName ? std::move(name) : std::move(text));
}

/// The offer to look for an archived copy of a page that is gone. The offer, and any lookup of it, ends with the
/// banner, so that a late answer never replaces the page that the user has opened since.
View WaybackBanner(AppEnvironment& env, const TabManager::Tab& tab, int status, const URL& url) {
    auto& tabs = env.tabs;
    const auto offer = std::make_shared<WaybackOffer>(
        WaybackOffer::Page{.url = url, .status = status, .isPrivate = tab->isPrivate || *tabs.isPrivateWindow},
        env.networkLog, tabs.services().stats, [&tabs, tab](const URL& copy) {
            tab->unavailableStatus.set(std::nullopt);
            tabs.load(copy, tab);
        });
    using State = WaybackOffer::State;
    const auto state = [offer] { return offer->state(); };
    const auto text = VStack(2, {Label([offer] { return offer->headline(); }).style("banner-text"),
                                 Footnote([offer] { return offer->explanation(); })})
                          .expandWidth();
    // In a box of their own: beside the wrapping text, the labelled button and the centred icon one made the banner
    // taller for a wide width than for its narrowest, which GTK reports as overlapping.
    const auto controls =
        HStack(10, {Spinner().visible([state] { return state() == State::checking; }),
                    Button(tr("Check"), [offer] { offer->check(); }).style("flat banner-button").visible([state] {
                        return state() == State::offered;
                    }),
                    IconButton(tr("Dismiss"), Symbol("xmark"), [tab] { tab->unavailableStatus.set(std::nullopt); })});
    return Notice(HStack(10, {text, controls}).style("banner banner-warning"))
        .spokenAs([offer] { return offer->headline(); })
        .keep(offer);
}

/// What is known of the page's site: a sensitive kind, and signs of a page that pretends to be another.
struct PageSafety {
    HighRiskCategory category = HighRiskCategory::unknown;
    std::vector<PhishingFinding> findings;

    bool isWorthTelling() const { return category != HighRiskCategory::unknown || !findings.empty(); }
};

View PageSafetyBanner(TabManager& tabs) {
    // Read from the address alone until the page has been read, and again once it has.
    const auto safety = [&tabs] {
        const auto tab = tabs.selectedTab();
        const auto& url = *tab->url;
        if (!url)
            return PageSafety{};
        const auto& page = *tab->extractedContent;
        return PageSafety{HighRiskSitePolicy::category(*url),
                          PhishingHeuristics::analyze(*url, page ? &*page : nullptr)};
    };
    // The lines as the banner shows them, and so as a reader hears it.
    const auto texts = [safety] {
        const auto shown = safety();
        std::vector<std::string> lines;
        if (shown.category != HighRiskCategory::unknown)
            lines.push_back(tr("Sensitive site ({}). The assistant will not read this page unless you change "
                               "permissions.",
                               rawValue(shown.category)));
        for (std::size_t index = 0; index < std::min<std::size_t>(2, shown.findings.size()); ++index)
            lines.push_back(shown.findings[index].title + ": " + shown.findings[index].detail);
        return lines;
    };
    const auto lines = Dynamic([safety, texts] {
        const bool leadsWithCategory = safety().category != HighRiskCategory::unknown;
        std::vector<View> views;
        for (const auto& line : texts())
            views.push_back(views.empty() && leadsWithCategory ? Label(line).style("banner-text") : Footnote(line));
        return views;
    });
    return Notice(VStack(4, {lines}).style("banner banner-warning"))
        .visible([safety] { return safety().isWorthTelling(); })
        .spokenAs([texts] { return Text::join(texts(), " "); });
}

} // namespace

View PageBanners(AppEnvironment& env) {
    auto& tabs = env.tabs;
    const auto popup = Banner(
        "warning", tr("Popup blocked. window.open without a click is not opened."), tr("OK"),
        [&tabs] { tabs.selectedTab()->lastPopupBlocked.set(false); },
        [&tabs] { return *tabs.selectedTab()->lastPopupBlocked; });
    const auto challenge = Banner(
        "warning", tr("Challenge page detected. The agent is paused. This app never solves CAPTCHAs."),
        tr("I finished it"), [&env] { env.finishChallenge(); }, env.challengePaused,
        tr("CAPTCHA pause. Agent waiting for you."));
    // Read anew as the computer's heat, its battery or the setting changes.
    const auto reason = [&thermal = env.ai.thermal] { return thermal.reason(); };
    const auto lighterPath =
        Notice(HStack(12, {Label([reason] { return reason().value_or(""); }).expandWidth().style("banner-text")})
                   .style("banner banner-hot"))
            .visible([reason] { return reason().has_value(); })
            .spokenAs([reason] { return reason().value_or(""); });
    const auto error = Banner(
        "error", [&tabs] { return tabs.selectedTab()->lastError->value_or(""); }, tr("Retry"),
        [&tabs] { tabs.reload(); }, [&tabs] { return tabs.selectedTab()->lastError->has_value(); },
        [&tabs] { return tr("Page error: {}", tabs.selectedTab()->lastError->value_or("")); });
    // Of the window rather than of a tab: no tab was opened for it. Every address is told, one a line.
    const auto unopened = Banner(
        "error", [&env] { return Text::join(*env.unopenedAddresses, "\n"); }, tr("OK"),
        [&env] { env.unopenedAddresses.set({}); }, [&env] { return !env.unopenedAddresses->empty(); },
        [&env] { return Text::join(*env.unopenedAddresses, " "); });
    using Offered = std::optional<std::tuple<TabManager::Tab, int, URL>>;
    const auto offered = [&env, &tabs]() -> Offered {
        const auto tab = tabs.selectedTab();
        if (!*tab->unavailableStatus || !*tab->url || *tab->lastError || !*env.settings.waybackPrompt)
            return std::nullopt;
        return std::tuple(tab, **tab->unavailableStatus, **tab->url);
    };
    const auto wayback = Switch(offered, [&env](const Offered& page) {
        return page ? WaybackBanner(env, std::get<0>(*page), std::get<1>(*page), std::get<2>(*page)) : View();
    });
    return VStack(0, {unopened, lighterPath, challenge, popup, wayback, PageSafetyBanner(tabs), error});
}

View CrashRecoveryBanner(AppEnvironment& env) {
    return Banner(
        "info", tr(CrashRecoveryService::bannerText), tr("OK"), [&env] { env.showCrashRestoreBanner.set(false); },
        env.showCrashRestoreBanner);
}

View RestoreCutShortBanner(AppEnvironment& env) {
    // Also gone once a restore has ended, in any window.
    return Banner(
        "warning",
        tr("The last restore of a backup was cut short, so part of the backup is missing. Restoring it "
           "again in Settings, Backup, finishes it."),
        tr("OK"), [&env] { env.showRestoreCutShortBanner.set(false); },
        [&env] { return *env.showRestoreCutShortBanner && *env.settings.restoreUnderway; });
}

View UnerasedSiteDataBanner(AppEnvironment& env) {
    const auto& unerased = WebsiteDataStore::unerasedData();
    if (!unerased)
        return View();
    return Banner(
        "warning",
        tr("The website data that “Clear site data on exit” should have erased could not be erased ({}). No site "
           "can read it: until it is gone, what sites store is kept only until you quit. To erase it, make the folder "
           "{} writable or delete it, then start again.",
           unerased->reason, unerased->folder.string()),
        tr("OK"), [&env] { env.showUnerasedSiteDataBanner.set(false); }, env.showUnerasedSiteDataBanner);
}

} // namespace Harnwick
