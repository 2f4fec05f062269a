#include "Views/Selection/SelectionAskBar.h"

#include "Core/Security/URLValidator.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

/// A quotation note, with the site it came from but not the page.
void saveQuote(AppEnvironment& env, const std::string& selection) {
    const auto text = SelectionAI::normalized(selection);
    const auto tab = env.tabs.selectedTab();
    if (!text || !tab)
        return;
    const auto site = URLValidator::automaticSite(*tab->url);
    try {
        env.notes.create({.title = "Quote",
                          .markdown = "> " + *text,
                          .sourceURL = site,
                          .sourceTitle = site ? std::optional(site->host()) : std::nullopt,
                          .quote = *text});
        showToast("Saved as a note");
    } catch (const std::exception&) {
        showToast("The note could not be saved.");
    }
}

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
    // Asking the assistant about the selection waits for the assistant's place in the window.
    const auto bar =
        HStack(8, {Footnote("Selected"),
                   Button("Save as note", whenStillSelected([&env](const auto& current) { saveQuote(env, current); })),
                   Button("Search", whenStillSelected([&env](const auto& current) { search(env, current); }))})
            .margin(8, 12);
    return ScrollSideways(bar).style("toolbar").spokenAs("Actions for selected text").keep(tasks);
}

} // namespace Harnwick
