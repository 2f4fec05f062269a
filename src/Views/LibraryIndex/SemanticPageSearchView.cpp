#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Assistant/EvidenceDetailView.h"
#include "Views/LibraryIndex/LibraryIndexViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

PageContent selectedPage(AppEnvironment& env) {
    const auto tab = env.tabs.selectedTab();
    auto page = tab ? tab->extractedContent.get() : std::nullopt;
    return page.value_or(PageContent::empty(URL("about:blank"), "None"));
}

/// The passages do not depend on the query: they are read while a person types it.
Task<> readAhead(AppEnvironment& env) {
    try {
        co_await env.library.semanticPage.read(selectedPage(env));
    } catch (const std::exception&) {
        // Finding says why, or goes on with the words alone.
    }
}

Task<> find(AppEnvironment& env, std::string query, Binding<std::string> message,
            Binding<std::vector<PageExcerpt>> excerpts, Binding<bool> finding) {
    auto& service = env.library.semanticPage;
    try {
        // The passages found so far are shown while the rest of a long page is read.
        excerpts.set(
            co_await service.ranked(std::move(query), selectedPage(env), [excerpts](std::vector<PageExcerpt> found) {
                if (!found.empty())
                    excerpts.set(std::move(found));
            }));
        const auto& reading = service.reading.get();
        if (!reading.isDone() && reading.isStopped)
            message.set(fmt::format("Stopped after {} of {} passages: the rest of the page was searched only for "
                                    "the words of the topic.",
                                    reading.read, reading.total));
        else
            message.set(excerpts.get().empty() ? "No excerpts on this page matched. Quotes are only shown when they "
                                                 "appear in the page text."
                                               : "");
    } catch (const std::exception& error) {
        message.set(error.what());
    }
    finding.set(false);
}

/// Shows the passage in the page of the tab that is selected now, and the find bar on it.
Task<> jump(AppEnvironment& env, std::string excerpt) {
    const auto tab = env.tabs.selectedTab();
    co_await jumpToSource(env, {.url = tab ? tab->url.get() : std::nullopt,
                                .tabID = tab ? std::optional(tab->id) : std::nullopt,
                                .excerpt = excerpt});
    for (const auto& text : SemanticPageSearchService::findTexts(excerpt)) {
        co_await env.tabs.findOnPage(text, false);
        if (*env.tabs.findHadMatch)
            break;
    }
    if (!*env.tabs.findHadMatch)
        env.tabs.findQuery.set(SemanticPageSearchService::findText(excerpt));
    env.showFindBar.set(true);
}

View ExcerptRow(AppEnvironment& env, const PageExcerpt& excerpt) {
    const auto score = "Score " + Text::decimal(excerpt.score, 2);
    const auto content =
        VStack(4, {Label(excerpt.text).style("caption"), Label(score).style("caption numeric dim-label")})
            .align(Align::fill, Align::center)
            .margin(8, 12);
    return CustomRow(score + ", " + excerpt.text, content, [&env, text = excerpt.text] {
        env.library.passageJumps.replace(jump(env, text));
        // The passage is in the page, which the settings would hide.
        if (*env.showSettings)
            env.showSettings.set(false);
    });
}

} // namespace

View SemanticPageSearchView(AppEnvironment& env) {
    const auto query = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto excerpts = makeState<std::vector<PageExcerpt>>();
    const auto finding = makeState<bool>(false);
    // A new search takes the place of one that is still embedding the page.
    const auto searches = makeTasks();
    const auto start = [&env, searches, query, message, excerpts, finding] {
        finding.set(true);
        message.set("");
        searches->replace(find(env, query.get(), message, excerpts, finding));
    };
    const auto reads = makeTasks();
    reads->spawn(readAhead(env));
    const auto isReading = [&env, finding] {
        const auto& reading = env.library.semanticPage.reading.get();
        return finding.get() && !reading.isDone() && !reading.isStopped;
    };
    const auto progress = [&env, finding, isReading] {
        if (!finding.get())
            return std::string();
        const auto& reading = env.library.semanticPage.reading.get();
        return isReading() ? fmt::format("Read {} of {} passages", reading.read, reading.total)
                           : std::string("Reading the page…");
    };
    return Form("Semantic Find",
                {FeatureStatusBanner("p5.semanticPage"),
                 Section("", {TextField("Where does this page talk about…", query),
                              HStack(8, {Button("Find excerpts", start),
                                         Spinner().visible([finding] { return finding.get(); }), Footnote(progress),
                                         Button("Cancel", [&env] { env.library.semanticPage.stopReading(); })
                                             .visible(isReading)})}),
                 Section("", {ForEach([excerpts] { return excerpts.get(); },
                                      [&env](const PageExcerpt& excerpt) { return ExcerptRow(env, excerpt); })}),
                 Label(message, {.isSelectable = true}).style("caption").visible([message] {
                     return !message.get().empty();
                 })})
        .keep(searches)
        .keep(reads);
}

} // namespace Harnwick
