#pragma once

#include "Core/Persistence/Records.h"

#include <functional>

namespace Harnwick {

class RecordStore;
class SettingsStore;

/// What each host may do with the camera, the microphone and the location, and what the assistant may do with
/// its pages. A host gets its record when it is first asked about, but never in private, where only the user's
/// refusals carry over. When the records cannot be read, everything is refused.
class PermissionManager {
public:
    enum class Capture { camera, microphone, cameraAndMicrophone, other };
    enum class Decision { prompt, grant, deny };

    PermissionManager(RecordStore& store, const SettingsStore& settings) : store_(store), settings_(settings) {}

    Decision decision(Capture capture, std::string_view host, bool isPrivate);
    Decision geolocationDecision(std::string_view host, bool isPrivate);

    bool aiMayRead(const URL& url, bool isPrivate);
    bool aiMayInteract(const URL& url, bool isPrivate);

    // For the settings. These throw the store's error.

    /// In the order of their hosts. Observable.
    std::vector<PermissionRecord> all() const;
    void update(const PermissionRecord& record, const std::function<void(PermissionRecord&)>& change);
    void clearAll();

private:
    std::optional<PermissionRecord> record(const URL& url, bool isPrivate);
    std::optional<PermissionRecord> recordForDevices(std::string_view host, bool isPrivate);

    RecordStore& store_;
    const SettingsStore& settings_;
};

} // namespace Harnwick
