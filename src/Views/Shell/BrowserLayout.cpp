#include "Views/Shell/BrowserLayout.h"

#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/Shell/TabSidebar.h"

namespace Harnwick {

using namespace UI;

namespace {

/// Switches the second page together with the assistant, so that the two always agree.
void select(AppEnvironment& env, DuoCompanion companion) {
    env.duoCompanion.set(companion);
    env.showAssistant.set(companion == DuoCompanion::assistant);
}

View DuoTabsPage(AppEnvironment& env) {
    const auto bar = HStack(6, {Button(tr("New Tab"), Symbol("plus"), [&env] { env.tabs.newTab(); }), Spacer(),
                                Button(tr("All Tabs"), Symbol("square.grid.2x2"), [&env] { env.showTabs.set(true); })})
                         .margin(10, 16);
    return VStack(0, {TabSidebar(env).expandHeight(), Divider(), bar});
}

View DuoCompanionPage(AppEnvironment& env, const ViewBuilder& assistant) {
    const auto choices = Choices{
        .titles = {tr("Ask AI"), tr("Tabs")},
        .selection = {[&env] {
                          const auto shown = *env.duoCompanion;
                          return shown == DuoCompanion::assistant ? 0 : shown == DuoCompanion::tabs ? 1 : -1;
                      },
                      [&env](int chosen) { select(env, chosen == 0 ? DuoCompanion::assistant : DuoCompanion::tabs); }}};
    const auto header = HStack(10, {Segmented(tr("Right page"), choices).expandWidth(),
                                    IconButton(tr("Close right page"), Symbol("xmark.circle.fill"),
                                               [&env] { select(env, DuoCompanion::none); })})
                            .margin(8, 12);
    const auto content = Switch([&env] { return *env.duoCompanion; },
                                [&env, assistant](DuoCompanion shown) {
                                    if (shown == DuoCompanion::tabs)
                                        return DuoTabsPage(env);
                                    return shown == DuoCompanion::assistant && assistant ? assistant() : View();
                                });
    return VStack(0, {header, Divider(), VStack(0, {content}).expand()});
}

} // namespace

View DuoBrowserLayout(AppEnvironment& env, const ViewBuilder& browser, const ViewBuilder& assistant) {
    const auto width = makeState<int>();
    const auto hasCompanion = [&env] { return *env.duoCompanion != DuoCompanion::none; };
    const auto leading = [width, hasCompanion] {
        return hasCompanion() ? static_cast<int>(DuoFold::leadingPageWidth(width(), 0, 0)) : width();
    };
    // Every way of opening the assistant opens it on the second page, and closing it closes only that page.
    auto followAssistant = observe([&env] { return *env.showAssistant; },
                                   [&env](bool isShown) {
                                       if (isShown)
                                           env.duoCompanion.set(DuoCompanion::assistant);
                                       else if (*env.duoCompanion == DuoCompanion::assistant)
                                           env.duoCompanion.set(DuoCompanion::none);
                                   });
    env.duoInnerDisplay.set(true);
    const auto companion = HStack(0, {Divider(), DuoCompanionPage(env, assistant).expand()}).width([width, leading] {
        return width() - leading();
    });
    return HStack(0, {VStack(0, {browser()}).width(leading), Revealer(hasCompanion, Reveal::fromTrailing, companion)})
        .readsWidth(width, 2 * static_cast<int>(DuoFold::minimumPageWidth))
        .keep(std::move(followAssistant));
}

} // namespace Harnwick
