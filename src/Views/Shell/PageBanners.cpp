#include "Views/Shell/PageBanners.h"

#include "Features/Lifecycle/CrashRecoveryService.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

/// One line of text with a button at its end, on a tint that names its kind: "info", "warning" or "error".
View Banner(const std::string& kind, LiveText text, const std::string& actionTitle, Action action, Live<bool> isShown) {
    return HStack(12, {Label(text).expandWidth().style("banner-text"),
                       Button(actionTitle, std::move(action)).style("flat banner-button")})
        .margin(6, 12)
        .style("banner " + kind)
        .visible(std::move(isShown));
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
    return VStack(
        0, {popup, error.spokenAs([&tabs] { return "Page error: " + tabs.selectedTab()->lastError->value_or(""); })});
}

View CrashRecoveryBanner(AppEnvironment& env) {
    return Banner(
        "info", std::string(CrashRecoveryService::bannerText), "OK", [&env] { env.showCrashRestoreBanner.set(false); },
        env.showCrashRestoreBanner);
}

} // namespace Harnwick
