// What research and watched pages cost: a check of 100 watched pages against reading the same pages alone, a research
// run whose six result pages are 2 MB each, and the price table of one address among 100,000 snapshots. Each reports
// the longest time that the main loop stood still.
#include "Core/Persistence/RecordStore.h"
#include "Features/Privacy/HTMLContentFetcher.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Research/PageMonitorService.h"
#include "Features/Research/PriceWatchService.h"
#include "Features/Research/ResearchWorkflow.h"
#include "Platform/Async/Background.h"
#include "Platform/Async/MainLoop.h"
#include "StallWatch.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr int watchedPages = 100;

/// A page of about `bytes` bytes, of paragraphs and markup, whose text depends on `version`.
std::string page(std::size_t bytes, int version) {
    std::string html = "<!doctype html><title>Page</title><style>p { color: red }</style><body>";
    while (html.size() < bytes)
        html += fmt::format("<p class=\"text\">Paragraph {} of version {}, with <b>some</b> words.</p>\n", html.size(),
                            version);
    return html + "</body>";
}

/// Serves /page/N; a request for /version moves every page on.
class PageServer {
public:
    explicit PageServer(std::size_t bytes)
        : pages_{page(bytes, 0), page(bytes, 1)},
          server_([this](const TestServer::Request&, TestServer::Connection& connection) {
              connection.respond(200, pages_[version_.load() % 2], "Content-Type: text/html; charset=utf-8\r\n");
          }) {}

    URL url(int number) const { return server_.url(fmt::format("/page/{}", number)); }
    void change() { ++version_; }

private:
    std::array<std::string, 2> pages_;
    std::atomic<int> version_ = 0;
    TestServer server_;
};

void checkHundredWatchedPages(benchmark::State& state) {
    PageServer server(200'000);
    TemporaryDirectory folder;
    RecordStore store(folder.path() / "store");
    BackgroundTaskSupport untimed([](Duration, std::function<void()>) { return Subscription(); });
    PageMonitorService monitor(store, untimed);
    for (int number = 0; number < watchedPages; ++number)
        monitor.watch(server.url(number), "manual", "");

    Duration checking{}, reading{};
    double longestStall = 0;
    std::int64_t changed = 0;
    for (auto _ : state) {
        server.change();
        StallWatch watch;
        auto start = Date::now();
        changed = wait(monitor.checkNow(), 600s).changed;
        checking += Date::now() - start;

        // The same pages, fetched and stripped one by one, with nothing kept.
        start = Date::now();
        wait(
            [&]() -> Task<> {
                for (int number = 0; number < watchedPages; ++number) {
                    auto html = co_await HTMLContentFetcher::fetchHTML(server.url(number));
                    benchmark::DoNotOptimize(co_await background([html = std::move(html)] {
                        return HTMLContentFetcher::stripTags(html, PageMonitorService::fingerprintCharacters);
                    }));
                }
            }(),
            600s);
        reading += Date::now() - start;
        longestStall = std::max(longestStall, watch.longestMilliseconds());
    }
    state.counters["checkMs"] = checking / 1ms / static_cast<double>(state.iterations());
    state.counters["fetchAndStripMs"] = reading / 1ms / static_cast<double>(state.iterations());
    state.counters["ratio"] = checking / reading;
    state.counters["changed"] = static_cast<double>(changed);
    state.counters["longestStallMs"] = longestStall;
}
BENCHMARK(checkHundredWatchedPages)->Unit(benchmark::kMillisecond)->Iterations(5);

void researchRunOfSixTwoMegabytePages(benchmark::State& state) {
    PageServer server(2'000'000);
    TemporaryDirectory folder;
    RecordStore store(folder.path() / "store");
    ResearchEngine research(store);
    NetworkTransparencyLog log(store);
    int search = 0;
    const WebReading web{
        .fetchResults = [&](URL) -> Task<std::string> {
            std::string links;
            for (int number = 0; number < 3; ++number)
                links +=
                    fmt::format(R"(<div class="result web-result"><a class="result__a" href="{}">Result</a></div>)",
                                server.url(search * 3 + number).string());
            ++search;
            co_return links;
        },
        .isReadable = [](URL) -> Task<bool> { co_return true; },
        .fetchPage = [](URL url) -> Task<HTMLContentFetcher::FetchedPage> {
            co_return {.url = url, .html = co_await HTMLContentFetcher::fetchHTML(url)};
        },
    };
    ResearchWorkflow flow(research, log, web);
    double longestStall = 0;
    std::size_t sources = 0;
    for (auto _ : state) {
        search = 0;
        StallWatch watch;
        const auto project = flow.start("kettles");
        benchmark::DoNotOptimize(wait(flow.runRemaining(project), 600s));
        longestStall = std::max(longestStall, watch.longestMilliseconds());
        sources = research.sources(project).size();
    }
    state.counters["sources"] = static_cast<double>(sources);
    state.counters["longestStallMs"] = longestStall;
}
BENCHMARK(researchRunOfSixTwoMegabytePages)->Unit(benchmark::kMillisecond)->Iterations(5);

void priceTableAmongHundredThousandSnapshots(benchmark::State& state) {
    TemporaryDirectory folder;
    RecordStore store(folder.path() / "store");
    BackgroundTaskSupport untimed([](Duration, std::function<void()>) { return Subscription(); });
    PriceWatchService prices(store, untimed);
    const auto table = store.table<PriceSnapshot>();
    const auto start = Date::now();
    store.transaction([&] {
        for (int number = 0; number < 100'000; ++number) {
            table.insert({.urlString = fmt::format("https://shop{}.example/kettle", number % 1000),
                          .productName = "Kettle",
                          .priceText = fmt::format("${}.99", number % 90),
                          .capturedAt = start - std::chrono::minutes(number)});
        }
    });
    const URL address("https://shop7.example/kettle");
    Duration longest{};
    for (auto _ : state) {
        const auto began = Date::now();
        benchmark::DoNotOptimize(prices.historyTable(address));
        longest = std::max(longest, Date::now() - began);
    }
    state.counters["longestMs"] = longest / 1ms;
}
BENCHMARK(priceTableAmongHundredThousandSnapshots)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
