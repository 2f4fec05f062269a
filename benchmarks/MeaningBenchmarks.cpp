#include "Core/Settings/SettingsStore.h"
#include "Features/LibraryIndex/LibraryIndexService.h"
#include "Features/LibraryIndex/SemanticPageSearchService.h"
#include "Features/LibraryIndex/SemanticSearchService.h"
#include "Features/Retrieval/Chunker.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Inference/SentenceEmbedder.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "StallWatch.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <random>

// Finding by meaning with the installed model: indexing the library against the model alone, the history search over
// the index of 100,000 pages, and the search of one long page. Each records the longest wait of the main loop.

namespace Harnwick {
namespace {

/// Runs the task on the main loop and returns its result and how long it took.
template <typename T>
std::pair<T, Duration> timed(Task<T> task) {
    const auto start = Date::now();
    auto result = wait(std::move(task), 3600s);
    return {std::move(result), Date::now() - start};
}

bool skipWithoutModel(benchmark::State& state) {
    if (SentenceEmbedder::shared().isAvailable())
        return false;
    state.SkipWithError("The embedding model is not installed.");
    return true;
}

const std::vector<std::string> topics = {
    "sourdough bread that rises overnight",  "winter tyres and the braking distance",
    "a ferry timetable for the islands",     "the history of the printing press",
    "planting tomatoes in a small garden",   "tax returns for the self-employed",
    "repairing a bicycle's rear derailleur", "a walking tour of the old harbour",
    "the migration of swallows in autumn",   "choosing a laptop for programming",
};

std::string sentence(std::size_t number) {
    return fmt::format("Item {} is about {}, with notes kept for later reading.", number,
                       topics[number % topics.size()]);
}

/// 10,000 items: bookmarks, notes, 40 of the chats, 30 of the downloads, of which some are PDFs and some text
/// files, and research projects.
struct Library {
    static constexpr std::size_t bookmarkCount = 6900;
    static constexpr std::size_t noteCount = 2900;
    static constexpr std::size_t chatCount = 60;
    static constexpr std::size_t downloadCount = 40;
    static constexpr std::size_t projectCount = 130;

    Library() {
        settings.storeEmbeddings.set(true);
        store.transaction([&] {
            for (std::size_t number = 0; number < bookmarkCount; ++number)
                store.table<Bookmark>().insert({.urlString = fmt::format("https://site{}.example/page", number),
                                                .title = fmt::format("Site {}", number),
                                                .tags = {"reading", topics[number % topics.size()]}});
            for (std::size_t number = 0; number < noteCount; ++number) {
                std::string markdown;
                for (std::size_t line = 0; line < 4; ++line)
                    markdown += sentence(number + line) + "\n";
                store.table<Note>().insert({.title = fmt::format("Note {}", number), .markdown = markdown});
            }
            for (std::size_t number = 0; number < chatCount; ++number) {
                const auto chat = store.table<AIConversation>().insert(
                    {.title = fmt::format("Chat {}", number), .updatedAt = Date::now() - std::chrono::minutes(number)});
                for (std::size_t turn = 0; turn < 6; ++turn)
                    store.table<AIMessage>().insert({.role = turn % 2 == 0 ? "user" : "assistant",
                                                     .content = sentence(number * 7 + turn),
                                                     .conversation = chat.rowID});
            }
            for (std::size_t number = 0; number < projectCount; ++number)
                research.update(research.createProject(fmt::format("Question {} on {}", number, topics[number % 10])),
                                [&](ResearchProject& project) { project.notes = sentence(number); });
        });
        for (std::size_t number = 0; number < downloadCount; ++number) {
            std::string text;
            while (text.size() < 3000)
                text += sentence(number + text.size()) + " ";
            const auto name = fmt::format("file {}.{}", number,
                                          number % 3 == 0   ? "pdf"
                                          : number % 3 == 1 ? "txt"
                                                            : "zip");
            downloads.saveData(text, name, URL(fmt::format("https://files.example/{}", number)), std::nullopt);
        }
    }

    std::size_t chunkCount() { return store.table<EmbeddingChunk>().count(); }

    /// The stored chunks' texts, a list for each item, as they were handed to the model.
    std::vector<std::vector<std::string>> chunkTexts() {
        std::map<UUID, std::vector<std::pair<std::int64_t, std::string>>> byItem;
        store.table<EmbeddingChunk>().forEach([&](EmbeddingChunk chunk) {
            byItem[chunk.documentID].emplace_back(chunk.chunkNumber, std::move(chunk.text));
        });
        std::vector<std::vector<std::string>> items;
        for (auto& [id, chunks] : byItem) {
            std::ranges::sort(chunks);
            items.push_back(mapped(chunks, [](auto& chunk) { return chunk.second; }));
        }
        return items;
    }

    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store{folder.path() / "store"};
    VectorStore vectors{store};
    RAGEngine rag{vectors, sentenceEmbeddings(), settings};
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    DownloadReservations reservations;
    DownloadManager downloads{store, reservations, folder.path() / "Downloads"};
    ResearchEngine research{store};
    LibraryIndexService service{{.rag = rag,
                                 .vectors = vectors,
                                 .settings = settings,
                                 .bookmarks = bookmarks,
                                 .notes = notes,
                                 .conversations = conversations,
                                 .downloads = downloads,
                                 .research = research}};
};

Task<Duration> embedAlone(std::vector<std::vector<std::string>> items) {
    const auto start = Date::now();
    for (auto& texts : items)
        co_await sentenceEmbeddings().embed(std::move(texts));
    co_return Date::now() - start;
}

void indexALibraryOfTenThousandItems(benchmark::State& state) {
    if (skipWithoutModel(state))
        return;
    Library library;
    // The model is loaded before anything is timed.
    wait(sentenceEmbeddings().embed({"warm"}));
    for (auto _ : state) {
        // Only the runs are watched: reading the chunks back here is no part of them.
        std::optional<StallWatch> watch;
        watch.emplace();
        const auto [count, first] = timed(library.service.ingestLibrary(false));
        const auto firstStall = watch->longestMilliseconds();
        watch.reset();
        const auto chunks = library.chunkCount();
        const auto [alone, unused] = timed(embedAlone(library.chunkTexts()));
        watch.emplace();
        const auto [again, second] = timed(library.service.ingestLibrary(false));
        state.counters["items"] = static_cast<double>(count);
        state.counters["chunks"] = static_cast<double>(chunks);
        state.counters["chunks_after_second_run"] = static_cast<double>(library.chunkCount());
        state.counters["first_run_s"] = first / 1s;
        state.counters["embedder_alone_s"] = alone / 1s;
        state.counters["second_run_s"] = second / 1s;
        state.counters["ratio_first"] = first / alone;
        state.counters["ratio_second"] = second / alone;
        state.counters["longest_stall_ms"] = std::max(firstStall, watch->longestMilliseconds());
        benchmark::DoNotOptimize(again);
    }
}
BENCHMARK(indexALibraryOfTenThousandItems)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

Embedding randomVector(std::minstd_rand& generator) {
    Embedding vector(SentenceEmbedder::dimensions);
    std::ranges::generate(vector, [&] { return std::uniform_real_distribution<float>(-1, 1)(generator); });
    return vector;
}

/// 100,000 visited pages over 60 days, of which half have a second chunk: 150,000 chunks.
void writeHistoryIndex(const Path& file) {
    RecordStore store(file);
    VectorStore vectors(store);
    std::minstd_rand generator;
    const auto now = Date::now();
    constexpr std::size_t pages = 100'000;
    for (std::size_t first = 0; first < pages; first += 1000) {
        std::vector<EmbeddingChunk> chunks;
        for (auto page = first; page < first + 1000; ++page) {
            const auto site = fmt::format("https://site{}.example/", page);
            const auto createdAt = now - std::chrono::hours(page % (60 * 24));
            for (std::int64_t number = 0; number < (page % 2 == 0 ? 2 : 1); ++number)
                chunks.push_back({.documentID = UUID::generate(),
                                  .sourceURLString = site,
                                  .pageTitle = fmt::format("site{}.example", page),
                                  .createdAt = createdAt,
                                  .chunkNumber = number,
                                  .text = sentence(page) + " " + sentence(page + 1) + " " + sentence(page + 2),
                                  .embedding = randomVector(generator),
                                  .kind = "web page",
                                  .embeddingModel = sentenceEmbeddings().modelName()});
        }
        vectors.upsert(chunks);
    }
}

void searchTheHistoryOfOneHundredThousandPages(benchmark::State& state) {
    if (skipWithoutModel(state))
        return;
    const TemporaryDirectory folder;
    const auto file = folder.path() / "store";
    writeHistoryIndex(file);

    // As after a start: the store opened, no vector read, the model not loaded.
    UserDefaults defaults;
    SettingsStore settings{defaults};
    settings.storeEmbeddings.set(true);
    RecordStore store(file);
    VectorStore vectors(store);
    RAGEngine rag(vectors, sentenceEmbeddings(), settings);
    SemanticSearchService history(rag, settings);
    const StallWatch watch;
    const auto [firstHits, first] = timed(history.search("When does the ferry to the islands leave?", std::nullopt));
    state.counters["chunks"] = static_cast<double>(store.table<EmbeddingChunk>().count());
    state.counters["first_search_ms"] = first / 1ms;

    std::vector<double> anyTime;
    std::vector<double> lastWeek;
    for (auto _ : state) {
        const auto query = topics[anyTime.size() % topics.size()];
        anyTime.push_back(timed(history.search(query, std::nullopt)).second / 1ms);
        lastWeek.push_back(timed(history.search(query, Date::now() - std::chrono::days(7))).second / 1ms);
    }
    std::ranges::sort(anyTime);
    std::ranges::sort(lastWeek);
    state.counters["any_time_median_ms"] = anyTime[anyTime.size() / 2];
    state.counters["any_time_worst_ms"] = anyTime.back();
    state.counters["last_7_days_median_ms"] = lastWeek[lastWeek.size() / 2];
    state.counters["last_7_days_worst_ms"] = lastWeek.back();
    state.counters["longest_stall_ms"] = watch.longestMilliseconds();
    benchmark::DoNotOptimize(firstHits);
}
BENCHMARK(searchTheHistoryOfOneHundredThousandPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

/// Fails as a missing model does.
struct NoModel : EmbeddingProvider {
    std::string modelName() const override { return "none"; }
    Task<std::vector<Embedding>> embed(std::vector<std::string>) override {
        throw std::runtime_error("No model.");
        co_return {};
    }
};

PageContent longPage() {
    auto page = PageContent::empty(URL("https://example.com/long"), "Long");
    for (std::size_t paragraph = 0; Text::count(page.readerText) < 100'000; ++paragraph) {
        for (std::size_t line = 0; line < 5; ++line)
            page.readerText += sentence(paragraph * 5 + line) + " ";
        page.readerText += "\n\n";
    }
    page.readerText = std::string(Text::prefix(page.readerText, 100'000));
    return page;
}

void findOnAPageOfOneHundredThousandCharacters(benchmark::State& state) {
    if (skipWithoutModel(state))
        return;
    const auto page = longPage();
    std::vector<std::string> passages;
    for (auto& passage : Chunker::chunk(page.readerText, SemanticPageSearchService::passageLength,
                                        SemanticPageSearchService::passageOverlap)) {
        if (!Text::isBlank(passage))
            passages.push_back(std::move(passage));
    }
    wait(sentenceEmbeddings().embed({"warm"}));
    for (auto _ : state) {
        const StallWatch watch;
        SemanticPageSearchService service;
        const auto [alone, unused] = timed([](std::vector<std::string> texts) -> Task<Duration> {
            const auto start = Date::now();
            co_await sentenceEmbeddings().embed(std::move(texts));
            co_return Date::now() - start;
        }(passages));
        const auto [firstHits, first] = timed(service.ranked("Where can I learn to fix my bike's gears?", page));
        const auto [secondHits, second] = timed(service.ranked("Which birds fly south?", page));
        NoModel none;
        SemanticPageSearchService withoutModel(none);
        const auto [wordHits, words] = timed(withoutModel.ranked("swallows migration autumn", page));
        state.counters["passages"] = static_cast<double>(passages.size());
        state.counters["embedder_alone_s"] = alone / 1s;
        state.counters["first_query_s"] = first / 1s;
        state.counters["ratio_first"] = first / alone;
        state.counters["second_query_ms"] = second / 1ms;
        state.counters["without_model_ms"] = words / 1ms;
        state.counters["longest_stall_ms"] = watch.longestMilliseconds();
        benchmark::DoNotOptimize(firstHits);
        benchmark::DoNotOptimize(secondHits);
        benchmark::DoNotOptimize(wordHits);
    }
}
BENCHMARK(findOnAPageOfOneHundredThousandCharacters)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
