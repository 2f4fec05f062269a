#pragma once

#include "Platform/Base/Enumeration.h"

#include <string>

namespace Harnwick {

/// The cloud model vendors that the user may opt in to. `custom` is an OpenAI-style endpoint of the user's own.
enum class CloudAIVendor { openai, anthropic, gemini, custom };

constexpr auto casesOf(CloudAIVendor) {
    using enum CloudAIVendor;
    return std::to_array<Case<CloudAIVendor>>({
        {openai, "openai", "OpenAI"},
        {anthropic, "anthropic", "Anthropic"},
        {gemini, "gemini", "Gemini"},
        {custom, "custom", "Custom HTTPS"},
    });
}

/// The vendor that a stored identifier names; OpenAI for any other text.
CloudAIVendor cloudVendorNamed(std::string_view identifier);

/// An HTTPS address, as text.
std::string_view defaultHTTPSURLOf(CloudAIVendor);
std::string_view defaultModelOf(CloudAIVendor);
/// The keyring account of the vendor's API key.
std::string keychainAccountOf(CloudAIVendor);

} // namespace Harnwick
