#include "Features/AI/OptionalCloudAIService.h"

#include "Core/Persistence/KeychainStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/AppLaunch.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/Prompt/SystemPrompts.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

OptionalCloudAIService::OptionalCloudAIService(PrivacyManager& privacy, const SettingsStore& settings,
                                               NetworkTransparencyLog& networkLog)
    : privacy_(privacy), settings_(settings), networkLog_(networkLog) {
    // The route must know whether a key is stored without waiting for the keyring, which is read only once the
    // assistant may use the cloud.
    readsWhenNeeded_ = effect([this] {
        if (settings_.executionMode.get() == AIExecutionMode::cloudWithConfirmation && !storedKeys_.get() &&
            !reading_.isBusy())
            untracked([this] { reading_.spawn(readStoredKeys()); });
    });
}

CloudAIVendor OptionalCloudAIService::vendor() const {
    return cloudVendorNamed(settings_.cloudVendorID.get());
}

std::string OptionalCloudAIService::destinationHost() const {
    const auto& typed = settings_.cloudBaseURL.get();
    if (typed.empty())
        return URL(defaultHTTPSURLOf(vendor())).host();
    const auto address = URL::parse(typed);
    return address && !address->host().empty() ? address->host() : typed;
}

std::shared_ptr<CloudHTTPSProvider> OptionalCloudAIService::makeProvider() const {
    privacy_.authorizeCloudIfNeeded(InferenceLocation::cloud);
    const auto vendor = this->vendor();
    const auto& typed = settings_.cloudBaseURL.get();
    const auto address = URL::parse(typed.empty() ? defaultHTTPSURLOf(vendor) : typed);
    if (!address || address->scheme() != "https")
        throw HarnwickError::permissionDenied("Cloud AI requires an HTTPS endpoint.");
    if (vendor != CloudAIVendor::custom && !(storedKeys_.get() && storedKeys_.get()->contains(vendor)))
        throw HarnwickError::permissionDenied("Add an API key in Keychain before sending a cloud request.");
    const auto& model = settings_.cloudModelID.get();
    return std::make_shared<CloudHTTPSProvider>(vendor, *address,
                                                model.empty() ? std::string(defaultModelOf(vendor)) : model);
}

void OptionalCloudAIService::recordRequest(bool isPrivate) {
    networkLog_.record({.destination = std::string(rawValue(vendor())),
                        .reason = "Confirmed cloud AI request",
                        .dataCategory = "prompts",
                        .initiatedByAI = true,
                        .isPrivate = isPrivate});
}

Task<std::string> OptionalCloudAIService::send(std::string prompt) {
    privacy_.authorizeCloudIfNeeded(InferenceLocation::cloud);
    co_await readStoredKeys();
    const auto provider = makeProvider();
    if (AppLaunch::isRunningUnitTests())
        throw HarnwickError::permissionDenied(
            "Cloud requests are not sent during tests. Configure a key on device after changing Never Use Cloud.");
    // Written before anything is sent, and kept when the request fails.
    networkLog_.record({.destination = provider->descriptor().displayName,
                        .reason = "Confirmed cloud AI",
                        .dataCategory = "prompts",
                        .initiatedByAI = true});

    auto events = provider->streamGenerate({
        .systemPrompt = std::string(SystemPrompts::assistant()),
        .userPrompt = prompt,
        .maxTokens = settings_.maxResponseTokens.get(),
        .temperature = settings_.temperature.get(),
    });
    std::string reply;
    while (const auto event = co_await events.next())
        event->applyTo(reply);
    privacy_.recordInference(InferenceLocation::cloud, 0,
                             static_cast<std::int64_t>(Text::count(prompt) + Text::count(reply)));
    co_return reply;
}

Task<std::string> OptionalCloudAIService::storeKey(std::string typed) {
    const auto vendor = this->vendor();
    const auto key = std::string(Text::trim(typed));
    if (key.empty()) {
        co_await KeychainStore::remove(keychainAccountOf(vendor));
        noteKey(vendor, false);
        co_return "Key removed from the keyring.";
    }
    if (std::ranges::any_of(key, [](unsigned char byte) { return byte <= ' ' || byte == 0x7f; }))
        throw HarnwickError::permissionDenied("An API key can’t contain spaces or line breaks. Nothing was stored.");
    co_await KeychainStore::set(key, keychainAccountOf(vendor));
    noteKey(vendor, true);
    co_return "Key saved in the keyring. It never leaves this device except to the HTTPS vendor you confirm.";
}

Task<> OptionalCloudAIService::readStoredKeys() {
    std::set<CloudAIVendor> stored;
    for (const auto vendor : allCases<CloudAIVendor>()) {
        // A keyring that cannot be read holds no key.
        const auto key = (co_await orNone(KeychainStore::get(keychainAccountOf(vendor)))).value_or(std::nullopt);
        if (key && !key->empty())
            stored.insert(vendor);
    }
    storedKeys_.set(std::move(stored));
}

void OptionalCloudAIService::noteKey(CloudAIVendor vendor, bool isStored) {
    if (!storedKeys_.get()) {
        // A reading under way may have missed this change.
        if (reading_.isBusy())
            reading_.replace(readStoredKeys());
        return;
    }
    auto stored = *storedKeys_.get();
    if (isStored)
        stored.insert(vendor);
    else
        stored.erase(vendor);
    storedKeys_.set(std::move(stored));
}

} // namespace Harnwick
