// The on-device provider against a bare llama.cpp loop over the same model, prompt, threads, context, batch and
// greedy sampler. Needs the test chat model that set-up converts.
//
// The machine may be busy with other work, so the two sides take turns, in the order A B B A A B …, the process keeps
// to the least busy processors, and each figure is the median over the rounds of our side's value divided by the bare
// loop's value in the same round. Each round is printed to standard error.
//
// The second benchmark is one Browse & act task as the runner asks for it: the catalog of the offered tools, the
// tool grammar, and a transcript of tool results at their full length. Our side keeps the task's context from turn
// to turn; the bare loop reads each turn's whole prompt in a fresh context, under the same grammar.

#include "Features/AI/Prompt/PromptBuilder.h"
#include "Features/AI/Providers/LlamaCppProvider.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Features/Agent/AgentRunner.h"
#include "Features/Agent/ToolRegistry.h"
#include "Features/ToolCalling/ToolPrompt.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Inference/LanguageModel.h"
#include "Platform/Inference/LlamaCppRuntime.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <llama.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <limits>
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

/// One turn through the provider, timed from the request to its last event on the main thread, where the window would
/// show each token.
Timing ourTurn(LlamaCppProvider& provider, GenerationRequest request) {
    Timing timing;
    const auto start = Clock::now();
    TaskScope scope;
    scope.spawn([&]() -> Task<> {
        auto stream = provider.streamGenerate(std::move(request));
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

Timing ours(LlamaCppProvider& provider) {
    return ourTurn(provider, request());
}

/// What any program around llama.cpp sets up for itself: the model on the processor, a fresh context for each run
/// that first reads the whole prompt, and the answer's tokens back as text.
class BareModel {
public:
    BareModel(int threads, int contextTokens) {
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
    ~BareModel() { llama_model_free(model_); }
    BareModel(const BareModel&) = delete;
    BareModel& operator=(const BareModel&) = delete;

protected:
    const llama_vocab* vocabulary() const { return llama_model_get_vocab(model_); }

    llama_context* contextAfter(const std::string& prompt) const {
        auto* context = llama_init_from_model(model_, contextParameters_);
        std::vector<llama_token> tokens(prompt.size() + 32);
        tokens.resize(
            static_cast<std::size_t>(llama_tokenize(vocabulary(), prompt.data(), static_cast<int32_t>(prompt.size()),
                                                    tokens.data(), static_cast<int32_t>(tokens.size()), true, true)));
        for (std::size_t done = 0; done < tokens.size(); done += batchSize) {
            const auto count = std::min<std::size_t>(batchSize, tokens.size() - done);
            llama_decode(context, llama_batch_get_one(tokens.data() + done, static_cast<int32_t>(count)));
        }
        return context;
    }

    std::string textOf(const std::vector<llama_token>& answer) const {
        std::string text;
        for (const auto token : answer) {
            char bytes[256];
            const int length = llama_token_to_piece(vocabulary(), token, bytes, sizeof bytes, 0, false);
            text.append(bytes, static_cast<std::size_t>(std::max(length, 0)));
        }
        return text;
    }

private:
    llama_model* model_ = nullptr;
    llama_context_params contextParameters_{};
};

/// The loop that any program around llama.cpp would write, with nothing of ours in it: from the templated prompt to
/// the answer's tokens.
class BareLoop : BareModel {
public:
    BareLoop(std::string prompt, int threads, int contextTokens)
        : BareModel(threads, contextTokens), prompt_(std::move(prompt)) {}

    Timing run() const {
        Timing timing;
        const auto start = Clock::now();
        auto* context = contextAfter(prompt_);
        auto* sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
        llama_sampler_chain_add(sampler, llama_sampler_init_greedy());
        std::vector<llama_token> answer;
        for (int remaining = answerTokens; remaining > 0; --remaining) {
            auto token = llama_sampler_sample(sampler, context, -1);
            if (llama_vocab_is_eog(vocabulary(), token))
                break;
            timing.sawToken(start);
            answer.push_back(token);
            if (llama_decode(context, llama_batch_get_one(&token, 1)) != 0)
                break;
        }
        timing.total = secondsSince(start);
        llama_sampler_free(sampler);
        llama_free(context);
        timing.text = textOf(answer);
        return timing;
    }

private:
    std::string prompt_;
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

// One Browse & act task.

constexpr int agentRounds = 5;
/// The later turn that is measured: after this many calls, each with a full result.
constexpr int laterTurn = 3;
constexpr std::string_view agentGoal = "Find when the last ferry leaves the harbour today and tell me.";

/// The tools that the runner offers at Level 2 with website interaction on, in its order.
std::vector<BrowserToolDefinition> agentTools() {
    auto tools = ToolRegistry().available(AgentPermissionLevel::assisted);
    const auto& order = AgentRunner::modelFacingTools();
    std::erase_if(tools, [&](const auto& tool) { return std::ranges::find(order, tool.name) == order.end(); });
    std::ranges::stable_sort(tools, {},
                             [&](const auto& tool) { return std::ranges::find(order, tool.name) - order.begin(); });
    return tools;
}

/// The page text of the `call`th result, as long as the runner lets a result be.
std::string pageText(int call) {
    std::string text;
    for (int sentence = 0; Text::count(text) < AgentRunner::resultCharacterLimit; ++sentence)
        text +=
            fmt::format("Timetable page {}, line {}: the ferry from pier {} leaves at {}:{:02} when the tide allows. ",
                        call, sentence, call * 7 + sentence, 6 + sentence % 16, sentence * 7 % 60);
    return std::string(Text::prefix(text, AgentRunner::resultCharacterLimit));
}

/// The request of turn `step` of the task, written as the runner writes it: its system text, its user block, and the
/// calls so far with their results.
GenerationRequest agentRequest(const std::vector<BrowserToolDefinition>& tools, int step, bool keepsContext) {
    constexpr int maxSteps = 10;
    std::vector<ChatTurn> transcript;
    for (int call = 0; call < step; ++call) {
        transcript.push_back({ChatTurn::Role::assistant, R"({"tool": "extractPage", "arguments": {}})"});
        transcript.push_back({ChatTurn::Role::user, "TOOL_RESULT extractPage succeeded. Output:\n" + pageText(call)});
    }
    const std::string closing =
        step == 0 ? ""
                  : "The TOOL_RESULT messages above are the real outcomes of your tool calls. Answer the goal from "
                    "them, quoting titles and values exactly. Only say a tool returned nothing if its result says so.";
    return {
        .systemPrompt = AgentRunner::systemPrompt(AgentPermissionLevel::assisted, maxSteps,
                                                  "www.ferries.example, ferries.example", false),
        .userPrompt = fmt::format("USER GOAL:\n{}\n\nCONTEXT:\nCurrent site: www.ferries.example\nTool calls used: {} "
                                  "of {}\n{}",
                                  agentGoal, step, maxSteps, closing),
        .conversation = std::move(transcript),
        .maxTokens = 450,
        .temperature = 0,
        .task = AITaskKind::chat,
        .toolGrammar = ToolPrompt::grammar(tools),
        .toolCallRequired = step == 0,
        .tools = tools,
        .promptCacheKey = keepsContext ? std::optional<std::string>("benchmark task") : std::nullopt,
    };
}

/// A whole task through the provider, from no kept context: the times of its first turn and of `laterTurn`.
std::pair<Timing, Timing> ourTask(LlamaCppProvider& provider, const std::vector<BrowserToolDefinition>& tools) {
    LlamaCppRuntime::shared().releaseContext();
    auto first = ourTurn(provider, agentRequest(tools, 0, true));
    for (int step = 1; step < laterTurn; ++step)
        ourTurn(provider, agentRequest(tools, step, true));
    auto later = ourTurn(provider, agentRequest(tools, laterTurn, true));
    LlamaCppRuntime::shared().releaseContext();
    return {std::move(first), std::move(later)};
}

/// Resident memory, read on the runtime's thread once the jobs before are done, after giving back what the allocator
/// keeps free.
double residentMegabytes() {
    std::promise<double> reading;
    LlamaCppRuntime::shared().post([&](const auto&) {
        malloc_trim(0);
        std::ifstream status("/proc/self/status");
        double kilobytes = 0;
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:"))
                kilobytes = std::stod(line.substr(6));
        reading.set_value(kilobytes / 1024);
    });
    return reading.get_future().get();
}

/// A turn as any program around llama.cpp would run it: a fresh context, the grammar sampler, then the likeliest
/// token that it leaves. With `greedyFirst`, the grammar is asked about the likeliest token alone, and passes over all
/// tokens only when it refuses that one; at temperature zero the answer is the same.
struct BareTurn {
    Timing timing;
    double grammarSeconds = 0;
};

class BareAgentLoop : BareModel {
public:
    using BareModel::BareModel;

    BareTurn run(const std::string& prompt, const std::string& grammar, bool lazy, int maxTokens,
                 bool greedyFirst) const {
        BareTurn turn;
        auto& timing = turn.timing;
        const auto start = Clock::now();
        auto* context = contextAfter(prompt);
        const auto* vocabulary = this->vocabulary();
        const std::string triggerText(ToolPrompt::grammarTriggerPattern);
        const char* trigger = triggerText.c_str();
        auto* grammarSampler = lazy ? llama_sampler_init_grammar_lazy_patterns(vocabulary, grammar.c_str(), "root",
                                                                               &trigger, 1, nullptr, 0)
                                    : llama_sampler_init_grammar(vocabulary, grammar.c_str(), "root");
        const int vocabularySize = llama_vocab_n_tokens(vocabulary);
        std::vector<llama_token_data> candidates(static_cast<std::size_t>(vocabularySize));
        std::vector<llama_token> answer;
        try {
            for (int remaining = maxTokens; remaining > 0; --remaining) {
                const float* logits = llama_get_logits_ith(context, -1);
                for (llama_token id = 0; id < vocabularySize; ++id)
                    candidates[static_cast<std::size_t>(id)] = {id, logits[id], 0};
                llama_token token = -1;
                const auto grammarStart = Clock::now();
                if (greedyFirst) {
                    token = static_cast<llama_token>(std::max_element(logits, logits + vocabularySize) - logits);
                    llama_token_data single{token, logits[token], 0};
                    llama_token_data_array one{&single, 1, -1, false};
                    llama_sampler_apply(grammarSampler, &one);
                    if (single.logit == -std::numeric_limits<float>::infinity())
                        token = -1;
                }
                if (token < 0) {
                    llama_token_data_array all{candidates.data(), candidates.size(), -1, false};
                    llama_sampler_apply(grammarSampler, &all);
                    token = std::ranges::max_element(candidates, {}, &llama_token_data::logit)->id;
                    if (std::ranges::max_element(candidates, {}, &llama_token_data::logit)->logit ==
                        -std::numeric_limits<float>::infinity())
                        break;
                }
                llama_sampler_accept(grammarSampler, token);
                turn.grammarSeconds += secondsSince(grammarStart);
                if (llama_vocab_is_eog(vocabulary, token))
                    break;
                timing.sawToken(start);
                answer.push_back(token);
                if (llama_decode(context, llama_batch_get_one(&token, 1)) != 0)
                    break;
            }
        } catch (const std::runtime_error&) {
            // A lazy grammar that the text set off but does not fit: the answer ends there, as ours does.
        }
        timing.total = secondsSince(start);
        llama_sampler_free(grammarSampler);
        llama_free(context);
        timing.text = textOf(answer);
        return turn;
    }
};

void agentTurnAgainstABareLoop(benchmark::State& state) {
    if (!Files::exists(modelFile())) {
        state.SkipWithError("The test chat model was not set up.");
        return;
    }
    const auto processors = pinToQuietProcessors();
    const auto device = DeviceCapabilities::current();
    const int threads = device.generationThreadCount();
    const int contextTokens = device.contextWindow(0);
    const auto tools = agentTools();

    // Memory: the model loaded and no context, against the same after a whole task.
    LlamaCppProvider provider({.id = "smollm2"}, modelFile());
    ourTurn(provider, agentRequest(tools, 0, false));
    const double loadedMegabytes = residentMegabytes();
    ourTask(provider, tools);
    const double afterTaskMegabytes = residentMegabytes();

    const auto language = LanguageModel::load(modelFile());
    auto promptOf = [&](const GenerationRequest& request) {
        auto messages = PromptBuilder::messageTurns(request);
        for (auto& message : messages)
            message.text = language->defuse(message.text);
        return *language->applyChatTemplate(messages);
    };
    const auto firstRequest = agentRequest(tools, 0, false);
    const auto laterRequest = agentRequest(tools, laterTurn, false);
    const auto firstPrompt = promptOf(firstRequest);
    const auto laterPrompt = promptOf(laterRequest);
    const auto grammar = *firstRequest.toolGrammar;
    const BareAgentLoop bare(threads, contextTokens);
    auto bareFirst = [&](bool greedyFirst) { return bare.run(firstPrompt, grammar, false, 450, greedyFirst); };
    auto bareLater = [&](bool greedyFirst) { return bare.run(laterPrompt, grammar, true, 450, greedyFirst); };
    bareFirst(false);

    std::vector<double> firstRatios, laterRatios, grammarPerToken, greedyFirstGrammarPerToken, ourFirst, ourLater,
        bareFirstTimes, bareLaterTimes;
    bool sameReplies = true, greedyFirstSame = false;
    fmt::print(stderr, "processors {}, {} threads, context {}, {} tools, prompt tokens: first turn {}, turn {} {}\n",
               processors, threads, contextTokens, tools.size(), language->tokenize(firstPrompt).size(), laterTurn,
               language->tokenize(laterPrompt).size());
    fmt::print(stderr, "round  bare first s  ours first s  bare later s  ours later s  grammar ms/token  greedy first "
                       "ms/token  reply tokens\n");
    for (auto _ : state) {
        for (int round = 0; round < agentRounds; ++round) {
            BareTurn a, c;
            std::pair<Timing, Timing> b;
            if ((round + 1) / 2 % 2 == 0) {
                a = bareFirst(false);
                c = bareLater(false);
                b = ourTask(provider, tools);
            } else {
                b = ourTask(provider, tools);
                a = bareFirst(false);
                c = bareLater(false);
            }
            sameReplies &= Text::trim(a.timing.text) == Text::trim(b.first.text) &&
                           Text::trim(c.timing.text) == Text::trim(b.second.text);
            firstRatios.push_back(b.first.total / a.timing.total);
            laterRatios.push_back(b.second.total / c.timing.total);
            const int tokens = a.timing.tokens + c.timing.tokens;
            grammarPerToken.push_back((a.grammarSeconds + c.grammarSeconds) * 1000 / tokens);
            // The grammar's cost when it is asked about the likeliest token first, as our sampler does, in one round.
            if (round == 0) {
                const auto quickFirst = bareFirst(true), quickLater = bareLater(true);
                greedyFirstSame = quickFirst.timing.text == a.timing.text && quickLater.timing.text == c.timing.text;
                greedyFirstGrammarPerToken.push_back((quickFirst.grammarSeconds + quickLater.grammarSeconds) * 1000 /
                                                     (quickFirst.timing.tokens + quickLater.timing.tokens));
            }
            ourFirst.push_back(b.first.total);
            ourLater.push_back(b.second.total);
            bareFirstTimes.push_back(a.timing.total);
            bareLaterTimes.push_back(c.timing.total);
            fmt::print(stderr, "{:5}  {:12.3f}  {:12.3f}  {:12.3f}  {:12.3f}  {:16.3f}  {:21.3f}  {} {}\n", round,
                       a.timing.total, b.first.total, c.timing.total, b.second.total, grammarPerToken.back(),
                       round == 0 ? greedyFirstGrammarPerToken.back() : 0.0, a.timing.tokens, c.timing.tokens);
            if (round == 0)
                fmt::print(stderr, "first reply: {}\nlater reply: {}\nours: {} | {}\n", a.timing.text, c.timing.text,
                           b.first.text, b.second.text);
        }
    }
    state.counters["tools"] = static_cast<double>(tools.size());
    state.counters["same_replies"] = sameReplies;
    state.counters["first_turn_ratio"] = median(firstRatios);
    state.counters["later_turn_ratio"] = median(laterRatios);
    state.counters["ours_first_s"] = median(ourFirst);
    state.counters["ours_later_s"] = median(ourLater);
    state.counters["bare_first_s"] = median(bareFirstTimes);
    state.counters["bare_later_s"] = median(bareLaterTimes);
    state.counters["grammar_ms_per_token"] = median(grammarPerToken);
    state.counters["greedy_first_ms_per_token"] = median(greedyFirstGrammarPerToken);
    state.counters["greedy_first_same"] = greedyFirstSame;
    state.counters["loaded_MB"] = loadedMegabytes;
    state.counters["after_task_MB"] = afterTaskMegabytes;
    state.counters["task_left_MB"] = afterTaskMegabytes - loadedMegabytes;
}
BENCHMARK(agentTurnAgainstABareLoop)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
