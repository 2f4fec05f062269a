#include "Views/Assistant/EvidenceDetailView.h"

#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

constexpr std::size_t wordsToFind = 8;
constexpr auto pageWait = 15s;
constexpr auto pagePoll = 100ms;

/// The first words of the passage's first line: enough to find it, short enough to lie within one element.
std::string startOf(std::string_view excerpt) {
    const auto line = Text::trim(excerpt.substr(0, excerpt.find('\n')));
    return Text::join(firstOf(mapped(Text::words(line), [](auto word) { return std::string(word); }), wordsToFind),
                      " ");
}

} // namespace

bool isCitation(const URL& link) {
    return link.scheme() == "veltrose-evidence";
}

const AnswerSource* citedSource(const URL& citation, const std::vector<AnswerSource>& sources) {
    // Source ids are upper-case UUIDs, and a host is written in lower case.
    const auto found = std::ranges::find_if(
        sources, [&](const AnswerSource& source) { return Text::equalsIgnoringASCIICase(source.id, citation.host()); });
    return isCitation(citation) && found != sources.end() ? &*found : nullptr;
}

Task<> jumpToSource(AppEnvironment& env, AnswerSource source) {
    if (!source.url)
        co_return;
    auto& tabs = env.tabs;
    auto tab = source.tabID ? tabs.tab(*source.tabID) : nullptr;
    const bool isSame = tab && *tab->url == source.url && (!source.isPrivate || tab->isPrivate == *source.isPrivate);
    if (isSame)
        tabs.select(tab);
    else
        tab = tabs.newTab(source.isPrivate.value_or(env.isBrowsingPrivately()), *source.url);

    const auto isReady = [&] { return tabs.view(*tab) && !*tab->isLoading && tab->extractedContent->has_value(); };
    for (auto waited = 0ms; !isReady() && waited < pageWait; waited += pagePoll)
        co_await sleepFor(pagePoll);
    if (const auto words = startOf(source.excerpt); isReady() && tab == tabs.selectedTab() && !words.empty())
        co_await tabs.findOnPage(words, false);
}

View EvidenceDetailView(AppEnvironment& env, AnswerSource source) {
    // The sheet closes as the page comes forward: the way to the passage is the assistant's, not the sheet's.
    const auto open = [&env, source] {
        env.ai.tasks.spawn(jumpToSource(env, source));
        dismiss();
    };
    const auto passage =
        source.excerpt.empty() ? std::string("No passage was saved for this older answer.") : source.excerpt;
    return Scroll(
               VStack(16, {Heading(source.title),
                           source.url ? Label(source.url->string(), {.isSelectable = true}).style("caption dim-label")
                                      : View(),
                           Label(passage, {.isSelectable = true}).style("card padded-card"),
                           Footnote("This is the passage captured for the answer. The live page may have changed. A "
                                    "citation lets you inspect support; it does not guarantee that a source or AI "
                                    "interpretation is correct."),
                           source.url ? Button("Open source in browser", open).style("suggested-action pill").centered()
                                      : View()})
                   .margin(18))
        .title("Supporting passage")
        .toolbar({}, {DoneButton()});
}

} // namespace Harnwick
