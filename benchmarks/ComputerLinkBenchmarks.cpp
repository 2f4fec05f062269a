// An answer through the link on loopback against the host's own provider for the same model and request: the link
// adds its handshake, the request's JSON and one event for each token. Needs the test chat model that set-up converts.
//
// Both sides take turns, A B B A …, in one process: the client's side of it is the link's provider, which loads no
// model (the browser test of two copies checks that the client's process maps none). Each round goes to standard error.

#include "Core/Settings/SettingsStore.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/ComputerLink/ComputerLinkHostController.h"
#include "Features/ComputerLink/ComputerLinkProvider.h"
#include "Features/ComputerLink/PairingCode.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <filesystem>

namespace Harnwick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto modelID = "smollm2-360m-instruct-q4";
constexpr int rounds = 9;

struct Timing {
    double firstToken = 0;
    double lastToken = 0;
    int tokens = 0;

    double rate() const { return (tokens - 1) / (lastToken - firstToken); }
};

GenerationRequest request() {
    std::string text;
    for (int sentence = 0; sentence < 24; ++sentence)
        text += fmt::format("The ferry number {} leaves the harbour whenever the tide and the weather allow it. ",
                            sentence);
    return {.systemPrompt = "You are a helpful assistant.",
            .userPrompt = "Tell me about the ferries in this text, at length.\n\n" + text,
            .maxTokens = 64,
            .temperature = 0};
}

/// Timed on the main thread, where a window would show each token.
Timing timed(LLMProvider& provider) {
    Timing timing;
    const auto start = Clock::now();
    TaskScope scope;
    scope.spawn([&]() -> Task<> {
        auto stream = provider.streamGenerate(request());
        while (auto event = co_await stream.next()) {
            if (event->kind != GenerationEvent::Kind::token)
                continue;
            timing.lastToken = std::chrono::duration<double>(Clock::now() - start).count();
            if (timing.tokens++ == 0)
                timing.firstToken = timing.lastToken;
        }
    });
    while (scope.isBusy())
        MainLoop::runOnce();
    return timing;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

void answerThroughTheLinkAgainstTheHostsOwn(benchmark::State& state) {
    const auto model = Directories::resources() / "test-chat-model.gguf";
    if (!Files::exists(model)) {
        state.SkipWithError("The test chat model was not set up.");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("link-benchmark-{}", getpid());
    std::filesystem::create_directories(folder);
    UserDefaults defaults;
    SettingsStore settings{defaults};
    PrivacyManager privacy{settings, defaults};
    ModelManager models{settings, folder};
    std::filesystem::copy_file(model, models.downloader.localURL(modelID));
    std::filesystem::resize_file(models.downloader.localURL(modelID), ModelCatalog::item(modelID)->fileSizeBytes);
    LocalLLMEngine engine({privacy, settings, models});
    ComputerLinkHostController host(settings);
    const auto attached = host.attach(engine, models);
    const auto key = TLS::randomKey();
    host.serveForTesting(0, "benchmark", key);
    const auto port = PairingCode::decode(host.pairingCode().value()).port;

    auto own = engine.provider(modelID);
    ComputerLinkProvider linked({.id = modelID, .location = InferenceLocation::linkedMac},
                                {"127.0.0.1", port, {"benchmark", key}});
    // Loads the model, as the first question after a start would.
    timed(*own);

    std::vector<double> firstTokenDelays, rateRatios;
    fmt::print(stderr, "round  own first s  link first s  own tok/s  link tok/s\n");
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            Timing a, b;
            if ((round + 1) / 2 % 2 == 0) {
                a = timed(*own);
                b = timed(linked);
            } else {
                b = timed(linked);
                a = timed(*own);
            }
            firstTokenDelays.push_back(b.firstToken - a.firstToken);
            rateRatios.push_back(b.rate() / a.rate());
            fmt::print(stderr, "{:5}  {:11.3f}  {:12.3f}  {:9.1f}  {:10.1f}\n", round, a.firstToken, b.firstToken,
                       a.rate(), b.rate());
        }
    }
    state.counters["firstTokenDelayMs"] = median(firstTokenDelays) * 1000;
    state.counters["rateRatio"] = median(rateRatios);
    std::filesystem::remove_all(folder);
}

BENCHMARK(answerThroughTheLinkAgainstTheHostsOwn)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
