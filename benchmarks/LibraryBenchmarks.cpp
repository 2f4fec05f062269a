#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/AddressBar/CommandPaletteModel.h"
#include "Features/Tabs/AddressSuggestions.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

// What one keystroke costs in the address field, the palette and the library windows, with a library of
// 100,000 visited sites and 100,000 bookmarks in a store on disk. The views add the rows that come into sight.
namespace Harnwick {
namespace {

constexpr int rowCount = 100'000;
/// The rows that a library window fetches at a keystroke.
constexpr std::size_t pageSize = 200;
constexpr std::array words = {"harbour", "tide",   "lighthouse", "reef",  "kelp",    "gull",
                              "pier",    "beacon", "current",    "shoal", "estuary", "dune"};

struct Library {
    TemporaryDirectory folder;
    UserDefaults defaults;
    RecordStore store{folder.path() / "Harnwick.store"};
    SettingsStore settings{defaults};
    HistoryStore history{store, settings};
    BookmarkStore bookmarks{store};
    PrivateSuggestionService suggestions{history, bookmarks};

    Library() {
        const auto now = Date::now();
        store.transaction([&] {
            for (int index = 0; index < rowCount; ++index) {
                const auto* word = words[static_cast<std::size_t>(index) % words.size()];
                const auto host = fmt::format("{}{}.example", word, index);
                store.table<HistoryItem>().insert({.urlString = fmt::format("https://{}/", host),
                                                   .title = host,
                                                   .visitedAt = now - std::chrono::seconds(index * 60),
                                                   .visitCount = index % 40 + 1});
                store.table<Bookmark>().insert({.urlString = fmt::format("https://{}/guide/{}", host, index),
                                                .title = fmt::format("A {} guide, part {}", word, index),
                                                .createdAt = now - std::chrono::seconds(index * 90),
                                                .tags = {word}});
            }
        });
        // The text index is built by the first search, when the library first opens.
        benchmark::DoNotOptimize(history.items("warm", 1));
        benchmark::DoNotOptimize(bookmarks.bookmarks("warm", 1));
    }

    static Library& shared() {
        static Library library;
        return library;
    }
};

/// Opening, then typing "harbour 42" one key at a time, and a query that matches every row. "h" matches every
/// row too, since every address has "https".
const std::array queries = {"", "h", "ha", "har", "harb", "harbour", "harbour ", "harbour 4", "harbour 42", "example"};

void keystrokes(benchmark::State& state, const std::function<void(std::string_view)>& handle) {
    const auto query = queries[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(fmt::format("\"{}\"", query));
    for (auto _ : state)
        handle(query);
}

void addressSuggestions(benchmark::State& state) {
    auto& library = Library::shared();
    keystrokes(state,
               [&](std::string_view query) { benchmark::DoNotOptimize(library.suggestions.suggestions(query)); });
}
BENCHMARK(addressSuggestions)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

std::vector<PaletteLink> linksOf(const auto& records) {
    std::vector<PaletteLink> links;
    for (const auto& record : records)
        links.push_back({record.title, URL(record.urlString)});
    return links;
}

void paletteRows(benchmark::State& state) {
    auto& library = Library::shared();
    std::vector<PaletteCommand> commands;
    for (const auto* title :
         {"New Tab", "New Private Tab", "Reader Mode", "Find on Page", "Stop Loading", "Hard Reload",
          "Add or Remove Bookmark", "Copy Link", "Pin Tab", "Duplicate Tab", "Close Tab", "Reopen Closed Tab",
          "Recently Closed", "Next Tab", "Previous Tab", "History", "Bookmarks", "Notes", "Clear History"})
        commands.push_back({title, Symbol("plus"), {"keyword", "another"}, [] {}});
    std::vector<PaletteTabRef> tabs;
    for (int index = 0; index < 30; ++index)
        tabs.push_back({UUID::generate(), fmt::format("Tab about tides {}", index),
                        URL(fmt::format("https://tides{}.example/", index)), false, index == 0});
    keystrokes(state, [&](std::string_view query) {
        std::vector<PaletteLink> bookmarks;
        std::vector<PaletteLink> history;
        if (query.size() > 1) {
            bookmarks = linksOf(library.bookmarks.bookmarks(query, 20));
            history = linksOf(library.history.items(query, 20));
        }
        benchmark::DoNotOptimize(CommandPaletteModel::items(query, tabs, bookmarks, history, commands, true));
    });
}
BENCHMARK(paletteRows)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

void historyWindow(benchmark::State& state) {
    auto& library = Library::shared();
    keystrokes(state, [&](std::string_view query) {
        const HistoryPeriods periods;
        for (const auto& item : library.history.items(query, pageSize))
            benchmark::DoNotOptimize(periods.containing(item.visitedAt));
    });
}
BENCHMARK(historyWindow)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

void bookmarksWindow(benchmark::State& state) {
    auto& library = Library::shared();
    keystrokes(state, [&](std::string_view query) {
        benchmark::DoNotOptimize(library.bookmarks.bookmarks(query, pageSize));
        benchmark::DoNotOptimize(library.bookmarks.folders());
    });
}
BENCHMARK(bookmarksWindow)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
