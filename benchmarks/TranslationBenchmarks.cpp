// What translating a page costs: Apertium's pair over 20,000 characters, and the model's translation paragraph by
// paragraph against one generation over the same text, with the same model and threads. Each also watches how long
// the main loop stood still.
#include "Core/Page/TokenEstimate.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AIModels/ModelCatalog.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Features/Translation/ApertiumTranslator.h"
#include "Features/Translation/PageTranslateService.h"
#include "Features/Translation/TranslationText.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "StallWatch.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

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

void modelTranslationByParagraphs(benchmark::State& state) {
    Window window;
    if (!window.installTestModel()) {
        state.SkipWithError("the test chat model was not set up");
        return;
    }
    PageTranslateService service(window.engine);
    std::string translation;
    double stall = 0;
    runToEnd(collectText(window.engine.streamRequest({.userPrompt = "Hola.", .maxTokens = 4}, false, true)));
    for (auto _ : state) {
        const StallWatch watch;
        translation = runToEnd(service.translateOnDevice(modelText, "en"));
        stall = std::max(stall, watch.longestMilliseconds());
    }
    state.counters["pieces"] = static_cast<double>(TranslationText::pieces(modelText).size());
    state.counters["translatedCharacters"] = static_cast<double>(Text::count(translation));
    state.counters["longestStallMs"] = stall;
}
BENCHMARK(modelTranslationByParagraphs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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

void modelTranslationInOneGeneration(benchmark::State& state) {
    Window window;
    if (!window.installTestModel()) {
        state.SkipWithError("the test chat model was not set up");
        return;
    }
    std::string translation;
    runToEnd(collectText(window.engine.streamRequest({.userPrompt = "Hola.", .maxTokens = 4}, false, true)));
    for (auto _ : state) {
        translation = runToEnd(collectText(window.engine.streamRequest(request(modelText), false, true)));
    }
    state.counters["translatedCharacters"] = static_cast<double>(Text::count(translation));
}
BENCHMARK(modelTranslationInOneGeneration)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
