#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Persistence/TabSessionStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <random>

// The local store as a long-standing user has it: 100,000 sites in the history and 100,000 bookmarks, on disk.
namespace Harnwick {
namespace {

constexpr std::size_t rowCount = 100'000;

std::vector<ImportedVisit> visitsToSites(std::string_view prefix, std::size_t count) {
    std::vector<ImportedVisit> visits;
    visits.reserve(count);
    const auto start = Date::now() - 24h * 365;
    for (std::size_t index = 0; index < count; ++index) {
        visits.push_back({URL(fmt::format("https://{}{}.example.com/path/page?query={}", prefix, index, index)), "",
                          start + std::chrono::seconds(index * 300), static_cast<std::int64_t>(index % 40 + 1)});
    }
    return visits;
}

template <typename T>
T waitFor(Task<T> task) {
    std::optional<T> result;
    TaskScope scope;
    scope.spawn([&]() -> Task<> { result = co_await std::move(task); });
    while (scope.isBusy())
        MainLoop::runOnce();
    return std::move(result.value());
}

class Fixture {
public:
    static Fixture& shared() {
        static Fixture fixture;
        return fixture;
    }

    const Path& file() const { return file_; }
    UserDefaults defaults;
    SettingsStore settings{defaults};

private:
    Fixture() {
        const auto folder = Path(std::filesystem::temp_directory_path()) / fmt::format("harnwick-store-{}", getpid());
        Files::remove(folder);
        Files::createDirectory(folder);
        file_ = folder / "Harnwick.store";
        settings.saveHistory.set(true);
        RecordStore store(file_);
        waitFor(HistoryStore(store, settings).importVisits(visitsToSites("www.site", rowCount)));
        std::vector<ImportedBookmark> bookmarks;
        for (std::size_t index = 0; index < rowCount; ++index) {
            bookmarks.push_back({URL(fmt::format("https://blog{}.example.org/articles/{}", index % 5000, index)),
                                 fmt::format("Article {} on travel and cooking", index),
                                 {fmt::format("Folder {}", index % 20)}});
        }
        BookmarkStore(store).importBookmarks(bookmarks);
    }
    ~Fixture() { Files::remove(file_.parent_path()); }

    Path file_;
};

void openTheStore(benchmark::State& state) {
    const auto& file = Fixture::shared().file();
    for (auto _ : state)
        benchmark::DoNotOptimize(RecordStore(file));
}
BENCHMARK(openTheStore)->Unit(benchmark::kMillisecond);

/// The first search after the store opens, which reads every row of both tables into their text indexes.
void searchFirstAfterOpening(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    for (auto _ : state) {
        RecordStore store(fixture.file());
        benchmark::DoNotOptimize(HistoryStore(store, fixture.settings).items("co", 8));
        benchmark::DoNotOptimize(BookmarkStore(store).bookmarks("co", 8));
    }
}
BENCHMARK(searchFirstAfterOpening)->Unit(benchmark::kMillisecond);

constexpr std::array typed = {"s", "si", "sit", "site4", "site42", "cook", "trav", "blog12", "nothing at all"};

/// What the address field asks as the user types: a few letters, the first eight matches of history and bookmarks.
void searchForSuggestions(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    RecordStore store(fixture.file());
    const HistoryStore history(store, fixture.settings);
    const BookmarkStore bookmarks(store);
    // The first search reads the rows into the text index; that is measured above.
    benchmark::DoNotOptimize(history.items("co", 8));
    benchmark::DoNotOptimize(bookmarks.bookmarks("co", 8));

    const auto* text = typed[state.range(0)];
    state.SetLabel(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.items(text, 8));
        benchmark::DoNotOptimize(bookmarks.bookmarks(text, 8));
    }
}
BENCHMARK(searchForSuggestions)->DenseRange(0, typed.size() - 1)->Unit(benchmark::kMillisecond);

void checkWhetherBookmarked(benchmark::State& state) {
    RecordStore store(Fixture::shared().file());
    const BookmarkStore bookmarks(store);
    std::size_t index = 0;
    for (auto _ : state) {
        ++index;
        benchmark::DoNotOptimize(bookmarks.isBookmarked(
            URL(fmt::format("https://blog{}.example.org/articles/{}", index % 5000, index * 7 % (2 * rowCount)))));
    }
}
BENCHMARK(checkWhetherBookmarked)->Unit(benchmark::kMicrosecond);

/// Into the full history, as an import from another browser would, and then undone.
void importOneHundredThousandVisits(benchmark::State& state) {
    auto& fixture = Fixture::shared();
    RecordStore store(fixture.file());
    HistoryStore history(store, fixture.settings);
    const auto visits = visitsToSites("imported", rowCount);
    for (auto _ : state) {
        const auto result = waitFor(history.importVisits(visits));
        state.PauseTiming();
        history.undoImport(result);
        state.ResumeTiming();
    }
}
BENCHMARK(importOneHundredThousandVisits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void saveASessionOfTwoHundredTabs(benchmark::State& state) {
    RecordStore store(Fixture::shared().file());
    TabSessionStore session(store);
    std::vector<SessionTab> tabs;
    for (int index = 0; index < 200; ++index) {
        tabs.push_back({.id = UUID::generate(),
                        .url = URL(fmt::format("https://news{}.example.com/story/{}?ref=home", index % 50, index)),
                        .isPinned = index < 3,
                        .scrollOffset = index * 10.0});
    }
    for (auto _ : state)
        session.save(tabs);
}
BENCHMARK(saveASessionOfTwoHundredTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
