// What keeping pages and sorting tabs costs the window's main thread: saving a long page, and organising 40 tabs
// against a scripted model server and against the test chat model that set-up converts.
#include "Core/Settings/SettingsStore.h"
#include "Features/AI/LocalNetworkInferenceService.h"
#include "Features/AIModels/ModelCatalog.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/Organisation/SavedPageStore.h"
#include "Features/Organisation/TabOrganizer.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace Harnwick {
namespace {

double milliseconds(Duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// 100,000 characters, a tenth of them emoji with a skin tone, which take eight bytes each.
std::string longText() {
    std::string text;
    for (int character = 0; character < 100'000; ++character)
        text += character % 10 == 0 ? "\U0001F44D\U0001F3FD" : "a";
    return text;
}

void saveHundredThousandCharacterPage(benchmark::State& state) {
    TemporaryDirectory folder;
    RecordStore store(folder.path() / "store");
    SavedPageStore pages(store);
    auto page = PageContent::empty(URL("https://tarn.example/long"), "A long page");
    page.readerText = longText();
    Duration longest{};
    for (auto _ : state) {
        const auto start = Date::now();
        benchmark::DoNotOptimize(pages.save(page));
        longest = std::max(longest, Date::now() - start);
    }
    state.counters["longestMs"] = milliseconds(longest);
}
BENCHMARK(saveHundredThousandCharacterPage)->Unit(benchmark::kMillisecond)->Iterations(20);

struct Window {
    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    PrivacyManager privacy{settings, defaults};
    NetworkTransparencyLog networkLog{store};
    ModelManager models{settings, folder.path()};
    LocalNetworkInferenceService networkAI{settings, networkLog};
    LocalLLMEngine engine{{.privacy = privacy, .settings = settings, .modelManager = models, .networkAI = &networkAI}};
    std::vector<TabManager::Tab> tabs;

    Window() {
        for (int number = 0; number < 40; ++number) {
            auto tab = std::make_shared<BrowserTab>();
            tab->url.set(URL(fmt::format("https://site{}.example/page", number % 8)));
            tab->title.set(fmt::format("Page {} about topic {}", number, number % 5));
            tabs.push_back(std::move(tab));
        }
    }

    /// Organises the tabs while a timer asks the main loop every millisecond; the longest gap between its calls is
    /// the longest that the window would have stood still.
    void organise(benchmark::State& state) {
        Duration longest{};
        std::size_t groups = 0;
        for (auto _ : state) {
            TaskScope scope;
            scope.spawn([&]() -> Task<> {
                const auto result = co_await TabOrganizer::organize(tabs, engine, TabGroupService());
                groups = result.groups.size();
            });
            const auto heartbeat = Timer::repeating(1ms, [&, last = Date::now()]() mutable {
                longest = std::max(longest, Date::now() - std::exchange(last, Date::now()));
            });
            while (scope.isBusy())
                MainLoop::runOnce();
        }
        state.counters["longestStallMs"] = milliseconds(longest);
        state.counters["groups"] = static_cast<double>(groups);
    }
};

void organiseFortyTabsWithModelServer(benchmark::State& state) {
    std::string groups;
    for (int group = 0; group < 8; ++group)
        groups += fmt::format(R"({}{{"name":"Topic {}","tabs":[{},{}]}})", group ? "," : "", group, group * 2 + 1,
                              group * 2 + 2);
    const auto event = fmt::format(R"(data: {{"choices":[{{"delta":{{"content":{}}}}}]}})",
                                   jsonText(JSON(R"({"groups":[)" + groups + "]}")));
    TestServer server(
        [event](const auto&, auto& connection) { connection.respond(200, event + "\n\ndata: [DONE]\n\n"); });
    Window window;
    window.settings.privateNetworkBaseURL.set(server.url().string());
    window.settings.executionMode.set(AIExecutionMode::privateNetwork);
    window.organise(state);
}
BENCHMARK(organiseFortyTabsWithModelServer)->Unit(benchmark::kMillisecond)->Iterations(5);

void organiseFortyTabsWithTheTestModel(benchmark::State& state) {
    const auto source = Directories::resources() / "test-chat-model.gguf";
    if (!std::filesystem::exists(source)) {
        state.SkipWithError("the test chat model was not set up");
        return;
    }
    Window window;
    // The test model in the name and size of a catalog model, as the program takes it for that one.
    const auto& model = *ModelCatalog::item("smollm2-360m-instruct-q4");
    const auto installed = window.models.downloader.localURL(model.id);
    std::filesystem::copy_file(source, installed);
    std::filesystem::resize_file(installed, model.fileSizeBytes);
    window.models.assign(model.id, ModelRole::default_);
    window.organise(state);
}
BENCHMARK(organiseFortyTabsWithTheTestModel)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
