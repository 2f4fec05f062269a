#include "Environment/AppEnvironment.h"
#include "Features/LibraryIndex/ResultJudge.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/LibraryIndex/LibraryIndexViews.h"
#include "Views/LibraryIndex/ResultLinks.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

Task<> index(AppEnvironment& env, Binding<std::string> message, Binding<bool> indexing) {
    const auto tab = env.tabs.selectedTab();
    const bool isPrivate = (tab && tab->isPrivate) || *env.tabs.isPrivateWindow;
    try {
        const auto count = co_await env.library.indexLibrary(isPrivate);
        message.set(isPrivate ? "Private Mode never indexes."
                              : fmt::format("Indexed {} on-device.",
                                            Text::counted(std::int64_t(count), "library item", "library items")));
    } catch (const std::exception& error) {
        message.set(error.what());
    }
    indexing.set(false);
}

/// Only the newest search shows what it found: one that ends after a later one has nothing more to say.
Task<> search(AppEnvironment& env, std::string query, Binding<std::string> message,
              Binding<std::vector<RankedChunk>> hits, std::shared_ptr<std::uint64_t> newest) {
    const auto number = ++*newest;
    const auto isNewest = [newest, number] { return *newest == number; };
    try {
        auto found = co_await env.library.libraryIndex.search(query);
        auto rows = rerank(query, std::move(found));
        auto& judge = ResultJudge::shared();
        // The first search may come while the model still loads: what it does not judge is shown meanwhile.
        if (const auto count = ResultJudge::judgedCount(rows); isNewest() && count > 0 && !judge.isReady()) {
            hits.set(ResultJudge::withoutJudged(rows));
            message.set(
                fmt::format("Checking {} against your search…", Text::counted(std::int64_t(count), "note", "notes")));
        }
        auto shown = co_await judge.judge(query, std::move(rows));
        if (!isNewest())
            co_return;
        hits.set(std::move(shown));
        message.set(hits.get().empty() ? "No passages of the library matched." : "");
    } catch (const std::exception& error) {
        if (isNewest())
            message.set(error.what());
    }
}

View HitRow(AppEnvironment& env, const RankedChunk& hit) {
    const auto& chunk = hit.chunk;
    const auto details = fmt::format("{} · {}", chunk.kind, Text::decimal(hit.score, 2));
    const auto content =
        VStack(2, {Label(chunk.pageTitle, {.lines = 1}), Label(chunk.text, {.lines = 3}).style("caption dim-label"),
                   Label(details, {.lines = 1}).style("caption numeric")})
            .align(Align::fill, Align::center)
            .margin(8, 12);
    return CustomRow(chunk.pageTitle + ", " + details, content, [&env, address = chunk.sourceURLString] {
        // Notes, chats, downloads and research are known by keys, which are no place to go.
        if (const auto url = webAddressOf(address))
            env.tabs.load(*url);
    });
}

} // namespace

View ModelChangeProgress() {
    const auto isRunning = [] {
        const auto& change = RAGEngine::modelChange().get();
        return change && !change->stopReason;
    };
    const auto fraction = [] {
        const auto& change = RAGEngine::modelChange().get();
        return change && change->total > 0 ? double(change->done) / double(change->total) : 0.0;
    };
    const auto progress = [isRunning] {
        if (!isRunning())
            return std::string();
        const auto& change = *RAGEngine::modelChange().get();
        return fmt::format("Updating the index for the new search model: {} of {}.",
                           Text::grouped(std::int64_t(change.done)),
                           Text::counted(std::int64_t(change.total), "passage", "passages"));
    };
    // A stop says why in the same place, until a later run goes on.
    const auto stopped = [] {
        const auto& change = RAGEngine::modelChange().get();
        if (!change || !change->stopReason)
            return std::string();
        return fmt::format("The index update for the new search model stopped. {} {} of {} stay on the earlier "
                           "model, and aren’t found by meaning until the update goes on: at the next start, or when "
                           "you index the library.",
                           *change->stopReason, Text::grouped(std::int64_t(change->total - change->done)),
                           Text::counted(std::int64_t(change->total), "passage", "passages"));
    };
    return VStack(4, {ProgressBar(fraction).spokenAs("Index update").visible(isRunning), Footnote(progress),
                      ErrorText(stopped)})
        .visible([] { return RAGEngine::modelChange().get().has_value(); });
}

View LibraryIndexView(AppEnvironment& env) {
    ResultJudge::shared().prepare();
    const auto query = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto hits = makeState<std::vector<RankedChunk>>();
    const auto indexing = makeState<bool>(false);
    const auto tasks = makeTasks();
    const auto startIndexing = [&env, tasks, message, indexing] {
        indexing.set(true);
        tasks->spawn(index(env, message, indexing));
    };
    const auto newest = std::make_shared<std::uint64_t>(0);
    const auto startSearch = [&env, tasks, query, message, hits, newest] {
        tasks->spawn(search(env, query.get(), message, hits, newest));
    };
    const auto indexTitle = [indexing] {
        return indexing.get() ? "Indexing…" : "Index bookmarks, notes, chats, downloads, and research";
    };
    return Form("Library Index",
                {FeatureStatusBanner("p5.libraryIndex"),
                 Section("", {Button(indexTitle, startIndexing).enabled([indexing] { return !indexing.get(); }),
                              ModelChangeProgress()}),
                 // What the last search or indexing said, beside the field that asked for it.
                 Section(
                     "",
                     {HStack(8, {TextField("Search the local library", query, {.onSubmit = startSearch}).expandWidth(),
                                 Button("Search", startSearch)})},
                     message),
                 Section("", {ForEach([hits] { return hits.get(); },
                                      [&env](const RankedChunk& hit) { return HitRow(env, hit); })}),
                 Footnote("Requires Store embeddings. Private Mode never indexes. This is not a remote vector "
                          "database.")})
        .keep(tasks);
}

} // namespace Harnwick
