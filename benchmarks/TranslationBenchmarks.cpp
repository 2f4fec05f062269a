// What translating a page costs: Apertium's pair over 20,000 characters, and the model's translation paragraph by
// paragraph against one generation over the same text that writes as many tokens, with the same model, threads and
// instruction. Each also watches how long the main loop stood still.
#include "Core/Page/TokenEstimate.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AI/Prompt/PromptBuilder.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Features/AIModels/ModelCatalog.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Features/Translation/ApertiumTranslator.h"
#include "Features/Translation/PageTranslateService.h"
#include "Features/Translation/TranslationText.h"
#include "Platform/Inference/LanguageModel.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "StallWatch.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <llama.h>

#include <chrono>
#include <cmath>

namespace Harnwick {
namespace {

constexpr std::array sentences{
    "La biblioteca de la ciudad abre todos los días a las nueve de la mañana.",
    "Los libros nuevos están en la primera sala, junto a la ventana grande.",
    "El museo del puerto cierra los lunes por la tarde, pero abre los domingos.",
    "La estación de tren tiene un café nuevo en el andén, con mesas al sol.",
};

/// Paragraphs of four sentences, until the text has `characters` characters.
std::string spanishText(std::size_t characters) {
    std::string text;
    for (std::size_t index = 0; Text::count(text) < characters; ++index) {
        if (index > 0)
            text += index % sentences.size() == 0 ? "\n\n" : " ";
        text += sentences[index % sentences.size()];
    }
    return std::string(Text::prefix(text, characters));
}

/// Runs the task on the main loop to its end.
template <typename T>
T runToEnd(Task<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    TaskScope scope;
    scope.spawn([&]() -> Task<> {
        try {
            result = co_await std::move(task);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    });
    while (scope.isBusy())
        MainLoop::runOnce();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

void apertiumTwentyThousandCharacters(benchmark::State& state) {
    const auto text = spanishText(20'000);
    std::size_t translated = 0;
    double stall = 0;
    for (auto _ : state) {
        const StallWatch watch;
        try {
            translated = Text::count(runToEnd(ApertiumTranslator::translate(text, "es", "en")));
        } catch (const std::exception& error) {
            state.SkipWithError(
                fmt::format("Apertium with its Spanish pair is not installed: {}", error.what()).c_str());
            return;
        }
        stall = std::max(stall, watch.longestMilliseconds());
    }
    state.counters["characters"] = static_cast<double>(Text::count(text));
    state.counters["translatedCharacters"] = static_cast<double>(translated);
    state.counters["longestStallMs"] = stall;
}
BENCHMARK(apertiumTwentyThousandCharacters)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

/// A window's engine with the test chat model in the name and size of a catalog model, as the program takes it.
struct Window {
    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    PrivacyManager privacy{settings, defaults};
    ModelManager models{settings, folder.path()};
    LocalLLMEngine engine{{.privacy = privacy, .settings = settings, .modelManager = models}};

    bool installTestModel() {
        const auto source = Directories::resources() / "test-chat-model.gguf";
        if (!std::filesystem::exists(source))
            return false;
        const auto& model = *ModelCatalog::item("smollm2-360m-instruct-q4");
        const auto installed = models.downloader.localURL(model.id);
        std::filesystem::copy_file(source, installed);
        std::filesystem::resize_file(installed, model.fileSizeBytes);
        models.assign(model.id, ModelRole::default_);
        // Long enough that neither way is cut short by the setting.
        settings.maxResponseTokens.set(2048);
        return true;
    }
};

// Six paragraphs of some 290 characters each.
const auto modelText = spanishText(1'800);

/// As the service asks for a translation from Spanish.
GenerationRequest request(std::string_view text) {
    return {
        .systemPrompt = "You are a translator. Translate the user's text from Spanish into English. Reply with the "
                        "translation only: no notes, no quotation marks, nothing else.",
        .userPrompt = std::string(text),
        .maxTokens = 2 * static_cast<std::int64_t>(TokenEstimate::of(text)) + 16,
        .temperature = 0,
    };
}

/// One greedy generation over the whole text, run to exactly `tokens` tokens: the end of generation is refused until
/// then, since the model would otherwise stop after a paragraph or two and do a fraction of the work. It runs on the
/// same model file, prompt template, threads, context size and batch as the engine, in a plain llama.cpp loop, so the
/// comparison holds the service and the engine together against generation itself.
class OneGeneration {
public:
    OneGeneration(const GenerationRequest& request, int threads, int contextTokens) {
        auto modelParameters = llama_model_default_params();
        modelParameters.n_gpu_layers = 0;
        const auto file = Directories::resources() / "test-chat-model.gguf";
        model_ = llama_model_load_from_file(file.c_str(), modelParameters);
        language_ = LanguageModel::load(file);
        auto messages = PromptBuilder::messageTurns(request);
        for (auto& message : messages)
            message.text = language_->defuse(message.text);
        prompt_ = language_->tokenize(*language_->applyChatTemplate(messages));

        parameters_ = llama_context_default_params();
        parameters_.n_ctx = static_cast<uint32_t>(contextTokens);
        parameters_.n_batch = parameters_.n_ubatch = batchSize;
        parameters_.n_seq_max = 1;
        parameters_.n_threads = parameters_.n_threads_batch = threads;
        const auto* vocabulary = llama_model_get_vocab(model_);
        for (llama_token token = 0; token < llama_vocab_n_tokens(vocabulary); ++token)
            if (llama_vocab_is_eog(vocabulary, token))
                refused_.push_back({.token = token, .bias = -INFINITY});
    }
    ~OneGeneration() { llama_model_free(model_); }
    OneGeneration(const OneGeneration&) = delete;
    OneGeneration& operator=(const OneGeneration&) = delete;

    std::size_t promptTokens() const { return prompt_.size(); }
    int tokensOf(std::string_view text) const { return static_cast<int>(language_->tokenize(text).size()); }

    /// The text of exactly `tokens` generated tokens.
    std::string run(int tokens) const {
        auto* context = llama_init_from_model(model_, parameters_);
        const auto* vocabulary = llama_model_get_vocab(model_);
        auto* sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
        llama_sampler_chain_add(sampler,
                                llama_sampler_init_logit_bias(llama_vocab_n_tokens(vocabulary),
                                                              static_cast<int32_t>(refused_.size()), refused_.data()));
        llama_sampler_chain_add(sampler, llama_sampler_init_greedy());
        auto prompt = prompt_;
        for (std::size_t done = 0; done < prompt.size(); done += batchSize)
            llama_decode(context, llama_batch_get_one(prompt.data() + done,
                                                      static_cast<int32_t>(std::min(batchSize, prompt.size() - done))));
        std::string text;
        for (int remaining = tokens; remaining > 0; --remaining) {
            auto token = llama_sampler_sample(sampler, context, -1);
            char bytes[256];
            const int length = llama_token_to_piece(vocabulary, token, bytes, sizeof bytes, 0, false);
            text.append(bytes, static_cast<std::size_t>(std::max(length, 0)));
            if (llama_decode(context, llama_batch_get_one(&token, 1)) != 0)
                break;
        }
        llama_sampler_free(sampler);
        llama_free(context);
        return text;
    }

private:
    static constexpr std::size_t batchSize = 512;
    llama_model* model_ = nullptr;
    std::unique_ptr<LanguageModel> language_;
    std::vector<ModelToken> prompt_;
    std::vector<llama_logit_bias> refused_;
    llama_context_params parameters_{};
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// The service's translation against one generation over the same text that writes as many tokens as the translation
/// did. The two take turns, A B B A …, so that a change in the machine's load falls on both; the ratio is the median of
/// each round's own.
void modelTranslationByParagraphs(benchmark::State& state) {
    Window window;
    if (!window.installTestModel()) {
        state.SkipWithError("the test chat model was not set up");
        return;
    }
    PageTranslateService service(window.engine);
    const auto device = DeviceCapabilities::current();
    const auto& catalogModel = *ModelCatalog::item("smollm2-360m-instruct-q4");
    const OneGeneration whole(request(modelText), device.generationThreadCount(),
                              device.contextWindow(catalogModel.estimatedRAMBytes));

    std::string translation, generated;
    std::vector<double> ours, theirs, ratios;
    double stall = 0;
    int tokens = 0;
    // Loads the engine's model, and brings the pages of both into memory.
    runToEnd(collectText(window.engine.streamRequest({.userPrompt = "Hola.", .maxTokens = 4}, false, true)));
    whole.run(4);
    for (auto _ : state) {
        const auto translate = [&] {
            const StallWatch watch;
            translation = runToEnd(service.translateOnDevice(modelText, "en"));
            stall = std::max(stall, watch.longestMilliseconds());
            // What the engine wrote for it, but for the blank lines that the service puts between the pieces.
            tokens = 0;
            for (const auto& piece : TranslationText::pieces(translation))
                tokens += whole.tokensOf(piece.text);
        };
        const auto generate = [&] { generated = whole.run(tokens); };
        double a = 0, b = 0;
        if (ours.size() % 2 == 0) {
            a = secondsOf(translate);
            b = secondsOf(generate);
        } else {
            // The tokens of the last translation: greedy, each gives the same text.
            b = secondsOf(generate);
            a = secondsOf(translate);
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
        fmt::print(stderr, "translation {:.2f} s, one generation of {} tokens {:.2f} s, ratio {:.2f}\n", a, tokens, b,
                   a / b);
    }
    state.counters["pieces"] = static_cast<double>(TranslationText::pieces(modelText).size());
    state.counters["promptTokensWhole"] = static_cast<double>(whole.promptTokens());
    state.counters["outputTokens"] = tokens;
    state.counters["translatedCharacters"] = static_cast<double>(Text::count(translation));
    state.counters["oneGenerationCharacters"] = static_cast<double>(Text::count(generated));
    state.counters["translationSeconds"] = median(ours);
    state.counters["oneGenerationSeconds"] = median(theirs);
    state.counters["ratio"] = median(ratios);
    state.counters["target"] = 1.3;
    state.counters["longestStallMs"] = stall;
}
BENCHMARK(modelTranslationByParagraphs)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

/// The same pieces, each one bare generation of the engine, with nothing of the service around them.
void modelTranslationPiecesAsBareGenerations(benchmark::State& state) {
    Window window;
    if (!window.installTestModel()) {
        state.SkipWithError("the test chat model was not set up");
        return;
    }
    std::size_t translated = 0;
    runToEnd(collectText(window.engine.streamRequest({.userPrompt = "Hola.", .maxTokens = 4}, false, true)));
    for (auto _ : state) {
        translated = 0;
        for (const auto& piece : TranslationText::pieces(modelText))
            translated +=
                Text::count(runToEnd(collectText(window.engine.streamRequest(request(piece.text), false, true))));
    }
    state.counters["translatedCharacters"] = static_cast<double>(translated);
}
BENCHMARK(modelTranslationPiecesAsBareGenerations)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
