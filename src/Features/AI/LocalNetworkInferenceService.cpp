#include "Features/AI/LocalNetworkInferenceService.h"

#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/NetworkTransparencyLog.h"

namespace Harnwick {

std::shared_ptr<OpenAICompatibleProvider> LocalNetworkInferenceService::provider() const {
    const auto address = URL::parse(settings_.privateNetworkBaseURL.get());
    if (!address)
        throw HarnwickError::invalidURL(settings_.privateNetworkBaseURL.get());
    const bool usesTLS = settings_.privateNetworkUsesTLS.get();
    if (usesTLS && address->scheme() != "https")
        throw HarnwickError::permissionDenied("Private Network AI is set to require HTTPS.");
    return std::make_shared<OpenAICompatibleProvider>(PrivateNetworkAIConfiguration{*address, usesTLS});
}

void LocalNetworkInferenceService::recordRequest(bool isPrivate) {
    networkLog_.record({.destination = hostOr("Private Network AI"),
                        .reason = "Private Network AI request",
                        .dataCategory = "prompts",
                        .initiatedByAI = true,
                        .isPrivate = isPrivate});
}

Task<std::string> LocalNetworkInferenceService::testConnection() {
    if (!URL::parse(settings_.privateNetworkBaseURL.get()))
        co_return "Invalid URL";
    const auto server = provider();
    networkLog_.record({.destination = hostOr("website"), .reason = "Connection test", .dataCategory = "none"});
    co_return co_await server->testConnection();
}

Task<std::vector<std::string>> LocalNetworkInferenceService::discoverModels() const {
    co_return co_await provider()->listModels();
}

std::string LocalNetworkInferenceService::hostOr(std::string fallback) const {
    const auto address = URL::parse(settings_.privateNetworkBaseURL.get());
    return address && !address->host().empty() ? address->host() : fallback;
}

} // namespace Harnwick
