#include "Features/AI/CloudAIVendor.h"

namespace Harnwick {

CloudAIVendor cloudVendorNamed(std::string_view identifier) {
    return fromRawValue<CloudAIVendor>(identifier).value_or(CloudAIVendor::openai);
}

std::string_view defaultHTTPSURLOf(CloudAIVendor vendor) {
    switch (vendor) {
    case CloudAIVendor::openai: return "https://api.openai.com/";
    case CloudAIVendor::anthropic: return "https://api.anthropic.com/";
    case CloudAIVendor::gemini: return "https://generativelanguage.googleapis.com/";
    case CloudAIVendor::custom: break;
    }
    return "https://llm.example.com/";
}

std::string_view defaultModelOf(CloudAIVendor vendor) {
    switch (vendor) {
    case CloudAIVendor::openai: return "gpt-4o-mini";
    case CloudAIVendor::anthropic: return "claude-3-5-haiku-latest";
    case CloudAIVendor::gemini: return "gemini-1.5-flash";
    case CloudAIVendor::custom: break;
    }
    return "local-model";
}

std::string keychainAccountOf(CloudAIVendor vendor) {
    return "cloud-api-key-" + std::string(rawValue(vendor));
}

} // namespace Harnwick
