#include "Views/Shell/PageBanners.h"

#include "Features/Lifecycle/CrashRecoveryService.h"
#include "Features/Privacy/WaybackOffer.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

/// One line of text with a button at its end, on a tint that names its kind: "info", "warning" or "error".
View Banner(const std::string& kind, LiveText text, const std::string& actionTitle, Action action, Live<bool> isShown) {
    return HStack(12, {Label(text).expandWidth().style("banner-text"),
                       Button(actionTitle, std::move(action)).style("flat banner-button")})
        .visible(std::move(isShown))
        .style("banner banner-" + kind);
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
    return HStack(10, {text, Spinner().visible([state] { return state() == State::checking; }),
                       Button("Check", [offer] { offer->check(); }).style("flat banner-button").visible([state] {
                           return state() == State::offered;
                       }),
                       IconButton("Dismiss", Symbol("xmark"), [tab] { tab->unavailableStatus.set(std::nullopt); })})
        .style("banner banner-warning")
        .keep(offer);
}

} // namespace

View PageBanners(AppEnvironment& env) {
    auto& tabs = env.tabs;
    const auto popup = Banner(
        "warning", "Popup blocked. window.open without a click is not opened.", "OK",
        [&tabs] { tabs.selectedTab()->lastPopupBlocked.set(false); },
        [&tabs] { return *tabs.selectedTab()->lastPopupBlocked; });
    const auto error = Banner(
        "error", [&tabs] { return tabs.selectedTab()->lastError->value_or(""); }, "Retry", [&tabs] { tabs.reload(); },
        [&tabs] { return tabs.selectedTab()->lastError->has_value(); });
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
    return VStack(0, {popup, wayback, error.spokenAs([&tabs] {
                          return "Page error: " + tabs.selectedTab()->lastError->value_or("");
                      })});
}

View CrashRecoveryBanner(AppEnvironment& env) {
    return Banner(
        "info", std::string(CrashRecoveryService::bannerText), "OK", [&env] { env.showCrashRestoreBanner.set(false); },
        env.showCrashRestoreBanner);
}

} // namespace Harnwick
