#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Calendar.h"
#include "Platform/UI/UI.h"
#include "Views/Research/ResearchViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

struct MonitorState {
    Binding<std::vector<WatchedPage>> watches = makeState<std::vector<WatchedPage>>();
    Binding<std::string> message = makeState<std::string>();
};

void reload(AppEnvironment& env, const MonitorState& state) {
    try {
        state.watches.set(env.research.monitor.all());
    } catch (const std::exception&) {
        state.watches.set({});
    }
}

Task<> watch(AppEnvironment& env, MonitorState state) {
    try {
        if (!co_await env.research.watchSelectedPage("manual"))
            co_return;
    } catch (const std::exception& error) {
        state.message.set(error.what());
        co_return;
    }
    reload(env, state);
    state.message.set("Watch saved. Harnwick checks it about every 45 minutes while it is open, and when you press "
                      "Check now \u2014 not realtime.");
}

Task<> check(AppEnvironment& env, MonitorState state) {
    // The last check's outcome would otherwise stand for this one until it ends.
    state.message.set("");
    try {
        const auto result = co_await env.research.monitor.checkNow();
        state.message.set(result.summary());
        reload(env, state);
    } catch (const std::exception& error) {
        state.message.set(error.what());
    }
}

View watchRow(AppEnvironment& env, const MonitorState& state, const WatchedPage& page) {
    Children lines = {Label(page.title, {.lines = 1}), Label(page.urlString, {.lines = 1}).style("caption dim-label")};
    if (page.lastChangedAt)
        lines.push_back(Label("Changed " + Calendar::format(*page.lastChangedAt, "yMdjm")).style("caption"));
    const auto remove = [&env, state, page] {
        // The row goes with its button.
        MainLoop::post([&env, state, page] {
            try {
                env.research.monitor.remove(page);
            } catch (const std::exception&) {
                // The list shows what the store holds.
            }
            reload(env, state);
        });
    };
    return HStack(12, {VStack(4, std::move(lines)).expandWidth(),
                       IconButton("Delete", Symbol("trash"), remove).align(Align::end, Align::center)})
        .margin(8, 12);
}

} // namespace

View PageMonitorView(AppEnvironment& env) {
    const MonitorState state;
    const auto rows =
        ForEach(state.watches, [&env, state](const WatchedPage& page) { return watchRow(env, state, page); });
    return Form("Page Monitor",
                {Section("", {FeatureStatusBanner("p3.monitor")}),
                 Answered(
                     Section("", {ButtonRow(
                                      "Watch this page", [&env, state] { env.research.tasks.spawn(watch(env, state)); },
                                      Symbol("binoculars")),
                                  ButtonRow(
                                      "Check now", [&env, state] { env.research.tasks.spawn(check(env, state)); },
                                      Symbol("arrow.clockwise"))}),
                     state.message),
                 EmptyNotice(Symbol("binoculars"), "No Watched Pages",
                             "Pages you watch are listed here. While Harnwick is open it looks at them again and "
                             "tells you which have changed.")
                     .visible([state] { return state.watches.get().empty(); }),
                 Section("", {rows}).visible([state] { return !state.watches.get().empty(); }),
                 Footnote("Checks run only while Harnwick is open, about every 45 minutes. This will never claim "
                          "realtime alerts.")
                     .margin(0, 12)})
        .onAppear([&env, state] { reload(env, state); });
}

} // namespace Harnwick
