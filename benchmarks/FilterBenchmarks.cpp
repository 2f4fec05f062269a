// The filter engine on the real lists of HARNWICK_TEST_DATA: what the browser does with them at an update and at a
// start, and what the web engine's own compile costs beside it. Before the timings it prints, for each list, how many
// of its lines became filters and why others were skipped.

#include "Core/Persistence/RecordStore.h"
#include "Features/FilterLists/CSSSelectorValidator.h"
#include "Features/FilterLists/ContentBlocking.h"
#include "Features/FilterLists/FilterListFolder.h"
#include "Features/FilterLists/UBlockFilterLists.h"
#include "Features/FilterLists/UBlockFilterSource.h"
#include "Features/FilterRules/CompactFilterIndex.h"
#include "Features/FilterRules/FilterCompiler.h"
#include "Features/FilterRules/FilterListParser.h"
#include "Features/FilterRules/MaintainedHostList.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "Platform/Web/ContentRuleList.h"
#include "Platform/Web/WebView.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <cstdlib>
#include <iostream>
#include <map>

/// The check of the selectors opens a page that is never shown, for which the toolkit must be ready.
extern "C" int gtk_init_check();

namespace Harnwick {
namespace {

struct LoadedList {
    UBlockFilterSource::List list;
    std::shared_ptr<const std::string> text;
};

std::vector<LoadedList> loadLists() {
    const char* data = std::getenv("HARNWICK_TEST_DATA");
    if (!data)
        return {};
    std::vector<LoadedList> lists;
    for (const auto& family : {UBlockFilterSource::siteFixes(), UBlockFilterSource::cookieNotices()}) {
        for (const auto& list : family.lists) {
            const auto file = Path(data) / "lists/uAssets" / list.path;
            if (Files::exists(file))
                lists.push_back({list, std::make_shared<const std::string>(Files::read(file))});
        }
    }
    return lists;
}

const std::vector<LoadedList>& lists() {
    static const auto loaded = loadLists();
    return loaded;
}

std::vector<FilterCompiler::Source> sources() {
    return mapped(lists(),
                  [](const LoadedList& loaded) { return FilterCompiler::Source{*loaded.text, loaded.list.group}; });
}

const FilterCompiler::Result& compiledAll() {
    static const auto result = FilterCompiler::compile(sources(), 200);
    return result;
}

// Coroutines here take what they use as arguments, which live in their frames; a lambda's captures would not.

Task<> marking(bool* done, Task<> work) {
    co_await std::move(work);
    *done = true;
}

template <typename T>
Task<> discarding(Task<T> work) {
    co_await std::move(work);
}

struct Stalls {
    Duration longest{};
    int over50ms = 0;
};

/// Asks the main loop every 5 ms, and notes how much later than asked it answers.
Task<> watch(const bool* done, Stalls* stalls) {
    constexpr Duration period = 5ms;
    while (!*done) {
        const auto asked = Date::now();
        co_await sleepFor(period);
        const auto stall = Date::now() - asked - period;
        stalls->longest = std::max(stalls->longest, stall);
        stalls->over50ms += stall > 50ms;
    }
}

bool skipsWithoutData(benchmark::State& state) {
    if (!lists().empty())
        return false;
    state.SkipWithError("HARNWICK_TEST_DATA does not hold the lists");
    return true;
}

// The report: a guess at why the parser refused a line, from the way it is written.

const StringSet& understoodOptions() {
    static const StringSet options{
        "script",     "image",     "stylesheet",  "css",    "xmlhttprequest",    "xhr",        "subdocument",
        "frame",      "media",     "font",        "object", "object-subrequest", "ping",       "beacon",
        "websocket",  "other",     "third-party", "3p",     "first-party",       "1p",         "important",
        "match-case", "badfilter", "generichide", "ghide",  "elemhide",          "ehide",      "specifichide",
        "shide",      "document",  "doc",         "all",    "removeparam",       "queryprune", "to",
        "domain",     "from"};
    return options;
}

std::string networkReason(std::string_view line) {
    const auto body = Text::withoutPrefix(line, "@@");
    const auto dollar = body.rfind('$');
    const auto pattern = body.substr(0, dollar);
    if (pattern.size() > 1 && pattern.starts_with('/') && pattern.ends_with('/'))
        return "regular expression";
    if (dollar == std::string_view::npos)
        return "pattern";
    for (const auto option : Text::split(body.substr(dollar + 1), ",")) {
        auto name = Text::lowercasedASCII(Text::withoutPrefix(Text::trim(option, Text::isSpace), "~"));
        name = name.substr(0, name.find('='));
        if (!understoodOptions().contains(name))
            return "$" + name;
    }
    if (Text::contains(body, "removeparam") || Text::contains(body, "queryprune"))
        return "$removeparam in this form";
    if (Text::contains(body, "$doc") || Text::contains(body, ",doc") || Text::contains(body, "document"))
        return "$document";
    return "options that do not go together";
}

std::string reasonFor(std::string_view line) {
    for (const std::string_view marker : {"#$#", "#@$#", "#%#", "#@%#"}) {
        if (Text::contains(line, marker))
            return "style or script of its own (" + std::string(marker) + ")";
    }
    if (Text::contains(line, "##^") || Text::contains(line, "#@#^"))
        return "HTML filter (##^)";
    if (const auto scriptlet = line.find("+js("); scriptlet != std::string_view::npos) {
        const auto rest = line.substr(scriptlet + 4);
        return "scriptlet " + std::string(Text::trim(rest.substr(0, rest.find_first_of(",)")), Text::isSpace));
    }
    for (const std::string_view operation : {":matches-prop(", ":shadow", ":spath(", ":remove-attr(", ":remove-class(",
                                             ":-abp-properties(", ":style(", ":others("}) {
        if (Text::contains(line, operation))
            return "operator " + std::string(operation) + ")";
    }
    if (Text::contains(line, "#?#") || Text::contains(line, "##") || Text::contains(line, "#@#"))
        return "cosmetic filter";
    return networkReason(line);
}

std::string commonest(const std::map<std::string, std::int64_t>& reasons) {
    std::vector<std::pair<std::int64_t, std::string>> ranked;
    for (const auto& [reason, count] : reasons)
        ranked.emplace_back(count, reason);
    std::ranges::sort(ranked, std::greater());
    std::vector<std::string> top;
    for (const auto& [count, reason] : firstOf(std::move(ranked), 4))
        top.push_back(fmt::format("{} {}", reason, count));
    return Text::join(top, ", ");
}

void reportLists() {
    std::cout << fmt::format("{:<36}{:>8}{:>11}{:>9}{:>8}  {}\n", "list", "lines", "filters", "skipped", "rules",
                             "commonest reasons for skipping");
    std::int64_t lines = 0;
    for (const auto& [list, text] : lists()) {
        const auto result = FilterCompiler::compile({{*text, list.group}});
        const auto& stats = result.stats;
        std::map<std::string, std::int64_t> reasons;
        for (const auto line : FilterListParser::preprocess(*text)) {
            if (std::holds_alternative<FilterListParser::Unsupported>(FilterListParser::classify(line)))
                ++reasons[reasonFor(line)];
        }
        const auto listLines = static_cast<std::int64_t>(UBlockFilterSource::lineCount(*text));
        lines += listLines;
        std::cout << fmt::format("{:<36}{:>8}{:>11}{:>9}{:>8}  {}\n", list.file(), listLines,
                                 stats.networkFilters + stats.cosmeticFilters + stats.scriptletFilters, stats.skipped,
                                 stats.networkRules, commonest(reasons));
    }
    std::cout << fmt::format("{} lines in all\n\n", lines);
}

// What an update does without the engine: parse every list, index the page filters and convert the rest to rules.

void compileAllLists(benchmark::State& state) {
    if (skipsWithoutData(state))
        return;
    const auto all = sources();
    for (auto _ : state) {
        auto result = FilterCompiler::compile(all, 200);
        benchmark::DoNotOptimize(EncodedRules(result.networkRules).json());
        benchmark::DoNotOptimize(EncodedRules(result.privacyRules).json());
    }
}
BENCHMARK(compileAllLists)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The engine compiles the advertisement rules of all the lists, which the browser leaves to its helper.
void engineCompile(benchmark::State& state) {
    if (skipsWithoutData(state))
        return;
    const auto json = EncodedRules(compiledAll().networkRules).json();
    const auto folder = Path(std::filesystem::temp_directory_path()) / fmt::format("filter-benchmark-{}", getpid());
    Files::createDirectory(folder);
    const ContentRuleListStore store(folder);
    int run = 0;
    for (auto _ : state) {
        bool done = false;
        TaskScope scope;
        scope.spawn(marking(&done, discarding(store.compile(fmt::format("benchmark.{}", run++), json))));
        while (!done && scope.isBusy())
            MainLoop::runOnce();
        if (!done)
            state.SkipWithError("the engine refused the rules");
    }
    state.counters["rules"] = static_cast<double>(compiledAll().networkRules.size());
    Files::remove(folder);
}
BENCHMARK(engineCompile)->Unit(benchmark::kMillisecond)->Iterations(1);

void hostBundle(benchmark::State& state, std::string_view host) {
    if (skipsWithoutData(state))
        return;
    const CompactFilterIndex index(compiledAll().index);
    for (auto _ : state)
        benchmark::DoNotOptimize(index.bundle(host));
}
BENCHMARK_CAPTURE(hostBundle, busy, "www.youtube.com")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(hostBundle, deepUnknown, "a.b.c.news.example.co.uk")->Unit(benchmark::kMicrosecond);

void cleanedURL(benchmark::State& state, std::string_view address) {
    if (skipsWithoutData(state))
        return;
    const RemoveParamMatcher matcher(compiledAll().index.removeParams);
    const URL url(address);
    for (auto _ : state)
        benchmark::DoNotOptimize(matcher.cleaned(url));
    state.counters["rules"] = static_cast<double>(compiledAll().index.removeParams.size());
}
BENCHMARK_CAPTURE(cleanedURL, tracked,
                  "https://shop.example.com/item/1234?id=17&utm_source=mail&utm_medium=link&fbclid=IwAR0abc&ref=x")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(cleanedURL, clean, "https://www.example.org/articles/2026/a-long-title?id=17&page=2#comments")
    ->Unit(benchmark::kMicrosecond);

/// What a start reads: the metadata and the stored index, which it decodes on a worker thread.
void loadInstalledState(benchmark::State& state) {
    if (skipsWithoutData(state))
        return;
    const auto folder = Path(std::filesystem::temp_directory_path()) / fmt::format("filter-state-{}", getpid());
    const FilterListFolder installed(folder);
    FilterListFolder::Texts texts;
    for (const auto& [list, text] : lists())
        texts.emplace(list.file(), text);
    installed.replace(texts, compiledAll().index, {.indexVersion = FilterIndex::formatVersion});

    std::size_t indexBytes = 0;
    for (auto _ : state) {
        const auto before = mallinfo2().uordblks;
        auto index = installed.index();
        benchmark::DoNotOptimize(installed.metadata());
        indexBytes = mallinfo2().uordblks - before;
        if (!index)
            state.SkipWithError("the stored index did not load");
        // A start keeps its index; freeing it is no part of loading.
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
    }
    state.counters["indexMB"] = static_cast<double>(indexBytes) / 1e6;
    state.counters["fileMB"] = static_cast<double>(Files::size(folder / "index.json")) / 1e6;
    Files::remove(folder);
}
BENCHMARK(loadInstalledState)->Unit(benchmark::kMillisecond)->Iterations(5);

/// Pages that are open while the lists change, each of which takes the new rule lists as a tab does.
class OpenPages : public WebViewDelegate {
public:
    static constexpr int count = 6;

    OpenPages() {
        for (int number = 0; number < count; ++number) {
            views_.push_back(
                std::make_unique<WebView>(WebViewConfiguration{.dataStore = WebsiteDataStore::ephemeral()}, *this));
            views_.back()->loadHTML(fmt::format("<p>Page {}</p>", number),
                                    URL(fmt::format("https://site{}.test/", number)));
        }
    }

    bool haveLoaded() const { return loaded_ == count; }

    Task<> apply(ContentBlocking& blocking) {
        const auto lists = co_await blocking.ruleLists({.ads = true, .trackers = true, .cookies = true});
        for (const auto& view : views_)
            view->setRuleLists(lists);
    }

private:
    void didFinishLoad() override { ++loaded_; }

    std::vector<std::unique_ptr<WebView>> views_;
    int loaded_ = 0;
};

/// The whole update that a browser with open pages makes: the hosts list, then both families of lists, served from
/// HARNWICK_TEST_DATA, while a timer asks the main loop every 5 ms. The longest wait for it is the longest that the
/// window would have stood still. Needs a display, for the pages and the check of the selectors.
void updateWithoutStalling(benchmark::State& state) {
    const char* data = std::getenv("HARNWICK_TEST_DATA");
    if (skipsWithoutData(state))
        return;
    if (!gtk_init_check()) {
        state.SkipWithError("needs a display");
        return;
    }
    std::string name = std::filesystem::temp_directory_path() / "filter-update-XXXXXX";
    const Path folder = mkdtemp(name.data());
    const auto hosts = std::make_shared<const std::string>(Files::read(Path(data) / "lists/hosts.txt"));
    const auto texts = lists();
    const auto fetch = [texts, hosts](HTTPRequest request) -> Task<HTTPResponse> {
        if (request.url == MaintainedHostList::source())
            co_return HTTPResponse{.status = 200, .body = *hosts};
        for (const auto& [list, text] : texts) {
            if (request.url == list.url())
                co_return HTTPResponse{.status = 200, .body = *text};
        }
        co_return HTTPResponse{.status = 404};
    };
    UserDefaults defaults;
    ContentBlocking blocking(defaults, folder, fetch);
    RecordStore records;
    OpenPages pages;
    TaskScope applying;
    const auto subscription = blocking.changed.connect([&] { applying.spawn(pages.apply(blocking)); });
    // The browser has its web engine, its pages and its built-in lists long before an update.
    {
        bool warm = false;
        TaskScope scope;
        blocking.prepare();
        scope.spawn(marking(&warm, discarding(CSSSelectorValidator::invalidSelectors({"p"}))));
        scope.spawn(pages.apply(blocking));
        while (!warm || !pages.haveLoaded() || applying.isBusy() || scope.isBusy())
            MainLoop::runOnce();
    }
    const auto update = [](ContentBlocking& blocking, NetworkTransparencyLog log) -> Task<> {
        co_await blocking.maintainedHosts().update(log);
        for (auto* family : {&blocking.siteFixes(), &blocking.cookieNotices()})
            co_await family->update(log, UBlockFilterLists::Refresh::all);
    };
    Stalls stalls;
    for (auto _ : state) {
        bool done = false;
        TaskScope scope;
        scope.spawn(marking(&done, update(blocking, NetworkTransparencyLog(records))));
        scope.spawn(watch(&done, &stalls));
        while (!done || applying.isBusy())
            MainLoop::runOnce();
        for (const auto* family : {&blocking.siteFixes(), &blocking.cookieNotices()}) {
            if (!family->message() || !family->message()->ends_with(" updated."))
                state.SkipWithError(family->message().value_or("no message").c_str());
        }
    }
    state.counters["longestStallMs"] = std::chrono::duration<double, std::milli>(stalls.longest).count();
    state.counters["stallsOver50ms"] = stalls.over50ms;
    Files::remove(folder);
}
BENCHMARK(updateWithoutStalling)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace Harnwick

int main(int argc, char** argv) {
    Harnwick::reportLists();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
