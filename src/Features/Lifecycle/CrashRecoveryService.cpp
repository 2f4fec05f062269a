#include "Features/Lifecycle/CrashRecoveryService.h"

namespace Harnwick {

void CrashRecoveryService::noteLaunch(std::size_t restoredPublicTabCount) {
    pendingAnnouncement_ = defaults_.get<bool>(cleanKey) == false && restoredPublicTabCount > 0;
    write(false);
}

void CrashRecoveryService::write(bool isClean) {
    // Each focus change comes here; the file is only written when the marker really changes.
    if (defaults_.get<bool>(cleanKey) != isClean)
        defaults_.set(cleanKey, isClean);
}

} // namespace Harnwick
