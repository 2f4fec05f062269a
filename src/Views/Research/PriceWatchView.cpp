#include "Platform/UI/UI.h"
#include "Views/Research/ResearchViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/Shared/MarkdownText.h"

namespace Harnwick {

using namespace UI;

namespace {

struct PriceState {
    Binding<std::string> table = makeState<std::string>();
    Binding<std::string> message = makeState<std::string>();
};

Task<> save(AppEnvironment& env, PriceState state, UUID tabID) {
    auto& prices = env.research.prices;
    try {
        if (const auto content = co_await env.research.selectedPage()) {
            if (const auto snapshot = prices.record(*content)) {
                state.table.set(prices.historyTable(content->url));
                state.message.set("Saved " + snapshot->priceText + " locally.");
                co_return;
            }
        }
        const auto tab = env.tabs.tab(tabID);
        if (!tab || !*tab->url)
            co_return;
        const auto url = **tab->url;
        prices.record(url, *tab->title, "unknown");
        state.table.set(prices.historyTable(url));
        state.message.set("No price was visible. Recorded \u201cunknown\u201d.");
    } catch (const std::exception& error) {
        state.message.set(error.what());
    }
}

} // namespace

View PriceWatchView(AppEnvironment& env) {
    const PriceState state;
    const auto record = [&env, state] {
        if (const auto tab = env.tabs.selectedTab())
            env.research.tasks.spawn(save(env, state, tab->id));
    };
    return Form("Price Watch",
                {Section("", {FeatureStatusBanner("p3.price")}),
                 Answered(Section("", {ButtonRow("Save current product price", record, Symbol("tag"))}), state.message),
                 MarkdownText(state.table).margin(0, 12),
                 Footnote("Checks run only while Harnwick is open. Not continuous monitoring.").margin(0, 12)});
}

} // namespace Harnwick
