#include "Features/Grounding/EvidenceAnswer.h"
#include "Features/Retrieval/VectorStore.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <random>

namespace Harnwick {
namespace {

void chooseEvidenceFromFourLongPages(benchmark::State& state) {
    SourcePage page{PageContent::empty(URL("https://example.com/"), "The harbour")};
    for (int line = 0; page.content.readerText.size() < 100'000; ++line) {
        // Every other line is long enough to be cut into sentences.
        for (int sentence = 0; sentence < (line % 2 == 0 ? 3 : 12); ++sentence) {
            page.content.readerText += fmt::format(
                "The island’s ferry {} leaves pier {} whenever the tide and the weather allow it. ", line, sentence);
        }
        page.content.readerText += "\n\n";
    }
    const std::vector pages(4, page);
    for (auto _ : state)
        benchmark::DoNotOptimize(EvidenceAnswer::passages(pages, "When does the ferry leave in bad weather?", 3000));
}
BENCHMARK(chooseEvidenceFromFourLongPages)->Unit(benchmark::kMillisecond);

Embedding randomVector() {
    static std::minstd_rand generator;
    Embedding vector(384);
    std::ranges::generate(vector, [] { return std::uniform_real_distribution<float>(-1, 1)(generator); });
    return vector;
}

/// Returns how long the search took.
Duration search(VectorStore& vectors) {
    const auto start = Date::now();
    TaskScope scope;
    scope.spawn([&]() -> Task<> { co_await vectors.search(randomVector(), "model", 8); });
    while (scope.isBusy())
        MainLoop::runOnce();
    return Date::now() - start;
}

void searchHundredThousandChunks(benchmark::State& state) {
    RecordStore records;
    VectorStore vectors(records);
    for (int batch = 0; batch < 100; ++batch) {
        std::vector chunks(1000, EmbeddingChunk{.text = std::string(800, 'x'), .embeddingModel = "model"});
        for (auto& chunk : chunks) {
            chunk.id = UUID::generate();
            chunk.embedding = randomVector();
        }
        vectors.upsert(chunks);
    }

    Duration longestStall{};
    const auto heartbeat = Timer::repeating(1ms, [&, last = Date::now()]() mutable {
        longestStall = std::max(longestStall, Date::now() - std::exchange(last, Date::now()));
    });
    state.counters["first_search_ms"] = search(vectors) / 1ms;
    for (auto _ : state)
        search(vectors);
    state.counters["longest_stall_ms"] = longestStall / 1ms;
}
BENCHMARK(searchHundredThousandChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
