#pragma once

#include "Core/Shared/InferenceLocation.h"
#include "Platform/Base/Date.h"
#include "Platform/Observation/Observable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Harnwick {

class SettingsStore;
class UserDefaults;

struct AIUsage {
    std::int64_t localRequests = 0;
    /// Every request that left the device, wherever it went.
    std::int64_t cloudRequests = 0;
    std::int64_t pagesProcessedLocally = 0;
    std::int64_t bytesTransmittedExternally = 0;

    bool operator==(const AIUsage&) const = default;
};

/// Says what a window may keep and where its assistant may send a request, and counts the day's requests.
/// The counts are those of all windows together; a cloud authorisation holds for this window only.
class PrivacyManager {
public:
    PrivacyManager(const SettingsStore& settings, UserDefaults& defaults, std::function<Date()> now = Date::now);

    /// Observable.
    AIUsage usageToday() const;
    void recordInference(InferenceLocation location, std::int64_t pages, std::int64_t transmittedBytes);

    /// Throws `HarnwickError` unless the user allows requests to `location`. Call it before anything is sent.
    void authorizeCloudIfNeeded(InferenceLocation location) const;
    /// Holds until it is revoked, and only for the vendor and the address that are set now.
    void grantSessionCloudAuthorization();
    void revokeSessionCloudAuthorization();
    /// Observable. Whether a session authorisation is held, for any vendor or address.
    bool hasSessionCloudAuthorization() const { return sessionCloudAuthorization_->has_value(); }

    bool canIndex(bool isPrivate) const;
    bool canPersistChats(bool isPrivate) const;
    bool canPersistHistory(bool isPrivate) const;
    bool canUpdateMemory(bool isPrivate) const;

private:
    bool allows(InferenceLocation location) const;
    std::string cloudDestination() const;
    double startOfToday() const;

    const SettingsStore& settings_;
    UserDefaults& defaults_;
    std::function<Date()> now_;
    Observable<std::optional<std::string>> sessionCloudAuthorization_;
};

} // namespace Harnwick
