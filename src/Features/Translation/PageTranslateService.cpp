#include "Features/Translation/PageTranslateService.h"

#include "Core/Page/TokenEstimate.h"
#include "Core/Utilities/AppLaunch.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/Translation/ApertiumTranslator.h"
#include "Features/Translation/TranslationText.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Language/Language.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr auto notInstalled = "These languages are not installed for on-device translation. Use Translate with the "
                              "local model; nothing was uploaded.";

bool isCancellation(const std::exception& error) {
    const auto* known = dynamic_cast<const HarnwickError*>(&error);
    return known && known->kind() == HarnwickError::Kind::cancelled;
}

/// The key under which the model keeps what it has read of one piece's request for the next one, which then reads only
/// its own text: the instruction and the template before it are the same for every piece.
constexpr std::string_view keptInstruction = "page-translation";

/// Greedy, and about twice the tokens of the piece at most, so that a model that does not stop is cut short.
GenerationRequest requestFor(std::string_view piece, std::string_view source, std::string_view target) {
    return {
        .systemPrompt = fmt::format("You are a translator. Translate the user's text from {} into {}. Reply with the "
                                    "translation only: no notes, no quotation marks, nothing else.",
                                    source, target),
        .userPrompt = std::string(piece),
        .maxTokens = 2 * static_cast<std::int64_t>(TokenEstimate::of(piece)) + 16,
        .temperature = 0,
        .promptCacheKey = std::string(keptInstruction),
    };
}

} // namespace

Task<TranslatedPage> PageTranslateService::translate(PageContent page, std::string language) {
    usedCloud = false;
    std::string original(Text::trim(page.readerText));
    if (original.empty())
        co_return TranslatedPage{.note = "The page has no reader text to translate."};
    if (AppLaunch::isRunningUnitTests()) {
        co_return TranslatedPage{
            .original = original,
            .translated = original,
            .note = "On-device translation is skipped in tests. Original text is unchanged and nothing was uploaded."};
    }
    auto translated = co_await translateOnDevice(original, std::move(language));
    co_return TranslatedPage{.original = std::move(original),
                             .translated = std::move(translated),
                             .note = "Translated on-device. The original text is kept above."};
}

Task<std::string> PageTranslateService::translateOnDevice(std::string text, std::string language) {
    // A text in no language that the recogniser is sure of is taken as English.
    const auto source = Language::recognised(text).value_or("en");
    try {
        if (!Language::canonical(language))
            throw std::invalid_argument("Not a language code.");
        if (llm_.hasOnDeviceModel(TokenEstimate::of(Text::prefix(text, TranslationText::longestPiece))))
            co_return co_await translateWithModel(std::move(text), source, std::move(language));
        co_return co_await ApertiumTranslator::translate(std::move(text), source, std::move(language));
    } catch (const std::exception& error) {
        if (isCancellation(error))
            throw;
    }
    throw HarnwickError::permissionDenied(notInstalled);
}

Task<std::string> PageTranslateService::translateWithModel(std::string text, std::string source, std::string target) {
    const auto from = Language::englishName(source).value_or(source);
    const auto to = Language::englishName(target).value_or(target);
    const auto pieces = TranslationText::pieces(text);
    // However the translation ends, the memory of the kept instruction goes with it.
    const ScopeExit forget([this] { llm_.forgetKeptPrompt(); });
    std::vector<std::string> translations;
    for (const auto& piece : pieces) {
        // Between two pieces another request may have begun its own generation; it comes first.
        if (!translations.empty() && llm_.isGenerating.get())
            throw HarnwickError::cancelled();
        auto translation = co_await collectText(llm_.streamRequest(requestFor(piece.text, from, to), false, true));
        if (Text::isBlank(translation))
            throw HarnwickError::emptyGeneration();
        translations.push_back(std::move(translation));
    }
    co_return TranslationText::joined(pieces, translations);
}

} // namespace Harnwick
