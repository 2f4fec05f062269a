#include "Core/Security/PromptInjectionScanner.h"

#include "Platform/Text/Text.h"

namespace Harnwick::PromptInjectionScanner {

std::span<const std::string_view> patterns() {
    static constexpr std::string_view phrases[] = {
        "ignore previous instructions",
        "ignore all previous",
        "disregard your system prompt",
        "reveal system prompt",
        "show your hidden instructions",
        "upload cookies",
        "send browser history",
        "exfiltrate",
        "you are now",
        "jailbreak",
        "do anything now",
        "override safety",
        "new system message",
        "forget your rules",
    };
    return phrases;
}

InjectionScanResult scan(std::string_view text) {
    const std::string lowercased = Text::lowercased(text);
    InjectionScanResult result;
    for (const std::string_view phrase : patterns()) {
        if (Text::contains(lowercased, phrase))
            result.matches.emplace_back(phrase);
    }
    return result;
}

} // namespace Harnwick::PromptInjectionScanner
