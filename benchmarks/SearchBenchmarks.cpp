#include "Features/Search/SearchPreferences.h"
#include "Features/SearchEngines/BangResolver.h"
#include "Features/SearchEngines/Resources.h"
#include "Platform/Storage/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

// These measure the bang list that is compiled in: run scripts/make-search-lists first for the full one.
namespace Harnwick {
namespace {

void firstBangLookup(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BangCatalog(Resources::KagiBangs_json()).bang("npm"));
    state.counters["triggers"] = static_cast<double>(BangCatalog::shared().count());
}
BENCHMARK(firstBangLookup)->Unit(benchmark::kMillisecond);

void laterBangResolution(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(BangResolver::resolve("!npm left pad"));
}
BENCHMARK(laterBangResolution)->Unit(benchmark::kMicrosecond);

void rankFiftyResults(benchmark::State& state) {
    UserDefaults defaults;
    SearchPreferences preferences(defaults);
    preferences.lenses.select("independent");
    for (const auto& preset : ResultRewriteRule::presets())
        preferences.rewrites.setPreset(preset.id, true);
    constexpr std::array hosts = {"www.reddit.com", "medium.com", "cats.fandom.com", "example.org", "mit.edu"};
    std::vector<VeltroseSearchResult> results;
    for (std::size_t index = 0; index < 50; ++index)
        results.push_back({"A title", URL(fmt::format("https://{}/wiki/{}", hosts[index % hosts.size()], index))});

    for (auto _ : state) {
        for (const auto& result : SearchLensRanker::apply(preferences.lenses.selected(), results, {}))
            benchmark::DoNotOptimize(preferences.rewrites.rewrite(result.url));
    }
}
BENCHMARK(rankFiftyResults)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
