#include "Core/Security/PromptInjectionScanner.h"
#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/Navigation/PrivacyNavigation.h"
#include "Features/Privacy/HTMLContentFetcher.h"

#include <benchmark/benchmark.h>

namespace Harnwick {
namespace {

void cleanAddress(benchmark::State& state, std::string_view address) {
    for (auto _ : state)
        benchmark::DoNotOptimize(PrivacyNavigation::sanitize(URL(address), {}));
}
BENCHMARK_CAPTURE(cleanAddress, untouched, "https://www.example.org/articles/2026/a-long-title?id=17&page=2#comments");
BENCHMARK_CAPTURE(cleanAddress, tracked, "http://example.org/a?id=17&utm_source=mail&utm_medium=link&fbclid=IwAR0abc");
BENCHMARK_CAPTURE(cleanAddress, allRewrites,
                  "https://www.google.com/url?sa=t&url=https%3A%2F%2Fexample-org.cdn.ampproject.org%2Fc%2Fexample.org"
                  "%2Fa%3Fid%3D17%26amp_js_v%3D1%26utm_source%3Dmail&usg=AOvVaw0abc");

void classifyTypedText(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(AddressBarIntentClassifier::classify("trains from paris to lyon on 12 03 2026"));
}
BENCHMARK(classifyTypedText);

/// Times `work` on `piece` repeated up to 10 MB, and fits a growth curve to the times.
void measureGrowth(benchmark::State& state, std::string_view piece, auto work) {
    std::string text;
    while (std::ssize(text) < state.range())
        text += piece;
    for (auto _ : state)
        benchmark::DoNotOptimize(work(text));
    state.SetComplexityN(state.range());
}

void upToTenMegabytes(benchmark::internal::Benchmark* run) {
    run->RangeMultiplier(10)->Range(100'000, 10'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void stripTags(benchmark::State& state, std::string_view piece) {
    measureGrowth(state, piece, [](std::string_view html) { return HTMLContentFetcher::stripTags(html, html.size()); });
}
BENCHMARK_CAPTURE(stripTags, openBrackets, "<")->Apply(upToTenMegabytes);
BENCHMARK_CAPTURE(stripTags, unclosedScripts, "<script></script <style><noscript>")->Apply(upToTenMegabytes);
BENCHMARK_CAPTURE(stripTags, entities, "&amp;&lt;&nbsp;<>é")->Apply(upToTenMegabytes);
BENCHMARK_CAPTURE(stripTags, oneCharacter, "\u0301")->Apply(upToTenMegabytes);

void scanForInjection(benchmark::State& state, std::string_view piece) {
    measureGrowth(state, piece, [](std::string_view text) { return PromptInjectionScanner::scan(text); });
}
BENCHMARK_CAPTURE(scanForInjection, nearMisses, "IGNORE PREVIOUS INSTRUCTION iiii ")->Apply(upToTenMegabytes);
BENCHMARK_CAPTURE(scanForInjection, contextualCase, "İΣ\u0301\u0301'")->Apply(upToTenMegabytes);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
