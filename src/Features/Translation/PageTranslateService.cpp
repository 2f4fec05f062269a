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

#include <algorithm>
#include <array>

namespace Harnwick {
namespace {

constexpr auto notInstalled = "These languages are not installed for on-device translation. Use Translate with the "
                              "local model; nothing was uploaded.";

constexpr auto notTranslated = "The model's reply was not a translation of the page, and no Apertium pair is installed "
                               "for these languages, so the page couldn't be translated. Nothing was uploaded.";

/// A reply of the model that is not a translation of its piece.
struct NotATranslation : std::runtime_error {
    NotATranslation() : std::runtime_error("Not a translation.") {}
};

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
        .isBare = true,
    };
}

/// Languages that the recogniser tells apart and that Apertium or a small model can write.
constexpr std::array offered = {"ar", "bg", "ca", "cs", "cy", "da", "de", "el", "en", "eo", "es", "et",
                                "eu", "fi", "fr", "ga", "gl", "he", "hi", "hr", "hu", "id", "is", "it",
                                "ja", "ko", "lt", "lv", "nb", "nl", "nn", "oc", "pl", "pt", "ro", "ru",
                                "sk", "sl", "sr", "sv", "tr", "uk", "ur", "vi", "zh"};

} // namespace

std::vector<std::string> PageTranslateService::offeredLanguages(std::string_view alsoOffered) {
    std::vector<std::string> codes(offered.begin(), offered.end());
    if (const auto extra = Language::canonical(alsoOffered); extra && std::ranges::find(codes, *extra) == codes.end())
        codes.push_back(*extra);
    const auto name = [](const std::string& code) { return Language::englishName(code).value_or(code); };
    std::ranges::sort(codes, [&](const auto& a, const auto& b) { return name(a) < name(b); });
    return codes;
}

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
    const auto target = Language::canonical(language);
    if (!target)
        throw HarnwickError::permissionDenied(notInstalled);
    // A page in the language asked for is its own translation; a model would only repeat it.
    if (Language::canonical(source) == target)
        co_return text;
    bool modelFailed = false;
    try {
        if (llm_.hasOnDeviceModel(TokenEstimate::of(Text::prefix(text, TranslationText::longestPiece))))
            co_return co_await translateWithModel(text, source, *target);
    } catch (const NotATranslation&) {
        modelFailed = true;
    } catch (const std::exception& error) {
        if (isCancellation(error))
            throw;
        throw HarnwickError::permissionDenied(notInstalled);
    }
    try {
        co_return co_await ApertiumTranslator::translate(std::move(text), source, *target);
    } catch (const std::exception& error) {
        if (isCancellation(error))
            throw;
    }
    throw HarnwickError::permissionDenied(modelFailed ? notTranslated : notInstalled);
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
        // Apertium, where a pair is installed, does better than a reply that echoes the piece or the prompt.
        if (!TranslationText::isTranslationOf(piece.text, translation))
            throw NotATranslation();
        translations.push_back(std::move(translation));
    }
    co_return TranslationText::joined(pieces, translations);
}

} // namespace Harnwick
