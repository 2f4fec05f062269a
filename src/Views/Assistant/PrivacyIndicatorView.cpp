#include "Views/Assistant/PrivacyIndicatorView.h"

#include "Environment/AppEnvironment.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/Assistant/Resources.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

Symbol symbolOf(InferenceLocation location) {
    switch (location) {
    case InferenceLocation::onDevice: return Symbol("cpu");
    case InferenceLocation::privateNetwork: return Symbol("internaldrive");
    case InferenceLocation::cloud: return Symbol("cloud");
    case InferenceLocation::demo: return Symbol("theatermasks");
    case InferenceLocation::linkedMac: return Symbol("desktopcomputer");
    }
    return Symbol("cpu");
}

const char* toneOf(InferenceLocation location) {
    switch (location) {
    case InferenceLocation::onDevice: return "location-chip on-device";
    case InferenceLocation::privateNetwork: return "location-chip private-network";
    case InferenceLocation::cloud: return "location-chip cloud";
    case InferenceLocation::linkedMac: return "location-chip linked-computer";
    case InferenceLocation::demo: break;
    }
    return "location-chip demo";
}

/// The route's promise, unless the last answer broke it.
std::string explanationNow(InferenceLocation location, const std::string& failure) {
    if (failure.empty() || (location != InferenceLocation::privateNetwork && location != InferenceLocation::cloud))
        return tr(explanationOf(location));
    if (location == InferenceLocation::cloud)
        return tr("The last request to the cloud AI provider failed, so nothing shown was generated there: {}",
                  failure);
    return tr("The last request to your server failed, so nothing shown was generated there: {}", failure);
}

/// Whether the paired computer may answer; only while one is paired.
View LinkSwitch(AppEnvironment& env) {
    const Binding<bool> isOn([&env] { return env.settings.computerLinkEnabled.get(); },
                             [&env](bool value) {
                                 env.settings.computerLinkEnabled.set(value);
                                 env.computerLink.store.refreshIfLinked();
                                 env.ai.llm.refreshActiveDescriptor();
                             });
    const auto title = tr("Use my computer’s model when reachable");
    return HStack(8, {Footnote(title).expandWidth(), SwitchControl(title, isOn)});
}

} // namespace

View PrivacyIndicatorView(AppEnvironment& env, bool compact) {
    useStyleSheet(Resources::Assistant_css());
    auto& llm = env.ai.llm;
    const auto location = [&llm] { return *llm.activeLocation; };
    const auto icon = Icon([location] { return symbolOf(location()); }, 14);
    const auto chip =
        compact ? icon
                : HStack(4, {icon, Label([location] { return tr(titleOf(location())); }).style("caption-heading")});
    const auto name = [location] { return tr("AI mode {}", tr(titleOf(location()))); };
    const auto tone = [location, compact] { return std::string(toneOf(location())) + (compact ? " compact" : ""); };
    const auto hint = tr("Shows whether inference is local, private network, cloud, or demo.");
    const auto details = VStack(
        8, {
               HStack(6, {Icon([location] { return symbolOf(location()); }),
                          Heading([location] { return tr(titleOf(location())); })}),
               Label([&llm] { return *llm.activeModelName; }),
               Label([&llm, location] { return explanationNow(location(), llm.lastRemoteFailure.get()); }),
               Footnote([&llm] { return *llm.lastRouteReason; }),
               Content(When([&env] { return env.computerLink.store.isLinked(); }, [&env] { return LinkSwitch(env); })),
               Footnote([&llm] {
                   return llm.lastInjection->isSuspicious()
                              ? tr("This page contained instruction-like text that was treated as untrusted data.")
                              : "";
               }),
           });
    // In the address row the details open over the page, as the row has no room below it.
    if (compact)
        return PopoverButton(name, chip, details.width(280).margin(6)).style(tone).tooltip(hint);
    const auto isOpen = makeState(false);
    const auto button = CustomButton(name, chip, [isOpen] { isOpen.set(!isOpen.get()); }).style(tone).tooltip(hint);
    return VStack(
        0, {button.align(Align::start),
            Revealer(isOpen, Reveal::fromTop, details.style("card padded-card").margin({.top = 6, .trailing = 12}))});
}

} // namespace Harnwick
