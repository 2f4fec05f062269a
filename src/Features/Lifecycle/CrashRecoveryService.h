#pragma once

#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

/// Tells whether the last run ended without a clean exit, by a marker that is false while the browser is in use
/// and true once it has gone out of sight or quit.
class CrashRecoveryService {
public:
    static constexpr std::string_view cleanKey = "hwkx.cleanExit";
    static constexpr std::string_view bannerText =
        "The last session did not shut down cleanly. Non-private tabs were restored. Private windows were not.";

    explicit CrashRecoveryService(UserDefaults& defaults) : defaults_(defaults) {}

    /// Decides whether the banner is due, and arms the marker for this run. A first run is no crash.
    void noteLaunch(std::size_t restoredPublicTabCount);
    /// Whether the banner is due; true once at most after each launch.
    bool restoreIfNeeded() { return std::exchange(pendingAnnouncement_, false); }

    void markCleanBackground() { write(true); }
    void markActive() { write(false); }

private:
    void write(bool isClean);

    UserDefaults& defaults_;
    bool pendingAnnouncement_ = false;
};

} // namespace Harnwick
