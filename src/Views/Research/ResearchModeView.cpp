#include "Platform/Text/Calendar.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Research/ResearchViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/Shared/MarkdownText.h"

namespace Harnwick {

using namespace UI;

namespace {

struct ResearchState {
    Binding<std::string> goal = makeState<std::string>();
    Binding<std::vector<ResearchProject>> projects = makeState<std::vector<ResearchProject>>();
    Binding<std::string> message = makeState<std::string>();
    Binding<bool> running = makeState<bool>(false);
};

std::vector<ResearchProject> listed(AppEnvironment& env) {
    try {
        return env.researchEngine.allProjects();
    } catch (const std::exception&) {
        return {};
    }
}

void create(AppEnvironment& env, const ResearchState& state) {
    try {
        auto project = env.research.researchFlow.start(state.goal.get());
        const auto queries = ResearchWorkflow::queries(project.query);
        auto projects = state.projects.get();
        projects.insert(projects.begin(), std::move(project));
        state.projects.set(std::move(projects));
        state.goal.set("");
        state.message.set("Queries: " + Text::join(queries, " \u00b7 "));
    } catch (const std::exception& error) {
        state.message.set(error.what());
    }
}

/// Runs in the window's tasks, so that a run goes on to store its report when the screen closes.
Task<> run(AppEnvironment& env, ResearchState state, ResearchProject project) {
    state.running.set(true);
    try {
        const auto done = co_await env.research.researchFlow.runRemaining(
            std::move(project), [&env](const URL& url) { env.tabs.load(url); });
        state.message.set(done.reportMarkdown.value_or("Done."));
        try {
            state.projects.set(env.researchEngine.allProjects());
        } catch (const std::exception&) {
            // The list on screen stays.
        }
    } catch (const std::exception& error) {
        state.message.set(error.what());
    }
    state.running.set(false);
}

View projectRow(const ResearchProject& project) {
    Children lines = {Label(project.query, {.isSelectable = true}),
                      Label(Calendar::format(project.createdAt, "yMdjm")).style("caption dim-label")};
    if (project.reportMarkdown && !project.reportMarkdown->empty())
        lines.push_back(MarkdownText(*project.reportMarkdown));
    return VStack(4, std::move(lines)).margin(8, 12);
}

} // namespace

View ResearchModeView(AppEnvironment& env) {
    const ResearchState state;
    const auto start = [&env, state] {
        const auto projects = state.projects.get();
        if (projects.empty() || state.running.get())
            return;
        env.research.tasks.spawn(run(env, state, projects.front()));
    };
    const auto rows = ForEach(state.projects, [](const ResearchProject& project) { return projectRow(project); });
    return Form("Research",
                {Section("", {FeatureStatusBanner("p2.research")}),
                 Section("", {TextEditor("Research goal", state.goal, 2, 8).margin(8, 12)}),
                 Section("", {Wrap(8, {Button("Create workspace", [&env, state] { create(env, state); }),
                                       Button(
                                           [state]() -> std::string {
                                               return state.running.get() ? "Running…" : "Search → extract → cite";
                                           },
                                           start)
                                           .style("suggested-action")
                                           .enabled([state] {
                                               return !state.running.get() && !state.projects.get().empty();
                                           }),
                                       Spinner().visible([state] { return state.running.get(); })})
                                  .margin(8, 12)}),
                 // Above the projects, where the outcome of a run is seen without scrolling past every report.
                 MarkdownText(state.message).margin(0, 12), Section("Projects", {rows}),
                 Footnote("Research Mode searches DuckDuckGo HTML, fetches result pages, and cites only those "
                          "retrieved texts. It does not invent sources.")
                     .margin(0, 12)})
        .onAppear([&env, state] { state.projects.set(listed(env)); });
}

} // namespace Harnwick
