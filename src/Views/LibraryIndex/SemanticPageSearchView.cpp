#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Assistant/EvidenceDetailView.h"
#include "Views/LibraryIndex/LibraryIndexViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

Task<> find(AppEnvironment& env, std::string query, Binding<std::string> message,
            Binding<std::vector<PageExcerpt>> excerpts, Binding<bool> finding) {
    const auto tab = env.tabs.selectedTab();
    auto page = tab ? tab->extractedContent.get() : std::nullopt;
    try {
        excerpts.set(co_await env.library.semanticPage.ranked(
            std::move(query), page.value_or(PageContent::empty(URL("about:blank"), "None"))));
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
        searches->replace(find(env, query.get(), message, excerpts, finding));
    };
    return Form("Semantic Find",
                {FeatureStatusBanner("p5.semanticPage"),
                 Section("", {TextField("Where does this page talk about…", query),
                              HStack(8, {Button("Find excerpts", start),
                                         Spinner().visible([finding] { return finding.get(); }),
                                         Footnote([finding] { return finding.get() ? "Reading the page…" : ""; })})}),
                 Section("", {ForEach([excerpts] { return excerpts.get(); },
                                      [&env](const PageExcerpt& excerpt) { return ExcerptRow(env, excerpt); })}),
                 Label(message, {.isSelectable = true}).style("caption").visible([message] {
                     return !message.get().empty();
                 })})
        .keep(searches);
}

} // namespace Harnwick
