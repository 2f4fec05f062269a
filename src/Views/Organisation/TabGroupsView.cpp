#include "Platform/UI/UI.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

struct TabGroupsState {
    Binding<std::vector<TabGroupSuggestion>> suggestions = makeState<std::vector<TabGroupSuggestion>>();
    Binding<std::string> message = makeState<std::string>();
    /// Grows with each run, so that a run that was superseded leaves the newer one's outcome alone.
    std::shared_ptr<std::uint64_t> runs = std::make_shared<std::uint64_t>(0);
};

/// Runs in the window's tasks: it may end after the screen has closed, and then writes state that nobody shows.
Task<> suggestTopics(AppEnvironment& env, TabGroupsState state) {
    const auto run = ++*state.runs;
    state.message.set("Asking the model…");
    try {
        auto result =
            co_await env.organisation.tabOrganizer.organize(env.tabs.tabs(), env.ai.llm, env.organisation.tabGroups);
        if (run != *state.runs)
            co_return;
        state.suggestions.set(result.groups);
        state.message.set(result.summary());
    } catch (const std::exception& error) {
        if (run == *state.runs)
            state.message.set(error.what());
    }
}

View suggestionRow(AppEnvironment& env, const TabGroupsState& state, const TabGroupSuggestion& suggestion) {
    const auto apply = [&env, state, suggestion] {
        env.organisation.tabGroups.apply(suggestion, env.tabs.tabs(), true);
        env.tabs.persist();
        state.message.set(fmt::format("Grouped as {}.", suggestion.name));
    };
    return VStack(6, {Label(suggestion.name, {.lines = 1}).style("heading"), Footnote(suggestion.reason, {.lines = 1}),
                      Button("Apply (won't move unless you allow)", apply)
                          .spokenAs("Apply " + suggestion.name)
                          .align(Align::start)})
        .margin(10, 12);
}

} // namespace

View TabGroupsView(AppEnvironment& env) {
    const TabGroupsState state;
    const auto bySite = [&env, state] {
        const auto suggestions = env.organisation.tabGroups.suggest(env.tabs.tabs());
        state.message.set(suggestions.empty() ? "Need at least two tabs on the same site." : "");
        state.suggestions.set(suggestions);
    };
    const auto byTopic = [&env, state] { env.organisation.tasks.spawn(suggestTopics(env, state)); };
    const auto rows = ForEach(state.suggestions, [&env, state](const TabGroupSuggestion& suggestion) {
        return suggestionRow(env, state, suggestion);
    });
    return Form("Tab Groups",
                {Section("", {FeatureStatusBanner("p2.tabgroups")}),
                 Section("", {ButtonRow("Suggest groups for open tabs", bySite, Symbol("rectangle.3.group")),
                              ButtonRow("Suggest topics with Local AI", byTopic, Symbol("sparkles")).enabled([&env] {
                                  return TabOrganizer::candidates(env.tabs.tabs()).size() >= 2;
                              })}),
                 Section("", {rows}),
                 Footnote("Topics come from the local model, which sees only tab titles and sites (never private "
                          "tabs); site clustering needs no model. Tabs are not auto-moved.")
                     .margin(0, 12),
                 Label(state.message).margin(0, 12).visible([state] { return !state.message().empty(); })});
}

} // namespace Harnwick
