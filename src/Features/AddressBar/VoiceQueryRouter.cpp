#include "Features/AddressBar/VoiceQueryRouter.h"

#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Platform/Text/Text.h"

namespace Harnwick::VoiceQueryRouter {

namespace {

constexpr std::string_view assistantPrefixes[] = {
    "ask the assistant", "ask assistant", "ask the ai", "ask ai", "ask a.i.", "ask veltrose", "hey veltrose",
};

/// Empty unless the transcript begins with `wakePhrase` as whole words and goes on to say something.
std::string_view questionAfter(std::string_view wakePhrase, std::string_view transcript) {
    const std::string_view opening = Text::prefix(transcript, wakePhrase.size());
    if (!Text::equalsIgnoringCase(opening, wakePhrase))
        return {};

    const std::string_view rest = transcript.substr(opening.size());
    if (Text::containsAny(Text::prefix(rest, 1), Text::isAlphanumeric))
        return {};
    return Text::trim(rest, [](char32_t c) { return Text::isWhitespace(c) || Text::isPunctuation(c); });
}

} // namespace

AddressBarIntent route(std::string_view transcript) {
    transcript = Text::trim(transcript);
    if (AddressBarIntentClassifier::unsafeForSearch(transcript))
        return Intent::BlockedSensitiveInput{};

    for (const std::string_view wakePhrase : assistantPrefixes) {
        if (const auto question = questionAfter(wakePhrase, transcript); !question.empty())
            return Intent::AIQuery{std::string(question)};
    }
    return Intent::Search{std::string(transcript)};
}

} // namespace Harnwick::VoiceQueryRouter
