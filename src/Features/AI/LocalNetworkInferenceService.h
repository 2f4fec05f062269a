#pragma once

#include "Features/AI/Providers/OpenAICompatibleProvider.h"

namespace Harnwick {

class NetworkTransparencyLog;
class SettingsStore;

/// The model server that the settings name at the time of each call.
class LocalNetworkInferenceService {
public:
    LocalNetworkInferenceService(const SettingsStore& settings, NetworkTransparencyLog& networkLog)
        : settings_(settings), networkLog_(networkLog) {}

    /// Contacts nobody. Throws when the address is no URL, or is not HTTPS though that is required.
    std::shared_ptr<OpenAICompatibleProvider> provider() const;
    void recordRequest(bool isPrivate);

    Task<std::string> testConnection();
    Task<std::vector<std::string>> discoverModels() const;

private:
    std::string hostOr(std::string fallback) const;

    const SettingsStore& settings_;
    NetworkTransparencyLog& networkLog_;
};

} // namespace Harnwick
