#include "Features/Lifecycle/CrashRecoveryService.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Storage/Files.h"

namespace Harnwick {

void CrashRecoveryService::noteLaunch(std::size_t restoredPublicTabCount) {
    pendingAnnouncement_ = Files::exists(marker_) && restoredPublicTabCount > 0;
    isMarked_.reset();
    markActive();
}

void CrashRecoveryService::markActive() {
    if (isMarked_ == true)
        return;
    try {
        Files::createDirectory(marker_.parent_path());
        Files::write(marker_, "");
        isMarked_ = true;
    } catch (const FileError&) {
        AppLog::launch.error("Could not mark the browser as running");
    }
}

void CrashRecoveryService::markCleanBackground() {
    if (isMarked_ == false)
        return;
    try {
        Files::remove(marker_);
        isMarked_ = false;
    } catch (const FileError&) {
        AppLog::launch.error("Could not mark a clean exit");
    }
}

} // namespace Harnwick
