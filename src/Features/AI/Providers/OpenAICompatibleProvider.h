#pragma once

#include "Features/AI/LLMProvider.h"

namespace Harnwick {

struct PrivateNetworkAIConfiguration {
    static constexpr auto keychainAccount = "private-network-api-key";

    URL baseURL;
    /// Nothing is sent unless the address is HTTPS.
    bool usesTLS = false;
};

/// A model server of the user's own. It is asked in OpenAI's form first, and in Ollama's when that fails.
/// Its tasks, like its streams, do not need the provider to stay.
class OpenAICompatibleProvider : public LLMProvider {
public:
    static constexpr auto id = "local-network";

    explicit OpenAICompatibleProvider(PrivateNetworkAIConfiguration configuration);

    GenerationStream streamGenerate(GenerationRequest request) override;

    /// "HTTP " and the server's status, whichever that is.
    Task<std::string> testConnection() const;
    Task<std::vector<std::string>> listModels() const;

private:
    PrivateNetworkAIConfiguration configuration_;
};

} // namespace Harnwick
