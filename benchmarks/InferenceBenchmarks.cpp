// The on-device provider against a bare llama.cpp loop over the same model, prompt, threads, context, batch and
// greedy sampler. Needs the test chat model that set-up converts.
//
// The machine may be busy with other work, so the two sides take turns, in the order A B B A A B …, the process keeps
// to the least busy processors, and each figure is the median over the rounds of our side's value divided by the bare
// loop's value in the same round. Each round is printed to standard error.

#include "Features/AI/Prompt/PromptBuilder.h"
#include "Features/AI/Providers/LlamaCppProvider.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Inference/LanguageModel.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <llama.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace Harnwick {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int answerTokens = 64;
constexpr int batchSize = 512;
constexpr int rounds = 15;
/// The provider takes one processor fewer than it may use, and at most four: four threads and the main thread.
constexpr int pinnedProcessors = 5;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// One answer, timed from the request: when its first and its last token were there, and how many came between.
struct Timing {
    double firstToken = 0;
    double lastToken = 0;
    double total = 0;
    int tokens = 0;
    std::string text;

    void sawToken(Clock::time_point start) {
        lastToken = secondsSince(start);
        if (tokens++ == 0)
            firstToken = lastToken;
    }
    double generationRate() const { return (tokens - 1) / (lastToken - firstToken); }
};

/// Busy time of each processor, from /proc/stat.
std::vector<long long> busyTimes() {
    std::ifstream stat("/proc/stat");
    std::vector<long long> times;
    for (std::string line; std::getline(stat, line);) {
        if (!line.starts_with("cpu") || line.starts_with("cpu "))
            continue;
        std::istringstream fields(line.substr(line.find(' ')));
        long long user = 0, nice = 0, system = 0, idle = 0, wait = 0, interrupt = 0, softInterrupt = 0, steal = 0;
        fields >> user >> nice >> system >> idle >> wait >> interrupt >> softInterrupt >> steal;
        times.push_back(user + nice + system + interrupt + softInterrupt + steal);
    }
    return times;
}

/// Keeps the process, and so both sides, to the processors that were least busy for a moment. Their numbers, or
/// nothing when the machine has too few to choose from.
std::vector<int> pinToQuietProcessors() {
    const auto before = busyTimes();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto after = busyTimes();
    if (after.size() != before.size() || std::ssize(after) <= pinnedProcessors)
        return {};
    std::vector<int> order(after.size());
    for (std::size_t cpu = 0; cpu < order.size(); ++cpu)
        order[cpu] = static_cast<int>(cpu);
    std::ranges::stable_sort(order, {}, [&](int cpu) { return after[cpu] - before[cpu]; });
    order.resize(pinnedProcessors);
    std::ranges::sort(order);

    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : order)
        CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        return {};
    return order;
}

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

/// Timed on the main thread, where the window would show each token.
Timing ours(LlamaCppProvider& provider) {
    Timing timing;
    const auto start = Clock::now();
    TaskScope scope;
    scope.spawn([&]() -> Task<> {
        auto stream = provider.streamGenerate(request());
        while (auto event = co_await stream.next()) {
            if (event->kind == GenerationEvent::Kind::token)
                timing.sawToken(start);
            else if (event->kind == GenerationEvent::Kind::finished)
                timing.text = event->text;
        }
    });
    while (scope.isBusy())
        MainLoop::runOnce();
    timing.total = secondsSince(start);
    return timing;
}

/// The loop that any program around llama.cpp would write, with nothing of ours in it: from the templated prompt to
/// the answer's tokens.
class BareLoop {
public:
    BareLoop(std::string prompt, int threads, int contextTokens) : prompt_(std::move(prompt)) {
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

        std::vector<llama_token> tokens(prompt_.size() + 32);
        tokens.resize(
            static_cast<std::size_t>(llama_tokenize(vocabulary, prompt_.data(), static_cast<int32_t>(prompt_.size()),
                                                    tokens.data(), static_cast<int32_t>(tokens.size()), true, true)));
        for (std::size_t done = 0; done < tokens.size(); done += batchSize) {
            const auto count = std::min<std::size_t>(batchSize, tokens.size() - done);
            llama_decode(context, llama_batch_get_one(tokens.data() + done, static_cast<int32_t>(count)));
        }
        std::vector<llama_token> answer;
        for (int remaining = answerTokens; remaining > 0; --remaining) {
            auto token = llama_sampler_sample(sampler, context, -1);
            if (llama_vocab_is_eog(vocabulary, token))
                break;
            timing.sawToken(start);
            answer.push_back(token);
            if (llama_decode(context, llama_batch_get_one(&token, 1)) != 0)
                break;
        }
        timing.total = secondsSince(start);
        llama_sampler_free(sampler);
        llama_free(context);

        for (const auto token : answer) {
            char bytes[256];
            const int length = llama_token_to_piece(vocabulary, token, bytes, sizeof bytes, 0, false);
            timing.text.append(bytes, static_cast<std::size_t>(std::max(length, 0)));
        }
        return timing;
    }

private:
    std::string prompt_;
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
    const auto processors = pinToQuietProcessors();
    // What the provider itself decides for each request, on the processors that it is now allowed.
    const auto device = DeviceCapabilities::current();
    const int threads = device.generationThreadCount();
    const int contextTokens = device.contextWindow(0);

    LlamaCppProvider provider({.id = "smollm2"}, modelFile());
    const auto language = LanguageModel::load(modelFile());
    const auto prompt = *language->applyChatTemplate(PromptBuilder::messageTurns(request()));
    const auto promptTokens = static_cast<double>(language->tokenize(prompt).size());
    const BareLoop bare(prompt, threads, contextTokens);

    // Loads our model, as the first question after a start would, and brings both sides' pages into memory.
    ours(provider);
    bare.run();

    std::vector<double> generationRatios, firstTokenRatios, answerRatios, ourRates, bareRates;
    bool sameAnswers = true;
    fmt::print(stderr, "processors {}, {} threads, context {}, prompt {} tokens\n", processors, threads, contextTokens,
               promptTokens);
    fmt::print(stderr, "round  bare tok/s  ours tok/s  bare first s  ours first s  bare tokens  our tokens\n");
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            Timing a, b;
            if ((round + 1) / 2 % 2 == 0) {
                a = bare.run();
                b = ours(provider);
            } else {
                b = ours(provider);
                a = bare.run();
            }
            sameAnswers &= Text::trim(a.text) == Text::trim(b.text);
            bareRates.push_back(a.generationRate());
            ourRates.push_back(b.generationRate());
            generationRatios.push_back(b.generationRate() / a.generationRate());
            firstTokenRatios.push_back(b.firstToken / a.firstToken);
            answerRatios.push_back(b.total / a.total);
            fmt::print(stderr, "{:5}  {:10.1f}  {:10.1f}  {:12.3f}  {:12.3f}  {:11}  {:10}\n", round,
                       a.generationRate(), b.generationRate(), a.firstToken, b.firstToken, a.tokens, b.tokens);
        }
    }
    state.counters["threads"] = threads;
    state.counters["prompt_tokens"] = promptTokens;
    // Greedy sampling on the same model and threads: both sides must write the same answer.
    state.counters["same_answers"] = sameAnswers;
    state.counters["bare_gen_tok_s"] = median(bareRates);
    state.counters["ours_gen_tok_s"] = median(ourRates);
    state.counters["gen_ratio"] = median(generationRatios);
    // The first token follows the whole prompt, which is most of its time: the prompt's rate is the inverse ratio.
    state.counters["prompt_ratio"] = 1 / median(firstTokenRatios);
    state.counters["first_token_ratio"] = median(firstTokenRatios);
    state.counters["answer_time_ratio"] = median(answerRatios);
}
BENCHMARK(onDeviceProviderAgainstABareLoop)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
