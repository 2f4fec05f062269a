// The on-device provider against a bare llama.cpp loop over the same model, threads, context, batch and greedy
// sampler, taking turns in one run. Needs the test chat model that set-up converts.

#include "Features/AI/Prompt/PromptBuilder.h"
#include "Features/AI/Providers/LlamaCppProvider.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Inference/LanguageModel.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <llama.h>

#include <algorithm>
#include <chrono>

namespace Harnwick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int answerTokens = 128;
constexpr int batchSize = 512;
constexpr int rounds = 5;

struct Timing {
    double firstToken = 0;
    double total = 0;
    int tokens = 0;

    std::string text;

    double generationRate() const { return (tokens - 1) / (total - firstToken); }
};

Path modelFile() {
    return Directories::resources() / "test-chat-model.gguf";
}

GenerationRequest request() {
    std::string text;
    for (int sentence = 0; sentence < 24; ++sentence)
        text += fmt::format("The ferry number {} leaves the harbour whenever the tide and the weather allow it. ",
                            sentence);
    return {.systemPrompt = "You are a helpful assistant.",
            .userPrompt = "Tell me about the ferries in this text, at length.\n\n" + text,
            .maxTokens = answerTokens,
            .temperature = 0};
}

Timing ours(LlamaCppProvider& provider) {
    Timing timing;
    const auto start = Clock::now();
    TaskScope scope;
    scope.spawn([&]() -> Task<> {
        auto stream = provider.streamGenerate(request());
        while (auto event = co_await stream.next()) {
            if (event->kind == GenerationEvent::Kind::finished)
                timing.text = event->text;
            if (event->kind != GenerationEvent::Kind::token)
                continue;
            if (timing.tokens++ == 0)
                timing.firstToken = std::chrono::duration<double>(Clock::now() - start).count();
        }
    });
    while (scope.isBusy())
        MainLoop::runOnce();
    timing.total = std::chrono::duration<double>(Clock::now() - start).count();
    return timing;
}

/// The loop that any program around llama.cpp would write, with nothing of ours in it.
class BareLoop {
public:
    BareLoop(const std::vector<llama_token>& prompt, int threads, int contextTokens) : prompt_(prompt) {
        auto modelParameters = llama_model_default_params();
        modelParameters.n_gpu_layers = 0;
        model_ = llama_model_load_from_file(modelFile().c_str(), modelParameters);
        auto parameters = llama_context_default_params();
        parameters.n_ctx = static_cast<uint32_t>(contextTokens);
        parameters.n_batch = parameters.n_ubatch = batchSize;
        parameters.n_seq_max = 1;
        parameters.n_threads = parameters.n_threads_batch = threads;
        contextParameters_ = parameters;
    }
    ~BareLoop() { llama_model_free(model_); }

    Timing run() const {
        Timing timing;
        const auto start = Clock::now();
        auto* context = llama_init_from_model(model_, contextParameters_);
        auto* sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
        llama_sampler_chain_add(sampler, llama_sampler_init_greedy());
        const auto* vocabulary = llama_model_get_vocab(model_);
        auto tokens = prompt_;
        for (std::size_t done = 0; done < tokens.size(); done += batchSize) {
            const auto count = std::min<std::size_t>(batchSize, tokens.size() - done);
            llama_decode(context, llama_batch_get_one(tokens.data() + done, static_cast<int32_t>(count)));
        }
        for (int remaining = answerTokens; remaining > 0; --remaining) {
            auto token = llama_sampler_sample(sampler, context, -1);
            if (llama_vocab_is_eog(vocabulary, token))
                break;
            if (timing.tokens++ == 0)
                timing.firstToken = std::chrono::duration<double>(Clock::now() - start).count();
            if (llama_decode(context, llama_batch_get_one(&token, 1)) != 0)
                break;
        }
        timing.total = std::chrono::duration<double>(Clock::now() - start).count();
        llama_sampler_free(sampler);
        llama_free(context);
        return timing;
    }

private:
    std::vector<llama_token> prompt_;
    llama_model* model_ = nullptr;
    llama_context_params contextParameters_{};
};

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

void onDeviceProviderAgainstABareLoop(benchmark::State& state) {
    if (!Files::exists(modelFile())) {
        state.SkipWithError("The test chat model was not set up.");
        return;
    }
    LlamaCppProvider provider({.id = "smollm2"}, modelFile());
    ours(provider); // Loads the model, once, as the first question of a session would.

    const auto language = LanguageModel::load(modelFile());
    const auto messages = PromptBuilder::messageTurns(request());
    const auto prompt = language->tokenize(*language->applyChatTemplate(messages));
    const auto device = DeviceCapabilities::current();
    const BareLoop bare(prompt, device.generationThreadCount(), device.contextWindow(0));

    std::vector<double> ourRates, bareRates, ourFirst, bareFirst;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const auto a = bare.run();
            auto b = ours(provider);
            // A piece of a character comes with the token that completes it, so the provider's events can be
            // fewer than its tokens: its answer is counted in tokens again.
            b.tokens = static_cast<int>(language->tokenize(b.text).size());
            bareRates.push_back(a.generationRate());
            ourRates.push_back(b.generationRate());
            bareFirst.push_back(a.firstToken);
            ourFirst.push_back(b.firstToken);
        }
    }
    const auto promptTokens = static_cast<double>(prompt.size());
    state.counters["prompt_tokens"] = promptTokens;
    state.counters["threads"] = device.generationThreadCount();
    state.counters["bare_gen_tok_s"] = median(bareRates);
    state.counters["ours_gen_tok_s"] = median(ourRates);
    state.counters["gen_ratio"] = median(ourRates) / median(bareRates);
    // The first token follows the whole prompt, so its time stands for the prompt's rate too.
    state.counters["bare_prompt_tok_s"] = promptTokens / median(bareFirst);
    state.counters["ours_prompt_tok_s"] = promptTokens / median(ourFirst);
    state.counters["first_token_ratio"] = median(ourFirst) / median(bareFirst);
}
BENCHMARK(onDeviceProviderAgainstABareLoop)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
