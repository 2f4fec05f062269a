#include "Environment/AppEnvironment.h"
#include "Platform/Text/Calendar.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/LibraryIndex/LibraryIndexViews.h"
#include "Views/LibraryIndex/ResultLinks.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

Task<> search(AppEnvironment& env, std::string query, int sinceDays, Binding<std::string> message,
              Binding<std::vector<SemanticHit>> results) {
    const auto since = sinceDays == 0 ? std::nullopt : std::optional(Calendar::addingDays(Date::now(), -sinceDays));
    try {
        results.set(co_await env.library.semantic.search(std::move(query), since));
        if (!results.get().empty())
            message.set("");
        else if (env.settings.storeEmbeddings.get())
            message.set("No indexed passages matched. Open pages with Index browsing history and Store embeddings on.");
        else
            message.set("Turn on Store embeddings in Privacy to index pages you permit.");
    } catch (const std::exception& error) {
        message.set(error.what());
    }
}

View HitRow(AppEnvironment& env, const SemanticHit& hit) {
    const auto details =
        fmt::format("{} · score {}", Calendar::format(hit.createdAt, "yMdjm"), Text::decimal(hit.score, 2));
    const auto content =
        VStack(2, {Label(hit.pageTitle, {.lines = 1}), Label(hit.text, {.lines = 3}).style("caption dim-label"),
                   Label(details, {.lines = 1}).style("caption numeric")})
            .align(Align::fill, Align::center)
            .margin(8, 12);
    return CustomRow(hit.pageTitle + ", " + details, content, [&env, address = hit.sourceURLString] {
        // A library item's key, such as "note://…", is no place to go.
        if (const auto url = webAddressOf(address))
            env.tabs.load(*url);
    });
}

} // namespace

View SemanticSearchView(AppEnvironment& env) {
    const auto query = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto results = makeState<std::vector<SemanticHit>>();
    const auto sinceDays = makeState<int>(0);
    const auto tasks = makeTasks();
    const auto run = [&env, tasks, query, sinceDays, message, results] {
        tasks->spawn(search(env, query.get(), sinceDays.get(), message, results));
    };
    auto when = choicesOf(sinceDays, std::vector{0, 7, 30}, [](int days) {
        return days == 0 ? std::string("Any time") : fmt::format("Last {} days", days);
    });
    return Form("Semantic Search",
                {FeatureStatusBanner("p2.semantic"),
                 Section("", {TextField("What did I read about…", query), Picker("When", std::move(when)),
                              Button("Search locally", run).align(Align::start),
                              Footnote(message, {.isSelectable = true}), ModelChangeProgress()}),
                 Section("Results", {ForEach([results] { return results.get(); },
                                             [&env](const SemanticHit& hit) { return HitRow(env, hit); })})})
        .keep(tasks);
}

} // namespace Harnwick
