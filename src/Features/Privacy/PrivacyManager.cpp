#include "Features/Privacy/PrivacyManager.h"

#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/SaturatingSum.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Calendar.h"

namespace Harnwick {

namespace {

constexpr auto dayKey = "hwkx.counters.day";
constexpr std::pair<std::string_view, std::int64_t AIUsage::*> counterKeys[] = {
    {"hwkx.c.local", &AIUsage::localRequests},
    {"hwkx.c.cloud", &AIUsage::cloudRequests},
    {"hwkx.c.pages", &AIUsage::pagesProcessedLocally},
    {"hwkx.c.bytes", &AIUsage::bytesTransmittedExternally},
};

/// Shared like the stored counts, so that one window's dashboard shows another's requests.
Revision& usageRevision() {
    static Revision revision;
    return revision;
}

void add(std::int64_t& total, std::int64_t amount) {
    total = saturatingSum(total, amount);
}

} // namespace

PrivacyManager::PrivacyManager(const SettingsStore& settings, UserDefaults& defaults, std::function<Date()> now)
    : settings_(settings), defaults_(defaults), now_(std::move(now)) {}

AIUsage PrivacyManager::usageToday() const {
    usageRevision().read();
    AIUsage usage;
    if (defaults_.get<double>(dayKey) == startOfToday()) {
        for (const auto& [key, counter] : counterKeys)
            usage.*counter = defaults_.get<std::int64_t>(key).value_or(0);
    }
    return usage;
}

void PrivacyManager::recordInference(InferenceLocation location, std::int64_t pages, std::int64_t transmittedBytes) {
    AIUsage usage = usageToday();
    if (location == InferenceLocation::onDevice || location == InferenceLocation::demo) {
        add(usage.localRequests, 1);
        add(usage.pagesProcessedLocally, pages);
    } else {
        add(usage.cloudRequests, 1);
        add(usage.bytesTransmittedExternally, transmittedBytes);
    }

    defaults_.batch([&] {
        defaults_.set(dayKey, startOfToday());
        for (const auto& [key, counter] : counterKeys)
            defaults_.set(key, usage.*counter);
    });
    usageRevision().changed();
}

void PrivacyManager::authorizeCloudIfNeeded(InferenceLocation location) const {
    if (!allows(location))
        throw HarnwickError::cloudNotAuthorized();
}

void PrivacyManager::grantSessionCloudAuthorization() {
    sessionCloudAuthorization_.set(cloudDestination());
}

void PrivacyManager::revokeSessionCloudAuthorization() {
    sessionCloudAuthorization_.set(std::nullopt);
}

bool PrivacyManager::canIndex(bool isPrivate) const {
    return !isPrivate && settings_.indexHistory.get() && settings_.storeEmbeddings.get();
}

bool PrivacyManager::canPersistChats(bool isPrivate) const {
    return !isPrivate && settings_.saveAIChats.get();
}

bool PrivacyManager::canPersistHistory(bool isPrivate) const {
    return !isPrivate && settings_.saveHistory.get();
}

bool PrivacyManager::canUpdateMemory(bool isPrivate) const {
    return !isPrivate && settings_.allowMemory.get();
}

bool PrivacyManager::allows(InferenceLocation location) const {
    switch (location) {
    case InferenceLocation::onDevice:
    case InferenceLocation::demo: return true;
    case InferenceLocation::privateNetwork: return settings_.executionMode.get() != AIExecutionMode::localOnly;
    case InferenceLocation::linkedMac: return settings_.computerLinkEnabled.get();
    case InferenceLocation::cloud: break;
    }
    return settings_.cloudPolicy.get() != CloudAIPolicy::never && *sessionCloudAuthorization_ == cloudDestination();
}

std::string PrivacyManager::cloudDestination() const {
    return settings_.cloudVendorID.get() + "|" + settings_.cloudBaseURL.get();
}

double PrivacyManager::startOfToday() const {
    return Calendar::startOfDay(now_()).unixTime();
}

} // namespace Harnwick
