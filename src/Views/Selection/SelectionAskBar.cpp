#include "Views/Selection/SelectionAskBar.h"

#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

void search(AppEnvironment& env, const std::string& text) {
    const auto tab = env.tabs.selectedTab();
    const SearchOptions options{.engineID = *env.settings.searchEngineID,
                                .customTemplate = *env.settings.customSearchTemplate,
                                .isPrivate = *env.tabs.isPrivateWindow || (tab && tab->isPrivate)};
    // Text that looks like sensitive data gets no address.
    if (const auto url = env.search.url(text, options))
        env.tabs.load(*url);
}

} // namespace

View SelectionAskBar(AppEnvironment& env, const std::string& text) {
    const auto tasks = makeTasks();
    // The page's selection may have changed since the bar was built.
    const auto whenStillSelected = [&env, tasks, text](std::function<void(const std::string&)> act) {
        return [&env, tasks, text, act] {
            tasks->spawn([&env, text, act]() -> Task<> {
                if (const auto current = co_await env.tabs.currentBarSelection(text))
                    act(*current);
            });
        };
    };
    const auto action = [&](std::string_view title, std::function<void(const std::string&)> act) {
        return Button(std::string(title), whenStillSelected(std::move(act))).style("chip");
    };
    Children row{Footnote("Selected")};
    for (const auto item : allCases<SelectionMenuItem>())
        row.push_back(
            action(titleOf(item), [&env, item](const auto& current) { env.askAboutSelection(current, item); }));
    row.push_back(action("Search", [&env](const auto& current) { search(env, current); }));
    const auto bar = HStack(8, std::move(row)).margin(8, 12);
    return ScrollSideways(bar).style("toolbar").spokenAs("Actions for selected text").keep(tasks);
}

} // namespace Harnwick
