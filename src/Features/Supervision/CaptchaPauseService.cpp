#include "Features/Supervision/CaptchaPauseService.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick {

bool CaptchaPauseService::isChallengePage(std::string_view title, std::string_view readerText) {
    const auto lowerTitle = Text::lowercased(title);
    const auto has = [](const std::string& text, std::initializer_list<std::string_view> words) {
        return std::ranges::any_of(words, [&](std::string_view word) { return Text::contains(text, word); });
    };
    if (has(lowerTitle, {"just a moment", "attention required", "verify you are human"}))
        return true;
    return Text::count(readerText) < 1'000 &&
           has(Text::lowercased(readerText), {"verify you are human", "not a robot", "captcha"});
}

void CaptchaPauseService::evaluate(std::string_view title, std::string_view readerText) {
    if (!isChallengePage(title, readerText))
        return;
    if (!*isPaused)
        AppLog::privacy.info("Agent paused on challenge page");
    isPaused.set(true);
}

} // namespace Harnwick
