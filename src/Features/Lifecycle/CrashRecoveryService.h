#pragma once

#include "Platform/Storage/File.h"

#include <optional>
#include <utility>

namespace Harnwick {

/// Tells whether the last run ended without a clean exit, by a marker file that stands while the browser is in use
/// and is removed once it has gone out of sight or quit. Removing a file takes no room, so a clean exit is told
/// also on a full disk.
class CrashRecoveryService {
public:
    static constexpr std::string_view bannerText =
        "The last session did not shut down cleanly. Non-private tabs were restored. Private windows were not.";

    explicit CrashRecoveryService(Path marker) : marker_(std::move(marker)) {}

    /// Decides whether the banner is due, and sets the marker for this run. A first run is no crash.
    void noteLaunch(std::size_t restoredPublicTabCount);
    /// Whether the banner is due; true once at most after each launch.
    bool restoreIfNeeded() { return std::exchange(pendingAnnouncement_, false); }

    void markCleanBackground();
    /// When the marker cannot be written, a crash of this run goes untold; nothing else is lost.
    void markActive();

private:
    Path marker_;
    /// Each focus change comes here; the disk is only touched when the marker really changes.
    std::optional<bool> isMarked_;
    bool pendingAnnouncement_ = false;
};

} // namespace Harnwick
